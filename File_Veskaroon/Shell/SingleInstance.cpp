#include "File_Veskaroon/Shell/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The answer of the running instance once it has read a hand-over.
constexpr char acknowledgement = '1';

QByteArray encode(const QStringList &arguments)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << arguments;
    QByteArray message;
    QDataStream header(&message, QIODevice::WriteOnly);
    header.setVersion(QDataStream::Qt_6_4);
    header << quint32(payload.size());
    return message + payload;
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // Qt makes the runtime folder itself (mode 0700) when the session does not provide one.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/file-veskaroon.socket");
}

SingleInstance::Role SingleInstance::claim(const QString &socketPath, const QStringList &arguments,
                                           std::chrono::milliseconds limit)
{
    if (m_server)
        return Role::primary;
    // Two starts at the same moment take turns: the second finds the first listening. The lock
    // covers only the claim; a lock left by a process that ended is taken over.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(int(limit.count())))
        return handOver(socketPath, arguments, limit) == HandOver::confirmed ? Role::handedOver : Role::failed;

    // The running instance holds this lock until it ends; whoever cannot take it is not alone.
    auto instanceLock = std::make_unique<QLockFile>(socketPath + QStringLiteral(".instance"));
    instanceLock->setStaleLockTime(0);
    if (!instanceLock->tryLock(0))
        return handOver(socketPath, arguments, limit) == HandOver::confirmed ? Role::handedOver : Role::failed;

    if (QFileInfo::exists(socketPath)) {
        switch (handOver(socketPath, arguments, limit)) {
        case HandOver::confirmed:
            return Role::handedOver;
        case HandOver::noAnswer:
            // An instance listens but does not answer (busy or hung): do not take its place.
            return Role::failed;
        case HandOver::noListener:
            // A socket left by an instance that ended goes.
            QLocalServer::removeServer(socketPath);
            break;
        }
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        delete server;
        return Role::failed;
    }
    m_server = server;
    m_instanceLock = std::move(instanceLock);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

SingleInstance::HandOver SingleInstance::handOver(const QString &socketPath, const QStringList &arguments,
                                                  std::chrono::milliseconds limit)
{
    QLocalSocket socket;
    QEventLoop loop;
    bool connected = false;
    bool confirmed = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        socket.write(encode(arguments));
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        confirmed = socket.read(1) == QByteArray(1, acknowledgement);
        loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] { loop.quit(); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] { loop.quit(); });
    socket.connectToServer(socketPath);
    if (socket.state() != QLocalSocket::UnconnectedState) {
        timer.start(limit);
        loop.exec();
    }
    connected = connected || socket.state() == QLocalSocket::ConnectedState;
    socket.abort();
    if (confirmed)
        return HandOver::confirmed;
    return connected ? HandOver::noAnswer : HandOver::noListener;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QDataStream header(socket->peek(sizeof(quint32)));
    header.setVersion(QDataStream::Qt_6_4);
    quint32 size = 0;
    header >> size;
    if (size > maxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + size)
        return;
    socket->read(sizeof(quint32));
    QDataStream stream(socket->read(size));
    stream.setVersion(QDataStream::Qt_6_4);
    QStringList arguments;
    stream >> arguments;
    socket->setProperty("done", true);
    if (stream.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, acknowledgement));
    socket->flush();
    socket->disconnectFromServer();
    emit received(arguments);
}

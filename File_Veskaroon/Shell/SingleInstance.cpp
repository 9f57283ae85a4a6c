#include "File_Veskaroon/Shell/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace single_instance_wire {

// The answer of the running instance once it has taken a hand-over.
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

// The arguments of one message's payload: a count, then that many strings, and nothing after.
// The count is checked against the bytes there before anything is made for it: the stream's own
// list reader sets aside room for whatever count it reads.
std::optional<QStringList> decode(const QByteArray &payload)
{
    QDataStream stream(payload);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 count = 0;
    stream >> count;
    // Every string takes at least its four-byte length.
    if (stream.status() != QDataStream::Ok || count > quint32(payload.size() / 4))
        return std::nullopt;
    QStringList arguments;
    arguments.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QString argument;
        stream >> argument;
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        arguments << argument;
    }
    if (!stream.atEnd())
        return std::nullopt;
    return arguments;
}

} // namespace single_instance_wire

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/file-veskaroon/instance.socket");
}

std::optional<QString> SingleInstance::makePrivateFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("%1 could not be made").arg(parent);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1 could not be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    // lstat: a link is refused, never followed to a folder someone else chose.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("%1 could not be read: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(folder);
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QStringLiteral("%1 could not be made private: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
}

SingleInstance::Role SingleInstance::claim(const QString &socketPath, const QStringList &arguments,
                                           std::chrono::milliseconds limit)
{
    if (m_server)
        return Role::primary;
    // Neither side talks through a folder another user could enter: the listener would take
    // anyone's hand-over, the caller would hand its files to whoever listens there.
    if (const auto refusal = makePrivateFolder(QFileInfo(socketPath).absolutePath())) {
        qWarning().noquote() << "File Veskaroon cannot use its instance socket:" << *refusal;
        return Role::failed;
    }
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

SingleInstance::Role SingleInstance::handOverStarting(const QString &socketPath, const QStringList &arguments,
                                                      const std::function<bool()> &startOne, std::chrono::milliseconds limit)
{
    if (const auto refusal = makePrivateFolder(QFileInfo(socketPath).absolutePath())) {
        qWarning().noquote() << "File Veskaroon cannot use its instance socket:" << *refusal;
        return Role::failed;
    }
    const QDeadlineTimer deadline(limit);
    bool started = false;
    for (;;) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1));
        switch (handOver(socketPath, arguments, left)) {
        case HandOver::confirmed:
            return Role::handedOver;
        case HandOver::noAnswer:
            return Role::failed;
        case HandOver::noListener:
            break;
        }
        if (!started && !(started = startOne && startOne()))
            return Role::failed;
        if (deadline.hasExpired())
            return Role::failed;
        // The started instance listens once it has claimed the socket, early in its start.
        QThread::msleep(50);
    }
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
        socket.write(single_instance_wire::encode(arguments));
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        confirmed = socket.read(1) == QByteArray(1, single_instance_wire::acknowledgement);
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

void SingleInstance::refuse(QLocalSocket *socket, const QString &reason)
{
    qWarning().noquote() << "File Veskaroon refused a hand-over on its instance socket:" << reason;
    socket->setProperty("done", true);
    socket->abort();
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
    if (size > maxMessageBytes)
        return refuse(socket, QStringLiteral("a message of %1 bytes, more than a start sends").arg(size));
    const qint64 whole = qint64(sizeof(quint32)) + size;
    if (socket->bytesAvailable() < whole)
        return;
    // A later start sends one message and waits for the answer: more is not from one.
    if (socket->bytesAvailable() > whole)
        return refuse(socket, QStringLiteral("more than one message"));
    socket->read(sizeof(quint32));
    const std::optional<QStringList> arguments = single_instance_wire::decode(socket->read(size));
    if (!arguments)
        return refuse(socket, QStringLiteral("not a list of arguments"));
    if (m_check) {
        if (const auto reason = m_check(*arguments))
            return refuse(socket, *reason);
    }
    socket->setProperty("done", true);
    socket->write(QByteArray(1, single_instance_wire::acknowledgement));
    socket->flush();
    socket->disconnectFromServer();
    emit received(*arguments);
}

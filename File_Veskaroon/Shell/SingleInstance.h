#pragma once

// One running instance per user. The first start listens on a local socket in the user's
// private runtime folder; a later start connects, hands over its arguments and ends, and the
// running instance emits `received` with them.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // this process listens now and is the running instance
        handedOver, // the running instance took the arguments; this process should end
        failed,     // neither: no socket could be made and no instance answered
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // "<XDG runtime folder>/file-veskaroon.socket": the runtime folder is private to the user
    // (0700), so no other user can listen in the user's place or connect.
    static QString defaultSocketPath();

    // Becomes the running instance on `socketPath`, or hands `arguments` to the one that is.
    // A socket left behind by an instance that ended is replaced. Waits (running the event loop)
    // at most `limit` for the running instance to confirm.
    Role claim(const QString &socketPath, const QStringList &arguments,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

    // The largest hand-over accepted, in bytes.
    static constexpr qint64 maxMessageBytes = 1 << 20;

signals:
    // Arguments of a later start, as it sent them.
    void received(const QStringList &arguments);

private:
    enum class HandOver { confirmed, noListener, noAnswer };
    static HandOver handOver(const QString &socketPath, const QStringList &arguments, std::chrono::milliseconds limit);
    void accept();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};

#pragma once

// One running instance per user. The first start listens on a local socket in a folder only the
// user can enter (mode 0700, made so when needed; another user's folder or a link is refused); a
// later start connects, hands over its arguments in one message and ends, and the running instance
// emits `received` with them. Anything that is not one such message, or that the check refuses,
// is dropped unanswered, with the reason logged.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;
class QLocalSocket;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // this process listens now and is the running instance
        handedOver, // the running instance took the arguments; this process should end
        failed,     // another instance runs (it holds the instance lock) but took nothing: this one must end
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // "<XDG runtime folder>/file-veskaroon/instance.socket".
    static QString defaultSocketPath();

    // Makes `folder` the user's own (mode 0700), creating it when missing; the reason when it is
    // not and cannot be made so (a link, not a folder, another user's).
    static std::optional<QString> makePrivateFolder(const QString &folder);

    // Whether a hand-over's arguments are taken: the reason they are refused, or none. Without a
    // check every well-formed message is taken.
    using Check = std::function<std::optional<QString>(const QStringList &arguments)>;
    void setCheck(Check check) { m_check = std::move(check); }

    // Becomes the running instance on `socketPath`, or hands `arguments` to the one that is.
    // The running instance holds a lock file beside the socket ("….instance") for as long as it
    // runs, so a second full instance never starts, even when the first does not answer in time.
    // A socket or lock left behind by an instance that ended is replaced. Waits (running the
    // event loop) at most `limit` for the running instance to confirm. The socket's folder is made
    // private first; `failed` when it cannot be.
    Role claim(const QString &socketPath, const QStringList &arguments,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Hands `arguments` to the running instance on `socketPath` without ever becoming it: when none
    // listens, `startOne` starts one in a process of its own and the hand-over is tried again until
    // that one takes it or `limit` has passed. `handedOver` when it was taken, else `failed`.
    static Role handOverStarting(const QString &socketPath, const QStringList &arguments,
                                 const std::function<bool()> &startOne,
                                 std::chrono::milliseconds limit = std::chrono::seconds(30));

    // What a start that could not reach the running instance says before it ends.
    static inline const QString unreachableMessage =
        QStringLiteral("File Veskaroon is already running but did not answer. Try again in a moment, or quit the "
                       "running one first.");
    // What a command says when the application, running or started for it, did not take it.
    static inline const QString notTakenMessage =
        QStringLiteral("File Veskaroon did not answer in time and took nothing. Try again in a moment.");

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
    void refuse(QLocalSocket *socket, const QString &reason);

    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_instanceLock;
    Check m_check;
};

#pragma once

#include "Base/Async.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

// The HTTP session every service request goes through: the access manager (main thread) and
// the two time limits, time allowed between bytes and time for the whole transfer.
struct HttpSession {
    // Guarded: a request made after its owner deleted the manager fails as cancelled instead of
    // reaching freed memory.
    QPointer<QNetworkAccessManager> manager;
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(900)};
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(3600)};
};

// The most a reply of each kind may hold. A reply that announces more is refused before its body
// is read; one that sends more without announcing it is cut off at the limit.
namespace ReplyLimit {
inline constexpr qint64 MiB = qint64(1024) * 1024;
// Records and lists of records (jobs, models, shares, the account, estimates) and error bodies:
// a few kilobytes each, so thousands of them still fit.
inline constexpr qint64 records = 8 * MiB;
// Text taken out of a request group's documents (extraction, summaries, personal data, graph
// findings): a group holds at most 200 MiB of files, and a document's text is read up to 16 Mi
// characters, so a few groups' worth of text fits with room to spare.
inline constexpr qint64 documents = 64 * MiB;
// Redacted copies come back whole as base64 text: up to 200 MiB of files a group, grown by a third,
// plus the room a redacted copy may need beyond its original.
inline constexpr qint64 redactions = 384 * MiB;
// A chat answer is text to read: one event carries a few words or the conversation's summary.
inline constexpr qint64 chatEvent = 1 * MiB;
inline constexpr qint64 chatStream = 32 * MiB;
} // namespace ReplyLimit

// A request ready to be sent: the Qt request, the method and the body (bytes, or a device that
// is read while sending, such as a multipart body in a temporary file), and the most its reply
// may hold.
struct HttpRequest {
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    std::shared_ptr<QIODevice> bodyDevice;
    qint64 maxReplyBytes = ReplyLimit::records;
};

// One transfer on its way: applies the time limits, aborts on cancellation and on a redirect to
// another origin, and keeps the cause of an abort, since Qt reports every abort alike.
// Body bytes are taken with `read()` (as they arrive, after `nextActivity()`) or `readToEnd()`,
// never from the reply directly: the reply holds little unread (the network is made to wait), and
// every byte read counts against the limit. Then `check()` throws the transfer's failure.
class Transfer : public QObject {
    Q_OBJECT
public:
    Transfer(const HttpSession &session, const HttpRequest &request, std::stop_token token);
    ~Transfer() override;

    QNetworkReply *reply() const { return m_reply; }
    bool isFinished() const { return m_finished; }
    // Waits for the end of the transfer (it ends early on cancellation or a time limit).
    Async::CallbackAwaiter<void> finished();
    // Waits for news: the status line, more bytes to read, or the end.
    Async::CallbackAwaiter<void> nextActivity();
    // Throws Async::Cancelled, VeskError::offline, VeskError::badResponse("No response") or, for
    // a reply over its limit, replyTooLarge(); otherwise gives the HTTP status (which the caller
    // checks).
    int check() const;
    // The reply announced or sent more than its limit and was stopped.
    bool isTooLarge() const { return m_tooLarge; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    // Stops the transfer from our side (a consumer that went away).
    void abort();
    // The body bytes that have arrived since the last read. Past the limit the transfer stops
    // (check() then throws replyTooLarge) and nothing more is given.
    QByteArray read();
    // As read(), but at most `maxBytes` at a time, so that the caller's thread never copies more
    // than that in one go, however much has piled up.
    QByteArray readSome(qint64 maxBytes);
    // What a reader that hands bytes on to a worker takes at a time.
    static constexpr qint64 pieceBytes = 1024 * 1024;
    // Reads until the transfer ends and gives the whole body read by this call.
    QCoro::Task<QByteArray> readToEnd();

signals:
    void done();

private:
    void touch();
    void onRedirected(const QUrl &url);
    void refuseIfTooLarge(qint64 bytes);

    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<QIODevice> m_bodyDevice;
    QTimer m_idle;
    QTimer m_total;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    qint64 m_maxReplyBytes = ReplyLimit::records;
    qint64 m_consumed = 0;
    bool m_tooLarge = false;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    std::optional<int> m_refusedRedirectStatus;
};

bool isLoopbackHost(const QString &host);
bool isSameOrigin(const QUrl &a, const QUrl &b);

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

// A request ready to be sent: the Qt request, the method and the body (bytes, or a device that
// is read while sending, such as a multipart body in a temporary file).
struct HttpRequest {
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    std::shared_ptr<QIODevice> bodyDevice;
};

// One transfer on its way: applies the time limits, aborts on cancellation and on a redirect to
// another origin, and keeps the cause of an abort, since Qt reports every abort alike.
// Readers of streamed replies use `reply()` and its readyRead; everyone awaits `finished()` and
// then calls `check()`, which throws the transfer's failure.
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
    // Throws Async::Cancelled, VeskError::offline or VeskError::badResponse("No response");
    // otherwise gives the HTTP status (which the caller checks).
    int check() const;
    // Stops the transfer from our side (a consumer that went away).
    void abort();

signals:
    void done();

private:
    void touch();
    void onRedirected(const QUrl &url);

    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<QIODevice> m_bodyDevice;
    QTimer m_idle;
    QTimer m_total;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    std::optional<int> m_refusedRedirectStatus;
};

bool isLoopbackHost(const QString &host);
bool isSameOrigin(const QUrl &a, const QUrl &b);

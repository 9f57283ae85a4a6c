#pragma once

// An HTTP server on 127.0.0.1 for tests: records every request's raw bytes and plays scripted
// replies (fixed, chunked with pauses, stalled, closed in the middle of the body).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

struct RecordedRequest {
    QByteArray raw;
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (case-insensitive), or nothing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct ScriptedReply {
    enum class Kind { fixed, chunked, stalled, closedMidBody, endless };
    Kind kind = Kind::fixed;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::vector<QByteArray> chunks; // chunked: written one by one
    int pauseMs = 0;                // chunked: pause before each chunk
    qint64 declaredLength = 0;      // closedMidBody, endless: the content-length announced (endless: 0, none)
    QByteArray head;                // endless: sent once before the first piece

    static ScriptedReply json(int status, QByteArray body);
    static ScriptedReply text(int status, QByteArray body, QByteArray contentType = "text/plain");
    static ScriptedReply chunked(int status, std::vector<QByteArray> chunks, int pauseMs, QByteArray contentType = "text/event-stream");
    // Headers are never sent: the client waits.
    static ScriptedReply stalled();
    // Announces `declaredLength` bytes, sends `partial` and closes the connection.
    static ScriptedReply closedMidBody(int status, QByteArray partial, qint64 declaredLength);
    static ScriptedReply redirect(int status, QByteArray location);
    // Sends `piece` again and again until the client goes away, as fast as it reads: with a
    // content-length of `declaredLength` when that is above 0, else chunked. An empty `piece`
    // sends the headers only and then waits.
    static ScriptedReply endless(int status, QByteArray piece, qint64 declaredLength = 0,
                                 QByteArray contentType = "application/json");
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>"
    QUrl url() const;
    quint16 port() const;

    // Replies are played in order; when none is queued the handler answers, else 404.
    void enqueue(ScriptedReply reply);
    void setHandler(std::function<ScriptedReply(const RecordedRequest &)> handler);

    const std::vector<RecordedRequest> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Connections that have ended, from either side.
    int closedConnectionCount() const { return m_closedConnections; }
    // Body bytes handed to the network by endless replies so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }
    bool waitForClosedConnections(int count, int timeoutMs = 5000);
    // Runs the event loop until `count` requests have arrived or the time is up.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000);

private:
    void onNewConnection();
    void serve(class QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer m_server;
    std::deque<ScriptedReply> m_queue;
    std::function<ScriptedReply(const RecordedRequest &)> m_handler;
    std::vector<RecordedRequest> m_requests;
    int m_connections = 0;
    int m_closedConnections = 0;
    qint64 m_endlessBytes = 0;
};

/*
 * Serves scripted HTTP replies on the loopback interface and records the requests it receives, so
 * that tests can drive a real client against chosen successes, delays and broken transfers. Bytes
 * gather per connection until a whole request can be parsed; it is recorded and then answered from
 * the queue, else by the handler, else with a 404. A connection gets at most one reply. Everything
 * runs on the event loop, so a test that waits has to keep that loop turning, as the two wait
 * functions do.
 */
#include "FakeHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

// The first header of that name wins. A missing header and one with an empty value both give an
// empty result; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ScriptedReply ScriptedReply::json(int status, QByteArray body)
{
    return text(status, std::move(body), "application/json");
}

ScriptedReply ScriptedReply::text(int status, QByteArray body, QByteArray contentType)
{
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"content-type", contentType});
    return r;
}

// The pause comes before each chunk and again before the end mark: two chunks with a pause of 100
// ms go out at about 100 and 200 ms, and the body ends at about 300 ms. Chunks must not be empty,
// since a chunk of size 0 is what ends a chunked body.
ScriptedReply ScriptedReply::chunked(int status, std::vector<QByteArray> chunks, int pauseMs, QByteArray contentType)
{
    ScriptedReply r;
    r.kind = Kind::chunked;
    r.status = status;
    r.chunks = std::move(chunks);
    r.pauseMs = pauseMs;
    r.headers.append({"content-type", contentType});
    return r;
}

// The request is recorded but no byte is sent back, not even a status line, and the server leaves
// the connection open. This is for testing a client's timeout or cancellation.
ScriptedReply ScriptedReply::stalled()
{
    ScriptedReply r;
    r.kind = Kind::stalled;
    return r;
}

// declaredLength has to be larger than the partial body, or the client sees a complete reply
// instead of one cut short.
ScriptedReply ScriptedReply::closedMidBody(int status, QByteArray partial, qint64 declaredLength)
{
    ScriptedReply r;
    r.kind = Kind::closedMidBody;
    r.status = status;
    r.body = std::move(partial);
    r.declaredLength = declaredLength;
    return r;
}

ScriptedReply ScriptedReply::redirect(int status, QByteArray location)
{
    ScriptedReply r;
    r.status = status;
    r.headers.append({"location", location});
    return r;
}

// A declaredLength of 0 or less sends the body chunked, without an end mark. A positive one is
// only announced: the sending does not stop there but goes on until the connection closes.
ScriptedReply ScriptedReply::endless(int status, QByteArray piece, qint64 declaredLength, QByteArray contentType)
{
    ScriptedReply r;
    r.kind = Kind::endless;
    r.status = status;
    r.body = std::move(piece);
    r.declaredLength = declaredLength;
    r.headers.append({"content-type", contentType});
    return r;
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system pick a free port, so servers in parallel test runs do not collide.
    // Ask port() or url() for the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

QUrl FakeHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

void FakeHttpServer::enqueue(ScriptedReply reply)
{
    // Queued replies are used up in order, one per request, and go before the handler, which takes
    // over once the queue is empty.
    m_queue.push_back(std::move(reply));
}

void FakeHttpServer::setHandler(std::function<ScriptedReply(const RecordedRequest &)> handler)
{
    m_handler = std::move(handler);
}

// Runs short nested event loops of 10 ms, because blocking here would also stop the server from
// reading. Other slots and timers of the thread can therefore run during the call. The final count
// decides, not the deadline, so a request that arrives in the last round still counts.
bool FakeHttpServer::waitForRequests(std::size_t count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_requests.size() >= count;
}

// Counts connections closed by either side, and waits in the same way as waitForRequests.
bool FakeHttpServer::waitForClosedConnections(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_closedConnections < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_closedConnections >= count;
}

// Parses one request out of the buffer; false while it is incomplete.
static bool parseRequest(QByteArray &buffer, RecordedRequest &out)
{
    // Nothing is taken from the buffer until the request is whole, so each call starts again at
    // its first byte and an early return loses nothing.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    // Trimming removes the carriage return left by the split. "GET /a HTTP/1.1" gives the method
    // "GET" and the target "/a"; value() gives an empty text where a part is missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    int pos = headerEnd + 4;
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        while (true) {
            const int lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal and may be followed by an extension: "1a;x=y" means 26
            // bytes.
            const qint64 size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            // The two 2s are the line breaks after the size and after the chunk's bytes.
            if (buffer.size() < lineEnd + 2 + size + 2)
                return false;
            body += buffer.mid(lineEnd + 2, size);
            pos = int(lineEnd + 2 + size + 2);
            if (size == 0)
                break;
        }
        request.body = body;
    } else {
        // Without a content-length this is 0, and the request ends with its headers.
        const qint64 length = request.header("content-length").toLongLong();
        if (buffer.size() < pos + length)
            return false;
        request.body = buffer.mid(pos, length);
        pos += int(length);
    }
    // Keeps the bytes as they came, chunk sizes included, while body holds the joined content.
    // Removing them afterwards leaves any following bytes at the front of the buffer.
    request.raw = buffer.left(pos);
    buffer.remove(0, pos);
    out = std::move(request);
    return true;
}

void FakeHttpServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // Holds a partial request between reads, and lives as long as the readyRead handler that
        // captures it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closedConnections; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Every reply closes its connection: a request that reaches a connection we are
            // closing is not served (the client sends it again on a new one).
            if (socket->property("closing").toBool())
                return;
            RecordedRequest request;
            while (!socket->property("closing").toBool() && parseRequest(*buffer, request)) {
                // Recorded before it is served, so a handler already finds the request among the
                // recorded ones. serve then marks the socket, which ends the loop after this one.
                m_requests.push_back(request);
                serve(socket, request);
            }
        });
    }
}

static QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
}

// Each line brings its own line break; serve adds the length or chunked header and the blank line,
// so a reply's headers should not contain those.
static QByteArray headerBlock(const ScriptedReply &reply)
{
    QByteArray out;
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    return out;
}

void FakeHttpServer::serve(QTcpSocket *socket, const RecordedRequest &request)
{
    ScriptedReply reply;
    if (!m_queue.empty()) {
        reply = std::move(m_queue.front());
        m_queue.pop_front();
    } else if (m_handler) {
        reply = m_handler(request);
    } else {
        reply = ScriptedReply::json(404, R"({"detail":"No scripted reply"})");
    }

    // Set for all kinds, the stalled one included, so later bytes on this connection are never
    // answered.
    socket->setProperty("closing", true);
    switch (reply.kind) {
    case ScriptedReply::Kind::fixed:
        socket->write(statusLine(reply.status) + headerBlock(reply) + "content-length: "
                      + QByteArray::number(reply.body.size()) + "\r\nconnection: close\r\n\r\n" + reply.body);
        // Qt closes the socket only after the pending bytes are written, so the reply is not cut
        // off.
        socket->disconnectFromHost();
        break;
    case ScriptedReply::Kind::stalled:
        break;
    case ScriptedReply::Kind::closedMidBody:
        socket->write(statusLine(reply.status) + headerBlock(reply) + "content-length: "
                      + QByteArray::number(reply.declaredLength) + "\r\nconnection: close\r\n\r\n" + reply.body);
        socket->flush();
        // A graceful close: the bytes written so far arrive before the end of the stream.
        QTimer::singleShot(50, socket, [socket] { socket->disconnectFromHost(); });
        break;
    case ScriptedReply::Kind::endless: {
        const bool chunked = reply.declaredLength <= 0;
        socket->write(statusLine(reply.status) + headerBlock(reply)
                      + (chunked ? QByteArray("transfer-encoding: chunked")
                                 : "content-length: " + QByteArray::number(reply.declaredLength))
                      + "\r\nconnection: close\r\n\r\n");
        if (!reply.head.isEmpty())
            socket->write(chunked ? QByteArray::number(reply.head.size(), 16) + "\r\n" + reply.head + "\r\n" : reply.head);
        // Only the headers and the head go out then, and the connection stays open. The loop below
        // would never end with an empty body.
        if (reply.body.isEmpty())
            break;
        // A large piece per write, refilled whenever the socket has drained below it, at most
        // once a millisecond (256 MB/s): the server never buffers much itself, and a client
        // whose network thread reads ahead of it is flooded as over a fast network, not by
        // gigabytes a second over loopback.
        QByteArray piece;
        // Whole copies are joined, so the piece can pass the limit: a body of 100,000 bytes is
        // repeated three times, to 300,000.
        while (piece.size() < 256 * 1024)
            piece += reply.body;
        if (chunked)
            piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        // The refill can run after the socket is gone; the guard is null then.
        QPointer<QTcpSocket> guard(socket);
        auto scheduled = std::make_shared<bool>(false);
        auto refill = [this, guard, piece] {
            // With an empty write buffer one piece is enough to end the loop, so less than two
            // pieces are waiting at a time.
            while (guard && guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < piece.size()) {
                guard->write(piece);
                m_endlessBytes += piece.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, scheduled, refill] {
            // bytesWritten can fire many times within a millisecond. The first call finds false
            // and starts the timer, the others find true and leave. The flag is cleared before the
            // refill so that its own writes can start the next timer.
            if (std::exchange(*scheduled, true))
                return;
            QTimer::singleShot(1, socket, [scheduled, refill] {
                *scheduled = false;
                refill();
            });
        });
        refill();
        break;
    }
    case ScriptedReply::Kind::chunked: {
        socket->write(statusLine(reply.status) + headerBlock(reply) + "transfer-encoding: chunked\r\nconnection: close\r\n\r\n");
        // Sends the headers now, so the client can see the status before the first pause is over.
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        // The chunks, the position and the step are shared, because the timers use them after
        // serve has returned.
        auto chunks = std::make_shared<std::vector<QByteArray>>(reply.chunks);
        auto index = std::make_shared<std::size_t>(0);
        auto step = std::make_shared<std::function<void()>>();
        const int pause = reply.pauseMs;
        // A strong pointer to itself inside the step would form a cycle and never be freed.
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [guard, chunks, index, weakStep, pause] {
            if (!guard)
                return;
            if (*index >= chunks->size()) {
                // A chunk of size 0 and a blank line complete the body, so the client sees a
                // proper end before the close.
                guard->write("0\r\n\r\n");
                guard->disconnectFromHost();
                return;
            }
            const QByteArray &chunk = (*chunks)[(*index)++];
            guard->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            guard->flush();
            // Each pending timer owns the step; it goes when the last timer has fired or died.
            if (auto next = weakStep.lock())
                QTimer::singleShot(pause, guard, [next] { (*next)(); });
        };
        // This timer keeps the step alive once the local pointer is gone. With the socket as its
        // context it is dropped if the socket is deleted first.
        QTimer::singleShot(pause, socket, [step] { (*step)(); });
        break;
    }
    }
}

// How long the main thread waits while a very wide service reply arrives and is decoded. A beat on
// the main thread every 2 ms measures the longest time its event loop could not run; the goal is
// under 50 ms. The reply (an extraction of Arg thousand chunks of 100 characters) comes from a local
// fake server over loopback through the real client.
//
// Counters: "wait_ms" the main thread's longest wait, "reply_mb" the reply's size. The second
// argument: 1 decodes as the client does (off the main thread above a size), 0 as it was done
// before (the whole reply decoded on the main thread), so one run gives both figures. The server
// answers from a thread of its own, so what the main thread waits for is the client's work alone.

#include "Base/Async.h"
#include "ServiceClient/VeskClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

QByteArray wideExtraction(qint64 chunks)
{
    QByteArray body = R"({"results":[{"filename":"a.txt","success":true,"content":[)";
    body.reserve(chunks * 104 + 128);
    const QByteArray text(100, 'x');
    for (qint64 i = 0; i < chunks; ++i) {
        body += i ? ",\"" : "\"";
        body += text;
        body += '"';
    }
    body += "]}]}";
    return body;
}

// Answers every request on 127.0.0.1 with `body` as JSON, from a thread of its own: reads the
// request's headers and its declared body, writes the reply, closes.
class ThreadedServer {
public:
    explicit ThreadedServer(QByteArray body) : m_body(std::move(body))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ThreadedServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

private:
    void serve()
    {
        const QByteArray head = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\nconnection: close\r\ncontent-length: "
            + QByteArray::number(m_body.size()) + "\r\n\r\n";
        while (!m_stop) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            QByteArray request;
            char buffer[65536];
            qsizetype wanted = -1;
            while (wanted < 0 || request.size() < wanted) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, got);
                const qsizetype end = request.indexOf("\r\n\r\n");
                if (wanted < 0 && end >= 0) {
                    const qsizetype at = request.toLower().indexOf("content-length:");
                    const qsizetype declared = at < 0 ? 0 : request.mid(at + 15, request.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    wanted = end + 4 + declared;
                }
            }
            writeAll(client, head);
            writeAll(client, m_body);
            ::shutdown(client, SHUT_WR);
            while (::read(client, buffer, sizeof buffer) > 0) {
            }
            ::close(client);
        }
    }
    static void writeAll(int fd, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t sent = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            done += sent;
        }
    }

    QByteArray m_body;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The longest gap between two beats of the main thread, less the beat's own interval.
class Beat {
public:
    Beat()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs() const { return std::max<double>(0, double(m_longest) / 1e6 - 2.0); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

QCoro::Task<qsizetype> fetchInline(VeskClient client)
{
    HttpRequest request = co_await client.makeRequest(QStringLiteral("documents/text"), "POST");
    request.request.setRawHeader("content-type", "application/json");
    request.body = "{}";
    request.maxReplyBytes = ReplyLimit::documents;
    const VeskClient::Reply reply = co_await client.send(std::move(request));
    const ExtractResponse response = VeskClient::decodeReply<ExtractResponse>(reply.body);
    co_return qsizetype(response.results.front().content->chunks.size());
}

QCoro::Task<qsizetype> fetchAsClient(VeskClient client)
{
    std::vector<std::pair<QString, std::vector<QString>>> documents;
    documents.emplace_back(QStringLiteral("a.txt"), std::vector<QString>{QStringLiteral("c")});
    const ExtractResponse response = co_await client.extractTexts(std::move(documents), false, SummaryLength::medium, false, 2);
    co_return qsizetype(response.results.front().content->chunks.size());
}

void BM_WideReplyMainThreadWait(benchmark::State &state)
{
    const qint64 chunks = state.range(0) * 1000;
    const bool asClient = state.range(1) != 0;
    const QByteArray body = wideExtraction(chunks);
    ThreadedServer server(body);
    QNetworkAccessManager manager;
    auto session = std::make_shared<HttpSession>();
    session->manager = &manager;
    const VeskClient client(server.url(), session, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("k"); });

    double longest = 0;
    for (auto _ : state) {
        Beat beat;
        const qsizetype got = Async::syncWait(asClient ? fetchAsClient(client) : fetchInline(client));
        if (got != chunks)
            state.SkipWithError("the reply was not read whole");
        longest = std::max(longest, beat.longestMs());
    }
    state.counters["wait_ms"] = longest;
    state.counters["reply_mb"] = double(body.size()) / 1e6;
}
BENCHMARK(BM_WideReplyMainThreadWait)
    ->ArgsProduct({{4, 100, 400}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

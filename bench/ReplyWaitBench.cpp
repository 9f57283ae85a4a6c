// How long the main thread waits while a very wide service reply arrives and is decoded, and how
// much memory a redaction reply takes on its way to disk. A beat on the main thread every 2 ms
// measures the longest time its event loop could not run; the goal is under 50 ms. Replies come
// from a local server over loopback, answering from a thread of its own, through the real client,
// so what the main thread waits for is the client's work alone.
//
// Counters: "wait_ms" the main thread's longest wait ("wait_cpu_ms" its own processor time in
// that wait), "reply_mb" the reply's size, "peak_mb" the
// process's peak resident memory above what it held when the request began. The last argument
// of each: 1 reads as the client does, 0 as it was done before (the whole reply held and decoded
// on the main thread or in memory), so one run gives both figures.
//
// - BM_WideReplyMainThreadWait: an extraction of Arg thousand chunks of 100 characters.
// - BM_RedactionReply: one redacted copy of Arg MiB of base64 (373: just under the 384 MiB
//   ceiling), written to a file in an outputs folder.
// - BM_EndlessRedactionReply: the same without length or end, stopped at the ceiling.
// - BM_EndlessChatStream: events of about 1 KB without end, until the stream's 32 MiB limit.

#include "Base/Async.h"
#include "Base/Files.h"
#include "ServiceClient/VeskClient.h"
#include "tests/support/PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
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

#include <time.h>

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

// What the server answers: `head`, then `piece` `repeats` times (without end when -1: the body
// then runs until the client goes away, without a length), then `tail`. Made as it is sent, so
// the server holds no large body of its own.
struct Answer {
    QByteArray head;
    QByteArray piece;
    qint64 repeats = 0;
    QByteArray tail;
    QByteArray contentType = "application/json";

    bool endless() const { return repeats < 0; }
    qint64 size() const { return head.size() + piece.size() * std::max<qint64>(repeats, 0) + tail.size(); }
};

// Answers every request on 127.0.0.1 with its answer, from a thread of its own: reads the
// request's headers and its declared body, writes the reply, closes.
class ThreadedServer {
public:
    explicit ThreadedServer(Answer answer) : m_answer(std::move(answer))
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
        QByteArray head = "HTTP/1.1 200 OK\r\ncontent-type: " + m_answer.contentType + "\r\nconnection: close\r\n";
        if (!m_answer.endless())
            head += "content-length: " + QByteArray::number(m_answer.size()) + "\r\n";
        head += "\r\n";
        // The piece repeated into about a megabyte per write.
        QByteArray block;
        const qint64 perBlock = m_answer.piece.isEmpty() ? 0 : std::max<qint64>(1, (1 << 20) / m_answer.piece.size());
        for (qint64 i = 0; i < perBlock; ++i)
            block += m_answer.piece;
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
            bool open = writeAll(client, head) && writeAll(client, m_answer.head);
            for (qint64 left = m_answer.repeats; open && (m_answer.endless() || left > 0) && !m_stop;) {
                const qint64 pieces = m_answer.endless() ? perBlock : std::min(left, perBlock);
                open = writeAll(client, pieces == perBlock ? block : block.left(pieces * m_answer.piece.size()));
                left -= pieces;
            }
            if (open)
                writeAll(client, m_answer.tail);
            ::shutdown(client, SHUT_WR);
            while (::read(client, buffer, sizeof buffer) > 0) {
            }
            ::close(client);
        }
    }
    static bool writeAll(int fd, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t sent = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += sent;
        }
        return true;
    }

    Answer m_answer;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The longest gap between two beats, less the beat's own interval, and the main thread's own
// processor time within that gap: on a busy machine a long gap with little processor time is the
// scheduler's doing, not the client's.
class Beat {
public:
    Beat()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpu();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_cpuInLongest = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpu();
        m_timer.start();
    }
    double longestMs() const { return std::max<double>(0, double(m_longest) / 1e6 - 2.0); }
    double cpuInLongestMs() const { return double(m_cpuInLongest) / 1e6; }

private:
    static qint64 threadCpu()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_cpuInLongest = 0;
};

// A client of `server` on `manager`, with a key.
VeskClient clientOf(const ThreadedServer &server, QNetworkAccessManager &manager)
{
    auto session = std::make_shared<HttpSession>();
    session->manager = &manager;
    return VeskClient(server.url(), session, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("k"); });
}

// POSTs `body` to `path` and waits for the whole reply.
QCoro::Task<VeskClient::Reply> sendWhole(VeskClient client, QString path, QByteArray contentType, QByteArray body,
                                         qint64 maxReplyBytes)
{
    HttpRequest request = co_await client.makeRequest(path, "POST");
    request.request.setRawHeader("content-type", contentType);
    request.body = std::move(body);
    request.maxReplyBytes = maxReplyBytes;
    VeskClient::Reply reply = co_await client.send(std::move(request));
    co_return reply;
}

QCoro::Task<qsizetype> fetchInline(VeskClient client)
{
    const VeskClient::Reply reply =
        co_await sendWhole(client, QStringLiteral("documents/text"), "application/json", "{}", ReplyLimit::documents);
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
    Answer answer;
    answer.head = body;
    ThreadedServer server(answer);
    QNetworkAccessManager manager;
    const VeskClient client = clientOf(server, manager);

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

// ---- a redaction reply just under its ceiling ----------------------------------------------------

Answer redactionAnswer(qint64 mib)
{
    Answer answer;
    answer.head = R"({"results":[{"filename":"a.bin","success":true,"redactions_count":1,"redacted_content":")";
    answer.piece = "QUFB"; // "AAA"
    answer.repeats = mib * ReplyLimit::MiB / 4;
    answer.tail = R"("}]})";
    return answer;
}

QCoro::Task<RedactionResponse> fetchRedactionWhole(VeskClient client)
{
    const VeskClient::Reply reply = co_await sendWhole(client, QStringLiteral("pii/redact"),
                                                       "multipart/form-data; boundary=b", "--b--\r\n", ReplyLimit::redactions);
    RedactionResponse response = co_await VeskClient::decodeReplyAsync<RedactionResponse>(reply.body);
    co_return response;
}

// As it was done before: the reply read whole, decoded whole, and the copy's text checked,
// decoded and written off the main thread.
QCoro::Task<qint64> redactAsBefore(VeskClient client, QString outputs)
{
    const RedactionResponse response = co_await fetchRedactionWhole(client);
    auto write = [outputs, content = *response.results.front().redactedContent] {
        const auto data = QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return data ? QFileInfo(Files::writeUnderFreeName(outputs, QStringLiteral("a_redacted.bin"), *data)).size() : -1;
    };
    const qint64 written = co_await Async::run(std::move(write));
    co_return written;
}

// As the client does: the copy decoded into a working file as it arrives, then given its name.
QCoro::Task<qint64> redactAsClient(VeskClient client, QString outputs, QUrl upload)
{
    std::vector<FileUpload> files{FileUpload::make(upload)};
    const RedactionResponse response = co_await client.redact(std::move(files), {}, outputs);
    const std::shared_ptr<const RedactedCopy> copy = response.results.front().redactedCopy;
    if (!copy || copy->path().isEmpty())
        co_return -1;
    auto place = [outputs, copy] {
        return QFileInfo(Files::linkUnderFreeName(outputs, QStringLiteral("a_redacted.bin"), copy->path())).size();
    };
    const qint64 written = co_await Async::run(std::move(place));
    co_return written;
}

// Redacts one file against a server giving `answer`, once per iteration, as the client does or as
// it was done before, and sets the counters. `expected`: the copy's size, or -1 when the reply must
// be refused without leaving a file.
void measureRedaction(benchmark::State &state, Answer answer, bool asClient, qint64 expected)
{
    ThreadedServer server(std::move(answer));
    QNetworkAccessManager manager;
    const VeskClient client = clientOf(server, manager);
    QTemporaryDir folder;
    const QString upload = QDir(folder.path()).filePath(QStringLiteral("a.bin"));
    {
        QFile file(upload);
        if (!file.open(QIODevice::WriteOnly) || file.write("to redact") != 9)
            state.SkipWithError("no upload");
    }

    double longest = 0;
    double longestCpu = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        const QString outputs = QDir(folder.path()).filePath(QStringLiteral("Outputs"));
        QDir().mkpath(outputs);
        qint64 written = 0;
        Beat beat;
        peak = std::max(peak, PeakMemory::peakGrowth([&] {
            try {
                written = Async::syncWait(asClient ? redactAsClient(client, outputs, QUrl::fromLocalFile(upload))
                                                   : redactAsBefore(client, outputs));
            } catch (const VeskError &) {
                written = -1;
            }
        }));
        if (beat.longestMs() >= longest) {
            longest = beat.longestMs();
            longestCpu = beat.cpuInLongestMs();
        }
        if (written != expected || (expected < 0 && !QDir(outputs).isEmpty()))
            state.SkipWithError("the copy was not written whole, or a refused reply left a file");
        QDir(outputs).removeRecursively();
    }
    state.counters["wait_ms"] = longest;
    state.counters["wait_cpu_ms"] = longestCpu;
    state.counters["peak_mb"] = double(peak) / 1e6;
}

void BM_RedactionReply(benchmark::State &state)
{
    const Answer answer = redactionAnswer(state.range(0));
    state.counters["reply_mb"] = double(answer.size()) / 1e6;
    measureRedaction(state, answer, state.range(1) != 0, answer.repeats * 3);
}
BENCHMARK(BM_RedactionReply)
    ->ArgsProduct({{373}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A redaction reply without length or end: the client stops it at the 384 MiB ceiling.
void BM_EndlessRedactionReply(benchmark::State &state)
{
    Answer answer = redactionAnswer(0);
    answer.repeats = -1;
    measureRedaction(state, answer, state.range(0) != 0, -1);
}
BENCHMARK(BM_EndlessRedactionReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- an event stream without end -----------------------------------------------------------------

QCoro::Task<qint64> countEvents(Async::Receiver<ChatEvent> events)
{
    qint64 count = 0;
    try {
        while (co_await events.next())
            ++count;
    } catch (const std::exception &) {
        // The stream's limit ends it.
    }
    co_return count;
}

// As the stream was read before: lines split and events decoded where the transfer lives.
QCoro::Task<void> produceOnMainThread(VeskClient client, Async::Sender<ChatEvent> sender, std::stop_token token)
{
    HttpRequest request = co_await client.makeRequest(QStringLiteral("chat"), "POST");
    request.request.setRawHeader("content-type", "application/json");
    request.body = "{}";
    request.maxReplyBytes = ReplyLimit::chatStream;
    Transfer transfer(*client.session(), request, token);
    ChatStreamReader reader;
    const ChatStreamReader::Deliver deliver = [&sender](ChatEvent event) { sender.send(std::move(event)); };
    while (!transfer.isFinished()) {
        reader.feed(transfer.read(), deliver);
        co_await transfer.nextActivity();
    }
    reader.feed(transfer.read(), deliver);
    transfer.check();
    reader.finish(deliver);
}

void BM_EndlessChatStream(benchmark::State &state)
{
    const bool asClient = state.range(0) != 0;
    Answer answer;
    answer.piece = "data: {\"delta\":\"" + QByteArray(1000, 'w') + "\"}\n\n";
    answer.repeats = -1;
    answer.contentType = "text/event-stream";
    ThreadedServer server(answer);
    QNetworkAccessManager manager;
    const VeskClient client = clientOf(server, manager);

    double longest = 0;
    double longestCpu = 0;
    qint64 events = 0;
    for (auto _ : state) {
        Beat beat;
        Async::Receiver<ChatEvent> stream;
        if (asClient) {
            stream = client.chat({{QStringLiteral("a.txt"), QStringLiteral("Alpha")}}, {{ChatMessage::Role::user, QStringLiteral("Hi?")}});
        } else {
            stream = Async::produce<ChatEvent>([client](Async::Sender<ChatEvent> sender, std::stop_token token) {
                return produceOnMainThread(client, std::move(sender), token);
            });
        }
        events = Async::syncWait(countEvents(std::move(stream)));
        if (beat.longestMs() >= longest) {
            longest = beat.longestMs();
            longestCpu = beat.cpuInLongestMs();
        }
    }
    state.counters["wait_ms"] = longest;
    state.counters["wait_cpu_ms"] = longestCpu;
    state.counters["events"] = double(events);
}
BENCHMARK(BM_EndlessChatStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

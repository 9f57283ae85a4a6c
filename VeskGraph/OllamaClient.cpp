/*
 * Speaks HTTP to an Ollama server: the short calls wait for a whole reply, while the chat hands on
 * its answer line by line as it arrives. request() builds the address and session() the time
 * limits, and both go to sendPlain or streamAnswer. sendPlain returns the status it got, so its
 * callers judge it and turn a bad one into a refusal; streamAnswer judges its own. A server that
 * can't be reached becomes notRunning, one that answered with an error or too much becomes
 * refused. In createModel the blob has to be on the server before the create call names it by
 * digest.
 */
#include "VeskGraph/OllamaClient.h"

#include "Base/Json.h"
#include "ServiceClient/VeskError.h"

#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

QString OllamaClient::Failure::description() const
{
    if (m_kind == Kind::refused)
        return QStringLiteral("Ollama said: ") + m_text;
    // notRunning carries no text of its own, so the message is fixed here.
    return QStringLiteral("Ollama isn't running on this computer. Open the Ollama app (https://ollama.com), then try again.");
}

QUrl OllamaClient::defaultBaseURL()
{
    static const QUrl url(QStringLiteral("http://127.0.0.1:11434"));
    return url;
}

OllamaClient::OllamaClient(QUrl baseURL, QNetworkAccessManager *manager) : m_baseURL(std::move(baseURL)), m_manager(manager) {}

HttpRequest OllamaClient::request(const QString &path, QByteArray method) const
{
    // setPath replaces the whole path, so the base's own path is kept and joined by a slash: an
    // empty base path with "api/tags" gives "/api/tags", and "/ollama" gives "/ollama/api/tags".
    // Paths are passed in without a leading slash.
    QUrl url = m_baseURL;
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    HttpRequest r;
    r.request.setUrl(url);
    // Zero switches off Qt's own transfer timeout, which leaves the limits to the session.
    r.request.setTransferTimeout(0);
    r.method = std::move(method);
    return r;
}

HttpSession OllamaClient::session(std::chrono::seconds timeout) const
{
    HttpSession s;
    s.manager = m_manager;
    // The caller's timeout limits idle time, not the length of the exchange; the total is a flat
    // 24 * 7 = 168 hours, so that a long upload or answer can run on.
    s.idleTimeout = timeout;
    s.totalTimeout = std::chrono::hours(24 * 7);
    return s;
}

namespace {

struct Response {
    int status = 0;
    QByteArray body;
};

// A reply refused for passing its limit: Ollama answered, but with more than anyone asked for.
OllamaClient::Failure tooLarge(qint64 limit)
{
    // Whole-number division drops the fraction: a limit of 2.5 MiB would be shown as 2 MB.
    return OllamaClient::Failure::refused(
        QStringLiteral("an answer of more than %1 MB, which was not read").arg(limit / ReplyLimit::MiB));
}

// Sends and waits; an unreachable server is `notRunning`, cancellation passes through.
QCoro::Task<Response> sendPlain(HttpSession session, HttpRequest request, std::stop_token token,
                                std::function<void(double)> progress = {})
{
    Transfer transfer(session, request, token);
    if (progress) {
        // The transfer is the context object, so the connection ends with it and `progress` isn't
        // called after this coroutine is done.
        QObject::connect(transfer.reply(), &QNetworkReply::uploadProgress, &transfer, [progress](qint64 sent, qint64 total) {
            // Qt reports a total of -1 when the size is unknown and 0 when there is nothing to
            // send; neither gives a usable fraction.
            if (total > 0)
                progress(double(sent) / double(total));
        });
    }
    QByteArray body = co_await transfer.readToEnd();
    Response response;
    try {
        response.status = transfer.check();
    } catch (const VeskError &) {
        // Asked first, because a reply cut off at its limit also surfaces as a VeskError, and
        // calling that server "not running" would mislead the user.
        if (transfer.isTooLarge())
            throw tooLarge(transfer.maxReplyBytes());
        throw OllamaClient::Failure::notRunning();
    }
    response.body = std::move(body);
    co_return response;
}

// Prefers the server's own words: a body of {"error": "model not found"} gives "model not found",
// while a body that isn't a JSON object, or has no string under "error", gives the status, such as
// "HTTP 404".
QString refusalText(const Response &response)
{
    if (auto object = Json::parse(response.body); object && object->is_object()) {
        auto error = object->find("error");
        if (error != object->end() && error->is_string())
            return QString::fromStdString(error->get<std::string>());
    }
    return QStringLiteral("HTTP %1").arg(response.status);
}

struct Tags {
    std::vector<QString> names;
    static Tags fromJson(const Json::Reader &r)
    {
        struct Model {
            QString name;
            static Model fromJson(const Json::Reader &m) { return {m.get<QString>("name")}; }
        };
        Tags tags;
        for (const Model &model : r.get<std::vector<Model>>("models"))
            tags.names.push_back(model.name);
        return tags;
    }
};

} // namespace

QCoro::Task<std::vector<QString>> OllamaClient::models(std::stop_token token) const
{
    Response response = co_await sendPlain(session(5s), request(QStringLiteral("api/tags"), "GET"), token);
    if (response.status != 200)
        throw Failure::refused(refusalText(response));
    co_return Json::decode<Tags>(response.body, Json::KeyStyle::asIs).names;
}

QCoro::Task<void> OllamaClient::createModel(QString file, QString sha256Hex, QString name, std::function<void(double)> progress,
                                            std::stop_token token) const
{
    // The digest is put in lower case because the same tag serves as the blob's address and as the
    // reference in the create call: "AB12" becomes "sha256:ab12" in both.
    const QString tag = QStringLiteral("sha256:") + sha256Hex.toLower();
    const QString blobPath = QStringLiteral("api/blobs/") + tag;

    // HEAD asks whether the blob exists without fetching it. Only 200 skips the upload; any other
    // status leads to one.
    Response check = co_await sendPlain(session(60s), request(blobPath, "HEAD"), token);
    if (check.status == 200) {
        progress(1.0);
    } else {
        HttpRequest upload = request(blobPath, "POST");
        // Opened before anything is sent, so an unreadable file fails with its own message. The
        // request shares ownership of the device, which keeps the file open while the body is read
        // from it.
        auto device = std::make_shared<QFile>(file);
        if (!device->open(QIODevice::ReadOnly))
            throw MessageError(QStringLiteral("Could not read %1: %2").arg(file, device->errorString()));
        upload.bodyDevice = device;
        Response uploaded = co_await sendPlain(session(3600s), upload, token, progress);
        if (uploaded.status < 200 || uploaded.status > 299)
            throw Failure::refused(refusalText(uploaded));
        progress(1.0);
    }

    Json::Value files = Json::Value::object();
    // The key is the bare file name without its folders, the value the digest of the blob:
    // {"model.gguf": "sha256:ab12"}.
    files[QFileInfo(file).fileName().toStdString()] = tag.toStdString();
    Json::Value body = Json::Value::object();
    body["model"] = name.toStdString();
    body["files"] = files;
    // Without streaming the outcome comes as a single reply, so its status and body are enough to
    // tell whether the model was created.
    body["stream"] = false;
    HttpRequest create = request(QStringLiteral("api/create"), "POST");
    create.request.setRawHeader("content-type", "application/json");
    create.body = Json::serialize(body);
    Response created = co_await sendPlain(session(600s), create, token);
    if (created.status != 200)
        throw Failure::refused(refusalText(created));
}

// Alternates between looking for the closing and the opening tag, keeping only text found outside
// a pair. "a<think>b</think>c" gives "ac". "a<think>b" gives "a" and leaves `thinking` true, so a
// next piece "c</think>d" gives "d". Use one flag per answer, starting at false.
QString OllamaClient::removeThinking(const QString &content, bool &thinking)
{
    static const QString open = QStringLiteral("<think>");
    static const QString close = QStringLiteral("</think>");
    QString output;
    QStringView rest(content);
    while (!rest.isEmpty()) {
        if (thinking) {
            const qsizetype end = rest.indexOf(close);
            // The thinking goes on past this piece: drop the rest and leave the flag set for the
            // next one.
            if (end < 0)
                break;
            rest = rest.mid(end + close.size());
            thinking = false;
        } else {
            const qsizetype start = rest.indexOf(open);
            if (start < 0) {
                output += rest;
                break;
            }
            output += rest.left(start);
            rest = rest.mid(start + open.size());
            thinking = true;
        }
    }
    return output;
}

namespace {

// One line of the streamed answer; every key may be missing.
struct Line {
    std::optional<QString> content;
    std::optional<bool> done;
    std::optional<QString> error;

    static std::optional<Line> read(const QByteArray &bytes)
    {
        auto value = Json::parse(bytes);
        if (!value || !value->is_object())
            return std::nullopt;
        try {
            const Json::Reader r(*value, Json::KeyStyle::asIs);
            Line line;
            line.done = r.optional<bool>("done");
            line.error = r.optional<QString>("error");
            if (const Json::Value *message = r.find("message")) {
                const Json::Reader m(*message, Json::KeyStyle::asIs, QStringLiteral("message"));
                line.content = m.optional<QString>("content");
            }
            return line;
        } catch (const Json::DecodeError &) {
            // A value of the wrong type makes the whole line unreadable, and the caller skips it
            // as it does a blank line or broken JSON.
            return std::nullopt;
        }
    }
};

// Bytes gather in `pending`, consume() cuts them into lines, and the text outside thinking goes to
// the sender. The loop ends on a "done" line or when the transfer finishes, and the HTTP status is
// judged last. Both arguments are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<void> streamAnswer(HttpSession session, HttpRequest request, Async::Sender<QString> sender, std::stop_token token)
{
    Transfer transfer(session, request, token);
    QByteArray pending;
    bool thinking = false;
    bool stopped = false;

    // Hands on the complete lines; true once a line said the answer is done.
    auto consume = [&](bool atEnd) {
        while (!stopped) {
            qsizetype newline = pending.indexOf('\n');
            QByteArray line;
            if (newline >= 0) {
                line = pending.left(newline);
                pending.remove(0, newline + 1);
            } else if (atEnd && !pending.isEmpty()) {
                // The last line may come without a line feed. It is taken only at the end of the
                // transfer, since before that it may be just half a line.
                line = pending;
                pending.clear();
            } else {
                break;
            }
            const auto parsed = Line::read(line);
            if (!parsed)
                continue;
            if (parsed->error)
                throw OllamaClient::Failure::refused(*parsed->error);
            // Content is sent before "done" is looked at, so a final line that carries both still
            // delivers its text.
            if (parsed->content) {
                const QString visible = OllamaClient::removeThinking(*parsed->content, thinking);
                if (!visible.isEmpty())
                    sender.send(visible);
            }
            if (parsed->done.value_or(false))
                stopped = true;
        }
    };

    while (!stopped) {
        Async::throwIfCancelled(token);
        // Waiting bytes are drained before the finished state is looked at, so lines that arrived
        // ahead of a lost connection are still handed on.
        if (transfer.reply() && transfer.reply()->bytesAvailable() > 0) {
            pending += transfer.read();
            consume(false);
            // A line is held until its line feed: one that never comes is refused at the limit.
            if (pending.size() > ReplyLimit::chatEvent)
                throw tooLarge(ReplyLimit::chatEvent);
            continue;
        }
        if (transfer.isFinished()) {
            try {
                transfer.check();
            } catch (const VeskError &) {
                if (transfer.isTooLarge())
                    throw tooLarge(transfer.maxReplyBytes());
                throw OllamaClient::Failure::notRunning();
            }
            // Picks up bytes that came in since the check above, then takes the unfinished line
            // too.
            pending += transfer.read();
            consume(true);
            break;
        }
        co_await transfer.nextActivity();
    }
    // Read before the abort below, so that the status is the one the server sent.
    const QVariant status = transfer.reply() ? transfer.reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    const int code = status.isValid() ? status.toInt() : 0;
    if (stopped)
        transfer.abort(); // lines after "done" are not read
    // A bad status whose body held an "error" line has already thrown from consume() with the
    // server's text; this covers the others. A missing status counts as 0 and is refused too.
    if (code < 200 || code > 299)
        throw OllamaClient::Failure::refused(QStringLiteral("HTTP %1").arg(code));
}

} // namespace

Async::Receiver<QString> OllamaClient::chat(QString model, std::optional<QString> systemPrompt,
                                            std::vector<ChatMessage> conversation, int contextSize) const
{
    Json::Value messages = Json::Value::array();
    // The system prompt has to go ahead of the conversation, so it is added first; without one the
    // list starts with the conversation.
    if (systemPrompt)
        messages.push_back({{"role", "system"}, {"content", systemPrompt->toStdString()}});
    for (const ChatMessage &message : conversation) {
        const bool assistant = message.role == ChatMessage::Role::assistant;
        messages.push_back({{"role", assistant ? "assistant" : "user"}, {"content", message.content.toStdString()}});
    }
    Json::Value body = Json::Value::object();
    body["model"] = model.toStdString();
    body["messages"] = messages;
    body["stream"] = true;
    body["options"] = {{"num_ctx", contextSize}, {"temperature", 0.3}};

    HttpRequest req = request(QStringLiteral("api/chat"), "POST");
    req.request.setRawHeader("content-type", "application/json");
    req.body = Json::serialize(body);
    // Limits the whole stream, while ReplyLimit::chatEvent limits a single unfinished line in
    // streamAnswer.
    req.maxReplyBytes = ReplyLimit::chatStream;
    const HttpSession s = session(600s);
    // Session and request are captured by value, so the stream doesn't need this client to stay
    // alive. The session still holds a plain pointer to the network manager, which must outlive
    // the stream.
    return Async::produce<QString>([s, req](Async::Sender<QString> sender, std::stop_token token) {
        return streamAnswer(s, req, std::move(sender), token);
    });
}

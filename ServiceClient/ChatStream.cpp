/*
 * Sends a chat about documents and turns the streamed reply into events for a consumer.
 * VeskClient::chat picks the path and starts streamChat, which pulls pieces from a Transfer and
 * passes them to one ChatStreamReader on a worker. The reader cuts bytes into lines, readChatLine
 * gathers "data:" lines into a payload, and a blank line has decodeChatEvent decode it. Partial
 * lines and payloads stay in the reader between pieces, so pieces must be fed in order, and finish
 * must come last.
 */
#include "ServiceClient/ChatStream.h"

#include "ServiceClient/VeskClient.h"

#include <cmath>
#include <limits>

// ---- reading the event stream ------------------------------------------------------------------

static bool isBlankChar(QChar c)
{
    // A tab is a control character, not a Separator_Space, so it is tested by itself. Line and
    // paragraph separators have categories of their own and stay in the text.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trims spaces of every kind and tabs, but never line breaks.
static QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankChar(text[begin]))
        ++begin;
    while (end > begin && isBlankChar(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

static const QString kUnexpected = QStringLiteral("The vesk said something unexpected");

// Keys are tried in a fixed order: delta, context, done, error. The first usable one decides, so
// an object with both "delta" and "done" gives only the delta. A key of the wrong type counts as
// absent: {"delta": 5, "error": "x"} becomes an error event.
ChatEvent decodeChatEvent(const QByteArray &data)
{
    Json::Value value;
    try {
        value = Json::parseOrThrow(std::string_view(data.constData(), std::size_t(data.size())));
    } catch (const Json::DecodeError &error) {
        throw ChatPayloadError(error.message(), QString());
    }
    if (value.is_array())
        throw VeskError::badResponse(QStringLiteral("The vesk's answer was garbled"));
    if (!value.is_object())
        throw ChatPayloadError(QStringLiteral("Expected a JSON object or array, found %1").arg(Json::typeName(value)),
                               QString());

    auto text = [](const Json::Value &object, const char *key) -> std::optional<QString> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };

    if (auto delta = text(value, "delta"))
        return ChatEvent::delta(*delta);

    if (auto it = value.find("context"); it != value.end() && it->is_object()) {
        qint64 compacted = 0;
        if (auto c = it->find("compacted_messages"); c != it->end()) {
            // Unsigned is asked first because an unsigned number also counts as an integer. A
            // value above the qint64 maximum would turn negative in the cast, so it leaves the
            // count at 0.
            if (c->is_number_unsigned()) {
                const auto u = c->get<std::uint64_t>();
                if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
                    compacted = qint64(u);
            } else if (c->is_number_integer()) {
                compacted = c->get<std::int64_t>();
            } else if (c->is_number_float()) {
                const double d = c->get<double>();
                // A whole number written as a float is accepted: 3.0 gives 3, while 2.5 leaves 0.
                // The bound 9.2e18 lies just below 2^63 (about 9.223e18), beyond which the cast to
                // qint64 would be undefined.
                if (std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18)
                    compacted = qint64(d);
            }
        }
        return ChatEvent::context(text(*it, "conversation_summary").value_or(QString()), compacted,
                                  text(*it, "continuation_token").value_or(QString()));
    }

    if (auto it = value.find("done"); it != value.end()) {
        // True, 1 and 1.0 all end the answer. With false or another value the object is not
        // refused yet: it may still carry an "error" text.
        const bool yes = (it->is_boolean() && it->get<bool>()) || (it->is_number() && !it->is_boolean() && it->get<double>() == 1.0);
        if (yes)
            return ChatEvent::done(text(value, "finish_reason"));
    }

    if (auto message = text(value, "error"))
        return ChatEvent::error(*message);

    throw VeskError::badResponse(kUnexpected);
}

std::optional<ChatEvent> readChatLine(const QString &line, QString &pending)
{
    if (line.isEmpty()) {
        if (pending.isEmpty())
            return std::nullopt;
        const QByteArray payload = pending.toUtf8();
        // Emptied before decoding, so a payload that throws is not left behind to be joined to the
        // next event.
        pending.clear();
        return decodeChatEvent(payload);
    }
    // Lines with another beginning, such as "event:" or a comment, are dropped and leave the
    // pending payload alone. A "data:" line holding only spaces adds nothing, so the blank line
    // after it gives no event.
    if (line.startsWith(QLatin1String("data:"))) {
        const QString data = trimSpaces(line.mid(5));
        // An event is held whole until its blank line: one that never ends is refused at the limit.
        if (pending.size() + data.size() > ReplyLimit::chatEvent)
            throw replyTooLarge(ReplyLimit::chatEvent);
        pending += data;
    }
    return std::nullopt;
}

void ChatStreamReader::takeLine(const QByteArray &bytes, const Deliver &deliver)
{
    // Text is made only from a complete line, so a character whose bytes arrived in two pieces is
    // not cut in half.
    const QString line = VeskClient::textOf(bytes);
    qsizetype begin = 0;
    qsizetype end = line.size();
    // With line ends of "\r\n" a blank line arrives here as "\r". Unstripped, it would not count
    // as empty and the pending event would never be completed.
    while (begin < end && line[begin] == QLatin1Char('\r'))
        ++begin;
    while (end > begin && line[end - 1] == QLatin1Char('\r'))
        --end;
    if (auto event = readChatLine(line.mid(begin, end - begin), m_pending))
        deliver(std::move(*event));
}

// Example: after the piece "data: {" the seven bytes wait in m_line; the next piece, "}\n\n",
// completes that line and then an empty one, which sends the payload "{}" to decoding.
void ChatStreamReader::feed(const QByteArray &bytes, const Deliver &deliver)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype lineFeed = bytes.indexOf('\n', from);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed;
        // A line is held until its line feed: one that never comes is refused at the limit.
        if (m_line.size() + (end - from) > ReplyLimit::chatEvent)
            throw replyTooLarge(ReplyLimit::chatEvent);
        if (lineFeed < 0)
            break;
        m_line += bytes.mid(from, lineFeed - from);
        from = lineFeed + 1;
        // The exchange empties m_line before the line is handled, so the next line starts afresh
        // even when this one throws.
        takeLine(std::exchange(m_line, QByteArray()), deliver);
    }
    m_line += bytes.mid(from);
}

// The order matters: the last line may itself add data to the pending payload, and only then does
// the empty line push that payload out. After a reply that ended in a blank line both steps do
// nothing.
void ChatStreamReader::finish(const Deliver &deliver)
{
    if (!m_line.isEmpty())
        takeLine(std::exchange(m_line, QByteArray()), deliver);
    if (auto event = readChatLine(QString(), m_pending))
        deliver(std::move(*event));
}

// ---- the streamed request ----------------------------------------------------------------------

namespace {

struct ChatBody {
    std::vector<ChatDocument> documents;
    std::vector<ChatMessage> messages;
    std::optional<QString> conversationSummary;
    std::optional<QString> continuationToken;
    std::optional<QString> model;

    // The names are lowerCamel here; streamChat encodes them with KeyStyle::snakeCase.
    static constexpr auto jsonFields = std::tuple{
        Json::field("documents", &ChatBody::documents),
        Json::field("messages", &ChatBody::messages),
        Json::field("conversationSummary", &ChatBody::conversationSummary),
        Json::field("continuationToken", &ChatBody::continuationToken),
        Json::field("model", &ChatBody::model),
    };
};

// No value means that no status has arrived yet, which streamChat must tell apart from a status
// that reports a failure.
std::optional<int> knownStatus(QNetworkReply *reply)
{
    const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// Splits the bytes into lines and decodes the events they complete on the worker pool: a flood of
// events must not keep the main thread, where the transfer lives, from its frames. One piece at a
// time, so the reader is only ever used by one thread at once and events keep their order.
QCoro::Task<void> readOnWorker(std::shared_ptr<ChatStreamReader> reader, ChatStreamReader::Deliver deliver,
                               QByteArray bytes, bool last)
{
    // An empty piece is not worth a trip to the worker, unless it is the last: finish must run
    // even when no bytes are left.
    if (bytes.isEmpty() && !last)
        co_return;
    // The work owns its bytes and a share of the reader, so both stay alive for as long as the
    // worker uses them.
    auto work = [reader, deliver, bytes = std::move(bytes), last] {
        reader->feed(bytes, deliver);
        if (last)
            reader->finish(deliver);
    };
    co_await Async::run(std::move(work));
}

// The parameters are taken by value because the coroutine uses them after it has been suspended,
// when references to the caller's objects could dangle.
QCoro::Task<void> streamChat(VeskClient client, QString path, ChatBody body, Async::Sender<ChatEvent> sender,
                             std::stop_token token)
{
    HttpRequest request = co_await client.makeRequest(path, "POST");
    request.request.setRawHeader("content-type", "application/json");
    request.request.setRawHeader("accept", "text/event-stream");
    request.body = Json::encode(body, Json::KeyStyle::snakeCase);
    request.maxReplyBytes = ReplyLimit::chatStream;
    Async::throwIfCancelled(token);

    Transfer transfer(*client.session(), request, token);
    auto reader = std::make_shared<ChatStreamReader>();
    // The sender is thread-safe: events go to the consumer straight from the worker.
    const ChatStreamReader::Deliver deliver = [sender](ChatEvent event) { sender.send(std::move(event)); };

    while (true) {
        Async::throwIfCancelled(token);
        QNetworkReply *reply = transfer.reply();
        const auto status = knownStatus(reply);
        const bool success = status && *status >= 200 && *status <= 299;
        // Only the body of a 2xx reply is read as events; other bodies are left for the error
        // handling below. One piece is taken per round, so cancellation is looked at between
        // pieces.
        if (success && reply && reply->bytesAvailable() > 0)
            co_await readOnWorker(reader, deliver, transfer.readSome(Transfer::pieceBytes), false);

        if (transfer.isFinished()) {
            const int finalStatus = transfer.check();
            if (finalStatus < 200 || finalStatus > 299)
                VeskClient::checkStatus(finalStatus, transfer.read());
            // What is left goes to the worker a piece at a time, as it would have while arriving.
            for (QByteArray rest = transfer.readSome(Transfer::pieceBytes); !rest.isEmpty();
                 rest = transfer.readSome(Transfer::pieceBytes))
                co_await readOnWorker(reader, deliver, std::move(rest), false);
            transfer.check();
            // The empty last piece makes the reader run finish, and awaiting it lets the final
            // events reach the sender before the coroutine returns.
            co_await readOnWorker(reader, deliver, QByteArray(), true);
            co_return;
        }
        if (!success && (status || reply->bytesAvailable() > 0)) {
            // An error body is read whole before it is turned into the error.
            const QByteArray errorBody = co_await transfer.readToEnd();
            VeskClient::checkStatus(transfer.check(), errorBody);
            continue;
        }
        // Suspends until the transfer has news; without this the loop would spin while waiting for
        // bytes.
        co_await transfer.nextActivity();
    }
}

} // namespace

Async::Receiver<ChatEvent> VeskClient::chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                            std::optional<QString> conversationSummary,
                                            std::optional<QString> continuationToken,
                                            std::optional<QString> model) const
{
    // Only the token decides the path; an empty token is still a token.
    const QString path = continuationToken ? QStringLiteral("chat/continue") : QStringLiteral("chat");
    ChatBody body{std::move(documents), std::move(messages), std::move(conversationSummary),
                  std::move(continuationToken), std::move(model)};
    // The stream gets its own copy of the client, so the caller's client may be gone while the
    // answer is still arriving.
    const VeskClient client = *this;
    return Async::produce<ChatEvent>([client, path, body = std::move(body)](Async::Sender<ChatEvent> sender,
                                                                             std::stop_token token) {
        return streamChat(client, path, body, std::move(sender), token);
    });
}

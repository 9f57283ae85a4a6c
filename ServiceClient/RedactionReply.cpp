#include "ServiceClient/RedactionReply.h"

#include "Base/Async.h"
#include "ServiceClient/VeskClient.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <cstring>
#include <optional>

RedactedCopy::~RedactedCopy()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

namespace {

constexpr qsizetype flushBytes = 1024 * 1024;
constexpr qsizetype longestKey = 256;

// The value of each base64 character; -2 for the padding, -1 for everything else.
constexpr std::array<signed char, 256> base64Values = [] {
    std::array<signed char, 256> table{};
    for (auto &v : table)
        v = -1;
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    table['='] = -2;
    return table;
}();

[[noreturn]] void garbled(const QString &why)
{
    throw VeskClient::decodeFailure(Json::DecodeError(why, QString()));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// One content string on its way into its working file. Standard base64 only: whole groups of
// four, padding only at the very end, nothing outside the alphabet.
struct RedactionReplyReader::Content {
    qint64 index = 0;
    std::unique_ptr<QTemporaryFile> file;
    QString writeError;
    QByteArray out;
    bool valid = true;
    int quad[4] = {};
    int inQuad = 0;
    int padding = 0;
};

RedactionReplyReader::RedactionReplyReader(QString copiesFolder)
    : m_folder(std::move(copiesFolder)),
      // With the copies gone what remains is records and captions: text, held to the limit of text.
      m_keptLimit(m_folder.isEmpty() ? ReplyLimit::redactions : ReplyLimit::documents)
{
}

RedactionReplyReader::~RedactionReplyReader() { discard(); }

void RedactionReplyReader::discard()
{
    if (m_content && m_content->file)
        m_content->file->remove();
    m_content.reset();
    m_copies.clear();
}

void RedactionReplyReader::feed(const char *p, qsizetype size)
{
    const char *end = p + size;
    while (p < end) {
        switch (m_state) {
        case State::between: {
            const char c = *p++;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            structural(c);
            break;
        }
        case State::string:
            p = m_diverting ? divertString(p, end) : copyString(p, end);
            break;
        case State::escape: {
            const char c = *p++;
            if (!m_diverting) {
                // Copied as it is: the parser of the kept text reads the escape.
                m_kept += c;
                if (m_collectingKey && m_key.size() < longestKey)
                    m_key += c;
                m_state = State::string;
                break;
            }
            if (c == 'u') {
                m_unicodeDigits = 0;
                m_state = State::unicode;
                break;
            }
            if (c == '/')
                contentChar('/');
            else if (c == '"' || c == '\\' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't')
                contentChar(0); // JSON, but no base64
            else
                garbled(QStringLiteral("an invalid escape in a string"));
            m_state = State::string;
            break;
        }
        case State::unicode: {
            const char c = *p++;
            if (!isHexDigit(c))
                garbled(QStringLiteral("an invalid \\u escape in a string"));
            m_unicode[m_unicodeDigits++] = c;
            if (m_unicodeDigits == 4) {
                const uint code = QByteArray(m_unicode, 4).toUInt(nullptr, 16);
                contentChar(code < 0x80 ? static_cast<unsigned char>(code) : 0);
                m_state = State::string;
            }
            break;
        }
        }
    }
    if (m_kept.size() > m_keptLimit)
        throw replyTooLarge(m_keptLimit);
}

void RedactionReplyReader::valueStarts()
{
    if (m_levels.empty())
        return;
    Level &top = m_levels.back();
    if (top.kind == '[' && top.awaitingValue) {
        top.awaitingValue = false;
        ++top.values;
    }
}

bool RedactionReplyReader::atContent() const
{
    return !m_folder.isEmpty() && !m_broken && m_levels.size() == 3 && m_levels[0].kind == '{'
        && m_levels[0].key == "results" && m_levels[1].kind == '[' && m_levels[2].kind == '{'
        && m_levels[2].key == "redacted_content" && !m_levels[2].expectKey;
}

void RedactionReplyReader::structural(char c)
{
    switch (c) {
    case '{':
    case '[': {
        valueStarts();
        // A later "results" list takes the place of an earlier one, and so do its copies.
        if (c == '[' && m_levels.size() == 1 && m_levels[0].kind == '{' && m_levels[0].key == "results")
            m_copies.clear();
        Level level;
        level.kind = c;
        m_levels.push_back(std::move(level));
        m_kept += c;
        return;
    }
    case '}':
    case ']':
        if (m_levels.empty())
            m_broken = true; // left to the parser of the kept text to refuse
        else
            m_levels.pop_back();
        m_kept += c;
        return;
    case ':':
        if (!m_levels.empty() && m_levels.back().kind == '{')
            m_levels.back().expectKey = false;
        m_kept += c;
        return;
    case ',':
        if (!m_levels.empty()) {
            m_levels.back().expectKey = true;
            m_levels.back().awaitingValue = true;
        }
        m_kept += c;
        return;
    case '"':
        m_state = State::string;
        if (!m_levels.empty() && m_levels.back().kind == '{' && m_levels.back().expectKey) {
            m_collectingKey = true;
            m_key.clear();
            m_kept += c;
            return;
        }
        if (atContent()) {
            valueStarts();
            m_diverting = true;
            m_kept += "null";
            beginContent();
            return;
        }
        valueStarts();
        m_kept += c;
        return;
    default:
        valueStarts();
        m_kept += c;
        return;
    }
}

const char *RedactionReplyReader::copyString(const char *p, const char *end)
{
    const char *from = p;
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    m_kept.append(from, p - from);
    if (m_collectingKey)
        m_key.append(from, std::min<qsizetype>(p - from, std::max<qsizetype>(0, longestKey - m_key.size())));
    if (p == end)
        return p;
    m_kept += *p;
    if (*p == '\\') {
        m_state = State::escape;
        if (m_collectingKey && m_key.size() < longestKey)
            m_key += '\\';
    } else {
        m_state = State::between;
        if (m_collectingKey)
            endKey();
    }
    return p + 1;
}

void RedactionReplyReader::endKey()
{
    m_collectingKey = false;
    QByteArray key = m_key;
    if (key.contains('\\')) {
        try {
            const std::string quoted = '"' + key.toStdString() + '"';
            key = QByteArray::fromStdString(nlohmann::json::parse(quoted).get<std::string>());
        } catch (const std::exception &) {
            // Left as it is: the parser of the kept text refuses it.
        }
    }
    if (!m_levels.empty())
        m_levels.back().key = key;
}

const char *RedactionReplyReader::divertString(const char *p, const char *end)
{
    Content &content = *m_content;
    while (p < end) {
        // Whole groups of four while they come.
        if (content.inQuad == 0 && content.valid && content.padding == 0) {
            while (end - p >= 4) {
                const int a = base64Values[static_cast<unsigned char>(p[0])];
                const int b = base64Values[static_cast<unsigned char>(p[1])];
                const int c = base64Values[static_cast<unsigned char>(p[2])];
                const int d = base64Values[static_cast<unsigned char>(p[3])];
                if ((a | b | c | d) < 0)
                    break;
                const char bytes[3] = {char((a << 2) | (b >> 4)), char(((b & 0xf) << 4) | (c >> 2)), char(((c & 0x3) << 6) | d)};
                content.out.append(bytes, 3);
                p += 4;
            }
            if (content.out.size() >= flushBytes)
                flush();
            if (p == end)
                break;
        }
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (c == '"') {
            endContent();
            m_diverting = false;
            m_state = State::between;
            return p;
        }
        if (c == '\\') {
            m_state = State::escape;
            return p;
        }
        if (c < 0x20)
            garbled(QStringLiteral("a control character in a string"));
        contentChar(c);
    }
    return p;
}

void RedactionReplyReader::contentChar(unsigned char c)
{
    Content &content = *m_content;
    if (!content.valid)
        return;
    const int value = base64Values[c];
    if (value == -1 || (value >= 0 && content.padding > 0)) {
        content.valid = false;
        return;
    }
    if (value == -2) {
        if (++content.padding > 2) {
            content.valid = false;
            return;
        }
    }
    content.quad[content.inQuad++] = value < 0 ? 0 : value;
    if (content.inQuad < 4)
        return;
    content.inQuad = 0;
    const int *q = content.quad;
    const char bytes[3] = {char((q[0] << 2) | (q[1] >> 4)), char(((q[1] & 0xf) << 4) | (q[2] >> 2)), char(((q[2] & 0x3) << 6) | q[3])};
    // Padding can only be in the group that completes here: "xx==" holds one byte, "xxx=" two.
    content.out.append(bytes, 3 - content.padding);
    if (content.out.size() >= flushBytes)
        flush();
}

void RedactionReplyReader::beginContent()
{
    m_content = std::make_unique<Content>();
    m_content->index = m_levels[1].values - 1;
    m_content->out.reserve(flushBytes + 4);
    if (!QDir().mkpath(m_folder)) {
        m_content->writeError = QStringLiteral("Could not create the folder %1.").arg(m_folder);
        return;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir(m_folder).filePath(QStringLiteral(".vesk-redacting-XXXXXX")));
    file->setAutoRemove(false);
    if (!file->open()) {
        m_content->writeError = file->errorString();
        return;
    }
    m_content->file = std::move(file);
}

void RedactionReplyReader::flush()
{
    Content &content = *m_content;
    if (content.file && !content.out.isEmpty() && content.file->write(content.out) != content.out.size())
        stopWriting(content.file->errorString());
    content.out.clear();
}

void RedactionReplyReader::stopWriting(const QString &reason)
{
    Content &content = *m_content;
    content.writeError = reason;
    content.file->remove();
    content.file.reset();
}

void RedactionReplyReader::endContent()
{
    Content &c = *m_content;
    const bool whole = c.valid && c.inQuad == 0;
    std::shared_ptr<const RedactedCopy> copy;
    if (whole) {
        flush();
        if (c.file && !c.file->flush())
            stopWriting(c.file->errorString());
        QString path;
        if (c.file) {
            path = c.file->fileName();
            c.file->close();
            c.file.reset();
        }
        copy = std::make_shared<const RedactedCopy>(path, c.writeError);
    } else if (c.file) {
        c.file->remove();
        c.file.reset();
    }
    // A key given twice counts as its last value, as the parser of the kept text reads it.
    if (copy)
        m_copies[c.index] = std::move(copy);
    else
        m_copies.erase(c.index);
    m_content.reset();
}

RedactionResponse RedactionReplyReader::finish()
{
    RedactionResponse response = VeskClient::decodeReply<RedactionResponse>(m_kept);
    m_kept = QByteArray();
    for (auto &[index, copy] : m_copies) {
        if (index < qint64(response.results.size()) && response.results[std::size_t(index)].success)
            response.results[std::size_t(index)].redactedCopy = std::move(copy);
    }
    m_copies.clear();
    return response;
}

namespace {

QCoro::Task<void> feedOnWorker(std::shared_ptr<RedactionReplyReader> reader, QByteArray bytes)
{
    auto work = [reader, bytes = std::move(bytes)] { reader->feed(bytes); };
    co_await Async::run(std::move(work));
}

} // namespace

QCoro::Task<RedactionResponse> receiveRedaction(std::shared_ptr<const HttpSession> session, HttpRequest request,
                                                QString copiesFolder, std::stop_token token)
{
    Async::throwIfCancelled(token);
    auto transfer = std::make_unique<Transfer>(*session, request, token);
    auto reader = std::make_shared<RedactionReplyReader>(std::move(copiesFolder));
    std::optional<RedactionResponse> response;
    try {
        // The network thread reads ahead only a little, so while a worker decodes one piece the
        // next waits in the connection rather than in memory.
        while (!transfer->isFinished() && !transfer->isTooLarge()) {
            QNetworkReply *reply = transfer->reply();
            const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
            const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
            if (success && reply->bytesAvailable() > 0) {
                QByteArray bytes = transfer->readSome(Transfer::pieceBytes);
                if (!bytes.isEmpty())
                    co_await feedOnWorker(reader, std::move(bytes));
                continue;
            }
            if (status.isValid() && !success) {
                const QByteArray errorBody = co_await transfer->readToEnd();
                const int finalStatus = transfer->check();
                // A wide error body is read off this thread too; its status always fails.
                auto fail = [finalStatus, errorBody] { VeskClient::checkStatus(finalStatus, errorBody); };
                co_await Async::run(std::move(fail));
                break;
            }
            co_await transfer->nextActivity();
        }
        const int status = transfer->check();
        if (status < 200 || status > 299) {
            auto fail = [status, body = transfer->read()] { VeskClient::checkStatus(status, body); };
            co_await Async::run(std::move(fail));
        }
        // What is left goes to the worker a piece at a time, as it would have while arriving.
        for (QByteArray rest = transfer->readSome(Transfer::pieceBytes); !rest.isEmpty();
             rest = transfer->readSome(Transfer::pieceBytes))
            co_await feedOnWorker(reader, std::move(rest));
        transfer->check();
        transfer.reset();
        auto last = [reader] { return reader->finish(); };
        response = co_await Async::run(std::move(last));
    } catch (...) {
        // At once, not whenever the last worker lets go of the reader.
        reader->discard();
        throw;
    }
    co_return std::move(*response);
}

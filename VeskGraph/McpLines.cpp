/*
 * Cuts a byte stream into lines and turns each one into message text or a ready-made error reply.
 * Bytes gather in one buffer across calls to feed, and endLine judges the line, resets the buffer
 * and overflow flag, and calls the sink. Call finish once after the last feed, or an unterminated
 * last line stays in the buffer.
 */
#include "VeskGraph/McpLines.h"

#include <QStringDecoder>

#include <cstring>

namespace {

QString errorReply(int code, const char *message)
{
    return QStringLiteral(R"({"jsonrpc":"2.0","id":null,"error":{"code":%1,"message":"%2"}})")
        .arg(code)
        .arg(QLatin1String(message));
}

} // namespace

QString MCPLineReader::parseErrorReply()
{
    return errorReply(-32700, "Parse error");
}

QString MCPLineReader::tooLongReply()
{
    return errorReply(-32600, "Invalid request");
}

void MCPLineReader::feed(const char *bytes, qsizetype size, const Sink &sink)
{
    const char *end = bytes + size;
    while (bytes < end) {
        const char *newline = static_cast<const char *>(std::memchr(bytes, '\n', std::size_t(end - bytes)));
        const char *pieceEnd = newline ? newline : end;
        const qsizetype piece = pieceEnd - bytes;
        if (!m_overflow) {
            if (m_line.size() + piece > m_limit + 1) { // room for a trailing carriage return
                m_overflow = true;
                m_line.clear();
                m_line.squeeze();
            } else {
                m_line.append(bytes, piece);
            }
        }
        if (!newline)
            break;
        endLine(sink);
        bytes = newline + 1;
    }
}

// An overflowed line has an empty buffer, so the flag is tested as well. Input that ended on a
// line break adds no extra line.
void MCPLineReader::finish(const Sink &sink)
{
    if (m_overflow || !m_line.isEmpty())
        endLine(sink);
}

void MCPLineReader::endLine(const Sink &sink)
{
    if (!m_overflow && m_line.endsWith('\r'))
        m_line.chop(1);
    Line line;
    // With a limit of 10, feed keeps 11 bytes: if the last was a carriage return, 10 remain and
    // pass, otherwise the line is refused here.
    if (m_overflow || m_line.size() > m_limit) {
        line.reply = tooLongReply();
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(m_line);
        // JSON is UTF-8 text: a line that is not cannot be a message, and decoding it with
        // replacement characters would alter the request (its id above all).
        if (utf8.hasError())
            line.reply = parseErrorReply();
        else
            line.message = std::move(text);
    }
    m_line.clear();
    if (m_line.capacity() > 64 * 1024)
        m_line.squeeze();
    m_overflow = false;
    sink(std::move(line));
}

#pragma once

// The framing of the MCP host: one JSON-RPC message per line. Bytes come in pieces as they are
// read; each complete line becomes either a message for MCPServer::handle or, when the line
// cannot be a message at all, the error reply to write for it. A line longer than the limit is
// never held whole: its bytes are dropped as they come and the line is answered with an error.

#include <QByteArray>
#include <QString>

#include <functional>

class MCPLineReader {
public:
    // No message an AI tool sends comes near this; a longer line is refused unread.
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;

    struct Line {
        QString message; // the line's text, when it is one
        QString reply;   // otherwise the error reply to write, compact JSON on one line
    };
    using Sink = std::function<void(Line)>;

    explicit MCPLineReader(qsizetype limit = maxLineBytes) : m_limit(limit) {}

    // Takes the next bytes of the input; calls `sink` for every line they complete, in order.
    void feed(const char *bytes, qsizetype size, const Sink &sink);
    // The input has ended: a last line without a line break still counts.
    void finish(const Sink &sink);

    // The replies for lines that are not messages: -32700 "Parse error" for a line that is not
    // UTF-8 text (so not JSON), -32600 "Invalid request" for a line over the limit; the id is null.
    static QString parseErrorReply();
    static QString tooLongReply();

private:
    void endLine(const Sink &sink);

    qsizetype m_limit;
    QByteArray m_line;
    bool m_overflow = false;
};

#pragma once

// The records of a chat about documents and the reader of the service's event stream.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"
#include "ServiceClient/Transfer.h"
#include "ServiceClient/VeskError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// One message of the conversation.
struct ChatMessage {
    enum class Role { user, assistant };

    Role role = Role::user;
    QString content;

    static constexpr auto jsonFields = std::tuple{
        Json::field("role", &ChatMessage::role),
        Json::field("content", &ChatMessage::content),
    };

    bool operator==(const ChatMessage &) const = default;
};

template <>
struct RawValues<ChatMessage::Role> {
    static constexpr std::array<std::pair<ChatMessage::Role, std::string_view>, 2> table{{
        {ChatMessage::Role::user, "user"},
        {ChatMessage::Role::assistant, "assistant"},
    }};
};

// One document the conversation is about.
struct ChatDocument {
    QString filename;
    QString text;

    static constexpr auto jsonFields = std::tuple{
        Json::field("filename", &ChatDocument::filename),
        Json::field("text", &ChatDocument::text),
    };

    bool operator==(const ChatDocument &) const = default;
};

// One event of a streamed answer. It is only ever read, never written.
struct ChatEvent {
    // The next piece of the answer.
    struct Delta {
        QString text;
        bool operator==(const Delta &) const = default;
    };
    // The service folded earlier turns into a summary; the next request carries summary and token.
    struct Context {
        QString summary;
        qint64 compactedMessages = 0;
        QString continuationToken;
        bool operator==(const Context &) const = default;
    };
    // The answer is complete; the reason is the service's word for why it stopped ("length").
    struct Done {
        std::optional<QString> finishReason;
        bool operator==(const Done &) const = default;
    };
    // The service reports a failure in words; the stream goes on.
    struct Error {
        QString message;
        bool operator==(const Error &) const = default;
    };

    std::variant<Delta, Context, Done, Error> value;

    static ChatEvent delta(QString text) { return {Delta{std::move(text)}}; }
    static ChatEvent context(QString summary, qint64 compacted, QString token)
    {
        return {Context{std::move(summary), compacted, std::move(token)}};
    }
    static ChatEvent done(std::optional<QString> finishReason = std::nullopt) { return {Done{std::move(finishReason)}}; }
    static ChatEvent error(QString message) { return {Error{std::move(message)}}; }

    template <typename Case>
    const Case *as() const { return std::get_if<Case>(&value); }

    bool operator==(const ChatEvent &) const = default;
};

// A payload that is not JSON, or only a bare number, string, truth value or null.
class ChatPayloadError : public Json::DecodeError {
public:
    using Json::DecodeError::DecodeError;
};

// Turns one event's payload into an event. Throws ChatPayloadError for a payload that is not a JSON
// object or array, and VeskError::badResponse for an array or an object without a usable key.
ChatEvent decodeChatEvent(const QByteArray &data);

// One line of the event stream (line feed and surrounding carriage returns already gone). "data:"
// lines add to `pending`; an empty line hands the pending payload to decodeChatEvent.
std::optional<ChatEvent> readChatLine(const QString &line, QString &pending);

// Splits incoming bytes into lines and lines into events, in the order they arrive.
class ChatStreamReader {
public:
    using Deliver = std::function<void(ChatEvent)>;

    // Feeds bytes as they arrive; each event they complete goes to `deliver` at once. A failing event
    // throws, after the events before it were emitted; the bytes after it are never looked at. A line
    // or an event longer than ReplyLimit::chatEvent throws replyTooLarge.
    void feed(const QByteArray &bytes, const Deliver &deliver);
    // The reply ended: a last line without a line feed still counts, and a pending payload is handed on.
    void finish(const Deliver &deliver);

private:
    void takeLine(const QByteArray &bytes, const Deliver &deliver);
    QByteArray m_line;
    QString m_pending;
};

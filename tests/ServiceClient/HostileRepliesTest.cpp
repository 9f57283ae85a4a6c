// Service replies and chat events nested far deeper than the service ever writes: each is refused
// with the reader's usual error, and nothing deep is ever built, copied or destroyed. Replies far
// wider than the service writes are read whole, in one pass.

#include "ServiceClient/ChatStream.h"
#include "ServiceClient/VeskClient.h"
#include "ServiceClient/VeskError.h"

#include <gtest/gtest.h>

namespace {

QByteArray deepArray(int levels)
{
    return QByteArray(levels, '[') + "1" + QByteArray(levels, ']');
}

struct Reply {
    QString id;
    Json::Value extra;
    static Reply fromJson(const Json::Reader &r) { return {r.get<QString>("id"), r.value<Json::Value>("extra", nullptr)}; }
};

TEST(HostileReplies, DeepRepliesDoNotMakeSense)
{
    const QByteArray bodies[] = {
        deepArray(100'000),
        R"({"extra":)" + deepArray(100'000) + R"(,"id":"r1"})",
        R"({"id":"r1","extra":)" + deepArray(100'000) + "}",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.left(30).toStdString());
        for (const auto style : {Json::KeyStyle::snakeCase, Json::KeyStyle::asIs}) {
            try {
                VeskClient::decodeReply<Reply>(body, style);
                ADD_FAILURE() << "decoded";
            } catch (const VeskError &error) {
                EXPECT_EQ(error.kind(), VeskError::Kind::badResponse);
                EXPECT_EQ(error.description(), QStringLiteral("The vesk's answer didn't make sense (The data is not valid JSON)"));
            }
        }
        // As a plain value too: the deep copy it once returned is never made.
        EXPECT_THROW(VeskClient::decodeReply<Json::Value>(body), VeskError);
        // An error reply with a deep body is a plain HTTP failure.
        try {
            VeskClient::checkStatus(500, body);
            ADD_FAILURE() << "no error";
        } catch (const VeskError &error) {
            EXPECT_EQ(error.kind(), VeskError::Kind::http);
        }
    }
    // The nesting real replies have reads as before.
    const QByteArray normal = R"({"id":"r1","extra":)" + deepArray(100) + "}";
    EXPECT_EQ(VeskClient::decodeReply<Reply>(normal).extra, Json::parse(deepArray(100)).value());
}

QByteArray wideReplyObject(int keys)
{
    QByteArray text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i ? ",\"key_" : "\"key_") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + "}";
}

TEST(HostileReplies, WideRepliesAreReadWhole)
{
    const QByteArray wide = wideReplyObject(300'000);
    const QByteArray bodies[] = {
        R"({"id":"r1","extra":)" + wide + "}",
        wide.chopped(1) + R"(,"id":"r1"})",
        R"({"id":"r0",)" + wide.mid(1).chopped(1) + R"(,"id":"r1"})", // a key given twice: the last value
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.left(30).toStdString());
        for (const auto style : {Json::KeyStyle::snakeCase, Json::KeyStyle::asIs})
            EXPECT_EQ(VeskClient::decodeReply<Reply>(body, style).id, QStringLiteral("r1"));
        try {
            VeskClient::checkStatus(500, body);
            ADD_FAILURE() << "no error";
        } catch (const VeskError &error) {
            EXPECT_EQ(error.kind(), VeskError::Kind::http);
        }
    }
    EXPECT_EQ(VeskClient::decodeReply<Reply>(bodies[0], Json::KeyStyle::asIs).extra.size(), 300'000u);
}

TEST(HostileReplies, ADeepChatEventEndsTheStreamWithAPayloadError)
{
    const QByteArray payloads[] = {
        deepArray(100'000),
        R"({"context":)" + deepArray(100'000) + R"(,"delta":"x"})",
        R"({"delta":"x","extra":)" + QByteArray(100'000, '{') + "}",
    };
    for (const QByteArray &payload : payloads) {
        SCOPED_TRACE(payload.left(30).toStdString());
        EXPECT_THROW(decodeChatEvent(payload), ChatPayloadError);

        ChatStreamReader reader;
        std::vector<ChatEvent> events;
        const auto deliver = [&](ChatEvent event) { events.push_back(std::move(event)); };
        reader.feed("data: {\"delta\":\"before\"}\n\n", deliver);
        EXPECT_THROW(reader.feed("data: " + payload + "\n\n", deliver), ChatPayloadError);
        EXPECT_EQ(events, std::vector<ChatEvent>{ChatEvent::delta(QStringLiteral("before"))});
    }
}

} // namespace

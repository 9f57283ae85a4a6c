/*
 * Runs the chat call against a scripted local HTTP server and checks the events, the errors and
 * the request it sends. A reply is queued on the server, a chat is started, and collect drains the
 * receiver into an Outcome that holds both the events and the way the stream ended. One test
 * instead takes a single event and drops the receiver, to see the connection close. The fixture
 * keeps one session and one server for a whole test, so replies must be queued before the chat
 * that uses them, and connection and request counts add up across cases. The last test needs no
 * server and checks the JSON form of a message.
 */
#include "ServiceClient/VeskClient.h"

#include "FakeHttpServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

// Events received before a failure are kept beside the error, so a case can expect both. A
// VeskError fills error and vesk; another Error fills only error, which lets a test tell the two
// apart.
struct Outcome {
    std::vector<ChatEvent> events;
    std::optional<QString> error;
    std::optional<VeskError> vesk;
};

// Takes the receiver by value so that the coroutine owns it until the stream has ended, whatever
// the caller does with its own copy.
QCoro::Task<Outcome> collect(Async::Receiver<ChatEvent> events)
{
    Outcome outcome;
    try {
        // An empty result means a normal end of the stream. A failure is thrown out of next(), so
        // the events pushed before it stay in the outcome.
        while (auto event = co_await events.next())
            outcome.events.push_back(std::move(*event));
    } catch (const VeskError &error) {
        outcome.error = error.description();
        outcome.vesk = error;
    } catch (const Error &error) {
        outcome.error = error.description();
    }
    co_return outcome;
}

class ChatStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Filled in through a local pointer and then shared. Clients get the same session object,
        // so a later change to its idleTimeout reaches clients made by the fixture.
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        session = s;
    }

    // Passing std::nullopt gives a client whose key lookup finds no key, which is how the
    // signed-out case is made.
    VeskClient client(std::optional<QString> key = QStringLiteral("k"))
    {
        return VeskClient(server.url(), session, [key]() -> QCoro::Task<std::optional<QString>> { co_return key; });
    }

    Outcome chat(std::optional<QString> summary = {}, std::optional<QString> token = {}, std::optional<QString> model = {})
    {
        // The client is a temporary that is gone before the next line drains the receiver, so the
        // stream has to work without the client object.
        auto events = client().chat({{"a.txt", "Alpha"}}, {{ChatMessage::Role::user, "Hi?"}}, summary, token, model);
        return Async::syncWait(collect(std::move(events)));
    }

    // Members are destroyed in reverse order: the fixture lets go of the session, which points at
    // the manager, before the manager itself goes.
    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> session;
    FakeHttpServer server;
};

TEST_F(ChatStreamTest, ReadsServerSentEvents)
{
    const QString unexpected = "The vesk said something unexpected";
    const QString garbled = "The vesk's answer was garbled";
    struct Case {
        const char *name;
        // Pieces the server writes separately, so a case can put a break in the middle of a line
        // or even of a character.
        std::vector<QByteArray> chunks;
        std::vector<ChatEvent> events;
        std::optional<QString> error;
    };
    // Two data lines are joined by a line feed before parsing: {"delta": and "Hi"} make one
    // object. A line that starts with a space is not a data field, so its "no" is dropped. The
    // bytes C3 and A9 come in separate pieces and must be joined before decoding to give é. A done
    // of 1 ends the stream normally, while a done of false is an error, so the delta "b" after it
    // does not arrive. An object of the wrong shape and an array give different texts.
    const Case cases[] = {
        {"crlf", {"data: {\"delta\":\"Hi\"}\r\n\r\n"}, {ChatEvent::delta("Hi")}, {}},
        {"two data lines joined", {"data: {\"delta\":\n", "data:  \"Hi\"}\t\n\n"}, {ChatEvent::delta("Hi")}, {}},
        {"other fields ignored",
         {"event: message\nid: 7\nretry: 10\n: keep-alive\n   \n data: {\"delta\":\"no\"}\n\n\n\ndata: {\"delta\":\"Hi\"}\n\n"},
         {ChatEvent::delta("Hi")},
         {}},
        {"final done without line feed",
         {"data: {\"delta\":\"a\"}\n\n", "data: {\"done\":true}"},
         {ChatEvent::delta("a"), ChatEvent::done()},
         {}},
        {"delta wins over done", {"data: {\"delta\":\"x\",\"done\":true}\n\n"}, {ChatEvent::delta("x")}, {}},
        {"context with nothing in it", {"data: {\"context\":{}}\n\n"}, {ChatEvent::context("", 0, "")}, {}},
        {"context and done with reason",
         {"data: {\"context\":{\"conversation_summary\":\"S\",\"compacted_messages\":4,\"continuation_token\":\"t\"}}\n\n"
          "data: {\"done\":1,\"finish_reason\":\"length\"}\n\n"},
         {ChatEvent::context("S", 4, "t"), ChatEvent::done("length")},
         {}},
        {"character split between reads", {"data: {\"delta\":\"\xC3", "\xA9\"}\n\n"}, {ChatEvent::delta("é")}, {}},
        {"error event does not end the stream",
         {"data: {\"error\":\"oops\"}\n\n", "data: {\"delta\":\"more\"}\n\n"},
         {ChatEvent::error("oops"), ChatEvent::delta("more")},
         {}},
        {"done false", {"data: {\"delta\":\"a\"}\n\ndata: {\"done\":false}\n\ndata: {\"delta\":\"b\"}\n\n"},
         {ChatEvent::delta("a")}, unexpected},
        {"delta that is a number", {"data: {\"delta\":5}\n\n"}, {}, unexpected},
        {"array", {"data: [{\"delta\":\"a\"}]\n\n"}, {}, garbled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(ScriptedReply::chunked(200, c.chunks, 0));
        const Outcome outcome = chat();
        EXPECT_EQ(outcome.events, c.events);
        EXPECT_EQ(outcome.error, c.error);
        if (c.error) {
            // Checks the kind as well as the text: a bad payload has to surface as badResponse
            // carrying the same message.
            EXPECT_EQ(outcome.vesk, VeskError::badResponse(*c.error));
        }
    }

    // A payload that is not JSON, or a bare scalar, ends the stream with the parser's own error.
    for (const QByteArray &payload : {QByteArray("nope"), QByteArray("\"text\""), QByteArray("null")}) {
        server.enqueue(ScriptedReply::chunked(200, {"data: " + payload + "\n\n"}, 0));
        const Outcome outcome = chat();
        EXPECT_TRUE(outcome.events.empty());
        EXPECT_TRUE(outcome.error.has_value()) << payload.constData();
        // The parser's error is not a VeskError, so it reaches collect's second handler and leaves
        // vesk empty.
        EXPECT_FALSE(outcome.vesk.has_value());
    }
}

TEST_F(ChatStreamTest, FailedStatusEndsTheStreamBeforeAnyEvent)
{
    struct Case {
        ScriptedReply reply;
        VeskError error;
    };
    // The 503 reply carries a well-formed delta that must not come out as an event. The 429 error
    // takes its text from the reply's detail, whereas the 401 error ignores it.
    const Case cases[] = {
        {ScriptedReply::json(429, R"({"detail":"Slow down, little vesk"})"), VeskError::http(429, "Slow down, little vesk")},
        {ScriptedReply::chunked(503, {"data: {\"delta\":\"x\"}\n\n"}, 0), VeskError::http(503, "The pond is temporarily closed")},
        {ScriptedReply::json(401, R"({"detail":"x"})"), VeskError::unauthorized()},
    };
    for (const auto &c : cases) {
        server.enqueue(c.reply);
        const Outcome outcome = chat();
        EXPECT_TRUE(outcome.events.empty());
        EXPECT_EQ(outcome.vesk, c.error);
    }
    const Outcome offline = [&] {
        // A stalled reply sends nothing, so this short limit is what ends the chat. It stays at
        // 200 ms for the rest of the test.
        session->idleTimeout = std::chrono::milliseconds(200);
        server.enqueue(ScriptedReply::stalled());
        return chat();
    }();
    EXPECT_EQ(offline.error, VeskError::offline().description());

    // Without a key nothing leaves the machine.
    const int before = server.connectionCount();
    const Outcome unauthorized = Async::syncWait(collect(client(std::nullopt).chat({}, {})));
    EXPECT_EQ(unauthorized.vesk, VeskError::unauthorized());
    // Compared with the earlier count and not with zero, because the cases above have already
    // connected.
    EXPECT_EQ(server.connectionCount(), before);
}

QCoro::Task<std::pair<std::optional<ChatEvent>, int>> firstEvent(Async::Receiver<ChatEvent> events, FakeHttpServer *server)
{
    auto event = co_await events.next();
    // Still streaming: the server has not ended the reply yet.
    co_return std::make_pair(event, server->closedConnectionCount());
    // `events` goes here, which stops the producer.
}

TEST_F(ChatStreamTest, EventsArriveWhileTheReplyIsStillOpenAndStoppingAbortsIt)
{
    // The first event comes at once; the rest of the reply would take five more seconds.
    std::vector<QByteArray> chunks{"data: {\"delta\":\"Hi\"}\n\n"};
    // Lines that begin with a colon carry no event; they only keep the reply open and the server
    // writing.
    for (int i = 0; i < 50; ++i)
        chunks.push_back(": still writing\n");
    chunks.push_back("data: {\"done\":true}\n\n");
    // The 52 pieces have 51 pauses of 100 ms between them, about 5.1 s. That is well beyond the 2
    // s allowed below, so a close within that time has to come from the client.
    server.enqueue(ScriptedReply::chunked(200, chunks, 100));

    auto [event, closedSoFar] = Async::syncWait(firstEvent(client().chat({}, {}), &server));
    EXPECT_EQ(event, ChatEvent::delta("Hi"));
    EXPECT_EQ(closedSoFar, 0);
    // Dropping the receiver closed the connection long before the server would have.
    EXPECT_TRUE(server.waitForClosedConnections(1, 2000));
}

TEST_F(ChatStreamTest, RequestPathAndBody)
{
    struct Case {
        std::optional<QString> summary, token, model;
        QByteArray target;
        Json::Value extra;
    };
    // The presence of a token picks the path, not its content: an empty token still goes to
    // /chat/continue and is still sent.
    const Case cases[] = {
        {{}, {}, {}, "/api/v1/chat", Json::Value::object()},
        {{}, QString(""), {}, "/api/v1/chat/continue", {{"continuation_token", ""}}},
        {QString("Earlier"), {}, QString("m1"), "/api/v1/chat", {{"conversation_summary", "Earlier"}, {"model", "m1"}}},
        {QString("S"), QString("t"), {}, "/api/v1/chat/continue", {{"conversation_summary", "S"}, {"continuation_token", "t"}}},
    };
    for (const auto &c : cases) {
        server.enqueue(ScriptedReply::chunked(200, {"data: {\"done\":true}\n\n"}, 0));
        const std::size_t index = server.requests().size();
        const Outcome outcome = chat(c.summary, c.token, c.model);
        EXPECT_EQ(outcome.events, std::vector<ChatEvent>{ChatEvent::done()});
        // Stops the test here if the request is missing, since the next line would index past the
        // end.
        ASSERT_EQ(server.requests().size(), index + 1);
        const RecordedRequest &request = server.requests()[index];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("accept"), "text/event-stream");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_EQ(request.header("authorization"), "Bearer k");
        Json::Value expected = {{"documents", {{{"filename", "a.txt"}, {"text", "Alpha"}}}},
                                {"messages", {{{"role", "user"}, {"content", "Hi?"}}}}};
        // Adds only the case's own keys, so an option that was not given must be absent from the
        // body, not null.
        expected.update(c.extra);
        EXPECT_EQ(nlohmann::json::parse(request.body.toStdString()), nlohmann::json(expected)) << request.body.constData();
    }
}

// The encoded text is compared exactly, which fixes the key order as role, then content. An
// unknown role has to throw instead of turning into some default role.
TEST(ChatRecords, MessagesRoundTripAndUnknownRolesFail)
{
    const ChatMessage message{ChatMessage::Role::assistant, "Hello"};
    EXPECT_EQ(Json::encode(message, Json::KeyStyle::snakeCase), R"({"role":"assistant","content":"Hello"})");
    EXPECT_EQ(Json::decode<ChatMessage>(R"({"role":"assistant","content":"Hello"})", Json::KeyStyle::snakeCase), message);
    EXPECT_THROW(Json::decode<ChatMessage>(R"({"role":"system","content":"x"})", Json::KeyStyle::snakeCase),
                 Json::DecodeError);
}

} // namespace

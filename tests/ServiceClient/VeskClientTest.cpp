#include "ServiceClient/VeskClient.h"

#include "FakeHttpServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Record {
    QString id;
    qint64 sizeBytes;
    static Record fromJson(const Json::Reader &r) { return {r.get<QString>("id"), r.get<qint64>("sizeBytes")}; }
};

class VeskClientTest : public ::testing::Test {
protected:
    VeskClient client(QUrl base, std::optional<QString> key = QStringLiteral("secret-key"))
    {
        return VeskClient(std::move(base), session, [key]() -> QCoro::Task<std::optional<QString>> { co_return key; });
    }

    QCoro::Task<VeskClient::Reply> get(const VeskClient &c, QString path, VeskClient::Query query = {},
                                        std::stop_token token = {})
    {
        HttpRequest request = co_await c.makeRequest(path, "GET", query);
        co_return co_await c.send(std::move(request), token);
    }

    void SetUp() override
    {
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        session = s;
    }

    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> session;
    FakeHttpServer server;
};

TEST_F(VeskClientTest, BuildsTheVersionedURLAndHeaders)
{
    server.enqueue(ScriptedReply::json(200, "{}"));
    server.enqueue(ScriptedReply::json(200, "{}"));
    server.enqueue(ScriptedReply::json(200, "{}"));

    Async::syncWait(get(client(server.url()), "documents/extract"));
    QUrl withPath = server.url();
    withPath.setPath("/svc");
    Async::syncWait(get(client(withPath), "documents/extract", {{"a", "1"}, {"a", "2"}, {"q", "x y&z"}}));
    Async::syncWait(get(client(server.url()), "documents/" + VeskClient::escapePathComponent("a/b")));

    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/documents/extract");
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer secret-key");
    EXPECT_EQ(server.requests()[1].target, "/svc/api/v1/documents/extract?a=1&a=2&q=x%20y%26z");
    EXPECT_EQ(server.requests()[2].target, "/api/v1/documents/a%2Fb");
}

TEST_F(VeskClientTest, EscapesPathComponents)
{
    const std::pair<QString, QString> cases[] = {
        {"a/b", "a%2Fb"}, {"abc-123_x", "abc-123_x"}, {".", "%2E"}, {"..", "%2E%2E"},
        {"a b?#", "a%20b%3F%23"}, {"ü", "%C3%BC"}, {"...", "..."},
    };
    for (const auto &[id, escaped] : cases)
        EXPECT_EQ(VeskClient::escapePathComponent(id), escaped) << id.toStdString();

    // A dot segment never reaches the wire: the request is refused before it is sent.
    for (const QString &id : {QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(Async::syncWait(get(client(server.url()), "documents/" + VeskClient::escapePathComponent(id) + "/share")),
                     VeskError);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(VeskClientTest, StatusRange)
{
    // Qt never hands an interim 1xx status to its caller, so 199 is checked on the rule itself.
    EXPECT_NO_THROW(VeskClient::checkStatus(200, {}));
    EXPECT_NO_THROW(VeskClient::checkStatus(299, {}));
    EXPECT_EQ(errorFromResponse(199, {}), VeskError::http(199, "Request failed (199)"));
    EXPECT_THROW(VeskClient::checkStatus(199, {}), VeskError);

    for (int status : {200, 299, 300, 404}) {
        SCOPED_TRACE(status);
        server.enqueue(ScriptedReply::json(status, R"({"detail":"nope"})"));
        const bool ok = status >= 200 && status <= 299;
        try {
            auto reply = Async::syncWait(get(client(server.url()), "x"));
            EXPECT_TRUE(ok);
            EXPECT_EQ(reply.status, status);
        } catch (const VeskError &error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, VeskError::http(status, "nope"));
        }
    }
}

TEST_F(VeskClientTest, WithoutAKeyNothingIsSent)
{
    try {
        Async::syncWait(get(client(server.url(), std::nullopt), "x"));
        FAIL() << "no error";
    } catch (const VeskError &error) {
        EXPECT_EQ(error, VeskError::unauthorized());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(VeskClientTest, RefusesPlainHttpToAnotherHost)
{
    for (const char *base : {"http://example.com", "ftp://127.0.0.1"}) {
        EXPECT_THROW(Async::syncWait(get(client(QUrl(base)), "x")), VeskError) << base;
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

QCoro::Task<void> stopSoon(std::stop_source source)
{
    co_await Async::sleep(100ms);
    source.request_stop();
}

TEST_F(VeskClientTest, CancelDuringSendIsCancelledNotOffline)
{
    server.enqueue(ScriptedReply::stalled());
    std::stop_source source;
    Async::detach(stopSoon(source));
    EXPECT_THROW(Async::syncWait(get(client(server.url()), "x", {}, source.get_token())), Async::Cancelled);
}

QCoro::Task<void> deleteSoon(QNetworkAccessManager *manager)
{
    co_await Async::sleep(100ms);
    delete manager;
}

TEST_F(VeskClientTest, AManagerTornDownEndsItsTransfersAsCancelled)
{
    // The session outlives the manager its owner deleted: a transfer under way and a later one
    // both end as cancelled instead of waiting for ever or reaching freed memory.
    auto *owned = new QNetworkAccessManager;
    auto s = std::make_shared<HttpSession>();
    s->manager = owned;
    session = s;
    server.enqueue(ScriptedReply::stalled());
    Async::detach(deleteSoon(owned));
    EXPECT_THROW(Async::syncWait(get(client(server.url()), "x")), Async::Cancelled);
    EXPECT_THROW(Async::syncWait(get(client(server.url()), "y")), Async::Cancelled);
}

TEST_F(VeskClientTest, TimeoutsAndDroppedConnectionsAreOffline)
{
    // Replies by path: Qt sends a request again when its connection drops before the reply, and
    // the retry must meet the same script.
    server.setHandler([](const RecordedRequest &request) {
        if (request.target.endsWith("/stall"))
            return ScriptedReply::stalled();
        if (request.target.endsWith("/cut"))
            return ScriptedReply::closedMidBody(200, R"({"id":)", 500);
        // Chunks keep arriving, so the idle limit never fires, but the total limit does.
        return ScriptedReply::chunked(200, std::vector<QByteArray>(20, "x"), 100);
    });
    auto expectOffline = [&](const QString &path) {
        try {
            Async::syncWait(get(client(server.url()), path));
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const VeskError &e) {
            EXPECT_EQ(e, VeskError::offline()) << path.toStdString() << ": " << e.description().toStdString();
        }
    };
    session->idleTimeout = 200ms;
    expectOffline("stall"); // the idle limit
    expectOffline("cut");   // closed in the middle of the body
    session->idleTimeout = 1s;
    session->totalTimeout = 500ms;
    expectOffline("slow"); // still sending: the total limit
}

QCoro::Task<Record> postAndDecode(const VeskClient &c, Json::Value body)
{
    auto reply = co_await c.postJSON("records", std::move(body));
    co_return VeskClient::decodeReply<Record>(reply.body);
}

TEST_F(VeskClientTest, PostsJsonAndDecodesReplies)
{
    server.enqueue(ScriptedReply::json(200, R"({"id":"r1","size_bytes":42})"));
    server.enqueue(ScriptedReply::json(200, R"({"size_bytes":42})"));

    Record r = Async::syncWait(postAndDecode(client(server.url()), {{"keep_dataset", true}}));
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.sizeBytes, 42);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");
    EXPECT_EQ(server.requests()[0].body, R"({"keep_dataset":true})");

    try {
        Async::syncWait(postAndDecode(client(server.url()), Json::Value::object()));
        FAIL() << "no error";
    } catch (const VeskError &error) {
        EXPECT_EQ(error.kind(), VeskError::Kind::badResponse);
        EXPECT_TRUE(error.description().startsWith("The vesk's answer didn't make sense ("));
        EXPECT_TRUE(error.description().contains("\"id\""));
        EXPECT_TRUE(error.description().endsWith(")"));
    }
}

TEST_F(VeskClientTest, RedirectsStayOnTheSameOrigin)
{
    FakeHttpServer other;
    other.enqueue(ScriptedReply::json(200, "{}"));
    server.enqueue(ScriptedReply::redirect(302, server.url().toEncoded() + "/api/v1/moved"));
    server.enqueue(ScriptedReply::json(200, R"({"ok":true})"));
    server.enqueue(ScriptedReply::redirect(307, other.url().toEncoded() + "/steal"));

    auto reply = Async::syncWait(get(client(server.url()), "here"));
    EXPECT_EQ(reply.body, R"({"ok":true})");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/api/v1/moved");

    EXPECT_THROW(Async::syncWait(get(client(server.url()), "here")), VeskError);
    other.waitForRequests(1, 200);
    for (const auto &request : other.requests())
        EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(other.requests().size(), 0u);
}

TEST(VeskClientText, InvalidUtf8IsReplaced)
{
    EXPECT_EQ(VeskClient::textOf(QByteArray("ok \xff!")), QString::fromUtf8("ok \xEF\xBF\xBD!"));
}

} // namespace

/*
 * Drives the device sign-in, from asking for a code to polling for a token, against a scripted
 * local HTTP server. The pause between polls is handed in as a policy, so most polling tests swap
 * it for one that returns at once and notes the seconds asked for. A helper turns the returned
 * token or the thrown exception into one text, which lets a table compare success, refusal, HTTP
 * errors and cancellation in the same way. The polling tests start from a ready-made code, so they
 * do not depend on the request that fetches one. The last two tests use no network.
 */
#include "ServiceClient/DeviceSignIn.h"

#include "ServiceClient/VeskError.h"

#include "FakeHttpServer.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Returns at once but still reacts to a stop request, as a real sleep does. Without that check a
// cancelled poll would run on to its next request.
QCoro::Task<void> noWait(std::stop_token token)
{
    Async::throwIfCancelled(token);
    co_return;
}

const QByteArray granted = R"({"access_token":"key-1","device_id":"dev-1","email":"a@b.c"})";

// Builds a 400 reply with the code as its error text. The code is pasted in unescaped, so it must
// not contain quotes or backslashes.
ScriptedReply tokenError(const char *code)
{
    return ScriptedReply::json(400, QByteArray(R"({"error":")") + code + R"("})");
}

// Only the interval varies. The other values match the JSON in
// RequestCodeSendsNameAndPlatformWithoutKey, which compares its decoded reply with
// codeWithInterval(5), so the two must change together.
DeviceCode codeWithInterval(qint64 interval)
{
    return {"dc-1", "ABCD-EFGH", QUrl("https://vesk.test/device"), QUrl("https://vesk.test/device?code=ABCD"), 900, interval};
}

class DeviceSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto s = std::make_shared<HttpSession>();
        s->manager = &manager;
        session = s;
    }

    // Waits nothing and records every wait in seconds.
    DeviceSignIn::WaitPolicy recordingPolicy()
    {
        DeviceSignIn::WaitPolicy policy;
        // Captures the fixture, so a policy must not be used after the test has ended.
        policy.sleep = [this](std::chrono::seconds duration, std::stop_token token) {
            // Noted before the stop check in noWait, so a wait that ends in cancellation is
            // recorded too.
            waits.push_back(duration.count());
            return noWait(std::move(token));
        };
        return policy;
    }

    // Callers use the result inside a single syncWait expression, which keeps the temporary alive
    // until the whole call has finished.
    DeviceSignIn signIn(DeviceSignIn::WaitPolicy policy) { return DeviceSignIn(server.url(), session, std::move(policy)); }

    // How a poll ended, as one comparable text.
    static std::string outcome(const std::function<DeviceToken()> &run)
    {
        try {
            return "token:" + run().email.toStdString();
        } catch (const DeviceSignIn::Failure &failure) {
            return "failure:" + failure.description().toStdString();
        } catch (const VeskError &error) {
            // Keeps only what the tables compare: the status for http, the text for badResponse,
            // and the bare name for the other kinds.
            switch (error.kind()) {
            case VeskError::Kind::http:
                return "http:" + std::to_string(error.status());
            case VeskError::Kind::unauthorized:
                return "unauthorized";
            case VeskError::Kind::offline:
                return "offline";
            case VeskError::Kind::badResponse:
                return "badResponse:" + error.description().toStdString();
            }
        } catch (const Json::DecodeError &) {
            // Kept apart from badResponse because the two calls differ: polling lets a decoding
            // error through, while requestCode reports an unreadable reply as badResponse.
            return "decoding error";
        } catch (const Async::Cancelled &) {
            return "cancelled";
        }
        // Reached only by a kind the switch does not list. An exception of a type not caught above
        // goes on to the test itself.
        return "?";
    }

    QNetworkAccessManager manager;
    std::shared_ptr<HttpSession> session;
    FakeHttpServer server;
    std::vector<qint64> waits;
};

TEST_F(DeviceSignInTest, PollWaitsRetriesAndEndsByTheReply)
{
    struct Case {
        const char *name;
        qint64 interval;
        std::vector<ScriptedReply> replies;
        std::vector<qint64> waits;
        std::string outcome;
        // A stalled reply is a lost connection once this much time passes without a byte.
        std::chrono::milliseconds idleTimeout = 60s;
    };
    // A wait comes before each request, so a case has as many waits as replies. Intervals of 0 and
    // -3 are raised to 1 s. Each slow_down adds 5 s for good: 5, then 10, then 15, and the pending
    // reply after it leaves 15. A 503 or a lost connection is retried at the same 2 s. Codes are
    // matched by exact case, so Authorization_Pending counts as unknown and ends the poll with the
    // expired text.
    const std::vector<Case> cases = {
        {"interval 0 waits 1 s", 0, {tokenError("authorization_pending"), ScriptedReply::json(200, granted)}, {1, 1}, "token:a@b.c"},
        {"negative interval", -3, {ScriptedReply::json(200, granted)}, {1}, "token:a@b.c"},
        {"slow_down grows the interval",
         5,
         {tokenError("slow_down"), tokenError("slow_down"), tokenError("authorization_pending"), ScriptedReply::json(200, granted)},
         {5, 10, 15, 15},
         "token:a@b.c"},
        {"503 and a lost connection keep polling",
         2,
         {ScriptedReply::json(503, "{}"), ScriptedReply::stalled(), ScriptedReply::json(200, granted)},
         {2, 2, 2},
         "token:a@b.c",
         300ms},
        {"429 ends the poll", 1, {ScriptedReply::json(429, "{}")}, {1}, "http:429"},
        {"404 ends the poll", 1, {ScriptedReply::text(404, "gone")}, {1}, "http:404"},
        {"400 that is not JSON", 1, {ScriptedReply::text(400, "<html>bad</html>")}, {1}, "http:400"},
        {"400 without a text error", 1, {ScriptedReply::json(400, R"({"error":7})")}, {1}, "http:400"},
        {"401", 1, {ScriptedReply::json(401, "{}")}, {1}, "unauthorized"},
        {"access_denied", 1, {tokenError("access_denied")}, {1}, "failure:Sign-in was turned down on the web."},
        {"expired_token", 1, {tokenError("expired_token")}, {1}, "failure:The code expired. Start again."},
        {"an unknown code", 1, {tokenError("Authorization_Pending")}, {1}, "failure:The code expired. Start again."},
        {"granted without email", 1, {ScriptedReply::json(200, R"({"access_token":"k","device_id":"d"})")}, {1}, "decoding error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so the request count at the end belongs to this case alone.
        FakeHttpServer local;
        for (const ScriptedReply &reply : c.replies)
            local.enqueue(reply);
        waits.clear();
        // Copied so that the case's timeout does not reach the shared session. The copy still uses
        // the same network manager.
        auto caseSession = std::make_shared<HttpSession>(*session);
        caseSession->idleTimeout = c.idleTimeout;
        DeviceSignIn device(local.url(), caseSession, recordingPolicy());
        EXPECT_EQ(outcome([&] { return Async::syncWait(device.waitForToken(codeWithInterval(c.interval))); }), c.outcome);
        EXPECT_EQ(waits, c.waits);
        // Equal counts show that the poll neither gave up before the last reply nor sent another
        // request after it.
        EXPECT_EQ(local.requests().size(), c.replies.size());
    }
}

TEST_F(DeviceSignInTest, TokenRequestCarriesTheDeviceCodeAndNoKey)
{
    server.enqueue(ScriptedReply::json(200, granted));
    const DeviceToken token = Async::syncWait(signIn(recordingPolicy()).waitForToken(codeWithInterval(1)));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(token, (DeviceToken{"key-1", "dev-1", "a@b.c"}));

    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/device/token");
    EXPECT_EQ(request.header("content-type"), "application/json");
    // Signing in is how the device gets its key, so the device code in the body is all that
    // identifies it here.
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(nlohmann::json::parse(request.body.toStdString()),
              (nlohmann::json{{"device_code", "dc-1"}, {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}}));
}

TEST_F(DeviceSignInTest, CancellingEndsThePoll)
{
    // While it sleeps: nothing is sent.
    DeviceSignIn::WaitPolicy sleeping;
    // A real sleep of an hour: the test can only finish in time if the stop request interrupts it.
    sleeping.sleep = [](std::chrono::seconds, std::stop_token token) { return Async::sleep(1h, std::move(token)); };
    std::stop_source stop;
    // The timer fires from the event loop, so this relies on syncWait processing Qt events while
    // it blocks.
    QTimer::singleShot(20ms, [&] { stop.request_stop(); });
    EXPECT_EQ(outcome([&] { return Async::syncWait(signIn(sleeping).waitForToken(codeWithInterval(5), stop.get_token())); }),
              "cancelled");
    EXPECT_TRUE(server.requests().empty());

    // While a request is out: the transfer is aborted.
    std::stop_source during;
    // Asks for the stop once the request has arrived, then stalls, so no reply can end the poll
    // before the cancellation does.
    server.setHandler([&](const RecordedRequest &) {
        during.request_stop();
        return ScriptedReply::stalled();
    });
    EXPECT_EQ(outcome([&] { return Async::syncWait(signIn(recordingPolicy()).waitForToken(codeWithInterval(1), during.get_token())); }),
              "cancelled");
    // Still one request: an aborted transfer is not taken for a lost connection, which would be
    // retried.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DeviceSignInTest, RequestCodeSendsNameAndPlatformWithoutKey)
{
    // The reply holds a key the record does not know, and decoding must ignore it.
    server.enqueue(ScriptedReply::json(200, R"({"device_code":"dc-1","user_code":"ABCD-EFGH",
        "verification_uri":"https://vesk.test/device","verification_uri_complete":"https://vesk.test/device?code=ABCD",
        "expires_in":900,"interval":5,"extra":true})"));
    QUrl base = server.url();
    // A path in the base URL has to be kept: /svc becomes /svc/api/device/code.
    base.setPath("/svc");
    const DeviceSignIn device(base, session, recordingPolicy());
    const DeviceCode code = Async::syncWait(device.requestCode("Desk", DeviceSignIn::Platform::linux));
    EXPECT_EQ(code, codeWithInterval(5));

    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest &request = server.requests()[0];
    EXPECT_EQ(request.target, "/svc/api/device/code");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_FALSE(request.hasHeader("accept"));
    EXPECT_EQ(nlohmann::json::parse(request.body.toStdString()), (nlohmann::json{{"name", "Desk"}, {"platform", "linux"}}));
}

TEST_F(DeviceSignInTest, UnreadableCodeRepliesMakeNoSense)
{
    // In order: a missing interval, a link that does not parse, an empty link, an interval sent as
    // text, and a body that is not JSON. All of them must give the same message.
    const char *const replies[] = {
        R"({"device_code":"d","user_code":"u","verification_uri":"https://v.test","verification_uri_complete":"https://v.test/c","expires_in":900})",
        R"({"device_code":"d","user_code":"u","verification_uri":"not a url","verification_uri_complete":"https://v.test/c","expires_in":900,"interval":5})",
        R"({"device_code":"d","user_code":"u","verification_uri":"https://v.test","verification_uri_complete":"","expires_in":900,"interval":5})",
        R"({"device_code":"d","user_code":"u","verification_uri":"https://v.test","verification_uri_complete":"https://v.test/c","expires_in":900,"interval":"5"})",
        "not json",
    };
    for (const char *reply : replies) {
        SCOPED_TRACE(reply);
        FakeHttpServer local;
        local.enqueue(ScriptedReply::json(200, reply));
        const DeviceSignIn device(local.url(), session, recordingPolicy());
        EXPECT_EQ(outcome([&] {
                      Async::syncWait(device.requestCode("Desk", DeviceSignIn::Platform::linux));
                      // Only there to fit the type outcome expects. If requestCode wrongly
                      // succeeded, the text would start with "token:" and the comparison would
                      // fail.
                      return DeviceToken{};
                  }),
                  "badResponse:The sign-in code didn't make sense");
    }

    // Other failures of the request reach the caller as they are.
    server.enqueue(ScriptedReply::json(503, "{}"));
    // A 503 ends this call at once, unlike in polling, where it only leads to another try.
    EXPECT_EQ(outcome([&] {
                  Async::syncWait(signIn(recordingPolicy()).requestCode("Desk", DeviceSignIn::Platform::linux));
                  return DeviceToken{};
              }),
              "http:503");
}

TEST_F(DeviceSignInTest, OnlyWebPagesOpenInTheBrowser)
{
    // Only http and https pass. HTTP in capitals counts too, because QUrl stores the scheme in
    // lower case.
    const std::pair<const char *, bool> cases[] = {
        {"https://vesk.test/device?code=ABCD", true}, {"HTTP://vesk.test/device", true},
        {"file:///etc/passwd", false},              {"javascript:alert(1)", false},
        {"filevesk://open", false},                 {"mailto:a@b.c", false},
    };
    for (const auto &[url, opens] : cases) {
        DeviceCode code = codeWithInterval(5);
        // The other link stays https in every case, so the answer depends on this one alone.
        code.verificationUriComplete = QUrl(url);
        EXPECT_EQ(code.opensInBrowser(), opens) << url;
    }
}

TEST(DeviceSignInPlatform, RawValues)
{
    EXPECT_EQ(DeviceSignIn::rawValue(DeviceSignIn::Platform::linux), "linux");
    EXPECT_EQ(DeviceSignIn::platformFromRawValue("macos"), DeviceSignIn::Platform::macos);
    // Matching is case-sensitive, and an unknown value gives none instead of a fallback platform.
    EXPECT_EQ(DeviceSignIn::platformFromRawValue("Linux"), std::nullopt);
}

} // namespace

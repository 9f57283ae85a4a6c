/*
 * Signs a device in with a code that the user confirms on a web page. requestCode fetches the
 * code, and waitForToken then polls with it until a token, a refusal or a lasting error comes
 * back. Both go through post, which turns a 400 reply with a named cause into a TokenError; the
 * poll reads that cause to decide whether to wait on, slow down or give up.
 */
#include "ServiceClient/DeviceSignIn.h"

#include "ServiceClient/VeskClient.h"
#include "ServiceClient/VeskError.h"

#include <algorithm>

namespace {

const char *const deviceCodeGrant = "urn:ietf:params:oauth:grant-type:device_code";

// The longest wait between polls we accept from the service; a code never lives that long.
constexpr std::chrono::seconds longestInterval = std::chrono::hours(24);

} // namespace

// A 400 reply that names its cause in a text "error" member: "authorization_pending",
// "slow_down", "access_denied", "expired_token", ...
class DeviceSignIn::TokenError : public Error {
public:
    // Thrown by post. waitForToken catches it and acts on the code; requestCode does not, so there
    // it reaches the caller with this description.
    explicit TokenError(QString code) : m_code(std::move(code)) {}
    const QString &code() const { return m_code; }
    QString description() const override { return QStringLiteral("The vesk turned the sign-in down (%1).").arg(m_code); }

private:
    QString m_code;
};

// False for a scheme other than http and https, and for an address without a host, so a "file:"
// page is never reported as one for the browser.
bool DeviceCode::opensInBrowser() const
{
    const QString scheme = verificationUriComplete.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !verificationUriComplete.host().isEmpty();
}

QUrl DevicePageCoding::read(const Json::Value &v, const QString &path, Json::KeyStyle style)
{
    const QString text = Json::decodeValue<QString>(v, path, style);
    QUrl url(text, QUrl::StrictMode);
    // A text without a scheme, such as "device/login", parses as a relative URL and is refused
    // like an empty or malformed one.
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        throw Json::DecodeError(QStringLiteral("Not a URL: %1").arg(text), path);
    return url;
}

Json::Value DevicePageCoding::write(const QUrl &page, Json::KeyStyle)
{
    // Written in encoded form, which the strict parsing in read can take back.
    return QString::fromUtf8(page.toEncoded()).toStdString();
}

QString DeviceSignIn::rawValue(Platform platform)
{
    switch (platform) {
    case Platform::macos:
        return QStringLiteral("macos");
    case Platform::windows:
        return QStringLiteral("windows");
    case Platform::linux:
        return QStringLiteral("linux");
    }
    return {};
}

// Compares with what rawValue gives, so the two directions cannot disagree. The match is exact,
// case included; a new platform needs an entry in this list as well as in the switch.
std::optional<DeviceSignIn::Platform> DeviceSignIn::platformFromRawValue(const QString &text)
{
    for (Platform p : {Platform::macos, Platform::windows, Platform::linux}) {
        if (rawValue(p) == text)
            return p;
    }
    return std::nullopt;
}

QString DeviceSignIn::Failure::description() const
{
    switch (m_kind) {
    case Kind::denied:
        return QStringLiteral("Sign-in was turned down on the web.");
    case Kind::expired:
        return QStringLiteral("The code expired. Start again.");
    }
    return {};
}

DeviceSignIn::WaitPolicy DeviceSignIn::WaitPolicy::standard()
{
    WaitPolicy policy;
    // waitForToken waits only through this function, so a policy with another sleep changes the
    // waiting without touching the loop.
    policy.sleep = [](std::chrono::seconds duration, std::stop_token token) -> QCoro::Task<void> {
        return Async::sleep(std::chrono::duration_cast<std::chrono::milliseconds>(duration), std::move(token));
    };
    return policy;
}

// The session is copied, so the shorter idle timeout stays with this object; the pointer must not
// be null. A session already set to 30 seconds keeps its 30.
DeviceSignIn::DeviceSignIn(QUrl baseURL, std::shared_ptr<const HttpSession> session, WaitPolicy policy)
    : m_baseURL(std::move(baseURL)), m_session(*session), m_policy(std::move(policy))
{
    // Each exchange is small: a minute without progress means the service is not answering.
    m_session.idleTimeout = std::min(m_session.idleTimeout, std::chrono::milliseconds(std::chrono::seconds(60)));
}

QCoro::Task<QByteArray> DeviceSignIn::post(QString path, QByteArray body, std::stop_token token) const
{
    Async::throwIfCancelled(token);
    HttpRequest request;
    request.request.setUrl(VeskClient::serviceURL(m_baseURL, path.toUtf8()));
    request.request.setRawHeader("content-type", "application/json");
    // Zero turns off Qt's own transfer timeout; the idle timeout is the one carried by m_session.
    request.request.setTransferTimeout(0);
    request.method = "POST";
    request.body = std::move(body);

    auto transfer = std::make_unique<Transfer>(m_session, request, token);
    QByteArray reply = co_await transfer->readToEnd();
    const int status = transfer->check();
    if (status >= 200 && status <= 299)
        co_return reply;
    if (status == 400) {
        // Stays empty when the body is not JSON or has no text "error"; such a 400 is then
        // reported like any other failing status.
        std::optional<QString> code;
        try {
            code = Json::Reader(Json::decode<Json::Value>(reply, Json::KeyStyle::asIs), Json::KeyStyle::asIs)
                       .get<QString>("error");
        } catch (const Json::DecodeError &) {
        }
        if (code)
            throw TokenError(*code);
    }
    throw errorFromResponse(status, reply);
}

QCoro::Task<DeviceCode> DeviceSignIn::requestCode(QString name, Platform platform, std::stop_token token) const
{
    Json::Value body = Json::Value::object();
    body["name"] = name.toStdString();
    body["platform"] = rawValue(platform).toStdString();
    const QByteArray reply = co_await post(QStringLiteral("api/device/code"), Json::serialize(body), token);
    // Only the decoding is inside the try: errors from post keep their own kind.
    try {
        co_return Json::decode<DeviceCode>(reply, Json::KeyStyle::snakeCase);
    } catch (const Json::DecodeError &) {
        throw VeskError::badResponse(QStringLiteral("The sign-in code didn't make sense"));
    }
}

QCoro::Task<DeviceToken> DeviceSignIn::waitForToken(DeviceCode code, std::stop_token token) const
{
    // An interval of 100000 seconds is cut to 86400, and one below the policy's minimum is raised
    // to it. The inner max keeps the upper bound from falling below the lower, which std::clamp
    // requires.
    std::chrono::seconds interval = std::clamp(std::chrono::seconds(code.interval), m_policy.minimumInterval,
                                               std::max(m_policy.minimumInterval, longestInterval));
    Json::Value body = Json::Value::object();
    body["device_code"] = code.deviceCode.toStdString();
    body["grant_type"] = deviceCodeGrant;
    const QByteArray encoded = Json::serialize(body);

    for (;;) {
        // The wait comes before each request, the first included. The policy is read from this
        // object after every suspension, so the object must outlive the task.
        co_await m_policy.sleep(interval, token);
        Async::throwIfCancelled(token);
        try {
            const QByteArray reply = co_await post(QStringLiteral("api/device/token"), encoded, token);
            // A granted reply that does not read as a token ends the poll with the decoding error.
            co_return Json::decode<DeviceToken>(reply, Json::KeyStyle::snakeCase);
        } catch (const TokenError &error) {
            if (error.code() == QLatin1String("authorization_pending"))
                continue;
            if (error.code() == QLatin1String("slow_down")) {
                // The longer interval holds for all later polls: with a step of 5 seconds, 10
                // becomes 15 and, if asked again, 20, up to one day.
                interval = std::min(interval + m_policy.slowDownStep, longestInterval);
                continue;
            }
            if (error.code() == QLatin1String("access_denied"))
                throw Failure::denied();
            // Any other code, "expired_token" among them, ends the sign-in as expired.
            throw Failure::expired();
        } catch (const VeskError &error) {
            // Being offline or a status such as 503 leads to another poll after the same interval;
            // a 404 is passed on to the caller.
            const bool transient = error.kind() == VeskError::Kind::offline
                || (error.kind() == VeskError::Kind::http && error.status() >= 500);
            if (!transient)
                throw;
        }
    }
}

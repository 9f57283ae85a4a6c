#pragma once

// Signs this computer in to the cloud service with a device code: the service hands out a device
// code and a short user code, the user approves the code in a web browser, and the computer polls
// the service until it issues the device key.
//
// Its two endpoints lie directly under the base URL ("api/device/code", "api/device/token"),
// beside the versioned interface, and carry no authorization.

#include "Base/Async.h"
#include "Base/Error.h"
#include "Base/Json.h"
#include "ServiceClient/Transfer.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The verification pages of a code: an absolute URL, else "Not a URL: " and the text.
struct DevicePageCoding {
    static QUrl read(const Json::Value &v, const QString &path, Json::KeyStyle style);
    static Json::Value write(const QUrl &page, Json::KeyStyle);
};

// The reply to a code request. Every key is required; the two pages must be URLs.
struct DeviceCode {
    QString deviceCode;
    QString userCode;
    QUrl verificationUri;
    QUrl verificationUriComplete;
    qint64 expiresIn = 0; // seconds; the poll never reads it
    qint64 interval = 0;  // seconds between polls the service asks for

    // Whether the page with the code filled in may be handed to the web browser: only http and
    // https pages are. Otherwise the user code and `verificationUri` are shown as text.
    bool opensInBrowser() const;

    static constexpr auto jsonFields = std::tuple{
        Json::field("deviceCode", &DeviceCode::deviceCode),
        Json::field("userCode", &DeviceCode::userCode),
        Json::field<DevicePageCoding>("verificationUri", &DeviceCode::verificationUri),
        Json::field<DevicePageCoding>("verificationUriComplete", &DeviceCode::verificationUriComplete),
        Json::field("expiresIn", &DeviceCode::expiresIn),
        Json::field("interval", &DeviceCode::interval),
    };

    bool operator==(const DeviceCode &) const = default;
};

// The reply to a granted poll. Every key is required.
struct DeviceToken {
    QString accessToken; // the device key
    QString deviceId;
    QString email;

    static constexpr auto jsonFields = std::tuple{
        Json::field("accessToken", &DeviceToken::accessToken),
        Json::field("deviceId", &DeviceToken::deviceId),
        Json::field("email", &DeviceToken::email),
    };

    bool operator==(const DeviceToken &) const = default;
};

class DeviceSignIn {
public:
    enum class Platform { macos, windows, linux };
    static QString rawValue(Platform platform);
    static std::optional<Platform> platformFromRawValue(const QString &text);

    // The sign-in's own failures; the description is shown to the user.
    class Failure : public Error {
    public:
        enum class Kind { denied, expired };
        static Failure denied() { return Failure(Kind::denied); }
        static Failure expired() { return Failure(Kind::expired); }
        Kind kind() const { return m_kind; }
        QString description() const override;
        bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

    private:
        explicit Failure(Kind kind) : m_kind(kind) {}
        Kind m_kind;
    };

    // How the poll waits. Every wait goes through `sleep`, which must throw Async::Cancelled when
    // the token stops. The first interval is the code's, at least `minimumInterval`; each
    // "slow_down" reply adds `slowDownStep`.
    struct WaitPolicy {
        using Sleep = std::function<QCoro::Task<void>(std::chrono::seconds, std::stop_token)>;
        Sleep sleep;
        std::chrono::seconds minimumInterval{1};
        std::chrono::seconds slowDownStep{5};

        // Sleeps on the steady clock.
        static WaitPolicy standard();
    };

    DeviceSignIn(QUrl baseURL, std::shared_ptr<const HttpSession> session, WaitPolicy policy = WaitPolicy::standard());

    // Starts one sign-in. An unreadable reply fails with "The sign-in code didn't make sense".
    QCoro::Task<DeviceCode> requestCode(QString name, Platform platform, std::stop_token token = {}) const;
    // Polls until the user approved the code; ends only with the token, a failure or cancellation.
    QCoro::Task<DeviceToken> waitForToken(DeviceCode code, std::stop_token token = {}) const;

private:
    class TokenError;
    QCoro::Task<QByteArray> post(QString path, QByteArray body, std::stop_token token) const;

    QUrl m_baseURL;
    HttpSession m_session;
    WaitPolicy m_policy;
};

#pragma once

#include "Base/Async.h"
#include "Base/Json.h"
#include "ServiceClient/Transfer.h"
#include "ServiceClient/VeskError.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The one client of the cloud service: where it is, the session that reaches it, and where the
// device key comes from. It is immutable; every call asks for the key anew.
class VeskClient {
public:
    // Asynchronous and safe to call from parallel requests; gives the device key or nothing.
    using Credentials = std::function<QCoro::Task<std::optional<QString>>()>;
    // Query items in order; a name may repeat.
    using Query = std::vector<std::pair<QString, QString>>;

    struct Reply {
        QByteArray body;
        int status = 0;
    };

    VeskClient(QUrl baseURL, std::shared_ptr<const HttpSession> session, Credentials credentials);

    // The service's built-in origin.
    static QUrl defaultBaseURL();
    // One session for the whole process, with the 900 s idle and 3600 s total limits.
    static std::shared_ptr<const HttpSession> sharedSession();

    const QUrl &baseURL() const { return m_baseURL; }
    const std::shared_ptr<const HttpSession> &session() const { return m_session; }

    // An authenticated request for `path` under the versioned root "api/v1/".
    QCoro::Task<HttpRequest> makeRequest(QString path, QByteArray method, Query query = {}) const;
    // Sends and waits for the whole body; a status outside 200 to 299 fails.
    QCoro::Task<Reply> send(HttpRequest request, std::stop_token token = {}) const;
    // POSTs a JSON body (already encoded with the service's coder).
    QCoro::Task<Reply> postJSON(QString path, Json::Value body, std::stop_token token = {}) const;

    // Reads a service reply as T with the service's coder (or the account's exact keys).
    template <typename T>
    static T decodeReply(const QByteArray &body, Json::KeyStyle style = Json::KeyStyle::snakeCase)
    {
        try {
            return Json::decode<T>(body, style);
        } catch (const Json::DecodeError &error) {
            throw decodeFailure(error);
        }
    }
    // A status outside 200 to 299 fails with the error its body describes.
    static void checkStatus(int status, const QByteArray &body);
    static VeskError decodeFailure(const Json::DecodeError &error);

    // The id made safe as one path segment ("/" and dot segments are encoded too).
    static QString escapePathComponent(const QString &id);
    // A reply body as text: UTF-8 with invalid sequences replaced; never fails.
    static QString textOf(const QByteArray &body);

    // The versioned URL of `path` with the query; throws for a base URL the key may not go to.
    QUrl versionedURL(const QString &path, const Query &query) const;

    // ---- Endpoint calls: documents, personal data, redaction, shares, graph, warm-up -----------
    // (declared here, defined in their own source files)



    // ---- Endpoint calls: chat stream, cloud jobs, fine-tuning, trained models, account ----------
    // (declared here, defined in their own source files)



private:
    QUrl m_baseURL;
    std::shared_ptr<const HttpSession> m_session;
    Credentials m_credentials;
};

// The encoded query text "a=1&a=2" of the items in order.
QByteArray encodeQuery(const VeskClient::Query &query);

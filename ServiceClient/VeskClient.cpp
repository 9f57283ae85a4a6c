/*
 * Builds requests that carry the device key, runs each through a Transfer and turns failed replies
 * into errors. makeRequest settles the URL before it asks for the key; the caller then adds a body
 * and a reply limit and passes the request to send, which collects the body, or receive, which
 * streams it to a device. Both ask Transfer::check how the transfer ended before they trust a
 * complete body, because a cut transfer also ends the reading loop.
 */
#include "ServiceClient/VeskClient.h"

#include "Base/Files.h"

#include <QNetworkAccessManager>
#include <QStringDecoder>

VeskClient::VeskClient(QUrl baseURL, std::shared_ptr<const HttpSession> session, Credentials credentials)
    : m_baseURL(std::move(baseURL)), m_session(std::move(session)), m_credentials(std::move(credentials))
{
}

QUrl VeskClient::defaultBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.file-vesk.com"));
    return url;
}

std::shared_ptr<const HttpSession> VeskClient::sharedSession()
{
    // Built once, on the first call. A QNetworkAccessManager belongs to the thread that creates
    // it, so that first call must come from the main thread.
    static const std::shared_ptr<const HttpSession> session = [] {
        auto s = std::make_shared<HttpSession>();
        s->manager = new QNetworkAccessManager();
        s->idleTimeout = std::chrono::seconds(900);
        s->totalTimeout = std::chrono::seconds(3600);
        return s;
    }();
    return session;
}

// Names and values are encoded apart, so a separator inside one cannot split the query: the item
// ("q", "a&b c") becomes "q=a%26b%20c".
QByteArray encodeQuery(const VeskClient::Query &query)
{
    QByteArray out;
    for (const auto &[name, value] : query) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QUrl VeskClient::serviceURL(const QUrl &baseURL, const QByteArray &encodedPath)
{
    const QString scheme = baseURL.scheme().toLower();
    const bool allowed = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(baseURL.host()));
    // The message uses toDisplayString, which leaves out a password held in the address.
    if (!allowed || baseURL.host().isEmpty())
        throw VeskError::badResponse(
            QStringLiteral("The vesk's address must start with https:// (%1)").arg(baseURL.toDisplayString()));

    QByteArray basePath = baseURL.path(QUrl::FullyEncoded).toUtf8();
    if (!basePath.endsWith('/'))
        basePath += '/';
    QByteArray encoded = baseURL.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    encoded += basePath + encodedPath;
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// `path` must arrive already escaped, with ids passed through escapePathComponent: a raw "?" in it
// would start the query.
QUrl VeskClient::versionedURL(const QString &path, const Query &query) const
{
    QByteArray encodedPath = "api/v1/" + path.toUtf8();
    if (!query.empty())
        encodedPath += '?' + encodeQuery(query);
    QUrl url = serviceURL(m_baseURL, encodedPath);
    // Qt turns an encoded dot back into a dot, so an id of "." or ".." cannot travel as itself:
    // refuse it rather than let it climb out of its place in the path.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    // The path is compared fully decoded, so an id sent as "x%2F..%2Fy" is refused too. Dot
    // segments in the base URL's path fail here as well.
    if (segments.contains(QLatin1String(".")) || segments.contains(QLatin1String("..")))
        throw VeskError::badResponse(QStringLiteral("The vesk cannot look up \"%1\".").arg(path));
    return url;
}

QCoro::Task<HttpRequest> VeskClient::makeRequest(QString path, QByteArray method, Query query) const
{
    // Refuse an address the key may not travel to before the key is even read.
    const QUrl url = versionedURL(path, query);
    std::optional<QString> key = co_await m_credentials();
    if (!key || key->isEmpty())
        throw VeskError::unauthorized();

    HttpRequest request;
    request.request.setUrl(url);
    request.request.setRawHeader("authorization", "Bearer " + key->toUtf8());
    // Zero turns off Qt's own transfer timeout, leaving the idle and total timers of Transfer in
    // charge.
    request.request.setTransferTimeout(0);
    request.method = method;
    co_return request;
}

QCoro::Task<VeskClient::Reply> VeskClient::send(HttpRequest request, std::stop_token token) const
{
    Async::throwIfCancelled(token);
    auto transfer = std::make_unique<Transfer>(*m_session, request, token);
    QByteArray body = co_await transfer->readToEnd();
    // Throws for a cancelled, timed-out, oversized or cut reply, so a partial body never reaches
    // the caller.
    const int status = transfer->check();
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    transfer.reset();
    if ((status < 200 || status > 299) && reply.body.size() > inlineDecodeBytes) {
        // A wide error body is read on the worker pool, like a wide answer.
        auto failure = [status, body = reply.body] { checkStatus(status, body); };
        co_await Async::run(std::move(failure));
    }
    checkStatus(status, reply.body);
    co_return reply;
}

// `target` must be open for writing. After a failure it may keep the bytes written so far, so the
// caller must discard them.
QCoro::Task<qint64> VeskClient::receive(HttpRequest request, std::shared_ptr<QIODevice> target, std::stop_token token) const
{
    Async::throwIfCancelled(token);
    auto transfer = std::make_unique<Transfer>(*m_session, request, token);
    qint64 written = 0;
    auto take = [&](const QByteArray &bytes) {
        if (bytes.isEmpty())
            return;
        // A short write counts as failure, because going on would leave a gap in the file.
        if (target->write(bytes) != bytes.size()) {
            const QString reason = target->errorString();
            transfer->abort();
            throw Files::FileError(QStringLiteral("Could not write the download: %1").arg(reason));
        }
        written += bytes.size();
    };
    while (!transfer->isFinished()) {
        QNetworkReply *reply = transfer->reply();
        const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
        // Bytes are written only once a success status is known, which keeps error bodies out of
        // `target`.
        if (success && reply->bytesAvailable() > 0) {
            take(transfer->read());
            continue;
        }
        if (status.isValid() && !success) {
            // An error body is read whole (within the limit) before it becomes the error.
            const QByteArray errorBody = co_await transfer->readToEnd();
            checkStatus(transfer->check(), errorBody);
            break;
        }
        co_await transfer->nextActivity();
    }
    // The transfer can finish with bytes still unread, or before the loop saw a status. This
    // remainder is therefore judged first and written last.
    const QByteArray rest = transfer->read();
    const int status = transfer->check();
    checkStatus(status, rest);
    take(rest);
    co_return written;
}

QCoro::Task<VeskClient::Reply> VeskClient::postJSON(QString path, Json::Value body, std::stop_token token,
                                                    qint64 maxReplyBytes) const
{
    HttpRequest request = co_await makeRequest(path, "POST");
    request.request.setRawHeader("content-type", "application/json");
    request.body = Json::serialize(body);
    request.maxReplyBytes = maxReplyBytes;
    Reply reply = co_await send(std::move(request), token);
    co_return reply;
}

// A refused redirect fails here too, since Transfer::check returns its 3xx status instead of
// throwing.
void VeskClient::checkStatus(int status, const QByteArray &body)
{
    if (status < 200 || status > 299)
        throw errorFromResponse(status, body);
}

VeskError VeskClient::decodeFailure(const Json::DecodeError &error)
{
    return VeskError::badResponse(QStringLiteral("The vesk's answer didn't make sense (") + error.description()
                                  + QLatin1Char(')'));
}

QString VeskClient::escapePathComponent(const QString &id)
{
    // Percent-encoding leaves dots alone, so the two dot segments are spelled out by hand;
    // versionedURL still refuses them. Other ids keep their dots: "v1.2/a" becomes "v1.2%2Fa".
    if (id == QLatin1String("."))
        return QStringLiteral("%2E");
    if (id == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    // Keep what a path segment allows (unreserved, sub-delims, ":" and "@"); encode the rest.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, "!$&'()*+,;=:@"));
}

QString VeskClient::textOf(const QByteArray &body)
{
    // A decoder remembers an unfinished sequence between calls, so each body gets a new one.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

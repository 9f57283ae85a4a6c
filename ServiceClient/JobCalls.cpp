#include "ServiceClient/VeskClient.h"

namespace {

struct CreateVideoJobBody {
    QString filename;
    qint64 sizeBytes = 0;
    double durationSeconds = 0;
    VideoJobOptions options;

    static constexpr auto jsonFields = std::tuple{
        Json::field("filename", &CreateVideoJobBody::filename),
        Json::field("sizeBytes", &CreateVideoJobBody::sizeBytes),
        Json::field("durationSeconds", &CreateVideoJobBody::durationSeconds),
        Json::field("options", &CreateVideoJobBody::options),
    };

    // The kind is fixed and goes first.
    void toJson(Json::Writer &w) const
    {
        w.set("kind", QStringLiteral("video-redact"));
        Json::writeFields(w, *this);
    }
};

QString jobPath(const QString &jobId, const QString &suffix = {})
{
    return QStringLiteral("jobs/") + VeskClient::escapePathComponent(jobId) + suffix;
}

} // namespace

QCoro::Task<VideoJob> VeskClient::createVideoJob(QString filename, qint64 sizeBytes, double durationSeconds,
                                                 VideoJobOptions options, std::stop_token token) const
{
    // Encoded before anything is sent: a duration that is not a finite number fails here.
    const CreateVideoJobBody body{std::move(filename), sizeBytes, durationSeconds, std::move(options)};
    Json::Value json = Json::encodeValue(body, Json::KeyStyle::snakeCase);
    const Reply reply = co_await postJSON(QStringLiteral("jobs"), std::move(json), token);
    VideoJob value = co_await decodeReplyAsync<VideoJob>(reply.body);
    co_return value;
}

QCoro::Task<void> VeskClient::uploadJobPart(QString jobId, qint64 index, QByteArray data, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId, QStringLiteral("/parts/") + QString::number(index)), "POST");
    request.request.setRawHeader("content-type", "application/octet-stream");
    request.body = std::move(data);
    co_await send(std::move(request), token);
}

QCoro::Task<VideoJob> VeskClient::startJob(QString jobId, std::stop_token token) const
{
    VideoJob job = co_await startJobNotifying(std::move(jobId), false, token);
    co_return job;
}

QCoro::Task<VideoJob> VeskClient::startJobNotifying(QString jobId, bool notify, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId, QStringLiteral("/start")), "POST");
    if (notify)
        request.request.setRawHeader("x-vesk-notify", "1");
    const Reply reply = co_await send(std::move(request), token);
    VideoJob value = co_await decodeReplyAsync<VideoJob>(reply.body);
    co_return value;
}

QCoro::Task<VideoJob> VeskClient::job(QString jobId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId), "GET");
    const Reply reply = co_await send(std::move(request), token);
    VideoJob value = co_await decodeReplyAsync<VideoJob>(reply.body);
    co_return value;
}

QCoro::Task<std::vector<VideoJob>> VeskClient::jobs(std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(QStringLiteral("jobs"), "GET");
    const Reply reply = co_await send(std::move(request), token);
    std::vector<VideoJob> value = co_await decodeReplyAsync<std::vector<VideoJob>>(reply.body);
    co_return value;
}

QCoro::Task<VideoJob> VeskClient::cancelJob(QString jobId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId, QStringLiteral("/cancel")), "POST");
    const Reply reply = co_await send(std::move(request), token);
    VideoJob value = co_await decodeReplyAsync<VideoJob>(reply.body);
    co_return value;
}

QCoro::Task<QByteArray> VeskClient::jobResultPart(QString jobId, qint64 index, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId, QStringLiteral("/result/") + QString::number(index)), "GET");
    request.maxReplyBytes = maxPartBytes;
    const Reply reply = co_await send(std::move(request), token);
    co_return reply.body;
}

QCoro::Task<QString> VeskClient::jobCaptions(QString jobId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(jobPath(jobId, QStringLiteral("/captions")), "GET");
    request.maxReplyBytes = ReplyLimit::documents;
    const Reply reply = co_await send(std::move(request), token);
    co_return textOf(reply.body);
}

#include "ServiceClient/VeskClient.h"

namespace {

struct EstimateBody {
    qint64 chunks = 0;
    qint64 characters = 0;

    static constexpr auto jsonFields = std::tuple{
        Json::field("chunks", &EstimateBody::chunks),
        Json::field("characters", &EstimateBody::characters),
    };
};

struct FinetuneJobBody {
    QString name;
    qint64 sizeBytes = 0;
    qint64 chunks = 0;
    qint64 characters = 0;
    bool keepDataset = false;

    static constexpr auto jsonFields = std::tuple{
        Json::field("name", &FinetuneJobBody::name),
        Json::field("sizeBytes", &FinetuneJobBody::sizeBytes),
        Json::field("chunks", &FinetuneJobBody::chunks),
        Json::field("characters", &FinetuneJobBody::characters),
        Json::field("keepDataset", &FinetuneJobBody::keepDataset),
    };
};

QString modelPath(const QString &modelId)
{
    return QStringLiteral("models/") + VeskClient::escapePathComponent(modelId);
}

} // namespace

QCoro::Task<FinetuneEstimate> VeskClient::estimateFinetune(qint64 chunks, qint64 characters, std::stop_token token) const
{
    Json::Value body = Json::encodeValue(EstimateBody{chunks, characters}, Json::KeyStyle::snakeCase);
    const Reply reply = co_await postJSON(QStringLiteral("finetune/estimate"), std::move(body), token);
    FinetuneEstimate value = co_await decodeReplyAsync<FinetuneEstimate>(reply.body);
    co_return value;
}

QCoro::Task<VideoJob> VeskClient::createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                                    bool keepDataset, std::stop_token token) const
{
    const FinetuneJobBody fields{std::move(name), sizeBytes, chunks, characters, keepDataset};
    Json::Value body = Json::encodeValue(fields, Json::KeyStyle::snakeCase);
    const Reply reply = co_await postJSON(QStringLiteral("jobs/finetune"), std::move(body), token);
    VideoJob value = co_await decodeReplyAsync<VideoJob>(reply.body);
    co_return value;
}

QCoro::Task<std::vector<TrainedModel>> VeskClient::models(std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(QStringLiteral("models"), "GET");
    const Reply reply = co_await send(std::move(request), token);
    std::vector<TrainedModel> value = co_await decodeReplyAsync<std::vector<TrainedModel>>(reply.body);
    co_return value;
}

QCoro::Task<TrainedModel> VeskClient::model(QString modelId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(modelPath(modelId), "GET");
    const Reply reply = co_await send(std::move(request), token);
    TrainedModel value = co_await decodeReplyAsync<TrainedModel>(reply.body);
    co_return value;
}

QCoro::Task<QByteArray> VeskClient::modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                  std::stop_token token) const
{
    const QString path = modelPath(modelId) + QStringLiteral("/files/") + rawValue(kind) + QLatin1Char('/')
        + QString::number(index);
    HttpRequest request = co_await makeRequest(path, "GET");
    request.maxReplyBytes = maxPartBytes;
    const Reply reply = co_await send(std::move(request), token);
    co_return reply.body;
}

QCoro::Task<qint64> VeskClient::modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                                std::stop_token token) const
{
    const QString path = modelPath(modelId) + QStringLiteral("/files/") + rawValue(kind) + QLatin1Char('/')
        + QString::number(index);
    HttpRequest request = co_await makeRequest(path, "GET");
    request.maxReplyBytes = maxBytes;
    const qint64 written = co_await receive(std::move(request), std::move(target), token);
    co_return written;
}

QCoro::Task<void> VeskClient::deleteModel(QString modelId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(modelPath(modelId), "DELETE");
    co_await send(std::move(request), token);
}

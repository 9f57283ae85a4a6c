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
    co_return decodeReply<FinetuneEstimate>(reply.body);
}

QCoro::Task<VideoJob> VeskClient::createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                                    bool keepDataset, std::stop_token token) const
{
    const FinetuneJobBody fields{std::move(name), sizeBytes, chunks, characters, keepDataset};
    Json::Value body = Json::encodeValue(fields, Json::KeyStyle::snakeCase);
    const Reply reply = co_await postJSON(QStringLiteral("jobs/finetune"), std::move(body), token);
    co_return decodeReply<VideoJob>(reply.body);
}

QCoro::Task<std::vector<TrainedModel>> VeskClient::models(std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(QStringLiteral("models"), "GET");
    const Reply reply = co_await send(std::move(request), token);
    co_return decodeReply<std::vector<TrainedModel>>(reply.body);
}

QCoro::Task<TrainedModel> VeskClient::model(QString modelId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(modelPath(modelId), "GET");
    const Reply reply = co_await send(std::move(request), token);
    co_return decodeReply<TrainedModel>(reply.body);
}

QCoro::Task<QByteArray> VeskClient::modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                  std::stop_token token) const
{
    const QString path = modelPath(modelId) + QStringLiteral("/files/") + rawValue(kind) + QLatin1Char('/')
        + QString::number(index);
    HttpRequest request = co_await makeRequest(path, "GET");
    const Reply reply = co_await send(std::move(request), token);
    co_return reply.body;
}

QCoro::Task<void> VeskClient::deleteModel(QString modelId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(modelPath(modelId), "DELETE");
    co_await send(std::move(request), token);
}

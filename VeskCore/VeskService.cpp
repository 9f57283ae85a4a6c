#include "VeskCore/VeskService.h"

#include "Base/Files.h"

// Each call is handed to the client unchanged; the client's failures pass through as they are.

QCoro::Task<ExtractResponse> ClientService::extractDocuments(std::vector<FileUpload> files, VeskClient::ExtractOptions options,
                                                             std::stop_token token)
{
    co_return co_await m_client->extractDocuments(std::move(files), options, token);
}

QCoro::Task<ExtractResponse> ClientService::extractTexts(std::vector<std::pair<QString, std::vector<QString>>> documents,
                                                         bool summarise, SummaryLength summaryLength, bool enrich, int window,
                                                         std::stop_token token)
{
    co_return co_await m_client->extractTexts(std::move(documents), summarise, summaryLength, enrich, window, token);
}

QCoro::Task<QString> ClientService::combineSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                                     std::stop_token token)
{
    co_return co_await m_client->combineSummaries(std::move(items), length, token);
}

QCoro::Task<PiiResponse> ClientService::detectPii(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                                  std::stop_token token)
{
    co_return co_await m_client->detectPii(std::move(files), std::move(options), token);
}

QCoro::Task<std::vector<PiiEntity>> ClientService::detectPiiInText(QString text, PiiGroup group, std::stop_token token)
{
    co_return co_await m_client->detectPiiInText(std::move(text), group, token);
}

QCoro::Task<RedactionResponse> ClientService::redact(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                                     QString copiesFolder, std::stop_token token)
{
    co_return co_await m_client->redact(std::move(files), std::move(options), std::move(copiesFolder), token);
}

QCoro::Task<StoredDocument> ClientService::storeDocument(FileUpload file, std::stop_token token)
{
    co_return co_await m_client->storeDocument(std::move(file), token);
}

QCoro::Task<ShareLink> ClientService::createShare(QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                                  std::stop_token token)
{
    co_return co_await m_client->createShare(std::move(documentId), expiresIn, maxDownloads, token);
}

QCoro::Task<std::vector<ShareLink>> ClientService::listShares(QString documentId, std::stop_token token)
{
    co_return co_await m_client->listShares(std::move(documentId), token);
}

QCoro::Task<void> ClientService::revokeShare(QString documentId, QString shareId, std::stop_token token)
{
    co_await m_client->revokeShare(std::move(documentId), std::move(shareId), token);
}

Async::Receiver<ChatEvent> ClientService::chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                               std::optional<QString> conversationSummary,
                                               std::optional<QString> continuationToken, std::optional<QString> model)
{
    return m_client->chat(std::move(documents), std::move(messages), std::move(conversationSummary),
                          std::move(continuationToken), std::move(model));
}

QCoro::Task<GraphExtraction> ClientService::extractGraph(std::vector<QString> chunks,
                                                         std::vector<std::pair<QString, QString>> entityTypes,
                                                         std::vector<std::pair<QString, QString>> relationTypes,
                                                         std::stop_token token)
{
    co_return co_await m_client->extractGraph(std::move(chunks), std::move(entityTypes), std::move(relationTypes), token);
}

QCoro::Task<void> ClientService::wakeWorker()
{
    co_await m_client->wakeWorker();
}

QCoro::Task<void> ClientService::warmModel()
{
    co_await m_client->warmModel();
}

QCoro::Task<VideoJob> ClientService::createVideoJob(QString filename, qint64 sizeBytes, double durationSeconds,
                                                    VideoJobOptions options, std::stop_token token)
{
    co_return co_await m_client->createVideoJob(std::move(filename), sizeBytes, durationSeconds, std::move(options), token);
}

QCoro::Task<void> ClientService::uploadJobPart(QString jobId, qint64 index, QByteArray data, std::stop_token token)
{
    co_await m_client->uploadJobPart(std::move(jobId), index, std::move(data), token);
}

QCoro::Task<VideoJob> ClientService::startJob(QString jobId, std::stop_token token)
{
    co_return co_await m_client->startJob(std::move(jobId), token);
}

QCoro::Task<VideoJob> ClientService::job(QString jobId, std::stop_token token)
{
    co_return co_await m_client->job(std::move(jobId), token);
}

QCoro::Task<std::vector<VideoJob>> ClientService::jobs(std::stop_token token)
{
    co_return co_await m_client->jobs(token);
}

QCoro::Task<VideoJob> ClientService::cancelJob(QString jobId, std::stop_token token)
{
    co_return co_await m_client->cancelJob(std::move(jobId), token);
}

QCoro::Task<QByteArray> ClientService::jobResultPart(QString jobId, qint64 index, std::stop_token token)
{
    co_return co_await m_client->jobResultPart(std::move(jobId), index, token);
}

QCoro::Task<QString> ClientService::jobCaptions(QString jobId, std::stop_token token)
{
    co_return co_await m_client->jobCaptions(std::move(jobId), token);
}

QCoro::Task<VideoJob> ClientService::startJobNotifying(QString jobId, bool notify, std::stop_token token)
{
    co_return co_await m_client->startJobNotifying(std::move(jobId), notify, token);
}

QCoro::Task<FinetuneEstimate> ClientService::estimateFinetune(qint64 chunks, qint64 characters, std::stop_token token)
{
    co_return co_await m_client->estimateFinetune(chunks, characters, token);
}

QCoro::Task<VideoJob> ClientService::createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                                       bool keepDataset, std::stop_token token)
{
    co_return co_await m_client->createFinetuneJob(std::move(name), sizeBytes, chunks, characters, keepDataset, token);
}

QCoro::Task<std::vector<TrainedModel>> ClientService::models(std::stop_token token)
{
    co_return co_await m_client->models(token);
}

QCoro::Task<TrainedModel> ClientService::model(QString modelId, std::stop_token token)
{
    co_return co_await m_client->model(std::move(modelId), token);
}

QCoro::Task<QByteArray> ClientService::modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                     std::stop_token token)
{
    co_return co_await m_client->modelFilePart(std::move(modelId), kind, index, token);
}

QCoro::Task<void> ClientService::deleteModel(QString modelId, std::stop_token token)
{
    co_await m_client->deleteModel(std::move(modelId), token);
}

QCoro::Task<qint64> ClientService::modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                   std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                                   std::stop_token token)
{
    co_return co_await m_client->modelFilePartTo(std::move(modelId), kind, index, std::move(target), maxBytes, token);
}

QCoro::Task<qint64> VeskService::modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                 std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                                 std::stop_token token)
{
    const QByteArray bytes = co_await modelFilePart(std::move(modelId), kind, index, token);
    if (bytes.size() > maxBytes)
        throw replyTooLarge(maxBytes);
    if (target->write(bytes) != bytes.size())
        throw Files::FileError(QStringLiteral("Could not write the download: %1").arg(target->errorString()));
    co_return qint64(bytes.size());
}

#pragma once

#include "ServiceClient/VeskClient.h"

#include <memory>

// The way the document operations and the pond engine reach the cloud service. The product's one
// implementation forwards to VeskClient (ClientService below); tests put a recording double in its
// place. Every call is independent; several may run at once.
class VeskService {
public:
    virtual ~VeskService() = default;

    virtual QCoro::Task<ExtractResponse> extractDocuments(std::vector<FileUpload> files, VeskClient::ExtractOptions options,
                                                          std::stop_token token = {}) = 0;
    virtual QCoro::Task<ExtractResponse> extractTexts(std::vector<std::pair<QString, std::vector<QString>>> documents,
                                                      bool summarise, SummaryLength summaryLength, bool enrich, int window,
                                                      std::stop_token token = {}) = 0;
    virtual QCoro::Task<QString> combineSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                                  std::stop_token token = {}) = 0;
    virtual QCoro::Task<PiiResponse> detectPii(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                               std::stop_token token = {}) = 0;
    virtual QCoro::Task<std::vector<PiiEntity>> detectPiiInText(QString text, PiiGroup group, std::stop_token token = {}) = 0;
    // `copiesFolder`: where the redacted copies are written aside as they arrive (see VeskClient::redact).
    virtual QCoro::Task<RedactionResponse> redact(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                                  QString copiesFolder, std::stop_token token = {}) = 0;
    virtual QCoro::Task<StoredDocument> storeDocument(FileUpload file, std::stop_token token = {}) = 0;
    virtual QCoro::Task<ShareLink> createShare(QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                               std::stop_token token = {}) = 0;
    virtual QCoro::Task<std::vector<ShareLink>> listShares(QString documentId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<void> revokeShare(QString documentId, QString shareId, std::stop_token token = {}) = 0;
    // Returns at once and never throws: failures end the stream.
    virtual Async::Receiver<ChatEvent> chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                            std::optional<QString> conversationSummary,
                                            std::optional<QString> continuationToken, std::optional<QString> model) = 0;
    virtual QCoro::Task<GraphExtraction> extractGraph(std::vector<QString> chunks,
                                                      std::vector<std::pair<QString, QString>> entityTypes,
                                                      std::vector<std::pair<QString, QString>> relationTypes,
                                                      std::stop_token token = {}) = 0;
    // Never fail.
    virtual QCoro::Task<void> wakeWorker() = 0;
    virtual QCoro::Task<void> warmModel() = 0;
    virtual QCoro::Task<VideoJob> createVideoJob(QString filename, qint64 sizeBytes, double durationSeconds,
                                                 VideoJobOptions options, std::stop_token token = {}) = 0;
    virtual QCoro::Task<void> uploadJobPart(QString jobId, qint64 index, QByteArray data, std::stop_token token = {}) = 0;
    virtual QCoro::Task<VideoJob> startJob(QString jobId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<VideoJob> job(QString jobId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<std::vector<VideoJob>> jobs(std::stop_token token = {}) = 0;
    virtual QCoro::Task<VideoJob> cancelJob(QString jobId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<QByteArray> jobResultPart(QString jobId, qint64 index, std::stop_token token = {}) = 0;
    virtual QCoro::Task<QString> jobCaptions(QString jobId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<VideoJob> startJobNotifying(QString jobId, bool notify, std::stop_token token = {}) = 0;
    virtual QCoro::Task<FinetuneEstimate> estimateFinetune(qint64 chunks, qint64 characters, std::stop_token token = {}) = 0;
    virtual QCoro::Task<VideoJob> createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                                    bool keepDataset, std::stop_token token = {}) = 0;
    virtual QCoro::Task<std::vector<TrainedModel>> models(std::stop_token token = {}) = 0;
    virtual QCoro::Task<TrainedModel> model(QString modelId, std::stop_token token = {}) = 0;
    virtual QCoro::Task<QByteArray> modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                  std::stop_token token = {}) = 0;
    virtual QCoro::Task<void> deleteModel(QString modelId, std::stop_token token = {}) = 0;
    // Writes the part to `target` as it arrives and gives its length; a part over `maxBytes` fails
    // with replyTooLarge. This default fetches the part whole with modelFilePart, then writes it.
    virtual QCoro::Task<qint64> modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                                std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                                std::stop_token token = {});
};

// VeskClient as a VeskService: every call forwarded unchanged, failures included.
class ClientService final : public VeskService {
public:
    explicit ClientService(std::shared_ptr<const VeskClient> client) : m_client(std::move(client)) {}
    const std::shared_ptr<const VeskClient> &client() const { return m_client; }

    QCoro::Task<ExtractResponse> extractDocuments(std::vector<FileUpload> files, VeskClient::ExtractOptions options,
                                                  std::stop_token token) override;
    QCoro::Task<ExtractResponse> extractTexts(std::vector<std::pair<QString, std::vector<QString>>> documents, bool summarise,
                                              SummaryLength summaryLength, bool enrich, int window,
                                              std::stop_token token) override;
    QCoro::Task<QString> combineSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                          std::stop_token token) override;
    QCoro::Task<PiiResponse> detectPii(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                       std::stop_token token) override;
    QCoro::Task<std::vector<PiiEntity>> detectPiiInText(QString text, PiiGroup group, std::stop_token token) override;
    QCoro::Task<RedactionResponse> redact(std::vector<FileUpload> files, VeskClient::PiiOptions options,
                                          QString copiesFolder, std::stop_token token) override;
    QCoro::Task<StoredDocument> storeDocument(FileUpload file, std::stop_token token) override;
    QCoro::Task<ShareLink> createShare(QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                       std::stop_token token) override;
    QCoro::Task<std::vector<ShareLink>> listShares(QString documentId, std::stop_token token) override;
    QCoro::Task<void> revokeShare(QString documentId, QString shareId, std::stop_token token) override;
    Async::Receiver<ChatEvent> chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                    std::optional<QString> conversationSummary, std::optional<QString> continuationToken,
                                    std::optional<QString> model) override;
    QCoro::Task<GraphExtraction> extractGraph(std::vector<QString> chunks, std::vector<std::pair<QString, QString>> entityTypes,
                                              std::vector<std::pair<QString, QString>> relationTypes,
                                              std::stop_token token) override;
    QCoro::Task<void> wakeWorker() override;
    QCoro::Task<void> warmModel() override;
    QCoro::Task<VideoJob> createVideoJob(QString filename, qint64 sizeBytes, double durationSeconds, VideoJobOptions options,
                                         std::stop_token token) override;
    QCoro::Task<void> uploadJobPart(QString jobId, qint64 index, QByteArray data, std::stop_token token) override;
    QCoro::Task<VideoJob> startJob(QString jobId, std::stop_token token) override;
    QCoro::Task<VideoJob> job(QString jobId, std::stop_token token) override;
    QCoro::Task<std::vector<VideoJob>> jobs(std::stop_token token) override;
    QCoro::Task<VideoJob> cancelJob(QString jobId, std::stop_token token) override;
    QCoro::Task<QByteArray> jobResultPart(QString jobId, qint64 index, std::stop_token token) override;
    QCoro::Task<QString> jobCaptions(QString jobId, std::stop_token token) override;
    QCoro::Task<VideoJob> startJobNotifying(QString jobId, bool notify, std::stop_token token) override;
    QCoro::Task<FinetuneEstimate> estimateFinetune(qint64 chunks, qint64 characters, std::stop_token token) override;
    QCoro::Task<VideoJob> createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                            bool keepDataset, std::stop_token token) override;
    QCoro::Task<std::vector<TrainedModel>> models(std::stop_token token) override;
    QCoro::Task<TrainedModel> model(QString modelId, std::stop_token token) override;
    QCoro::Task<QByteArray> modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                          std::stop_token token) override;
    QCoro::Task<void> deleteModel(QString modelId, std::stop_token token) override;
    QCoro::Task<qint64> modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                        std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                        std::stop_token token) override;

private:
    std::shared_ptr<const VeskClient> m_client;
};

#pragma once

#include "Base/Async.h"
#include "Base/Json.h"
#include "ServiceClient/Transfer.h"
#include "ServiceClient/VeskError.h"

// Uploads, their options and the document, personal-data, share and graph records.
#include "ServiceClient/DocumentRecords.h"
#include "ServiceClient/FileUpload.h"
#include "ServiceClient/ServiceOptions.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Records of the chat stream, cloud jobs, fine-tuning, trained models and the account.
#include "ServiceClient/Account.h"
#include "ServiceClient/ChatStream.h"
#include "ServiceClient/JobRecords.h"
#include "ServiceClient/ModelRecords.h"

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
    // Sends and waits for the whole body; a status outside 200 to 299 fails, and so does a reply
    // over the request's `maxReplyBytes` (replyTooLarge).
    QCoro::Task<Reply> send(HttpRequest request, std::stop_token token = {}) const;
    // Sends and writes a successful reply's body to `target` as it arrives, on the calling thread;
    // gives the number of bytes written. Fails as send does, and with Files::FileError when the
    // target refuses bytes. A reply over the request's `maxReplyBytes` stops where it passed it.
    QCoro::Task<qint64> receive(HttpRequest request, std::shared_ptr<QIODevice> target, std::stop_token token = {}) const;
    // POSTs a JSON body (already encoded with the service's coder).
    QCoro::Task<Reply> postJSON(QString path, Json::Value body, std::stop_token token = {},
                                qint64 maxReplyBytes = ReplyLimit::records) const;

    // Replies up to this size are decoded where they arrive; a larger one is decoded on the worker
    // pool so that the main thread never waits on it.
    static constexpr qsizetype inlineDecodeBytes = 64 * 1024;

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
    // As decodeReply, off the calling thread for a body above inlineDecodeBytes; resumes on the
    // calling thread.
    template <typename T>
    static QCoro::Task<T> decodeReplyAsync(QByteArray body, Json::KeyStyle style = Json::KeyStyle::snakeCase)
    {
        if (body.size() <= inlineDecodeBytes)
            co_return decodeReply<T>(body, style);
        auto decode = [body = std::move(body), style] { return decodeReply<T>(body, style); };
        T value = co_await Async::run(std::move(decode));
        co_return value;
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
    // `encodedPath` (and query) appended after the base URL's own path. Only https, or plain http
    // to a loopback host, may carry the service's secrets: any other base URL throws.
    static QUrl serviceURL(const QUrl &baseURL, const QByteArray &encodedPath);

    // ---- Endpoint calls: documents, personal data, redaction, shares, graph, warm-up -----------
    // (declared here, defined in their own source files)

    // The switches of `extractDocuments`.
    struct ExtractOptions {
        bool chunks = true;       // chunks instead of one Markdown text
        bool enrich = false;      // a context for each chunk
        int window = 2;           // the enrichment window; sent only with `enrich`
        bool summarise = false;   // a summary for each file
        SummaryLength summaryLength = SummaryLength::medium; // sent only with `summarise`
        bool countTokens = true;  // a token count for each result
        bool operator==(const ExtractOptions &) const = default;
    };

    // The options of `detectPii` and `redact`.
    struct PiiOptions {
        PiiGroup group = PiiGroup::commonPii;
        std::vector<QString> words;     // always caught, in the user's order
        std::vector<QString> keepWords; // never blacked out (redaction only)
        bool faces = false;             // find faces, and when redacting cover them
        AudioMode audio = AudioMode::bleep;          // redaction only
        ImageStyle imageStyle = ImageStyle::solid;   // redaction only, with `faces`
        bool operator==(const PiiOptions &) const = default;
    };

    // POSTs `files` as a multipart body under `fieldName`; options travel in the query. The body
    // is written to a private temporary file off the main thread, streamed from it and removed
    // whatever the outcome.
    QCoro::Task<Reply> postMultipart(QString path, Query query, QString fieldName, std::vector<FileUpload> files,
                                     std::stop_token token = {}, qint64 maxReplyBytes = ReplyLimit::records) const;

    // The query items of an extraction, in the service's order.
    static Query extractQuery(const ExtractOptions &options);
    // The query items of a detection, or with `redaction` of a redaction, in the service's order.
    static Query piiQuery(const PiiOptions &options, bool redaction);
    // A chunk cut to its first 8000 user-perceived characters.
    static QString graphChunk(const QString &chunk);

    QCoro::Task<ExtractResponse> extractDocuments(std::vector<FileUpload> files, ExtractOptions options,
                                                  std::stop_token token = {}) const;
    // `documents`: file name and its chunks.
    QCoro::Task<ExtractResponse> extractTexts(std::vector<std::pair<QString, std::vector<QString>>> documents,
                                              bool summarise, SummaryLength summaryLength, bool enrich, int window,
                                              std::stop_token token = {}) const;
    // `items`: file name and its summary. Gives the overview text.
    QCoro::Task<QString> combineSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                          std::stop_token token = {}) const;

    QCoro::Task<PiiResponse> detectPii(std::vector<FileUpload> files, PiiOptions options,
                                       std::stop_token token = {}) const;
    QCoro::Task<std::vector<PiiEntity>> detectPiiInText(QString text, PiiGroup group, std::stop_token token = {}) const;
    // The reply is read as it arrives. With `copiesFolder` each result's content comes back decoded
    // in `redactedCopy`, written aside in that folder (created when missing), never held whole;
    // without one it stays as text in `redactedContent`.
    QCoro::Task<RedactionResponse> redact(std::vector<FileUpload> files, PiiOptions options,
                                          QString copiesFolder = {}, std::stop_token token = {}) const;

    QCoro::Task<StoredDocument> storeDocument(FileUpload file, std::stop_token token = {}) const;
    // `maxDownloads` none: no limit (sent as null).
    QCoro::Task<ShareLink> createShare(QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                       std::stop_token token = {}) const;
    QCoro::Task<std::vector<ShareLink>> listShares(QString documentId, std::stop_token token = {}) const;
    QCoro::Task<void> revokeShare(QString documentId, QString shareId, std::stop_token token = {}) const;

    // `entityTypes` and `relationTypes`: name and description.
    QCoro::Task<GraphExtraction> extractGraph(std::vector<QString> chunks,
                                              std::vector<std::pair<QString, QString>> entityTypes,
                                              std::vector<std::pair<QString, QString>> relationTypes,
                                              std::stop_token token = {}) const;
    // Hints that never fail: they return when their one request has ended, however it ended.
    QCoro::Task<void> wakeWorker(std::stop_token token = {}) const;
    QCoro::Task<void> warmModel(std::stop_token token = {}) const;


    // ---- Endpoint calls: chat stream, cloud jobs, fine-tuning, trained models, account ----------
    // (declared here, defined in their own source files)

    // Chat about documents: the answer arrives as events while the service writes it. The request
    // starts at once; every failure ends the stream. Dropping the receiver aborts the request.
    Async::Receiver<ChatEvent> chat(std::vector<ChatDocument> documents, std::vector<ChatMessage> messages,
                                    std::optional<QString> conversationSummary = std::nullopt,
                                    std::optional<QString> continuationToken = std::nullopt,
                                    std::optional<QString> model = std::nullopt) const;

    // Cloud jobs. Parts count from 0; a part's bytes travel as they are.
    QCoro::Task<VideoJob> createVideoJob(QString filename, qint64 sizeBytes, double durationSeconds,
                                         VideoJobOptions options, std::stop_token token = {}) const;
    QCoro::Task<void> uploadJobPart(QString jobId, qint64 index, QByteArray data, std::stop_token token = {}) const;
    QCoro::Task<VideoJob> startJob(QString jobId, std::stop_token token = {}) const;
    // As startJob; with `notify` the service e-mails the user when the job is done.
    QCoro::Task<VideoJob> startJobNotifying(QString jobId, bool notify, std::stop_token token = {}) const;
    QCoro::Task<VideoJob> job(QString jobId, std::stop_token token = {}) const;
    QCoro::Task<std::vector<VideoJob>> jobs(std::stop_token token = {}) const;
    QCoro::Task<VideoJob> cancelJob(QString jobId, std::stop_token token = {}) const;
    QCoro::Task<QByteArray> jobResultPart(QString jobId, qint64 index, std::stop_token token = {}) const;
    QCoro::Task<QString> jobCaptions(QString jobId, std::stop_token token = {}) const;

    // Fine-tuning and trained models.
    QCoro::Task<FinetuneEstimate> estimateFinetune(qint64 chunks, qint64 characters, std::stop_token token = {}) const;
    QCoro::Task<VideoJob> createFinetuneJob(QString name, qint64 sizeBytes, qint64 chunks, qint64 characters,
                                            bool keepDataset, std::stop_token token = {}) const;
    QCoro::Task<std::vector<TrainedModel>> models(std::stop_token token = {}) const;
    QCoro::Task<TrainedModel> model(QString modelId, std::stop_token token = {}) const;
    QCoro::Task<QByteArray> modelFilePart(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                          std::stop_token token = {}) const;
    // The same part written to `target` as it arrives (see receive); at most `maxBytes`.
    QCoro::Task<qint64> modelFilePartTo(QString modelId, TrainedModel::FileKind kind, qint64 index,
                                        std::shared_ptr<QIODevice> target, qint64 maxBytes,
                                        std::stop_token token = {}) const;
    QCoro::Task<void> deleteModel(QString modelId, std::stop_token token = {}) const;

    // The account of the signed-in computer, and telling the service to forget this computer's key.
    QCoro::Task<Account> account(std::stop_token token = {}) const;
    QCoro::Task<void> deleteDevice(std::stop_token token = {}) const;

private:
    QUrl m_baseURL;
    std::shared_ptr<const HttpSession> m_session;
    Credentials m_credentials;
};

// The encoded query text "a=1&a=2" of the items in order.
QByteArray encodeQuery(const VeskClient::Query &query);

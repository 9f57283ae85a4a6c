// The calls of documents, personal data, redaction, stored documents, share links, the knowledge
// graph and the warm-up hints, and the multipart upload path they share.

#include "ServiceClient/VeskClient.h"

#include "ServiceClient/RedactionReply.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace {

// Removes the body's temporary file when the upload that uses it ends, however it ends.
struct TemporaryBodyFile {
    MultipartBody body;
    ~TemporaryBodyFile() { body.removeTemporaryFile(); }
};

Json::Value kinds(const std::vector<std::pair<QString, QString>> &pairs)
{
    Json::Value out = Json::Value::array();
    for (const auto &[name, description] : pairs)
        out.push_back({{"name", name.toStdString()}, {"description", description.toStdString()}});
    return out;
}

Json::Value strings(const std::vector<QString> &list)
{
    Json::Value out = Json::Value::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

struct SummaryReply {
    QString summary;
    static SummaryReply fromJson(const Json::Reader &r) { return {r.get<QString>("summary")}; }
};

struct EntitiesReply {
    std::vector<PiiEntity> entities;
    static EntitiesReply fromJson(const Json::Reader &r) { return {r.get<std::vector<PiiEntity>>("entities")}; }
};

const char *truth(bool on) { return on ? "true" : "false"; }

QString sharesPath(const QString &documentId)
{
    return QStringLiteral("documents/") + VeskClient::escapePathComponent(documentId) + QStringLiteral("/shares");
}

// A multipart request ready to send, and the temporary file of its body, which goes when the
// last holder lets go of it.
struct MultipartRequest {
    HttpRequest request;
    std::shared_ptr<TemporaryBodyFile> body;
};

QCoro::Task<MultipartRequest> multipartRequest(const VeskClient &client, QString path, VeskClient::Query query,
                                               QString fieldName, std::vector<FileUpload> files, std::stop_token token,
                                               qint64 maxReplyBytes)
{
    HttpRequest request = co_await client.makeRequest(path, "POST", std::move(query));
    request.maxReplyBytes = maxReplyBytes;
    Async::throwIfCancelled(token);

    auto write = [fieldName, files = std::move(files)] { return MultipartBody::write(fieldName, files); };
    MultipartBody written = co_await Async::run(std::move(write));
    auto temporary = std::make_shared<TemporaryBodyFile>();
    temporary->body = std::move(written);
    Async::throwIfCancelled(token);

    auto device = std::make_shared<QFile>(temporary->body.file);
    if (!device->open(QIODevice::ReadOnly))
        throw Files::FileError(QStringLiteral("The upload could not be read back (%1).").arg(device->errorString()));
    request.request.setRawHeader("content-type", "multipart/form-data; boundary=" + temporary->body.boundary.toUtf8());
    request.bodyDevice = device;
    co_return MultipartRequest{std::move(request), std::move(temporary)};
}

// One POST without a body whose outcome nobody needs: every failure is dropped.
QCoro::Task<void> sendHint(const VeskClient &client, QString path, std::stop_token token)
{
    try {
        HttpRequest request = co_await client.makeRequest(path, "POST");
        co_await client.send(std::move(request), token);
    } catch (...) {
    }
}

} // namespace

// ---- multipart uploads ----------------------------------------------------------------------------

QCoro::Task<VeskClient::Reply> VeskClient::postMultipart(QString path, Query query, QString fieldName,
                                                         std::vector<FileUpload> files, std::stop_token token,
                                                         qint64 maxReplyBytes) const
{
    MultipartRequest prepared =
        co_await multipartRequest(*this, path, std::move(query), fieldName, std::move(files), token, maxReplyBytes);
    Reply reply = co_await send(std::move(prepared.request), token);
    co_return reply;
}

// ---- extraction -----------------------------------------------------------------------------------

VeskClient::Query VeskClient::extractQuery(const ExtractOptions &options)
{
    Query query{{"for_ai", "true"}, {"chunks", truth(options.chunks)}};
    if (options.enrich) {
        query.emplace_back("enrich", "true");
        query.emplace_back("window", QString::number(options.window));
    }
    if (options.summarise) {
        query.emplace_back("summarise", "true");
        query.emplace_back("summary_length", rawValue(options.summaryLength));
    }
    if (options.countTokens)
        query.emplace_back("count_tokens", "true");
    return query;
}

QCoro::Task<ExtractResponse> VeskClient::extractDocuments(std::vector<FileUpload> files, ExtractOptions options,
                                                          std::stop_token token) const
{
    Reply reply = co_await postMultipart("documents/extract", extractQuery(options), "files", std::move(files), token,
                                      ReplyLimit::documents);
    ExtractResponse value = co_await decodeReplyAsync<ExtractResponse>(reply.body);
    co_return value;
}

QCoro::Task<ExtractResponse> VeskClient::extractTexts(std::vector<std::pair<QString, std::vector<QString>>> documents,
                                                      bool summarise, SummaryLength summaryLength, bool enrich,
                                                      int window, std::stop_token token) const
{
    Json::Value list = Json::Value::array();
    for (const auto &[filename, chunks] : documents)
        list.push_back({{"filename", filename.toStdString()}, {"chunks", strings(chunks)}});
    Json::Value body = Json::Value::object();
    body["documents"] = std::move(list);
    body["summarise"] = summarise;
    body["summary_length"] = rawValue(summaryLength).toStdString();
    body["enrich"] = enrich;
    body["window"] = window;
    Reply reply = co_await postJSON("documents/text", std::move(body), token, ReplyLimit::documents);
    ExtractResponse value = co_await decodeReplyAsync<ExtractResponse>(reply.body);
    co_return value;
}

QCoro::Task<QString> VeskClient::combineSummaries(std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                                  std::stop_token token) const
{
    Json::Value list = Json::Value::array();
    for (const auto &[filename, summary] : items)
        list.push_back({{"filename", filename.toStdString()}, {"summary", summary.toStdString()}});
    Json::Value body = Json::Value::object();
    body["items"] = std::move(list);
    body["length"] = rawValue(length).toStdString();
    Reply reply = co_await postJSON("documents/summaries/combine", std::move(body), token, ReplyLimit::documents);
    SummaryReply value = co_await decodeReplyAsync<SummaryReply>(reply.body);
    co_return value.summary;
}

// ---- personal data and redaction ------------------------------------------------------------------

VeskClient::Query VeskClient::piiQuery(const PiiOptions &options, bool redaction)
{
    Query query{{"category_group", rawValue(options.group)}};
    for (const QString &word : options.words)
        query.emplace_back("include_words", word);
    if (options.faces)
        query.emplace_back("faces", "true");
    if (redaction) {
        for (const QString &word : options.keepWords)
            query.emplace_back("exclude_words", word);
        query.emplace_back("audio", rawValue(options.audio));
        if (options.faces)
            query.emplace_back("image_style", rawValue(options.imageStyle));
    }
    return query;
}

QCoro::Task<PiiResponse> VeskClient::detectPii(std::vector<FileUpload> files, PiiOptions options,
                                               std::stop_token token) const
{
    Reply reply = co_await postMultipart("pii/extract", piiQuery(options, false), "files", std::move(files), token,
                                      ReplyLimit::documents);
    PiiResponse value = co_await decodeReplyAsync<PiiResponse>(reply.body);
    co_return value;
}

QCoro::Task<std::vector<PiiEntity>> VeskClient::detectPiiInText(QString text, PiiGroup group,
                                                                std::stop_token token) const
{
    Query query{{"category_group", rawValue(group)}};
    HttpRequest request = co_await makeRequest("pii/extract/text", "POST", std::move(query));
    request.request.setRawHeader("content-type", "application/json");
    Json::Value body = Json::Value::object();
    body["text"] = text.toStdString();
    request.body = Json::serialize(body);
    request.maxReplyBytes = ReplyLimit::documents;
    Reply reply = co_await send(std::move(request), token);
    EntitiesReply value = co_await decodeReplyAsync<EntitiesReply>(reply.body);
    co_return value.entities;
}

QCoro::Task<RedactionResponse> VeskClient::redact(std::vector<FileUpload> files, PiiOptions options,
                                                  QString copiesFolder, std::stop_token token) const
{
    MultipartRequest prepared = co_await multipartRequest(*this, QStringLiteral("pii/redact"), piiQuery(options, true),
                                                          QStringLiteral("files"), std::move(files), token,
                                                          ReplyLimit::redactions);
    RedactionResponse value =
        co_await receiveRedaction(m_session, std::move(prepared.request), std::move(copiesFolder), token);
    co_return value;
}

// ---- stored documents and share links -------------------------------------------------------------

QCoro::Task<StoredDocument> VeskClient::storeDocument(FileUpload file, std::stop_token token) const
{
    std::vector<FileUpload> files{std::move(file)};
    Reply reply = co_await postMultipart("documents", Query(), "file", std::move(files), token);
    StoredDocument value = co_await decodeReplyAsync<StoredDocument>(reply.body);
    co_return value;
}

QCoro::Task<ShareLink> VeskClient::createShare(QString documentId, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                               std::stop_token token) const
{
    // The limit is always written: null means no limit, an absent key would not.
    Json::Writer writer(Json::KeyStyle::snakeCase);
    writer.set("expiresIn", expiresIn);
    if (maxDownloads)
        writer.set("maxDownloads", *maxDownloads);
    else
        writer.setNull("maxDownloads");
    Reply reply = co_await postJSON(sharesPath(documentId), writer.take(), token);
    ShareLink value = co_await decodeReplyAsync<ShareLink>(reply.body);
    co_return value;
}

QCoro::Task<std::vector<ShareLink>> VeskClient::listShares(QString documentId, std::stop_token token) const
{
    HttpRequest request = co_await makeRequest(sharesPath(documentId), "GET");
    Reply reply = co_await send(std::move(request), token);
    std::vector<ShareLink> value = co_await decodeReplyAsync<std::vector<ShareLink>>(reply.body);
    co_return value;
}

QCoro::Task<void> VeskClient::revokeShare(QString documentId, QString shareId, std::stop_token token) const
{
    HttpRequest request =
        co_await makeRequest(sharesPath(documentId) + QLatin1Char('/') + escapePathComponent(shareId), "DELETE");
    co_await send(std::move(request), token);
}

// ---- knowledge graph and hints --------------------------------------------------------------------

QString VeskClient::graphChunk(const QString &chunk)
{
    constexpr int limit = 8000;
    // Every character takes at least one code unit, so a short text needs no counting.
    if (chunk.size() <= limit)
        return chunk;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, chunk);
    int count = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (++count == limit)
            return chunk.left(end);
    }
    return chunk;
}

QCoro::Task<GraphExtraction> VeskClient::extractGraph(std::vector<QString> chunks,
                                                      std::vector<std::pair<QString, QString>> entityTypes,
                                                      std::vector<std::pair<QString, QString>> relationTypes,
                                                      std::stop_token token) const
{
    Json::Value cut = Json::Value::array();
    for (const QString &chunk : chunks)
        cut.push_back(graphChunk(chunk).toStdString());
    Json::Value body = Json::Value::object();
    body["chunks"] = std::move(cut);
    body["entity_types"] = kinds(entityTypes);
    body["relation_types"] = kinds(relationTypes);
    Reply reply = co_await postJSON("graph/extract", std::move(body), token, ReplyLimit::documents);
    GraphExtraction value = co_await decodeReplyAsync<GraphExtraction>(reply.body);
    co_return value;
}

QCoro::Task<void> VeskClient::wakeWorker(std::stop_token token) const
{
    co_await sendHint(*this, QStringLiteral("worker/wake"), token);
}

QCoro::Task<void> VeskClient::warmModel(std::stop_token token) const
{
    co_await sendHint(*this, QStringLiteral("llm/warm"), token);
}

#include "ServiceClient/DocumentRecords.h"

#include <QHash>

using Json::Reader;
using Json::Writer;

// ---- extraction -----------------------------------------------------------------------------------

namespace Json {

DocumentResult::Content Decode<DocumentResult::Content, void>::from(const Value &v, const QString &path, KeyStyle style)
{
    // A list of strings is chunks; failing that, one string is the whole text.
    try {
        return DocumentResult::Content::makeChunks(decodeValue<std::vector<QString>>(v, path, style));
    } catch (const DecodeError &) {
    }
    return DocumentResult::Content::makeText(decodeValue<QString>(v, path, style));
}

Value Encode<DocumentResult::Content, void>::to(const DocumentResult::Content &v, KeyStyle style)
{
    if (v.kind == DocumentResult::Content::Kind::text)
        return encodeValue(v.text, style);
    return encodeValue(v.chunks, style);
}

QUrl Decode<QUrl, void>::from(const Value &v, const QString &path, KeyStyle style)
{
    const QString text = decodeValue<QString>(v, path, style);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw DecodeError(QStringLiteral("Invalid URL string \"%1\"").arg(text), path);
    return url;
}

} // namespace Json

DocumentResult DocumentResult::fromJson(const Reader &r)
{
    DocumentResult d;
    d.filename = r.get<QString>("filename");
    d.success = r.get<bool>("success");
    d.content = r.optional<Content>("content");
    d.error = r.optional<QString>("error");
    d.fileSize = r.optional<qint64>("fileSize");
    d.processingTime = r.optional<double>("processingTime");
    d.pageCount = r.optional<qint64>("pageCount");
    d.sha256 = r.optional<QString>("sha256");
    d.summary = r.optional<QString>("summary");
    d.chunkContexts = r.optional<std::vector<std::optional<QString>>>("chunkContexts");
    d.llmError = r.optional<QString>("llmError");
    d.tokens = r.optional<qint64>("tokens");
    d.duration = r.optional<double>("duration");
    return d;
}

void DocumentResult::toJson(Writer &w) const
{
    w.set("filename", filename);
    w.set("success", success);
    w.set("content", content);
    w.set("error", error);
    w.set("fileSize", fileSize);
    w.set("processingTime", processingTime);
    w.set("pageCount", pageCount);
    w.set("sha256", sha256);
    w.set("summary", summary);
    w.set("chunkContexts", chunkContexts);
    w.set("llmError", llmError);
    w.set("tokens", tokens);
    w.set("duration", duration);
}

ExtractResponse ExtractResponse::fromJson(const Reader &r)
{
    return {r.get<std::vector<DocumentResult>>("results")};
}

void ExtractResponse::toJson(Writer &w) const
{
    w.set("results", results);
}

// ---- personal data --------------------------------------------------------------------------------

PiiEntity PiiEntity::fromJson(const Reader &r)
{
    PiiEntity e;
    e.text = r.get<QString>("text");
    e.category = r.get<QString>("category");
    e.subcategory = r.optional<QString>("subcategory");
    e.confidenceScore = r.get<double>("confidenceScore");
    e.offset = r.get<qint64>("offset");
    e.length = r.get<qint64>("length");
    e.startTime = r.optional<double>("startTime");
    e.endTime = r.optional<double>("endTime");
    return e;
}

void PiiEntity::toJson(Writer &w) const
{
    w.set("text", text);
    w.set("category", category);
    w.set("subcategory", subcategory);
    w.set("confidenceScore", confidenceScore);
    w.set("offset", offset);
    w.set("length", length);
    w.set("startTime", startTime);
    w.set("endTime", endTime);
}

size_t qHash(const PiiEntity &e, size_t seed) noexcept
{
    seed = qHashMulti(seed, e.text, e.category, e.subcategory.value_or(QString()), e.subcategory.has_value(),
                      e.confidenceScore, e.offset, e.length);
    return qHashMulti(seed, e.startTime.value_or(0.0), e.startTime.has_value(), e.endTime.value_or(0.0),
                      e.endTime.has_value());
}

DetectedFace::Box DetectedFace::Box::fromJson(const Reader &r)
{
    return {r.get<qint64>("page"), r.get<double>("x0"), r.get<double>("y0"), r.get<double>("x1"), r.get<double>("y1")};
}

void DetectedFace::Box::toJson(Writer &w) const
{
    w.set("page", page);
    w.set("x0", x0);
    w.set("y0", y0);
    w.set("x1", x1);
    w.set("y1", y1);
}

DetectedFace DetectedFace::fromJson(const Reader &r)
{
    DetectedFace f;
    f.confidence = r.get<double>("confidence");
    f.box = r.get<Box>("box");
    return f;
}

void DetectedFace::toJson(Writer &w) const
{
    w.set("confidence", confidence);
    w.set("box", box);
}

PiiResult PiiResult::fromJson(const Reader &r)
{
    PiiResult p;
    p.filename = r.get<QString>("filename");
    p.success = r.get<bool>("success");
    p.entities = r.get<std::vector<PiiEntity>>("entities");
    p.error = r.optional<QString>("error");
    p.faces = r.optional<std::vector<DetectedFace>>("faces");
    return p;
}

void PiiResult::toJson(Writer &w) const
{
    w.set("filename", filename);
    w.set("success", success);
    w.set("entities", entities);
    w.set("error", error);
    w.set("faces", faces);
}

PiiResponse PiiResponse::fromJson(const Reader &r)
{
    return {r.get<std::vector<PiiResult>>("results")};
}

void PiiResponse::toJson(Writer &w) const
{
    w.set("results", results);
}

RedactionResult RedactionResult::fromJson(const Reader &r)
{
    RedactionResult x;
    x.filename = r.get<QString>("filename");
    x.success = r.get<bool>("success");
    x.redactedContent = r.optional<QString>("redactedContent");
    x.originalFormat = r.optional<QString>("originalFormat");
    x.redactionsCount = r.get<qint64>("redactionsCount");
    x.error = r.optional<QString>("error");
    x.transcriptVtt = r.optional<QString>("transcriptVtt");
    x.duration = r.optional<double>("duration");
    return x;
}

void RedactionResult::toJson(Writer &w) const
{
    w.set("filename", filename);
    w.set("success", success);
    w.set("redactedContent", redactedContent);
    w.set("originalFormat", originalFormat);
    w.set("redactionsCount", redactionsCount);
    w.set("error", error);
    w.set("transcriptVtt", transcriptVtt);
    w.set("duration", duration);
}

RedactionResponse RedactionResponse::fromJson(const Reader &r)
{
    return {r.get<std::vector<RedactionResult>>("results")};
}

void RedactionResponse::toJson(Writer &w) const
{
    w.set("results", results);
}

// ---- stored documents and share links -------------------------------------------------------------

StoredDocument StoredDocument::fromJson(const Reader &r)
{
    StoredDocument d;
    d.id = r.get<QString>("id");
    d.filename = r.get<QString>("filename");
    d.contentType = r.get<QString>("contentType");
    d.sizeBytes = r.get<qint64>("sizeBytes");
    d.sha256 = r.get<QString>("sha256");
    d.createdAt = r.get<QDateTime>("createdAt");
    return d;
}

void StoredDocument::toJson(Writer &w) const
{
    w.set("id", id);
    w.set("filename", filename);
    w.set("contentType", contentType);
    w.set("sizeBytes", sizeBytes);
    w.set("sha256", sha256);
    w.set("createdAt", createdAt);
}

ShareLink ShareLink::fromJson(const Reader &r)
{
    ShareLink s;
    s.id = r.get<QString>("id");
    s.documentId = r.get<QString>("documentId");
    s.createdAt = r.get<QDateTime>("createdAt");
    s.expiresAt = r.get<QDateTime>("expiresAt");
    s.maxDownloads = r.optional<qint64>("maxDownloads");
    s.downloadCount = r.get<qint64>("downloadCount");
    s.url = r.optional<QUrl>("url");
    s.token = r.optional<QString>("token");
    return s;
}

void ShareLink::toJson(Writer &w) const
{
    w.set("id", id);
    w.set("documentId", documentId);
    w.set("createdAt", createdAt);
    w.set("expiresAt", expiresAt);
    w.set("maxDownloads", maxDownloads);
    w.set("downloadCount", downloadCount);
    w.set("url", url);
    w.set("token", token);
}

// ---- knowledge graph ------------------------------------------------------------------------------

GraphExtraction::Entity GraphExtraction::Entity::fromJson(const Reader &r)
{
    return {r.get<QString>("name"), r.get<QString>("type"), r.get<qint64>("chunk")};
}

void GraphExtraction::Entity::toJson(Writer &w) const
{
    w.set("name", name);
    w.set("type", type);
    w.set("chunk", chunk);
}

GraphExtraction::Relation GraphExtraction::Relation::fromJson(const Reader &r)
{
    return {r.get<QString>("source"), r.get<QString>("type"), r.get<QString>("target"), r.get<qint64>("chunk")};
}

void GraphExtraction::Relation::toJson(Writer &w) const
{
    w.set("source", source);
    w.set("type", type);
    w.set("target", target);
    w.set("chunk", chunk);
}

GraphExtraction GraphExtraction::fromJson(const Reader &r)
{
    GraphExtraction g;
    g.entities = r.get<std::vector<Entity>>("entities");
    g.relations = r.get<std::vector<Relation>>("relations");
    return g;
}

void GraphExtraction::toJson(Writer &w) const
{
    w.set("entities", entities);
    w.set("relations", relations);
}

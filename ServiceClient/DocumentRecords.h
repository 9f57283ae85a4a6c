#pragma once

// The records of document extraction, personal data, redaction, stored documents, share links
// and graph extraction. Each lists its fields once, in wire order; field names are lowerCamel, on
// the wire they are snake case.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

// ---- extraction -----------------------------------------------------------------------------------

struct DocumentResult {
    // The extracted text: whole as Markdown, or as chunks in order. On the wire a bare string or
    // a bare array of strings.
    struct Content {
        enum class Kind { text, chunks };
        Kind kind = Kind::chunks;
        QString text;                // Kind::text
        std::vector<QString> chunks; // Kind::chunks

        static Content makeText(QString text) { return {Kind::text, std::move(text), {}}; }
        static Content makeChunks(std::vector<QString> chunks) { return {Kind::chunks, {}, std::move(chunks)}; }

        // The text as one chunk, or the chunks themselves.
        std::vector<QString> allChunks() const { return kind == Kind::text ? std::vector<QString>{text} : chunks; }

        bool operator==(const Content &other) const
        {
            return kind == other.kind && (kind == Kind::text ? text == other.text : chunks == other.chunks);
        }
    };

    QString filename;
    bool success = false;
    std::optional<Content> content;
    std::optional<QString> error;
    std::optional<qint64> fileSize;
    std::optional<double> processingTime;
    std::optional<qint64> pageCount;
    std::optional<QString> sha256;
    std::optional<QString> summary;
    std::optional<std::vector<std::optional<QString>>> chunkContexts;
    std::optional<QString> llmError;
    std::optional<qint64> tokens;
    std::optional<double> duration;

    static constexpr auto jsonFields = std::tuple{
        Json::field("filename", &DocumentResult::filename),
        Json::field("success", &DocumentResult::success),
        Json::field("content", &DocumentResult::content),
        Json::field("error", &DocumentResult::error),
        Json::field("fileSize", &DocumentResult::fileSize),
        Json::field("processingTime", &DocumentResult::processingTime),
        Json::field("pageCount", &DocumentResult::pageCount),
        Json::field("sha256", &DocumentResult::sha256),
        Json::field("summary", &DocumentResult::summary),
        Json::field("chunkContexts", &DocumentResult::chunkContexts),
        Json::field("llmError", &DocumentResult::llmError),
        Json::field("tokens", &DocumentResult::tokens),
        Json::field("duration", &DocumentResult::duration),
    };

    bool operator==(const DocumentResult &) const = default;
};

struct ExtractResponse {
    std::vector<DocumentResult> results;

    static constexpr auto jsonFields = std::tuple{
        Json::field("results", &ExtractResponse::results),
    };

    bool operator==(const ExtractResponse &) const = default;
};

namespace Json {
template <>
struct Decode<DocumentResult::Content, void> {
    static DocumentResult::Content from(const Value &v, const QString &path, KeyStyle style);
};
template <>
struct Encode<DocumentResult::Content, void> {
    static Value to(const DocumentResult::Content &v, KeyStyle style);
};
} // namespace Json

// ---- personal data --------------------------------------------------------------------------------

struct PiiEntity {
    QString text;
    QString category;
    std::optional<QString> subcategory;
    double confidenceScore = 0;
    qint64 offset = 0;
    qint64 length = 0;
    std::optional<double> startTime;
    std::optional<double> endTime;

    static constexpr auto jsonFields = std::tuple{
        Json::field("text", &PiiEntity::text),
        Json::field("category", &PiiEntity::category),
        Json::field("subcategory", &PiiEntity::subcategory),
        Json::field("confidenceScore", &PiiEntity::confidenceScore),
        Json::field("offset", &PiiEntity::offset),
        Json::field("length", &PiiEntity::length),
        Json::field("startTime", &PiiEntity::startTime),
        Json::field("endTime", &PiiEntity::endTime),
    };

    bool operator==(const PiiEntity &) const = default;
};

size_t qHash(const PiiEntity &entity, size_t seed = 0) noexcept;

struct DetectedFace {
    struct Box {
        qint64 page = 0;
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;

        static constexpr auto jsonFields = std::tuple{
            Json::field("page", &Box::page),
            Json::field("x0", &Box::x0),
            Json::field("y0", &Box::y0),
            Json::field("x1", &Box::x1),
            Json::field("y1", &Box::y1),
        };

        bool operator==(const Box &) const = default;
    };

    double confidence = 0;
    Box box;

    static constexpr auto jsonFields = std::tuple{
        Json::field("confidence", &DetectedFace::confidence),
        Json::field("box", &DetectedFace::box),
    };

    bool operator==(const DetectedFace &) const = default;
};

struct PiiResult {
    QString filename;
    bool success = false;
    std::vector<PiiEntity> entities;
    std::optional<QString> error;
    std::optional<std::vector<DetectedFace>> faces;

    static constexpr auto jsonFields = std::tuple{
        Json::field("filename", &PiiResult::filename),
        Json::field("success", &PiiResult::success),
        Json::field("entities", &PiiResult::entities),
        Json::field("error", &PiiResult::error),
        Json::field("faces", &PiiResult::faces),
    };

    bool operator==(const PiiResult &) const = default;
};

struct PiiResponse {
    std::vector<PiiResult> results;

    static constexpr auto jsonFields = std::tuple{
        Json::field("results", &PiiResponse::results),
    };

    bool operator==(const PiiResponse &) const = default;
};

// The redacted content of one result, decoded as it arrived and written whole under a hidden
// working name in the folder its caller named. The working file is removed when the last holder
// lets go; a caller keeps the copy by giving it a name of its own first (Files::linkUnderFreeName).
class RedactedCopy {
public:
    RedactedCopy(QString path, QString writeError) : m_path(std::move(path)), m_writeError(std::move(writeError)) {}
    ~RedactedCopy();
    RedactedCopy(const RedactedCopy &) = delete;
    RedactedCopy &operator=(const RedactedCopy &) = delete;

    // The working file; empty when the copy could not be written.
    const QString &path() const { return m_path; }
    // Why it could not be written (the system's words); empty when it was.
    const QString &writeError() const { return m_writeError; }

private:
    QString m_path;
    QString m_writeError;
};

struct RedactionResult {
    QString filename;
    bool success = false;
    std::optional<QString> redactedContent; // base64 text of the redacted file
    // Never on the wire. When the caller named a folder for the copies, the content arrives
    // here, decoded, instead of in `redactedContent`; nothing when it was not valid base64.
    std::shared_ptr<const RedactedCopy> redactedCopy;
    std::optional<QString> originalFormat;
    qint64 redactionsCount = 0;
    std::optional<QString> error;
    std::optional<QString> transcriptVtt;
    std::optional<double> duration;

    static constexpr auto jsonFields = std::tuple{
        Json::field("filename", &RedactionResult::filename),
        Json::field("success", &RedactionResult::success),
        Json::field("redactedContent", &RedactionResult::redactedContent),
        Json::field("originalFormat", &RedactionResult::originalFormat),
        Json::field("redactionsCount", &RedactionResult::redactionsCount),
        Json::field("error", &RedactionResult::error),
        Json::field("transcriptVtt", &RedactionResult::transcriptVtt),
        Json::field("duration", &RedactionResult::duration),
    };

    bool operator==(const RedactionResult &) const = default;
};

struct RedactionResponse {
    std::vector<RedactionResult> results;

    static constexpr auto jsonFields = std::tuple{
        Json::field("results", &RedactionResponse::results),
    };

    bool operator==(const RedactionResponse &) const = default;
};

// ---- stored documents and share links -------------------------------------------------------------

struct StoredDocument {
    QString id;
    QString filename;
    QString contentType;
    qint64 sizeBytes = 0;
    QString sha256;
    QDateTime createdAt;

    static constexpr auto jsonFields = std::tuple{
        Json::field("id", &StoredDocument::id),
        Json::field("filename", &StoredDocument::filename),
        Json::field("contentType", &StoredDocument::contentType),
        Json::field("sizeBytes", &StoredDocument::sizeBytes),
        Json::field("sha256", &StoredDocument::sha256),
        Json::field("createdAt", &StoredDocument::createdAt),
    };

    bool operator==(const StoredDocument &) const = default;
};

struct ShareLink {
    QString id;
    QString documentId;
    QDateTime createdAt;
    QDateTime expiresAt;
    std::optional<qint64> maxDownloads; // none: no limit
    qint64 downloadCount = 0;
    std::optional<QUrl> url;
    std::optional<QString> token;

    static constexpr auto jsonFields = std::tuple{
        Json::field("id", &ShareLink::id),
        Json::field("documentId", &ShareLink::documentId),
        Json::field("createdAt", &ShareLink::createdAt),
        Json::field("expiresAt", &ShareLink::expiresAt),
        Json::field("maxDownloads", &ShareLink::maxDownloads),
        Json::field("downloadCount", &ShareLink::downloadCount),
        Json::field("url", &ShareLink::url),
        Json::field("token", &ShareLink::token),
    };

    bool operator==(const ShareLink &) const = default;
};

// ---- knowledge graph ------------------------------------------------------------------------------

struct GraphExtraction {
    struct Entity {
        QString name;
        QString type;
        qint64 chunk = 0; // position in the request's chunk list

        static constexpr auto jsonFields = std::tuple{
            Json::field("name", &Entity::name),
            Json::field("type", &Entity::type),
            Json::field("chunk", &Entity::chunk),
        };

        bool operator==(const Entity &) const = default;
    };
    struct Relation {
        QString source;
        QString type;
        QString target;
        qint64 chunk = 0;

        static constexpr auto jsonFields = std::tuple{
            Json::field("source", &Relation::source),
            Json::field("type", &Relation::type),
            Json::field("target", &Relation::target),
            Json::field("chunk", &Relation::chunk),
        };

        bool operator==(const Relation &) const = default;
    };

    std::vector<Entity> entities;
    std::vector<Relation> relations;

    static constexpr auto jsonFields = std::tuple{
        Json::field("entities", &GraphExtraction::entities),
        Json::field("relations", &GraphExtraction::relations),
    };

    bool operator==(const GraphExtraction &) const = default;
};

// A URL read from its text; a text that is not a valid absolute URL does not decode.
namespace Json {
template <>
struct Decode<QUrl, void> {
    static QUrl from(const Value &v, const QString &path, KeyStyle style);
};
template <>
struct Encode<QUrl, void> {
    static Value to(const QUrl &v, KeyStyle) { return v.toString(QUrl::FullyEncoded).toStdString(); }
};
} // namespace Json

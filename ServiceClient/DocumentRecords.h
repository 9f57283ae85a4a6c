#pragma once

// The records of document extraction, personal data, redaction, stored documents, share links
// and graph extraction. Field names are lowerCamel; on the wire they are snake case.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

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

    static DocumentResult fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const DocumentResult &) const = default;
};

struct ExtractResponse {
    std::vector<DocumentResult> results;

    static ExtractResponse fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

    static PiiEntity fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

        static Box fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
        bool operator==(const Box &) const = default;
    };

    double confidence = 0;
    Box box;

    static DetectedFace fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const DetectedFace &) const = default;
};

struct PiiResult {
    QString filename;
    bool success = false;
    std::vector<PiiEntity> entities;
    std::optional<QString> error;
    std::optional<std::vector<DetectedFace>> faces;

    static PiiResult fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const PiiResult &) const = default;
};

struct PiiResponse {
    std::vector<PiiResult> results;

    static PiiResponse fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const PiiResponse &) const = default;
};

struct RedactionResult {
    QString filename;
    bool success = false;
    std::optional<QString> redactedContent; // base64 text of the redacted file
    std::optional<QString> originalFormat;
    qint64 redactionsCount = 0;
    std::optional<QString> error;
    std::optional<QString> transcriptVtt;
    std::optional<double> duration;

    static RedactionResult fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const RedactionResult &) const = default;
};

struct RedactionResponse {
    std::vector<RedactionResult> results;

    static RedactionResponse fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

    static StoredDocument fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

    static ShareLink fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const ShareLink &) const = default;
};

// ---- knowledge graph ------------------------------------------------------------------------------

struct GraphExtraction {
    struct Entity {
        QString name;
        QString type;
        qint64 chunk = 0; // position in the request's chunk list

        static Entity fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
        bool operator==(const Entity &) const = default;
    };
    struct Relation {
        QString source;
        QString type;
        QString target;
        qint64 chunk = 0;

        static Relation fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
        bool operator==(const Relation &) const = default;
    };

    std::vector<Entity> entities;
    std::vector<Relation> relations;

    static GraphExtraction fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

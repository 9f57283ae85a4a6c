#pragma once

// The values in which a batch keeps its files and what happened to each of them: one item per
// dropped file, the state of each operation on it, and each operation's result. Plain values,
// copied freely and compared field by field; none of them is written to disk.

#include "ServiceClient/DocumentRecords.h"
#include "ServiceClient/FileUpload.h"
#include "ServiceClient/ServiceOptions.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <variant>
#include <vector>

// Which copy of a file a share link serves.
enum class ShareSource { redacted, original };

template <>
struct RawValues<ShareSource> {
    static constexpr std::array<std::pair<ShareSource, std::string_view>, 2> table{{
        {ShareSource::redacted, "redacted"},
        {ShareSource::original, "original"},
    }};
};

// The result of one operation on one item: one case per operation.
class OpResult {
public:
    // The document as Markdown: its chunks joined with a blank line.
    struct Extract {
        QString markdown;
        std::optional<qint64> pageCount;
        bool operator==(const Extract &) const = default;
    };
    // The chunks, with the service's context line for each when it sent them.
    struct Chunk {
        std::vector<QString> chunks;
        std::optional<std::vector<std::optional<QString>>> contexts;
        bool operator==(const Chunk &) const = default;
    };
    struct Summarise {
        QString summary;
        bool operator==(const Summarise &) const = default;
    };
    // The document's text made ready for a chat, and its token count.
    struct Chat {
        QString text;
        qint64 tokens = 0;
        bool operator==(const Chat &) const = default;
    };
    // The personal data found, in the service's order, and the number of faces when reported.
    struct PiiDetect {
        std::vector<PiiEntity> entities;
        std::optional<qint64> faces;
        bool operator==(const PiiDetect &) const = default;
    };
    // The redacted copy.
    struct Redacted {
        QUrl file;                      // inside the batch's outputs folder
        std::optional<qint64> count;    // absent for a video redacted through a cloud job
        std::optional<QString> captions; // WebVTT, for audio and video
        std::optional<AudioMode> audio; // set for audio and video only
        bool isVideo = false;
        bool facesCovered = false;
        bool operator==(const Redacted &) const = default;
    };
    // The share link.
    struct Shared {
        QUrl url;
        QString documentId;
        QString shareId;
        QDateTime expiresAt;
        std::optional<qint64> maxDownloads; // absent: no limit
        ShareSource source = ShareSource::redacted;
        bool containsPii = false; // only for a shared original whose results show personal data
        bool operator==(const Shared &) const = default;
    };

    // The alternatives follow the order of the operations.
    using Value = std::variant<Extract, Chunk, Summarise, Chat, PiiDetect, Redacted, Shared>;

    OpResult(Extract v) : m_value(std::move(v)) {}
    OpResult(Chunk v) : m_value(std::move(v)) {}
    OpResult(Summarise v) : m_value(std::move(v)) {}
    OpResult(Chat v) : m_value(std::move(v)) {}
    OpResult(PiiDetect v) : m_value(std::move(v)) {}
    OpResult(Redacted v) : m_value(std::move(v)) {}
    OpResult(Shared v) : m_value(std::move(v)) {}

    static OpResult extract(QString markdown, std::optional<qint64> pageCount) { return Extract{std::move(markdown), pageCount}; }
    static OpResult chunk(std::vector<QString> chunks, std::optional<std::vector<std::optional<QString>>> contexts)
    {
        return Chunk{std::move(chunks), std::move(contexts)};
    }
    static OpResult summarise(QString summary) { return Summarise{std::move(summary)}; }
    static OpResult chat(QString text, qint64 tokens) { return Chat{std::move(text), tokens}; }
    static OpResult piiDetect(std::vector<PiiEntity> entities, std::optional<qint64> faces)
    {
        return PiiDetect{std::move(entities), faces};
    }
    static OpResult piiRedact(Redacted redacted) { return redacted; }
    static OpResult share(Shared shared) { return shared; }

    // The operation whose result this is.
    Operation operation() const { return Operation(Operation::Case(m_value.index())); }
    const Value &value() const { return m_value; }

    // The payload when the result is of that case, else null.
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&m_value);
    }

    bool operator==(const OpResult &) const = default;

private:
    Value m_value;
};

// The state of one operation on one item.
struct OpState {
    enum class Status { queued, running, done, error, skipped };

    Status status = Status::queued;
    std::optional<QString> message; // progress, the retry notice, or why it failed or was skipped
    std::optional<OpResult> result; // set together with `done`

    OpState() = default;
    OpState(Status status, std::optional<QString> message = std::nullopt, std::optional<OpResult> result = std::nullopt)
        : status(status), message(std::move(message)), result(std::move(result))
    {
    }

    bool isFinished() const { return status == Status::done || status == Status::skipped; }

    bool operator==(const OpState &) const = default;
};

// A status is built from exactly its raw value; any other text gives none.
template <>
struct RawValues<OpState::Status> {
    static constexpr std::array<std::pair<OpState::Status, std::string_view>, 5> table{{
        {OpState::Status::queued, "queued"},
        {OpState::Status::running, "running"},
        {OpState::Status::done, "done"},
        {OpState::Status::error, "error"},
        {OpState::Status::skipped, "skipped"},
    }};
};

// Text kept from an earlier extraction, so that later runs need not upload the file again.
struct Extracted {
    std::vector<QString> chunks;
    std::optional<qint64> pageCount;
    qint64 tokens = 0;
    bool operator==(const Extracted &) const = default;
};

// One file of a batch.
struct BatchItem {
    QUuid id;
    FileUpload file;                       // as read when the item was added
    std::map<Operation, OpState> ops;      // the states of the last run; empty until the first
    std::optional<Extracted> extracted;    // kept from an earlier extraction
    std::optional<double> duration;        // seconds, for audio and video once measured

    BatchItem() = default;
    // A new item with a fresh random id and nothing done yet.
    explicit BatchItem(FileUpload file) : id(QUuid::createUuid()), file(std::move(file)) {}

    // The state of an operation, or null when the last run had no such operation.
    const OpState *state(Operation op) const
    {
        const auto it = ops.find(op);
        return it == ops.end() ? nullptr : &it->second;
    }

    // The largest file size the operation accepts for this file: 500 MiB for a video to be
    // redacted (the cloud job), 100 MiB for any other audio or video work, 20 MiB otherwise.
    qint64 byteLimit(Operation op) const;

    // Whether the item's own results show personal data: a detection with an entity or a face,
    // else a redaction whose count is unknown or above zero.
    bool containsPii() const;

    bool operator==(const BatchItem &) const = default;
};

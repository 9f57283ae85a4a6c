#pragma once

// What the parts of the pond ingestor share among themselves (not for other users): the status
// texts they write, the description of a failure and what the file system says of a file.

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

class PondStore;
struct PondDocument;

namespace IngestSteps {

inline const QString readyStatus = QStringLiteral("ready");
inline const QString failedStatus = QStringLiteral("failed");
inline const QString embedderKey = QStringLiteral("embedder");
// The model whose vectors a refill is making beside the stored ones.
inline const QString refillKey = QStringLiteral("embedder_refill");
inline const QString extractorKey = QStringLiteral("extractor");

// The user's sentence of a caught failure.
QString describe(const std::exception_ptr &error);

// What the file system says of a file (a link in its place not followed); a failed request, or
// something other than a regular file, leaves both unknown, and `gone` says nothing is there.
struct FileStat {
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
    bool gone = false;
};
FileStat statFile(const QString &path);

// Whether a stored document still matches the file's size and date (the pass's change test).
bool unchanged(const PondDocument &document, const FileStat &stat);

} // namespace IngestSteps

#pragma once

// Documents written straight into a pond's store, read and mapped, for benchmarks that need a
// large graph without reading files: each gets a record of the shape an ingest writes.

#include "VeskGraph/PondStore.h"

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace StoredDocuments {

// A ready document at `folder`/`name`, titled `title`; `number` makes its content hash unique.
inline PondDocument ready(const QString &folder, const QString &name, const QString &title, int number)
{
    PondDocument document;
    document.path = folder + QLatin1Char('/') + name;
    document.folder = folder;
    document.title = title;
    document.contentHash = QStringLiteral("%1").arg(number, 64, 10, QLatin1Char('0'));
    document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    document.ingestedAt = document.modifiedAt;
    document.status = QStringLiteral("ready");
    return document;
}

// Stores the documents with their passages, the findings of every passage (in the order of the
// documents, then of their passages) and marks every document mapped.
inline void storeMapped(PondStore &store, const std::vector<std::pair<PondDocument, std::vector<PondChunk>>> &documents,
                        std::vector<Findings> findings)
{
    const std::vector<PondDocument> stored = store.saveDocuments(documents);
    std::vector<std::pair<qint64, Findings>> passages;
    std::size_t next = 0;
    for (const PondDocument &document : stored)
        for (const auto &chunk : store.chunkTexts(*document.id))
            if (next < findings.size())
                passages.push_back({chunk.first, std::move(findings[next++])});
    store.storeFindings(passages);
    for (const PondDocument &document : stored)
        store.markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
}

} // namespace StoredDocuments

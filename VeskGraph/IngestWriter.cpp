#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// Whether the store holds `record` as written by a save whose call then failed (the save's own
// reload of the vector index runs after the write has committed).
bool writerSaved(PondStore &store, const PondDocument &record)
{
    try {
        const std::optional<PondDocument> row = store.document(record.path);
        return row && row->status == record.status && row->contentHash == record.contentHash
            && row->ingestedAt.toMSecsSinceEpoch() == record.ingestedAt.toMSecsSinceEpoch();
    } catch (const std::exception &) {
        return false;
    }
}

// Stores the failed document for a file that could not be read or stored: no passages, the
// reason in its error.
void writerStoreFailed(PondStore &store, const PondDocument &record, const QString &reason, PondStore::FullText fullText)
{
    PondDocument failed = record;
    failed.status = IngestSteps::failedStatus;
    failed.error = reason;
    failed.leftOutPages.clear();
    try {
        store.saveDocuments({{failed, {}}}, fullText);
    } catch (const std::exception &) {
    }
}

} // namespace

std::vector<PondIngestor::FileOutcome> PondIngestor::writeOutcomes(PondStore &store, std::vector<FileOutcome> outcomes,
                                                                   PondStore::FullText fullText)
{
    // Everything read well goes in one write; when that fails, each document is stored on its
    // own so that a failure stays with its file.
    std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
    std::vector<QString> vanished;
    for (FileOutcome &outcome : outcomes) {
        if (outcome.dropped)
            continue;
        if (outcome.vanished) {
            vanished.push_back(outcome.record.path);
        } else if (outcome.touchedOnly) {
            try {
                store.updateModified(outcome.record.path, outcome.record.modifiedAt, outcome.record.size);
            } catch (const std::exception &) {
            }
        } else if (!outcome.failure) {
            documents.emplace_back(outcome.record, std::move(outcome.chunks));
        }
    }
    // Files deleted while they were queued or read go as a deletion goes.
    if (!vanished.empty()) {
        try {
            store.removeDocuments(vanished);
        } catch (const std::exception &) {
            // Forgotten by the next pass, which no longer lists them.
        }
    }
    bool together = documents.size() > 1;
    if (together) {
        try {
            store.saveDocuments(documents, fullText);
        } catch (const std::exception &) {
            together = false;
        }
    }
    std::size_t next = 0;
    for (FileOutcome &outcome : outcomes) {
        if (outcome.dropped || outcome.touchedOnly || outcome.vanished)
            continue;
        if (outcome.failure) {
            writerStoreFailed(store, outcome.record, *outcome.failure, fullText);
            continue;
        }
        const auto &[document, chunks] = documents[next++];
        if (together)
            continue;
        try {
            store.saveDocuments({{document, chunks}}, fullText);
        } catch (...) {
            // A save whose write committed but whose call failed afterwards stays saved.
            if (!writerSaved(store, document)) {
                outcome.failure = IngestSteps::describe(std::current_exception());
                writerStoreFailed(store, document, *outcome.failure, fullText);
            }
        }
    }
    // What was stored is no longer needed by the caller; only the outcome's verdict is.
    for (FileOutcome &outcome : outcomes)
        outcome.chunks.clear();
    return outcomes;
}

QCoro::Task<void> PondIngestor::storeFiles(std::vector<FileOutcome> outcomes, bool count)
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<PondStore> store = m_store;
    auto write = [store, outcomes = std::move(outcomes)]() mutable {
        return writeOutcomes(*store, std::move(outcomes), PondStore::FullText::now);
    };
    const std::vector<FileOutcome> stored = co_await Async::run(std::move(write));
    if (!self)
        co_return;
    recordStored(stored, count);
}

void PondIngestor::recordStored(const std::vector<FileOutcome> &stored, bool count)
{
    IngestProgress progress = m_progress;
    for (const FileOutcome &outcome : stored) {
        if (outcome.failure)
            progress.failed[outcome.fileName] = *outcome.failure;
        if (!count || outcome.dropped)
            continue;
        if (outcome.vanished)
            progress.total = std::max(progress.done, progress.total - 1);
        else
            progress.done += 1;
    }
    setProgress(std::move(progress));
}

#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <QPointer>

#include <chrono>
#include <functional>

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

void PondIngestor::writeOutcomes(PondStore &store, std::vector<FileOutcome> &outcomes, PondStore::FullText fullText)
{
    // Everything read well goes in one write; when that fails, each document is stored on its
    // own so that a failure stays with its file.
    std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
    std::vector<std::size_t> owners; // the outcome of each document
    std::vector<QString> vanished;
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
        FileOutcome &outcome = outcomes[index];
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
            owners.push_back(index);
        }
    }
    // Another program holds the database: nothing is a failure of its file. The passages go back
    // to their outcomes, and the caller writes them all again once the database is free.
    const auto refusedBusy = [&](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const Db::DatabaseError &database) {
            if (!database.isBusy())
                return false;
        } catch (...) {
            return false;
        }
        for (std::size_t i = 0; i < documents.size(); ++i)
            outcomes[owners[i]].chunks = std::move(documents[i].second);
        return true;
    };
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
        } catch (...) {
            if (refusedBusy(std::current_exception()))
                throw;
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
            if (refusedBusy(std::current_exception()))
                throw;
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
}

QCoro::Task<void> PondIngestor::writeWhenFree(QPointer<PondIngestor> self, std::function<void()> write, QString waitingFor)
{
    for (int refusals = 0;; ++refusals) {
        bool busy = false;
        try {
            co_await Async::run(write);
        } catch (const Db::DatabaseError &error) {
            busy = error.isBusy(); // `writeOutcomes` throws nothing else
        }
        if (!busy || !self)
            break;
        // Tried again while the ingestor lives: each try waits for the lock as long as the
        // database's busy timeout, and a little longer between tries the longer it lasts.
        self->setWaitingForPond(waitingFor);
        co_await Async::sleep(std::chrono::milliseconds(std::min(8000, 500 << std::min(refusals, 4))));
        if (!self)
            break;
    }
    if (self)
        self->setWaitingForPond(std::nullopt);
}

void PondIngestor::setWaitingForPond(std::optional<QString> file)
{
    if (file == m_waitingForPond)
        return;
    m_waitingForPond = std::move(file);
    emit waitingForPondChanged();
}

QCoro::Task<void> PondIngestor::storeFiles(std::vector<FileOutcome> outcomes, bool count)
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<PondStore> store = m_store;
    const QString first = outcomes.empty() ? QString() : outcomes.front().fileName;
    auto pending = std::make_shared<std::vector<FileOutcome>>(std::move(outcomes));
    std::function<void()> write = [store, pending] { writeOutcomes(*store, *pending, PondStore::FullText::now); };
    co_await writeWhenFree(self, std::move(write), first);
    if (!self)
        co_return;
    recordStored(*pending, count);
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

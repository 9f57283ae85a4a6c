#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Whether a passage still has no vector (true when that cannot be read).
bool backfillWithoutVector(PondStore &store, qint64 chunkId)
{
    try {
        return store.db->read([chunkId](Db::Connection &db) {
            Db::Statement row = db.prepare("SELECT embedding IS NULL FROM chunks WHERE id = ?");
            row.bindAll(chunkId);
            return row.step() && row.value<bool>(0);
        });
    } catch (const std::exception &) {
        return true;
    }
}

using IdVectors = std::vector<std::pair<qint64, std::vector<float>>>;

// The batch's passages paired with their vectors from `model`; nothing when the embedder failed
// or answered for another number of passages. The caller keeps `batch` alive until this ends.
QCoro::Task<std::optional<IdVectors>> embedBatch(std::shared_ptr<Embedder> embedder, QString model,
                                                 const std::vector<std::pair<qint64, QString>> &batch)
{
    std::vector<QString> texts;
    texts.reserve(batch.size());
    for (const auto &[id, text] : batch)
        texts.push_back(text);
    std::vector<std::vector<float>> vectors;
    bool embedded = true;
    try {
        vectors = co_await embedder->embedWith(model, std::move(texts));
    } catch (...) {
        embedded = false;
    }
    if (!embedded || vectors.size() != batch.size())
        co_return std::nullopt;
    IdVectors pairs;
    pairs.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        pairs.emplace_back(batch[i].first, std::move(vectors[i]));
    co_return pairs;
}

} // namespace

QCoro::Task<void> PondIngestor::backfillEmbeddings()
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<Embedder> embedder = m_embedder;
    const std::shared_ptr<PondStore> store = m_store;
    const QString model = m_vectorModel.isEmpty() && embedder ? embedder->identifier() : m_vectorModel;
    if (!embedder)
        co_return;
    for (;;) {
        // Finding the passages without a vector may scan a large table: off the main thread.
        auto find = [store]() -> std::optional<std::vector<std::pair<qint64, QString>>> {
            try {
                return store->unembeddedChunks(backfillBatch);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        };
        const std::optional<std::vector<std::pair<qint64, QString>>> found = co_await Async::run(std::move(find));
        if (!found)
            co_return;
        const std::vector<std::pair<qint64, QString>> &batch = *found;
        if (batch.empty())
            break;
        std::optional<IdVectors> embedded = co_await embedBatch(embedder, model, batch);
        if (!embedded)
            co_return;
        auto write = [store, pairs = std::move(*embedded)]() {
            try {
                store->setEmbeddings(pairs); // writes, then updates the vector index
            } catch (const std::exception &) {
                // A failed index update after a committed write is no reason to stop; a failed
                // write is.
                if (backfillWithoutVector(*store, pairs.front().first))
                    return false;
            }
            return true;
        };
        if (!co_await Async::run(std::move(write)))
            co_return;
    }
    if (!self || m_refillModel.isEmpty())
        co_return;
    co_await refillEmbeddings();
}

QCoro::Task<void> PondIngestor::refillEmbeddings()
{
    if (m_refilling)
        co_return;
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<Embedder> embedder = m_embedder;
    const std::shared_ptr<PondStore> store = m_store;
    const QString model = m_refillModel;
    if (!embedder || model.isEmpty())
        co_return;
    m_refilling = true;
    struct Counts {
        int passages = 0;
        int refilled = 0;
    };
    auto count = [store]() -> std::optional<Counts> {
        try {
            Counts counts;
            counts.refilled = store->refillCount();
            counts.passages = store->db->read([](Db::Connection &db) {
                Db::Statement rows = db.prepare("SELECT count(*) FROM chunks");
                return rows.step() ? rows.value<int>(0) : 0;
            });
            return counts;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    const std::optional<Counts> counted = co_await Async::run(std::move(count));
    if (!self)
        co_return;
    IngestProgress progress;
    progress.current = model;
    progress.total = counted ? counted->passages : 0;
    progress.done = counted ? std::min(counted->refilled, progress.total) : 0;
    setRefillProgress(progress);

    // Passages are taken in the order of their ids from where the last batch ended; once none is
    // left there, one more look from the start finds those stored meanwhile under a lower id.
    qint64 after = 0;
    bool fromStart = true;
    for (;;) {
        auto find = [store, after]() -> std::optional<std::vector<std::pair<qint64, QString>>> {
            try {
                return store->refillPending(after, backfillBatch);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        };
        const std::optional<std::vector<std::pair<qint64, QString>>> found = co_await Async::run(std::move(find));
        if (!self)
            co_return;
        if (!found || model != m_refillModel)
            break;
        const std::vector<std::pair<qint64, QString>> &batch = *found;
        if (batch.empty() && !fromStart) {
            after = 0;
            fromStart = true;
            continue;
        }
        if (batch.empty()) {
            // Every passage has its new vector: they take over in one write. Searches meanwhile
            // go without vectors rather than compare a query of one model with vectors of the other.
            m_switchingModel = true;
            auto finish = [store, model]() -> std::optional<bool> {
                try {
                    return store->finishRefill(IngestSteps::embedderKey, model);
                } catch (const std::exception &) {
                    return std::nullopt;
                }
            };
            const std::optional<bool> finished = co_await Async::run(std::move(finish));
            if (!self)
                co_return;
            m_switchingModel = false;
            if (!finished)
                break;
            if (!*finished)
                continue; // a passage came in meanwhile: the next look finds it
            m_vectorModel = model;
            m_refillModel.clear();
            IngestProgress ended = m_refillProgress;
            ended.done = ended.total;
            setRefillProgress(std::move(ended));
            break;
        }
        fromStart = false;
        std::optional<IdVectors> embedded = co_await embedBatch(embedder, model, batch);
        if (!self)
            co_return;
        if (!embedded)
            break;
        auto write = [store, pairs = std::move(*embedded)]() {
            try {
                store->putRefillVectors(pairs);
                return true;
            } catch (const std::exception &) {
                return false;
            }
        };
        const bool written = co_await Async::run(std::move(write));
        if (!self)
            co_return;
        if (!written)
            break;
        after = batch.back().first;
        IngestProgress step = m_refillProgress;
        step.done += int(batch.size());
        step.total = std::max(step.total, step.done); // passages stored meanwhile
        setRefillProgress(std::move(step));
    }
    m_refilling = false;
    IngestProgress ended = m_refillProgress;
    ended.current.reset();
    setRefillProgress(std::move(ended));
}

QCoro::Task<std::vector<SearchHit>> PondIngestor::search(QString query, int limit)
{
    const QString text = query.trimmed();
    if (text.isEmpty() || limit <= 0)
        co_return std::vector<SearchHit>{};
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<Embedder> embedder = m_embedder;
    const std::shared_ptr<PondStore> store = m_store;
    std::optional<std::vector<float>> vector;
    if (embedder) {
        // The query in the model of the pond's vectors, which may not yet be the newest one.
        QString model = m_vectorModel;
        if (model.isEmpty()) {
            try {
                model = store->metaValue(IngestSteps::embedderKey).value_or(embedder->identifier());
            } catch (const std::exception &) {
                model = embedder->identifier();
            }
        }
        std::vector<QString> texts{text};
        try {
            std::vector<std::vector<float>> vectors = co_await embedder->embedWith(model, std::move(texts));
            if (!vectors.empty())
                vector = std::move(vectors.front());
        } catch (...) {
            vector.reset();
        }
        // The stored vectors changed model while the query was embedded, or are changing now:
        // this search goes by full text alone.
        if (!self || m_switchingModel || (!m_vectorModel.isEmpty() && model != m_vectorModel))
            vector.reset();
    }
    std::vector<SearchHit> hits;
    try {
        hits = store->hybridSearch(text, vector, limit);
    } catch (const std::exception &) {
        hits.clear();
    }
    if (hits.size() > std::size_t(limit))
        hits.erase(hits.begin() + limit, hits.end());
    co_return hits;
}

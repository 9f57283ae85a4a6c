#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <exception>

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

} // namespace

QCoro::Task<void> PondIngestor::backfillEmbeddings()
{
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
            co_return;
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
            co_return;
        std::vector<std::pair<qint64, std::vector<float>>> pairs;
        pairs.reserve(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i)
            pairs.emplace_back(batch[i].first, std::move(vectors[i]));
        auto write = [store, pairs = std::move(pairs)]() {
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
}

QCoro::Task<std::vector<SearchHit>> PondIngestor::search(QString query, int limit)
{
    const QString text = query.trimmed();
    if (text.isEmpty() || limit <= 0)
        co_return std::vector<SearchHit>{};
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

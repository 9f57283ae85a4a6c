#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <QPair>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>

namespace {

// Clears the ingestor's mapping flag when a graph pass ends, however it ends.
struct MappingGuard {
    QPointer<PondIngestor> owner;
    bool *flag;
    ~MappingGuard()
    {
        if (owner)
            *flag = false;
    }
};

} // namespace

QCoro::Task<void> PondIngestor::mapGraph()
{
    if (m_mapping)
        co_return;
    QPointer<PondIngestor> self(this);
    m_mapping = true;
    MappingGuard guard{self, &m_mapping};

    const std::shared_ptr<GraphExtractor> extractor = m_graphExtractor;
    const std::shared_ptr<PondStore> store = m_store;
    if (!extractor)
        co_return;

    // Every read and write of the pass runs on the worker pool, one transaction at a time on the
    // store's queue; the main thread only follows the progress.
    const QString current = extractor->version();
    // (Each worker function is a named value moved into `Async::run`: a temporary lambda in a
    // co_await expression is destroyed twice by this compiler.)
    auto start = [store, current]() -> std::optional<Ontology> {
        Ontology ontology;
        try {
            ontology = store->ontology();
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (ontology.entityTypes.empty())
            return std::nullopt;
        std::optional<QString> version;
        try {
            version = store->metaValue(IngestSteps::extractorKey);
        } catch (const std::exception &) {
        }
        if (version != current) {
            try {
                store->resetGraph();
            } catch (const std::exception &) {
            }
            try {
                store->setMeta(IngestSteps::extractorKey, current);
            } catch (const std::exception &) {
            }
        }
        return ontology;
    };
    const std::optional<Ontology> read = co_await Async::run(std::move(start));
    if (!self || !read)
        co_return;
    const Ontology ontology = *read;
    if (m_graphPaused)
        co_return;

    auto list = [store]() -> std::optional<std::vector<PondDocument>> {
        try {
            return store->pendingGraphDocuments();
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    auto firstList = list;
    const std::optional<std::vector<PondDocument>> listed = co_await Async::run(std::move(firstList));
    if (!self || !listed || listed->empty())
        co_return;
    std::deque<PondDocument> pending(listed->begin(), listed->end());
    // The documents this pass took up, by id and reading time: a document read again while the
    // pass runs is mapped again, one that failed is not retried in the same pass.
    QSet<QPair<qint64, qint64>> taken;
    int generation = m_readGeneration;

    IngestProgress progress;
    progress.total = int(pending.size());
    setGraphProgress(progress);

    const int perCall = std::max(1, extractor->chunksPerCall());
    for (;;) {
        // Edits first: files being read go into the pond before the next document is mapped.
        while (m_reading) {
            co_await Async::sleep(std::chrono::milliseconds(20));
            if (!self)
                co_return;
        }
        if (m_graphPaused)
            break;
        if (generation != m_readGeneration) {
            // A pass stored or removed documents: map what is pending now.
            generation = m_readGeneration;
            auto again = list;
            const std::optional<std::vector<PondDocument>> relisted = co_await Async::run(std::move(again));
            if (!self)
                co_return;
            if (relisted) {
                pending.clear();
                for (const PondDocument &document : *relisted) {
                    if (!taken.contains({document.id.value_or(0), document.ingestedAt.toMSecsSinceEpoch()}))
                        pending.push_back(document);
                }
                IngestProgress recounted = m_graphProgress;
                recounted.total = recounted.done + int(pending.size());
                setGraphProgress(std::move(recounted));
            }
            continue;
        }
        if (pending.empty())
            break;
        const PondDocument document = std::move(pending.front());
        pending.pop_front();
        taken.insert({document.id.value_or(0), document.ingestedAt.toMSecsSinceEpoch()});
        IngestProgress working = m_graphProgress;
        working.current = document.title;
        setGraphProgress(std::move(working));

        const qint64 documentId = document.id.value_or(0);
        std::exception_ptr failure;
        std::vector<std::pair<qint64, QString>> passages;
        try {
            auto read = [store, documentId] { return store->chunkTexts(documentId); };
            passages = co_await Async::run(std::move(read));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        for (std::size_t start = 0; !failure && start < passages.size(); start += std::size_t(perCall)) {
            const std::size_t end = std::min(passages.size(), start + std::size_t(perCall));
            std::vector<QString> texts;
            texts.reserve(end - start);
            for (std::size_t i = start; i < end; ++i) {
                if (i == 0)
                    texts.push_back(document.title + QStringLiteral(".\n\n") + passages[i].second);
                else
                    texts.push_back(passages[i].second);
            }
            std::vector<Findings> findings;
            try {
                findings = co_await extractor->extract(std::move(texts), ontology);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure)
                break;
            const auto batch = std::make_shared<std::vector<std::pair<qint64, Findings>>>();
            for (std::size_t i = 0; i < findings.size() && start + i < end; ++i)
                batch->emplace_back(passages[start + i].first, std::move(findings[i]));
            try {
                auto write = [store, batch] { store->storeFindings(*batch); };
                co_await Async::run(std::move(write));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
        }
        if (!failure) {
            try {
                // Marked with the read time of the version mapped: a version read meanwhile stays
                // pending and is mapped in its turn.
                auto mark = [store, documentId, readAt = document.ingestedAt] { store->markGraphed(documentId, readAt); };
                co_await Async::run(std::move(mark));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
        }
        IngestProgress counted = m_graphProgress;
        if (failure)
            counted.failed[document.title] = IngestSteps::describe(failure);
        counted.done += 1;
        setGraphProgress(std::move(counted));
    }

    IngestProgress ended = m_graphProgress;
    ended.current.reset();
    setGraphProgress(std::move(ended));
}

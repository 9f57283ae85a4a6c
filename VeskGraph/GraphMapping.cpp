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
#include <map>
#include <optional>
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

    const std::size_t perCall = std::size_t(std::max(1, extractor->chunksPerCall()));
    const std::size_t atOnce = std::size_t(std::max(1, std::min(extractor->parallelCalls(), m_readers)));
    // Batches found but not yet stored: room for a slow batch at the head while the others go on.
    const std::size_t waitingLimit = atOnce * 8;

    // The documents taken up and not yet finished, in the order they were taken: they are read and
    // extracted on the pool, `atOnce` calls at a time, and stored in that order by one write at a
    // time, so the graph gets the same rows in the same order as from one call after another.
    struct Work {
        PondDocument document;
        bool read = false;  // its passages are here (or reading them failed)
        std::vector<std::pair<qint64, QString>> passages;
        std::size_t batches = 0;
        std::size_t started = 0; // batches whose extraction has started
        std::map<std::size_t, std::pair<std::vector<Findings>, std::exception_ptr>> found; // not yet stored
        std::size_t stored = 0;
        std::exception_ptr failure;
        bool marked = false;
    };
    struct Event {
        std::size_t serial = 0; // the document's place in the pass
        std::size_t batch = 0;
        enum Kind { read, extracted, written } kind = read;
        std::vector<std::pair<qint64, QString>> passages;
        std::vector<Findings> findings;
        std::exception_ptr failure;
        std::size_t stored = 0; // batches written
        bool marked = false;
    };
    auto channel = Async::makeChannel<Event>();
    Async::Sender<Event> &sender = channel.first;
    Async::Receiver<Event> &receiver = channel.second;
    std::deque<Work> active;
    std::size_t firstSerial = 0; // the serial of active.front()
    std::size_t busy = 0;        // reads and extractions under way
    std::size_t waitingBatches = 0;
    bool writing = false;

    const auto readTexts = [](std::shared_ptr<PondStore> target, qint64 documentId, std::size_t serial,
                              Async::Sender<Event> events) -> QCoro::Task<void> {
        Event event;
        event.serial = serial;
        event.kind = Event::read;
        try {
            auto read = [target, documentId] { return target->chunkTexts(documentId); };
            event.passages = co_await Async::run(std::move(read));
        } catch (...) {
            event.failure = std::current_exception();
        }
        events.send(std::move(event));
    };
    const auto extractBatch = [](std::shared_ptr<GraphExtractor> by, std::vector<QString> texts, Ontology kinds,
                                 std::size_t serial, std::size_t batch, Async::Sender<Event> events) -> QCoro::Task<void> {
        Event event;
        event.serial = serial;
        event.batch = batch;
        event.kind = Event::extracted;
        try {
            event.findings = co_await by->extract(std::move(texts), std::move(kinds));
        } catch (...) {
            event.failure = std::current_exception();
        }
        events.send(std::move(event));
    };
    using Batch = std::vector<std::pair<qint64, Findings>>;
    const auto writeBatches = [](std::shared_ptr<PondStore> target, std::vector<Batch> batches, std::optional<QDateTime> markAt,
                                 qint64 documentId, std::size_t serial, Async::Sender<Event> events) -> QCoro::Task<void> {
        auto write = [target, batches = std::move(batches), markAt, documentId, serial]() {
            Event event;
            event.serial = serial;
            event.kind = Event::written;
            try {
                for (const Batch &batch : batches) {
                    target->storeFindings(batch);
                    ++event.stored;
                }
                if (markAt) {
                    // Marked with the read time of the version mapped: a version read meanwhile
                    // stays pending and is mapped in its turn.
                    target->markGraphed(documentId, *markAt);
                    event.marked = true;
                }
            } catch (...) {
                event.failure = std::current_exception();
            }
            return event;
        };
        Event event;
        try {
            event = co_await Async::run(std::move(write));
        } catch (...) {
            event.serial = serial;
            event.kind = Event::written;
            event.failure = std::current_exception();
        }
        events.send(std::move(event));
    };

    // Reads and extractions for the documents taken up, the earliest first.
    const auto startWork = [&] {
        for (std::size_t k = 0; k < active.size() && busy < atOnce; ++k) {
            Work &work = active[k];
            if (!work.read || work.failure)
                continue;
            // The head document's batches go on past the limit: the writer waits for them.
            while (busy < atOnce && work.started < work.batches && (k == 0 || waitingBatches < waitingLimit)) {
                const std::size_t batch = work.started++;
                const std::size_t from = batch * perCall;
                const std::size_t to = std::min(work.passages.size(), from + perCall);
                std::vector<QString> texts;
                texts.reserve(to - from);
                for (std::size_t i = from; i < to; ++i) {
                    if (i == 0)
                        texts.push_back(work.document.title + QStringLiteral(".\n\n") + work.passages[i].second);
                    else
                        texts.push_back(work.passages[i].second);
                }
                ++busy;
                ++waitingBatches;
                Async::detach(extractBatch(extractor, std::move(texts), ontology, firstSerial + k, batch, sender));
            }
        }
    };
    // One write at a time: the head document's batches found so far, in order, and its mark when
    // every batch is in.
    const auto startWrite = [&] {
        if (writing || active.empty())
            return;
        Work &head = active.front();
        if (!head.read || head.failure)
            return;
        std::vector<Batch> batches;
        for (auto next = head.found.find(head.stored + batches.size()); next != head.found.end();
             next = head.found.find(head.stored + batches.size())) {
            if (next->second.second)
                break; // the failed batch ends the document once those before it are in
            Batch batch;
            const std::size_t from = next->first * perCall;
            const std::size_t to = std::min(head.passages.size(), from + perCall);
            std::vector<Findings> &findings = next->second.first;
            for (std::size_t i = 0; i < findings.size() && from + i < to; ++i)
                batch.emplace_back(head.passages[from + i].first, std::move(findings[i]));
            batches.push_back(std::move(batch));
        }
        const bool complete = head.stored + batches.size() == head.batches;
        if (batches.empty() && !complete)
            return;
        writing = true;
        Async::detach(writeBatches(store, std::move(batches),
                                   complete ? std::optional<QDateTime>(head.document.ingestedAt) : std::nullopt,
                                   head.document.id.value_or(0), firstSerial, sender));
    };
    // Ends the head document when it is done: all its batches and its mark stored, or a failure
    // met in order.
    const auto finishHead = [&] {
        while (!active.empty()) {
            Work &head = active.front();
            if (!head.read)
                return;
            if (!head.failure && !head.marked) {
                const auto next = head.found.find(head.stored);
                if (writing || next == head.found.end() || !next->second.second)
                    return;
                head.failure = next->second.second; // the first failed batch, in order
            }
            if (writing)
                return;
            waitingBatches -= head.found.size(); // found after a failure, never stored
            IngestProgress counted = m_graphProgress;
            if (head.failure)
                counted.failed[head.document.title] = IngestSteps::describe(head.failure);
            counted.done += 1;
            active.pop_front();
            ++firstSerial;
            counted.current = active.empty() ? std::nullopt : std::optional<QString>(active.front().document.title);
            setGraphProgress(std::move(counted));
        }
    };

    for (;;) {
        startWork();
        // New documents while there is room. Edits first: files being read go into the pond
        // before another document is taken up.
        bool stopped = false;
        // A document is taken up once those before it have asked for all their batches, so the
        // calls go out in the order of the passages.
        const auto dispatched = [&] {
            return std::all_of(active.begin(), active.end(),
                               [](const Work &work) { return work.read && (work.failure || work.started == work.batches); });
        };
        while (busy < atOnce && waitingBatches < waitingLimit && !m_reading && dispatched()) {
            if (m_graphPaused) {
                stopped = true;
                break;
            }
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
                    recounted.total = recounted.done + int(active.size()) + int(pending.size());
                    setGraphProgress(std::move(recounted));
                }
                continue;
            }
            if (pending.empty())
                break;
            Work work;
            work.document = std::move(pending.front());
            pending.pop_front();
            taken.insert({work.document.id.value_or(0), work.document.ingestedAt.toMSecsSinceEpoch()});
            const qint64 documentId = work.document.id.value_or(0);
            if (active.empty()) {
                IngestProgress working = m_graphProgress;
                working.current = work.document.title;
                setGraphProgress(std::move(working));
            }
            active.push_back(std::move(work));
            ++busy;
            Async::detach(readTexts(store, documentId, firstSerial + active.size() - 1, sender));
            startWork();
        }
        startWrite();
        if (busy == 0 && !writing) {
            // Nothing under way: the taken documents are done (work for any of them would have
            // started above).
            if (!active.empty() || stopped || m_graphPaused)
                break;
            if (m_reading) {
                co_await Async::sleep(std::chrono::milliseconds(20));
                if (!self)
                    co_return;
                continue;
            }
            if (generation != m_readGeneration)
                continue;
            break; // nothing pending
        }
        std::optional<Event> event = co_await receiver.next();
        if (!self)
            co_return;
        if (!event)
            break; // cannot happen while this frame holds a sender
        const bool current = event->serial >= firstSerial && event->serial - firstSerial < active.size();
        Work *work = current ? &active[event->serial - firstSerial] : nullptr;
        switch (event->kind) {
        case Event::read:
            --busy;
            if (work) {
                work->read = true;
                work->failure = event->failure;
                work->passages = std::move(event->passages);
                work->batches = (work->passages.size() + perCall - 1) / perCall;
            }
            break;
        case Event::extracted:
            --busy;
            if (work) {
                if (event->failure)
                    work->started = work->batches; // no later batch of it is asked for
                work->found.emplace(event->batch, std::make_pair(std::move(event->findings), event->failure));
            } else {
                --waitingBatches;
            }
            break;
        case Event::written:
            writing = false;
            if (work) {
                for (std::size_t n = 0; n < event->stored; ++n) {
                    work->found.erase(work->stored++);
                    --waitingBatches;
                }
                work->marked = event->marked;
                if (event->failure)
                    work->failure = event->failure;
            }
            break;
        }
        finishHead();
    }

    IngestProgress ended = m_graphProgress;
    ended.current.reset();
    setGraphProgress(std::move(ended));
}

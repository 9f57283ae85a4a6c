#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "Platform/DocumentText.h"
#include "VeskGraph/CloudSummariser.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/PondStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <exception>

namespace {

const QString embedderKey = QStringLiteral("embedder");
const QString extractorKey = QStringLiteral("extractor");
const QString ready = QStringLiteral("ready");
const QString failedStatus = QStringLiteral("failed");

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeError(e);
    } catch (...) {
        return describeCurrentException();
    }
}

// What the file system says of a file; a failed request leaves both unknown.
struct FileStat {
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
};

FileStat statFile(const QString &path)
{
    FileStat stat;
    const QFileInfo info(path);
    if (info.exists()) {
        stat.size = info.size();
        const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
        if (modified.isValid())
            stat.modified = modified.toUTC();
    }
    return stat;
}

// The listing of the folders with what the file system says of each listed file.
struct Survey {
    PondListing listing;
    std::vector<FileStat> stats; // one per listed file
};

// A file's facts for reading it: its size, date and the SHA-256 of its bytes (read in pieces;
// empty when the bytes cannot be read).
struct FileFacts {
    FileStat stat;
    QString hash;
};

FileFacts factsOf(const QString &path)
{
    FileFacts facts;
    facts.stat = statFile(path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash digest(QCryptographicHash::Sha256);
        if (digest.addData(&file))
            facts.hash = QString::fromLatin1(digest.result().toHex());
    }
    return facts;
}

// The file's extension as its name writes it: "Notes.MD" gives "MD".
QString writtenExtension(const QString &path)
{
    return QFileInfo(path).suffix();
}

bool unchanged(const PondDocument &document, const FileStat &stat)
{
    return stat.size && *stat.size == document.size && stat.modified && document.modifiedAt.isValid()
        && std::llabs(document.modifiedAt.msecsTo(*stat.modified)) < 10;
}

// Whether the store holds `record` as written by a save whose call then failed (the save's own
// reload of the vector index runs after the write has committed).
bool saved(PondStore &store, const PondDocument &record)
{
    try {
        const std::optional<PondDocument> row = store.document(record.path);
        return row && row->status == record.status && row->contentHash == record.contentHash
            && row->ingestedAt.toMSecsSinceEpoch() == record.ingestedAt.toMSecsSinceEpoch();
    } catch (const std::exception &) {
        return false;
    }
}

// Whether a passage still has no vector (true when that cannot be read).
bool withoutVector(PondStore &store, qint64 chunkId)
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

// Stores the failed document for a file that could not be read or stored: no passages, the
// reason in its error.
void storeFailed(PondStore &store, const PondDocument &record, const QString &reason)
{
    PondDocument failed = record;
    failed.status = failedStatus;
    failed.error = reason;
    try {
        store.saveDocument(failed, {});
    } catch (const std::exception &) {
    }
}

// The masked pages and their passages, worked out off the main thread.
struct Prepared {
    QStringList pages;
    QList<PondChunk> chunks;
    std::exception_ptr failure; // masking failed: the file fails, the pass goes on
};

} // namespace

PondIngestor::PondIngestor(std::shared_ptr<PondStore> store, std::shared_ptr<const DocumentParser> parser,
                           std::shared_ptr<const DocumentParser> fallbackParser, std::shared_ptr<Embedder> embedder,
                           std::shared_ptr<const Summariser> summariser, std::shared_ptr<GraphExtractor> graphExtractor,
                           Chunker chunker, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_parser(std::move(parser)), m_fallbackParser(std::move(fallbackParser)),
      m_embedder(std::move(embedder)), m_summariser(std::move(summariser)), m_graphExtractor(std::move(graphExtractor)),
      m_chunker(chunker), m_readers(std::max(1, QThread::idealThreadCount() - 1))
{
}

void PondIngestor::setReaders(int readers)
{
    m_readers = std::max(1, readers);
}

PondIngestor::~PondIngestor() = default;

void PondIngestor::setGraphPaused(bool paused)
{
    if (m_graphPaused == paused)
        return;
    m_graphPaused = paused;
    emit graphPausedChanged();
}

void PondIngestor::setGraphExtractor(std::shared_ptr<GraphExtractor> extractor)
{
    if (m_graphExtractor == extractor)
        return;
    m_graphExtractor = std::move(extractor);
    emit graphExtractorChanged();
}

void PondIngestor::setMasker(std::optional<PersonalDataMasker> masker)
{
    if (m_masker == masker)
        return;
    m_masker = std::move(masker);
    emit maskerChanged();
}

void PondIngestor::setProgress(IngestProgress progress)
{
    if (m_progress == progress)
        return;
    m_progress = std::move(progress);
    emit progressChanged();
}

void PondIngestor::setGraphProgress(IngestProgress progress)
{
    if (m_graphProgress == progress)
        return;
    m_graphProgress = std::move(progress);
    emit graphProgressChanged();
}

void PondIngestor::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void PondIngestor::setReading(bool reading)
{
    if (m_reading == reading)
        return;
    m_reading = reading;
    emit readingChanged();
}

int PondIngestor::pendingGraphCount() const
{
    try {
        return int(m_store->pendingGraphDocuments().size());
    } catch (const std::exception &) {
        return 0;
    }
}

std::vector<QUrl> PondIngestor::listFiles(const std::vector<QUrl> &folders, const DocumentParser &parser)
{
    return PondFolders::list(folders, parser).files;
}

// ---- The ingest pass ------------------------------------------------------------------------

QCoro::Task<void> PondIngestor::ingest(std::vector<QUrl> folders)
{
    if (m_running) {
        // Not dropped: the running pass is followed by one more over the latest folders.
        m_again = std::move(folders);
        co_return;
    }
    QPointer<PondIngestor> self(this);
    setRunning(true);
    std::vector<QUrl> next = std::move(folders);
    for (;;) {
        co_await pass(std::move(next));
        if (!self)
            co_return;
        if (!m_again)
            break;
        next = std::move(*m_again);
        m_again.reset();
    }
    setReading(false);
    setRunning(false);
}

void PondIngestor::updateEmbedderMark()
{
    if (!m_embedder)
        return;
    std::optional<QString> stored;
    try {
        stored = m_store->metaValue(embedderKey);
    } catch (const std::exception &) {
    }
    const QString identifier = m_embedder->identifier();
    m_vectorModel = identifier;
    if (stored == identifier)
        return;
    // The store reloads its (now empty) vector index after clearing; the backfill of this pass
    // embeds every passage again.
    try {
        m_store->clearEmbeddings();
    } catch (const std::exception &) {
    }
    try {
        m_store->setMeta(embedderKey, identifier);
    } catch (const std::exception &) {
    }
}

QCoro::Task<void> PondIngestor::pass(std::vector<QUrl> folders)
{
    QPointer<PondIngestor> self(this);
    setReading(true);
    updateEmbedderMark();

    // Listing and asking for sizes and dates walk the file system: off the main thread.
    auto combined = std::make_shared<CombinedParser>(m_parser, m_fallbackParser);
    auto survey = [folders, combined]() {
        Survey result;
        result.listing = PondFolders::list(folders, *combined);
        result.stats.reserve(result.listing.files.size());
        for (const QUrl &url : result.listing.files)
            result.stats.push_back(statFile(url.path()));
        return result;
    };
    const Survey listed = co_await Async::run(std::move(survey));
    if (!self)
        co_return;
    const std::vector<QUrl> &files = listed.listing.files;

    // The stored documents, read off the main thread.
    const std::shared_ptr<PondStore> store = m_store;
    auto readDocuments = [store]() -> std::optional<std::vector<PondDocument>> {
        try {
            return store->documents();
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    std::optional<std::vector<PondDocument>> stored = co_await Async::run(std::move(readDocuments));
    if (!self)
        co_return;
    const bool haveDocuments = stored.has_value();
    std::vector<PondDocument> documents = std::move(stored).value_or(std::vector<PondDocument>{});

    // Forget documents whose files are gone, but only where the listing really looked: a folder
    // that could not be read (unmounted, no permission) keeps its documents.
    if (haveDocuments) {
        QSet<QString> listedPaths;
        for (const QUrl &url : files)
            listedPaths.insert(url.path());
        std::vector<QString> gone;
        for (const PondDocument &document : documents) {
            if (!listedPaths.contains(document.path) && listed.listing.covers(document.path))
                gone.push_back(document.path);
        }
        auto forget = [store, gone = std::move(gone)]() {
            try {
                store->removeDocuments(gone);
            } catch (const std::exception &) {
            }
        };
        co_await Async::run(std::move(forget));
        if (!self)
            co_return;
    }

    QHash<QString, PondDocument> byPath;
    for (PondDocument &document : documents)
        byPath.insert(document.path, std::move(document));

    std::vector<QUrl> queue;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto found = byPath.constFind(files[i].path());
        if (found != byPath.constEnd() && unchanged(*found, listed.stats[i]))
            continue;
        queue.push_back(files[i]);
    }

    IngestProgress progress;
    progress.total = int(queue.size());
    setProgress(progress);

    // Several files are read at once; their documents are stored in the order of the queue, a
    // few to a write, while the next files are being read.
    const std::size_t readers = std::size_t(std::max(1, m_readers));
    const std::size_t perWrite = 16;
    std::deque<QCoro::Task<FileOutcome>> reading;
    std::deque<QString> names;
    std::size_t next = 0;
    const auto startReads = [&] {
        while (reading.size() < readers && next < queue.size()) {
            const QUrl &file = queue[next++];
            const QString path = file.path();
            const QUrl folder = QUrl::fromLocalFile(PondFolders::folderOf(path, folders));
            std::optional<PondDocument> stored;
            const auto found = byPath.constFind(path);
            if (found != byPath.constEnd())
                stored = *found;
            names.push_back(file.fileName());
            reading.push_back(readFile(file, folder, std::move(stored)));
        }
    };
    startReads();
    while (!reading.empty()) {
        IngestProgress current = m_progress;
        current.current = names.front();
        setProgress(std::move(current));
        std::vector<FileOutcome> batch;
        batch.push_back(co_await std::move(reading.front()));
        reading.pop_front();
        names.pop_front();
        if (!self) {
            // Gone: the reads under way end at their next step; nothing more is stored.
            for (QCoro::Task<FileOutcome> &task : reading)
                co_await std::move(task);
            co_return;
        }
        while (!reading.empty() && reading.front().isReady() && batch.size() < perWrite) {
            batch.push_back(co_await std::move(reading.front()));
            reading.pop_front();
            names.pop_front();
        }
        startReads();
        co_await storeFiles(std::move(batch), true);
        if (!self) {
            for (QCoro::Task<FileOutcome> &task : reading)
                co_await std::move(task);
            co_return;
        }
    }
    setReading(false);

    co_await backfillEmbeddings();
    if (!self)
        co_return;
    co_await mapGraph();
    if (!self)
        co_return;

    IngestProgress ended = m_progress;
    ended.current.reset();
    setProgress(std::move(ended));
}

// ---- Reading one file -----------------------------------------------------------------------

QCoro::Task<void> PondIngestor::ingestFile(QUrl file, QUrl folder, std::optional<PondDocument> stored)
{
    QPointer<PondIngestor> self(this);
    FileOutcome outcome = co_await readFile(std::move(file), std::move(folder), std::move(stored));
    if (!self || outcome.dropped)
        co_return;
    std::vector<FileOutcome> one;
    one.push_back(std::move(outcome));
    co_await storeFiles(std::move(one), false);
}

QCoro::Task<PondIngestor::FileOutcome> PondIngestor::readFile(QUrl file, QUrl folder, std::optional<PondDocument> stored)
{
    QPointer<PondIngestor> self(this);
    const QString path = file.path();
    FileOutcome outcome;
    outcome.fileName = file.fileName();
    outcome.dropped = true; // until the reading ends

    // Size, date and content hash: reading and hashing the bytes happens off the main thread.
    auto readFacts = [path]() { return factsOf(path); };
    const FileFacts facts = co_await Async::run(std::move(readFacts));
    if (!self)
        co_return outcome;

    PondDocument &record = outcome.record;
    record.path = path;
    record.folder = PondFolders::standardPath(folder);
    record.title = DocumentParsing::title(file);
    record.contentHash = facts.hash;
    record.size = facts.stat.size.value_or(0);
    record.ingestedAt = QDateTime::currentDateTimeUtc();
    record.modifiedAt = facts.stat.modified.value_or(record.ingestedAt);
    record.status = ready;

    if (stored && stored->contentHash == record.contentHash && stored->status == ready) {
        // Touched but not changed: only the size and date are brought up to date.
        outcome.touchedOnly = true;
        outcome.dropped = false;
        co_return outcome;
    }

    // Parse with the pond's parser, falling back to the second one where that applies.
    const std::shared_ptr<const DocumentParser> parser = m_parser;
    const std::shared_ptr<const DocumentParser> fallback = m_fallbackParser;
    std::optional<ParsedDocument> parsed;
    std::exception_ptr failure;
    bool tryFallback = false;
    if (parser->canRead(file)) {
        try {
            parsed = co_await parser->parse(file);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return outcome;
        tryFallback = failure && fallback && fallback->canRead(file);
    } else if (fallback) {
        tryFallback = true;
    } else {
        failure = std::make_exception_ptr(ParseError::unsupported(writtenExtension(path)));
    }
    if (tryFallback) {
        failure = nullptr;
        try {
            parsed = co_await fallback->parse(file);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return outcome;
    }

    // Whichever parser read it, no more text goes on to masking and chunking than a rich
    // document may give.
    if (parsed) {
        qsizetype length = 0;
        for (const QString &page : parsed->pages)
            length += page.size();
        if (length > DocumentText::maxTextLength) {
            failure = std::make_exception_ptr(ParseError::unreadable(QStringLiteral("The document is too large to be read.")));
            parsed.reset();
        }
    }

    std::vector<PondChunk> &chunks = outcome.chunks;
    Prepared prepared;
    if (parsed) {
        // Masking (which may tag names) and chunking run off the main thread; the masker is the
        // one set now, after the parse.
        std::optional<PersonalDataMasker> masker = m_masker;
        const Chunker chunker = m_chunker;
        QStringList pages = parsed->pages;
        auto prepare = [pages, masker, chunker]() {
            Prepared prepared;
            prepared.pages = pages;
            if (masker) {
                try {
                    for (QString &page : prepared.pages)
                        page = masker->mask(page);
                } catch (...) {
                    prepared.failure = std::current_exception();
                    return prepared;
                }
            }
            prepared.chunks = chunker.chunk(prepared.pages);
            return prepared;
        };
        prepared = co_await Async::run(std::move(prepare));
        if (!self)
            co_return outcome;
        if (prepared.failure) {
            failure = prepared.failure;
            parsed.reset();
        }
    }
    if (parsed) {
        record.title = parsed->title;
        if (parsed->pages.size() >= 2)
            record.pages = int(parsed->pages.size());
        chunks.assign(prepared.chunks.begin(), prepared.chunks.end());

        // All passages in one call; a failure or a wrong count leaves them to the backfill.
        const std::shared_ptr<Embedder> embedder = m_embedder;
        const QString model = m_vectorModel.isEmpty() && embedder ? embedder->identifier() : m_vectorModel;
        if (embedder && !chunks.empty()) {
            std::vector<QString> texts;
            texts.reserve(chunks.size());
            for (const PondChunk &chunk : chunks)
                texts.push_back(chunk.text);
            std::vector<std::vector<float>> vectors;
            try {
                vectors = co_await embedder->embedWith(model, std::move(texts));
            } catch (...) {
                vectors.clear();
            }
            if (!self)
                co_return outcome;
            if (vectors.size() == chunks.size()) {
                for (std::size_t i = 0; i < chunks.size(); ++i)
                    chunks[i].embedding = std::move(vectors[i]);
            }
        }

        const std::shared_ptr<const Summariser> summariser = m_summariser;
        if (summariser) {
            QStringList opening;
            for (std::size_t i = 0; i < chunks.size() && i < 6; ++i)
                opening << chunks[i].text;
            const QString text = opening.join(QStringLiteral("\n\n"));
            try {
                record.summary = co_await summariser->summarise(record.title, text);
            } catch (...) {
                record.summary.reset();
            }
            if (!self)
                co_return outcome;
        }
    }

    if (failure) {
        const QString reason = describe(failure);
        record.status = failedStatus;
        record.error = reason;
        outcome.failure = reason;
    }
    outcome.dropped = false;
    co_return outcome;
}

QCoro::Task<void> PondIngestor::storeFiles(std::vector<FileOutcome> outcomes, bool count)
{
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<PondStore> store = m_store;
    // Everything read well goes in one write; when that fails, each document is stored on its
    // own so that a failure stays with its file.
    auto write = [store, outcomes = std::move(outcomes)]() mutable {
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
        for (FileOutcome &outcome : outcomes) {
            if (outcome.dropped)
                continue;
            if (outcome.touchedOnly) {
                try {
                    store->updateModified(outcome.record.path, outcome.record.modifiedAt, outcome.record.size);
                } catch (const std::exception &) {
                }
            } else if (!outcome.failure) {
                documents.emplace_back(outcome.record, std::move(outcome.chunks));
            }
        }
        bool together = documents.size() > 1;
        if (together) {
            try {
                store->saveDocuments(documents);
            } catch (const std::exception &) {
                together = false;
            }
        }
        std::size_t next = 0;
        for (FileOutcome &outcome : outcomes) {
            if (outcome.dropped || outcome.touchedOnly)
                continue;
            if (outcome.failure) {
                storeFailed(*store, outcome.record, *outcome.failure);
                continue;
            }
            const auto &[document, chunks] = documents[next++];
            if (together)
                continue;
            try {
                store->saveDocument(document, chunks);
            } catch (...) {
                // A save whose write committed but whose call failed afterwards stays saved.
                if (!saved(*store, document)) {
                    outcome.failure = describe(std::current_exception());
                    storeFailed(*store, document, *outcome.failure);
                }
            }
        }
        return outcomes;
    };
    const std::vector<FileOutcome> stored = co_await Async::run(std::move(write));
    if (!self)
        co_return;
    IngestProgress progress = m_progress;
    for (const FileOutcome &outcome : stored) {
        if (outcome.failure)
            progress.failed[outcome.fileName] = *outcome.failure;
        if (count && !outcome.dropped)
            progress.done += 1;
    }
    setProgress(std::move(progress));
}

// ---- Embedding backfill and search ----------------------------------------------------------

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
                if (withoutVector(*store, pairs.front().first))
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
                model = store->metaValue(embedderKey).value_or(embedder->identifier());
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

// ---- Graph mapping --------------------------------------------------------------------------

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
            version = store->metaValue(extractorKey);
        } catch (const std::exception &) {
        }
        if (version != current) {
            try {
                store->resetGraph();
            } catch (const std::exception &) {
            }
            try {
                store->setMeta(extractorKey, current);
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
    const std::optional<std::vector<PondDocument>> listed = co_await Async::run(std::move(list));
    if (!self || !listed || listed->empty())
        co_return;
    const std::vector<PondDocument> &pending = *listed;

    IngestProgress progress;
    progress.total = int(pending.size());
    setGraphProgress(progress);

    const int perCall = std::max(1, extractor->chunksPerCall());
    for (const PondDocument &document : pending) {
        if (m_graphPaused)
            break;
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
                auto mark = [store, documentId] { store->markGraphed(documentId, QDateTime::currentDateTimeUtc()); };
                co_await Async::run(std::move(mark));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
        }
        IngestProgress counted = m_graphProgress;
        if (failure)
            counted.failed[document.title] = describe(failure);
        counted.done += 1;
        setGraphProgress(std::move(counted));
    }

    IngestProgress ended = m_graphProgress;
    ended.current.reset();
    setGraphProgress(std::move(ended));
}

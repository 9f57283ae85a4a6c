#include "VeskGraph/PondIngestor.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "Base/Files.h"
#include "VeskGraph/DocumentParser.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/IngestSteps.h"
#include "VeskGraph/PondStore.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include <cerrno>
#include <sys/stat.h>

QString IngestSteps::describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeError(e);
    } catch (...) {
        return describeCurrentException();
    }
}

IngestSteps::FileStat IngestSteps::statFile(const QString &path)
{
    // The link itself, not what it names: a link in a listed file's place has no size or date
    // of a file of the pond, and its file is queued and then refused when it is opened.
    FileStat stat;
    struct stat info;
    if (::lstat(Files::encodeName(path).constData(), &info) != 0) {
        stat.gone = errno == ENOENT || errno == ENOTDIR;
        return stat;
    }
    if (S_ISREG(info.st_mode)) {
        stat.size = qint64(info.st_size);
        stat.modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                                       Qt::UTC);
    }
    return stat;
}

bool IngestSteps::unchanged(const PondDocument &document, const FileStat &stat)
{
    return stat.size && *stat.size == document.size && stat.modified && document.modifiedAt.isValid()
        && std::llabs(document.modifiedAt.msecsTo(*stat.modified)) < 10;
}

namespace {

// The listing of the folders with what the file system says of each listed file.
struct IngestSurvey {
    PondListing listing;
    std::vector<IngestSteps::FileStat> stats; // one per listed file
};

} // namespace

PondIngestor::PondIngestor(std::shared_ptr<PondStore> store, std::shared_ptr<const DocumentParser> parser,
                           std::shared_ptr<const DocumentParser> fallbackParser, std::shared_ptr<Embedder> embedder,
                           std::shared_ptr<const Summariser> summariser, std::shared_ptr<GraphExtractor> graphExtractor,
                           Chunker chunker, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_parser(std::move(parser)), m_fallbackParser(std::move(fallbackParser)),
      m_embedder(std::move(embedder)), m_summariser(std::move(summariser)), m_graphExtractor(std::move(graphExtractor)),
      m_chunker(chunker), m_readers(std::max(1, QThread::idealThreadCount()))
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

void PondIngestor::setRefillProgress(IngestProgress progress)
{
    if (m_refillProgress == progress)
        return;
    m_refillProgress = std::move(progress);
    emit refillProgressChanged();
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
    if (m_passing) {
        // Not dropped: the running pass is followed by one more over the latest folders.
        m_again = std::move(folders);
        co_return;
    }
    // A call while the graph is being mapped reads at once; the mapping waits for it.
    QPointer<PondIngestor> self(this);
    ++m_ingestCalls;
    setRunning(true);
    m_passing = true;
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
    m_passing = false;
    setReading(false);
    // The graph: mapped here unless a mapping pass already runs, which maps what was just read.
    if (!m_mapping) {
        co_await mapGraph();
        if (!self)
            co_return;
    }
    IngestProgress ended = m_progress;
    ended.current.reset();
    setProgress(std::move(ended));
    if (--m_ingestCalls == 0)
        setRunning(false);
}

QCoro::Task<void> PondIngestor::updateEmbedderMark()
{
    if (!m_embedder)
        co_return;
    // Read off the main thread too: the store's one connection may be held by a write that
    // waits for another program.
    QPointer<PondIngestor> self(this);
    const std::shared_ptr<PondStore> store = m_store;
    auto readMarks = [store]() -> std::pair<std::optional<QString>, std::optional<QString>> {
        try {
            return {store->metaValue(IngestSteps::embedderKey), store->metaValue(IngestSteps::refillKey)};
        } catch (const std::exception &) {
            return {};
        }
    };
    const auto [stored, refill] = co_await Async::run(std::move(readMarks));
    if (!self || !m_embedder)
        co_return;
    const QString identifier = m_embedder->identifier();
    if (stored == identifier) {
        m_vectorModel = identifier;
        m_refillModel.clear();
        co_return;
    }
    // Each write is tried on its own: one that fails leaves the next to the pass's own steps.
    const auto tried = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const std::exception &) {
        }
    };
    std::function<void(PondStore &)> writes;
    if (stored && !stored->isEmpty() && m_embedder->serves(*stored)) {
        // The stored vectors stay in use until the new model's are all there. The vectors of a
        // refill toward another model are of no use now.
        m_vectorModel = *stored;
        m_refillModel = identifier;
        if (refill != identifier) {
            writes = [tried, identifier](PondStore &store) {
                tried([&] {
                    store.clearRefill();
                    store.setMeta(IngestSteps::refillKey, identifier);
                });
            };
        }
    } else {
        m_vectorModel = identifier;
        m_refillModel.clear();
        // The store reloads its (now empty) vector index after clearing; the backfill of this pass
        // embeds every passage again.
        writes = [tried, identifier](PondStore &store) {
            tried([&] { store.clearEmbeddings(); });
            tried([&] { store.clearRefill(); });
            tried([&] { store.setMeta(IngestSteps::embedderKey, identifier); });
        };
    }
    if (!writes)
        co_return;
    auto write = [store, writes] { writes(*store); };
    co_await Async::run(std::move(write));
}

QCoro::Task<void> PondIngestor::pass(std::vector<QUrl> folders)
{
    QPointer<PondIngestor> self(this);
    setReading(true);
    co_await updateEmbedderMark();
    if (!self)
        co_return;

    // Listing and asking for sizes and dates walk the file system: off the main thread.
    auto combined = std::make_shared<CombinedParser>(m_parser, m_fallbackParser);
    auto survey = [folders, combined]() {
        IngestSurvey result;
        result.listing = PondFolders::list(folders, *combined);
        std::vector<QUrl> present;
        present.reserve(result.listing.files.size());
        result.stats.reserve(result.listing.files.size());
        // A file deleted since it was listed is gone for this pass as well.
        for (QUrl &url : result.listing.files) {
            IngestSteps::FileStat stat = IngestSteps::statFile(url.path());
            if (stat.gone)
                continue;
            result.stats.push_back(std::move(stat));
            present.push_back(std::move(url));
        }
        result.listing.files = std::move(present);
        return result;
    };
    const IngestSurvey listed = co_await Async::run(std::move(survey));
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
        if (!gone.empty())
            ++m_readGeneration;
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
        if (found != byPath.constEnd() && IngestSteps::unchanged(*found, listed.stats[i]))
            continue;
        queue.push_back(files[i]);
    }

    IngestProgress progress;
    progress.total = int(queue.size());
    setProgress(progress);
    if (!queue.empty())
        ++m_readGeneration;

    co_await readQueue(std::move(queue), folders, std::make_shared<const QHash<QString, PondDocument>>(std::move(byPath)));
    if (!self)
        co_return;
    setReading(false);

    co_await backfillEmbeddings();
}

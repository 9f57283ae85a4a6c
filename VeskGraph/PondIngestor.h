#pragma once

// A pond's ingest engine: brings the pond's database in line with its folders (new and changed
// files read into documents with passages, vanished ones forgotten), fills missing vectors, maps
// the knowledge graph and answers the pond's searches. Lives on the main thread; every change of
// its observable state is announced by a signal, and only real changes are.
//
// Its parts live in files of their own: the pass and listing (PondIngestor.cpp), reading one file
// (IngestReading.cpp), the reading pool with its ordered writer (IngestPipeline.cpp), the
// embedding backfill and search (EmbeddingBackfill.cpp) and the graph mapping (GraphMapping.cpp).

#include "VeskGraph/Chunker.h"
#include "VeskGraph/Masker.h"
#include "VeskGraph/PondDocument.h"
#include "VeskGraph/PondListing.h"
#include "VeskGraph/PondStore.h"
#include "VeskGraph/SearchHit.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DocumentParser;
class Embedder;
class GraphExtractor;
class Summariser;

// The progress of an ingest pass (files) or of a graph pass (documents).
struct IngestProgress {
    int total = 0;                      // items the pass works on
    int done = 0;                       // items finished, successful or not
    std::optional<QString> current;     // the item in work (a file name, a document title)
    std::map<QString, QString> failed;  // item name → why it failed; a later failure of the same name wins

    double fraction() const { return total == 0 ? 1.0 : double(done) / double(total); }
    bool operator==(const IngestProgress &) const = default;
};

class PondIngestor : public QObject {
    Q_OBJECT
public:
    static constexpr int backfillBatch = 64;

    PondIngestor(std::shared_ptr<PondStore> store, std::shared_ptr<const DocumentParser> parser,
                 std::shared_ptr<const DocumentParser> fallbackParser, std::shared_ptr<Embedder> embedder,
                 std::shared_ptr<const Summariser> summariser, std::shared_ptr<GraphExtractor> graphExtractor,
                 Chunker chunker, QObject *parent = nullptr);
    ~PondIngestor() override;

    const IngestProgress &progress() const { return m_progress; }
    bool running() const { return m_running; }
    bool reading() const { return m_reading; }
    bool graphPaused() const { return m_graphPaused; }
    void setGraphPaused(bool paused);
    const IngestProgress &graphProgress() const { return m_graphProgress; }
    // Whether a graph pass is under way.
    bool mapping() const { return m_mapping; }
    // While another program holds the pond's database: the file (its name) whose document waits
    // to be stored; the pass stores it, and what was read after it, once the database frees.
    const std::optional<QString> &waitingForPond() const { return m_waitingForPond; }

    const std::shared_ptr<PondStore> &store() const { return m_store; }
    const std::shared_ptr<const DocumentParser> &parser() const { return m_parser; }
    const std::shared_ptr<const DocumentParser> &fallbackParser() const { return m_fallbackParser; }
    const std::shared_ptr<Embedder> &embedder() const { return m_embedder; }
    const std::shared_ptr<const Summariser> &summariser() const { return m_summariser; }
    const Chunker &chunker() const { return m_chunker; }

    const std::shared_ptr<GraphExtractor> &graphExtractor() const { return m_graphExtractor; }
    void setGraphExtractor(std::shared_ptr<GraphExtractor> extractor);
    const std::optional<PersonalDataMasker> &masker() const { return m_masker; }
    void setMasker(std::optional<PersonalDataMasker> masker);

    // Ready documents still waiting for the graph pass; 0 when the store cannot be read.
    int pendingGraphCount() const;

    // The files of the folders that `parser` can read, standardised and sorted by path.
    static std::vector<QUrl> listFiles(const std::vector<QUrl> &folders, const DocumentParser &parser);

    // One ingest pass over the pond's folders; never throws. A call while a pass reads returns at
    // once, and one more pass (over the folders of the latest such call) follows the running one.
    // A call while only the graph is being mapped reads at once: the mapping waits before its
    // next document and maps what was read as well. Give every folder of the pond, stale ones
    // included: the documents of a folder that cannot be opened are kept, while those of a folder
    // no longer given are forgotten.
    QCoro::Task<void> ingest(std::vector<QUrl> folders);
    // Reads one file into the pond (`stored`: the document already stored for its path); never
    // throws: a failure becomes a failed document and an entry of `progress().failed`.
    QCoro::Task<void> ingestFile(QUrl file, QUrl folder, std::optional<PondDocument> stored);

    // How many files a pass reads at once: the machine's cores (at least one). The documents are
    // stored in the order of the files all the same, a batch per write while the next files are
    // read; a long file's passages are embedded in slices on several cores.
    int readers() const { return m_readers; }
    void setReaders(int readers);
    // Embeds the passages still without a vector, 64 at a time, until none is left or something
    // fails; then goes on with a refill when one is due. Never throws.
    QCoro::Task<void> backfillEmbeddings();
    // When the embedder's model has changed and it still serves the model of the stored vectors,
    // the passages are embedded again with the new model beside the stored vectors, 64 at a time
    // on the worker pool, while searches and new passages keep using the stored model. Once every
    // passage has its new vector they take over in one write. A refill stopped by a failure or a
    // restart goes on from where it stopped. Never throws.
    QCoro::Task<void> refillEmbeddings();
    // The refill under way: passages in all and passages with their new vector; `current` names
    // the new model while it runs.
    const IngestProgress &refillProgress() const { return m_refillProgress; }
    // The model of the vectors searches and new passages use (empty before the first pass).
    const QString &vectorModel() const { return m_vectorModel; }
    // The pond's passages best matching `query`, at most `limit`; full text alone when there is
    // no embedder or embedding fails. Never throws: a failure gives no hits.
    QCoro::Task<std::vector<SearchHit>> search(QString query, int limit);
    // Maps the pending documents into the knowledge graph; never throws. A call while a graph pass
    // runs returns at once. Before each document it lets a running ingest pass finish reading,
    // and it maps the documents that pass stored (and skips those it removed) in the same pass.
    QCoro::Task<void> mapGraph();

signals:
    void progressChanged();
    void runningChanged();
    void readingChanged();
    void graphPausedChanged();
    void graphProgressChanged();
    void graphExtractorChanged();
    void maskerChanged();
    void refillProgressChanged();
    void waitingForPondChanged();

private:
    // What reading one file gave, before anything of it is stored.
    struct FileOutcome {
        QString fileName;
        PondDocument record;
        std::vector<PondChunk> chunks;
        bool touchedOnly = false;       // the content is unchanged: only size and date are stored
        std::optional<QString> failure; // why reading failed (`record` is then the failed document)
        bool dropped = false;           // the ingestor went away while reading
        bool vanished = false;          // the file was deleted before or while it was read: its
                                        // document is removed and the pass counts it no more
    };
    // Reads, parses, masks, chunks, embeds and summarises one file; stores nothing. The file is
    // opened below `openFrom` (a pond folder that holds it; `folder` when empty) without
    // following links.
    QCoro::Task<FileOutcome> readFile(QUrl file, QUrl folder, std::optional<PondDocument> stored, QString openFrom = {});
    // Embeds a file's passages, a long file's in slices on several workers at once; nothing when
    // a call fails or answers with the wrong count.
    QCoro::Task<std::optional<std::vector<std::vector<float>>>> embedPassages(std::vector<QString> texts);
    // Stores what reading gave, in order, in one write where that works; on a worker thread.
    // Adds the failures of storing to the outcomes. `fullText`: when the passages reach the
    // full-text index (see PondStore). Throws the database's error when another connection held
    // its write lock, the outcomes then as they were given (to be written again).
    static void writeOutcomes(PondStore &store, std::vector<FileOutcome> &outcomes, PondStore::FullText fullText);
    // Runs `write` on a worker, again and again while another connection holds the database's
    // write lock (`waitingForPond` names `waitingFor` meanwhile), until it goes through or the
    // ingestor goes.
    static QCoro::Task<void> writeWhenFree(QPointer<PondIngestor> self, std::function<void()> write, QString waitingFor);
    void setWaitingForPond(std::optional<QString> file);
    // Stores what reading gave off the main thread and records the failures in the progress.
    QCoro::Task<void> storeFiles(std::vector<FileOutcome> outcomes, bool count);
    void recordStored(const std::vector<FileOutcome> &stored, bool count);
    // Reads the queued files on the reading pool and stores them in queue order while later
    // files are read.
    QCoro::Task<void> readQueue(std::vector<QUrl> queue, std::vector<QUrl> folders,
                                std::shared_ptr<const QHash<QString, PondDocument>> byPath);

    QCoro::Task<void> pass(std::vector<QUrl> folders);
    // Settles which model the pass's vectors are of, from the store's marks; the marks and vectors
    // that change are written on a worker (they wait for another program's write lock).
    QCoro::Task<void> updateEmbedderMark();
    void setProgress(IngestProgress progress);
    void setGraphProgress(IngestProgress progress);
    void setRefillProgress(IngestProgress progress);
    void setRunning(bool running);
    void setReading(bool reading);

    std::shared_ptr<PondStore> m_store;
    std::shared_ptr<const DocumentParser> m_parser;
    std::shared_ptr<const DocumentParser> m_fallbackParser;
    std::shared_ptr<Embedder> m_embedder;
    // The model the store's vectors come from: new vectors and queries use it, never another.
    QString m_vectorModel;
    // The model a refill is making vectors of (empty when none is due).
    QString m_refillModel;
    // The refill's vectors are taking over: searches leave the vectors out meanwhile.
    bool m_switchingModel = false;
    IngestProgress m_refillProgress;
    bool m_refilling = false;
    std::shared_ptr<const Summariser> m_summariser;
    std::shared_ptr<GraphExtractor> m_graphExtractor;
    Chunker m_chunker;
    std::optional<PersonalDataMasker> m_masker;
    int m_readers = 1;

    IngestProgress m_progress;
    IngestProgress m_graphProgress;
    bool m_running = false;
    bool m_reading = false;
    bool m_graphPaused = false;
    bool m_mapping = false;
    std::optional<QString> m_waitingForPond;
    // Ingest calls under way (a pass reading, or its mapping); `running` while there is one.
    int m_ingestCalls = 0;
    // A pass is listing, reading or backfilling: a further call waits for it (`m_again`).
    bool m_passing = false;
    // Counts the reading passes that stored something: a mapping pass lists again after one.
    int m_readGeneration = 0;
    // The folders of a request that came while a pass ran: one more pass follows.
    std::optional<std::vector<QUrl>> m_again;
};

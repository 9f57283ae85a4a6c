#pragma once

// One pond's database together with an in-memory copy of its passage embeddings. Every operation
// is synchronous and runs its SQL in one transaction on the database's serial queue.

#include "Base/Database.h"
#include "Base/Mutex.h"
#include "VeskGraph/GraphRecords.h"
#include "VeskGraph/Ontology.h"
#include "VeskGraph/PondDocument.h"
#include "VeskGraph/SearchHit.h"
#include "VeskGraph/VectorIndex.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class PondExport;
struct GraphSnapshot;

class PondStore {
public:
    // Why a pond's database could not be opened, in the product's words for whoever shows it (the
    // pond screens, an AI tool): another connection holds its write lock (`busy`: it opens once
    // that is let go), the file is no database or a damaged one (`damaged`), or a newer version
    // of the program made it (`newer`: it names a migration this build does not know). In none of
    // these cases has the opening written anything to the file.
    class OpenError : public Error {
    public:
        enum class Kind { busy, damaged, newer };
        explicit OpenError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString description() const override { return sentence(m_kind); }
        static QString sentence(Kind kind);
        // The kind a database failure tells, if any: a lock held elsewhere, a file that is no
        // database or a damaged one.
        static std::optional<Kind> kindOf(const Db::DatabaseError &error);

    private:
        Kind m_kind;
    };

    // Opens or creates the database at `path` (without one: a private in-memory database), applies
    // the migrations it lacks and loads the vector index. Throws OpenError for a busy, damaged or
    // newer database (an existing file is looked at, read-only, before anything is written to
    // it), else the database's error.
    static std::shared_ptr<PondStore> open(const std::optional<QString> &path);
    // As `open`, but a missing file is never made: it throws Db::DatabaseError instead.
    static std::shared_ptr<PondStore> openExisting(const QString &path);
    // Opens an existing database read-only, without migrating it, and loads the vector index.
    // Throws OpenError as `open` does (a newer database is refused here too: its tables may mean
    // what this build cannot tell).
    static std::shared_ptr<PondStore> openReadOnly(const QString &path);
    // Throws OpenError when the file at `path` exists and is damaged, busy or of a newer schema;
    // reads only, and does nothing for a missing file or another failure (left to the opening
    // that writes). Callable on any thread.
    static void checkFile(const QString &path);
    // The migrations this build applies, in order.
    static const std::vector<QString> &migrationNames();

    // The database queue; some users run reads of their own on it.
    const std::shared_ptr<Db::Database> db;
    // The pond's vectors. Held only to change the index, to count it and to search it, never
    // while waiting for the database (`reloadVectors` takes it inside its read). Writes keep it up
    // to date row by row; it is read whole from the database on opening, by `reloadVectors` and
    // after a change it could not follow.
    Mutex<VectorIndex> vectors;

    std::vector<PondDocument> documents();        // ordered by title, case-insensitively
    int documentCount();                          // 0 on any failure
    std::optional<PondDocument> document(qint64 id);
    std::optional<PondDocument> document(const QString &path);
    // When the passages of a write reach the full-text index: with the write (`now`), or at the
    // next `fillFullText` (`later`), which indexes the passages of many writes at a fraction of the
    // cost. Until then full-text search does not find them; everything else sees them.
    enum class FullText { now, later };
    // Stores the document and its passages, replacing the passages of a document already stored
    // for the same path (which keeps its id). Returns the stored document with its id.
    PondDocument saveDocument(const PondDocument &document, const std::vector<PondChunk> &chunks);
    // Stores several documents as `saveDocument` does, in order, in one write: all or none. With
    // `now` the passages still waiting from earlier `later` writes are indexed in it as well.
    std::vector<PondDocument> saveDocuments(const std::vector<std::pair<PondDocument, std::vector<PondChunk>>> &documents,
                                            FullText fullText = FullText::now);
    // Puts every passage waiting for the full-text index into it, in one write; nothing when none
    // waits. Opening a store for writing does it too, so passages left waiting by a process that
    // died are found again. Throws the database's error (the passages then keep waiting).
    void fillFullText();
    void updateModified(const QString &path, const QDateTime &modifiedAt, qint64 size);
    void setSummary(qint64 documentId, const std::optional<QString> &summary);
    void removeDocuments(const std::vector<QString> &paths);
    std::vector<PondChunk> chunks(qint64 documentId); // without embeddings
    std::optional<QString> metaValue(const QString &key);
    void setMeta(const QString &key, const QString &value);
    void clearEmbeddings();
    std::vector<std::pair<qint64, QString>> unembeddedChunks(int limit);
    void setEmbeddings(const std::vector<std::pair<qint64, std::vector<float>>> &embeddings);
    // A refill with a model taking over keeps the new vectors beside the passages' own, which
    // the index and searches go on using, until every passage has one; the new vectors survive a
    // restart. Passages (by id, above `after`) still without a new vector, at most `limit`.
    std::vector<std::pair<qint64, QString>> refillPending(qint64 after, int limit);
    int refillCount(); // passages with a new vector
    void putRefillVectors(const std::vector<std::pair<qint64, std::vector<float>>> &vectors);
    void clearRefill(); // the new vectors are dropped
    // Once every passage has a new vector, in one write: they become the passages' vectors,
    // `model` is stored under the key `markKey` and the refill is emptied; the vector index is
    // then replaced whole, so no search meets vectors of both models. False, changing nothing,
    // while a passage still lacks one. Throws the database's error.
    bool finishRefill(const QString &markKey, const QString &model);
    // Reads the whole vector index from the database. An open index of the stored vectors'
    // dimension is brought up to date in place, a piece at a time, without a second copy: a
    // search made meanwhile finds each passage with its old or its new vector.
    void reloadVectors();
    int vectorCount();

    // The embedding blob: raw little-endian 32-bit floats without a header. Reading takes
    // floor(length / 4) floats and ignores trailing bytes.
    static QByteArray encodeEmbedding(const std::vector<float> &vector);
    static std::vector<float> decodeEmbedding(const QByteArray &blob);

    // ---- Search (defined in HybridSearch.cpp) ----------------------------------------------

    // Full-text and vector search with their rankings fused: at most `limit` hits, best first.
    // Without a vector only the full-text part runs. Throws the database's error of either read.
    std::vector<SearchHit> hybridSearch(const QString &text, const std::optional<std::vector<float>> &vector,
                                        int limit);
    // The full-text query for a text: each word (a run of letters and numbers) as a quoted term,
    // the last one (of 3 characters or more) as a prefix, joined by " OR ", leaving out English
    // stop-words unless every word is one. Empty when the text has no word.
    static QString ftsQuery(const QString &text);

    // ---- Knowledge graph (defined in the graph store's own source files) ----------------------

    // Writes (GraphStore.cpp).
    Ontology ontology();                     // kinds by position, then name
    void saveOntology(const Ontology &ontology); // replaces both kind tables
    // Ready documents never mapped, or ingested again since they were mapped; by id.
    std::vector<PondDocument> pendingGraphDocuments();
    std::vector<std::pair<qint64, QString>> chunkTexts(qint64 documentId); // in passage order
    // Stores one passage's entities (by kind and normalised name, with aliases and merge
    // proposals for look-alikes), their mentions and the relations between them.
    void storeFindings(const Findings &findings, qint64 chunkId);
    // Stores the findings of several passages (passage id, findings), in order, in one write: all
    // or none. Same result as one `storeFindings` per passage, with one commit instead of many.
    void storeFindings(const std::vector<std::pair<qint64, Findings>> &passages);
    void markGraphed(qint64 documentId, const QDateTime &date); // then recounts mentions that changed
    void resetGraph();                                          // all entities go; documents unmapped
    void recountMentions(); // exact mention counts; unmentioned entities go

    // The stored entities by kind under their likeness keys, so that a new entity meets only the
    // entities it may be alike instead of every entity of its kind. Built from the database on
    // first use of a kind and touched only inside write transactions (GraphStore.cpp).
    struct EntityIndex;
    static std::shared_ptr<EntityIndex> makeEntityIndex();
    const std::shared_ptr<EntityIndex> entityIndex = makeEntityIndex();

    // Merge proposals (MergeProposals.cpp).
    std::vector<Proposal> openProposals(); // in the order they were made
    // Merges the proposal's other entity into `keep` (its a's or b's id).
    void acceptProposal(const Proposal &proposal, qint64 keep);
    void rejectProposal(const Proposal &proposal);
    // Moves mentions, relations and names of `merged` to `keep` and deletes `merged`.
    void mergeEntities(qint64 keep, qint64 merged);

    // Queries (GraphQueries.cpp).
    // Most mentioned first; `matching` is a LIKE fragment tested on names and alias text.
    std::vector<GraphEntity> entities(const std::optional<QString> &type, const QString &matching, int limit);
    std::optional<GraphEntity> entity(qint64 id);
    std::vector<Mention> mentions(qint64 entityId, int limit); // by document title, then passage
    int mentioningDocumentCount(qint64 entityId); // the documents with a passage that mentions it
    // Relation neighbours first, then co-mentioned entities.
    std::vector<Neighbour> neighbourhood(qint64 entityId, int limit);
    Subgraph subgraph(const std::optional<QString> &type, int limit);
    std::vector<DocumentLink> documentLinks(const std::vector<qint64> &entityIds);
    // Dated passages by day, then document title; with bounds only the days from `from` to `to`
    // (compared as texts, so "2024" keeps every day of 2024 on), the limit applied after them.
    std::vector<TimelineEvent> timeline(int limit, const std::optional<QString> &from = std::nullopt,
                                        const std::optional<QString> &to = std::nullopt);
    // Entities whose name or an alias of 3 or more characters occurs in the text.
    std::vector<GraphEntity> entitiesMentioned(const QString &text, int limit);
    int entityCount(); // 0 on any failure

    // Exports (GraphExport.cpp).
    // Every entity, relation row, document and (entity, document) link, read in two transactions.
    GraphSnapshot graphSnapshot();
    // Writes the graph in `format` into `folder`, creating it when missing. Gives the URLs of the
    // written files in the order written; throws the first failure (files written before it stay).
    std::vector<QUrl> exportGraph(PondExport format, const QString &pondName, const QString &folder);



    // ---- Training set -------------------------------------------------------------------------



    explicit PondStore(std::shared_ptr<Db::Database> database);

private:
    // One change of the vector index, noted inside the write (or read) that made it, so that
    // changes reach the index in the order the database saw them.
    struct VectorChange {
        std::optional<VectorIndex> whole;                       // a reloaded index replaces the old one
        bool mixed = false; // with `whole`: the database holds vectors of a length the index left out
        std::vector<qint64> removed;                            // passages gone or re-embedded
        std::vector<std::pair<qint64, std::vector<float>>> put; // passages with a new vector
    };
    struct WriteStatements;
    static PondDocument writeDocument(WriteStatements &statements, const PondDocument &document,
                                      const std::vector<PondChunk> &chunks, VectorChange &change);
    // Inside a write: indexes the passages waiting past the mark and clears it.
    static void fillFullTextIn(Db::Connection &db);
    static std::shared_ptr<PondStore> openForWriting(const std::optional<QString> &path, bool create);
    // The two ways of `reloadVectors`, inside its read: a new index replacing the old one, or
    // the open one brought up to date row by row.
    void readVectorsWhole(Db::Connection &db);
    void refreshVectorsInPlace(Db::Connection &db, std::size_t width);
    // Called inside a transaction: queues the change and sets `noted`.
    void noteVectorChange(VectorChange change, bool &noted);
    // After a failed write that had noted a change: the index is read whole again.
    void reloadVectorsAfterFailure(bool noted);
    // Brings the index up to date with the queued changes; reloads it whole when one of them
    // could not be followed row by row.
    void applyVectorChanges();

    std::mutex m_changesLock; // guards m_changes only; taken last
    std::vector<VectorChange> m_changes;
    bool m_vectorsStale = false; // guarded by `vectors`: the index missed a change
    bool m_vectorsMixed = false; // guarded by `vectors`: stored vectors of another length exist
};

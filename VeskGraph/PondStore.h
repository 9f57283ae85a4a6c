#pragma once

// One pond's database together with an in-memory copy of its passage embeddings. Every operation
// is synchronous and runs its SQL in one transaction on the database's serial queue.

#include "Base/Database.h"
#include "Base/Mutex.h"
#include "VeskGraph/PondDocument.h"
#include "VeskGraph/SearchHit.h"
#include "VeskGraph/VectorIndex.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PondStore {
public:
    // Opens or creates the database at `path` (without one: a private in-memory database), applies
    // the migrations it lacks and loads the vector index.
    static std::shared_ptr<PondStore> open(const std::optional<QString> &path);
    // Opens an existing database read-only, without migrating it, and loads the vector index.
    static std::shared_ptr<PondStore> openReadOnly(const QString &path);

    // The database queue; some users run reads of their own on it.
    const std::shared_ptr<Db::Database> db;
    // The pond's vectors. Held only to swap in a reloaded index, to count it and to search it;
    // never taken inside a database transaction.
    Mutex<VectorIndex> vectors;

    std::vector<PondDocument> documents();        // ordered by title, case-insensitively
    int documentCount();                          // 0 on any failure
    std::optional<PondDocument> document(qint64 id);
    std::optional<PondDocument> document(const QString &path);
    // Stores the document and its passages, replacing the passages of a document already stored
    // for the same path (which keeps its id). Returns the stored document with its id.
    PondDocument saveDocument(const PondDocument &document, const std::vector<PondChunk> &chunks);
    void updateModified(const QString &path, const QDateTime &modifiedAt, qint64 size);
    void setSummary(qint64 documentId, const std::optional<QString> &summary);
    void removeDocuments(const std::vector<QString> &paths);
    std::vector<PondChunk> chunks(qint64 documentId); // without embeddings
    std::optional<QString> metaValue(const QString &key);
    void setMeta(const QString &key, const QString &value);
    void clearEmbeddings();
    std::vector<std::pair<qint64, QString>> unembeddedChunks(int limit);
    void setEmbeddings(const std::vector<std::pair<qint64, std::vector<float>>> &embeddings);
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
    // The full-text query for a text: each word (a run of letters and numbers) as a quoted prefix
    // term, joined by " OR ". Empty when the text has no word.
    static QString ftsQuery(const QString &text);

    // ---- Knowledge graph (defined in the graph store's own source files) ----------------------



    // ---- Training set -------------------------------------------------------------------------



    explicit PondStore(std::shared_ptr<Db::Database> database);
};

#include "VeskGraph/PondStore.h"

#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondSchema.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

using Db::Connection;
using Db::Statement;

namespace {

PondDocument readDocument(const Statement &row)
{
    return GraphRows::document(row);
}

std::optional<PondDocument> fetchOneDocument(Statement &statement)
{
    if (!statement.step())
        return std::nullopt;
    return readDocument(statement);
}

std::optional<QByteArray> embeddingBlob(const std::optional<std::vector<float>> &embedding)
{
    if (!embedding)
        return std::nullopt;
    return PondStore::encodeEmbedding(*embedding);
}

} // namespace

PondStore::PondStore(std::shared_ptr<Db::Database> database) : db(std::move(database)) {}

std::shared_ptr<PondStore> PondStore::open(const std::optional<QString> &path)
{
    Db::Database::Options options;
    options.foreignKeys = true;
    // The ingest and the graph pass commit often: with the log a commit costs no sync, and the
    // companion host reads the pond while the application writes it.
    options.writeAheadLog = true;
    auto database = path ? Db::Database::open(*path, options) : Db::Database::openInMemory(options);
    auto store = std::make_shared<PondStore>(std::move(database));
    store->db->migrate({
        {QStringLiteral("v1"), [](Connection &db) { db.executeScript(PondSchema::v1); }},
        {QStringLiteral("v2"), [](Connection &db) { db.executeScript(PondSchema::v2); }},
    });
    store->db->write([](Connection &db) { db.executeScript(PondSchema::lookupIndexes); });
    store->reloadVectors();
    return store;
}

std::shared_ptr<PondStore> PondStore::openReadOnly(const QString &path)
{
    Db::Database::Options options;
    options.foreignKeys = true;
    options.readOnly = true;
    auto store = std::make_shared<PondStore>(Db::Database::open(path, options));
    store->reloadVectors();
    return store;
}

std::vector<PondDocument> PondStore::documents()
{
    return db->read([](Connection &db) {
        Statement rows = db.prepare("SELECT * FROM documents ORDER BY title COLLATE localized_case_insensitive");
        std::vector<PondDocument> documents;
        while (rows.step())
            documents.push_back(readDocument(rows));
        return documents;
    });
}

int PondStore::documentCount()
{
    try {
        return db->read([](Connection &db) {
            Statement count = db.prepare("SELECT COUNT(*) FROM documents");
            return count.step() ? count.value<int>(0) : 0;
        });
    } catch (const std::exception &) {
        return 0;
    }
}

std::optional<PondDocument> PondStore::document(qint64 id)
{
    return db->read([id](Connection &db) {
        Statement row = db.prepare("SELECT * FROM documents WHERE id = ?");
        row.bindAll(id);
        return fetchOneDocument(row);
    });
}

std::optional<PondDocument> PondStore::document(const QString &path)
{
    return db->read([&path](Connection &db) {
        Statement row = db.prepare("SELECT * FROM documents WHERE path = ?");
        row.bindAll(path);
        return fetchOneDocument(row);
    });
}

PondDocument PondStore::writeDocument(Connection &db, const PondDocument &document, const std::vector<PondChunk> &chunks,
                                      VectorChange &change)
{
    PondDocument result = document;
    Statement existing = db.prepare("SELECT id FROM documents WHERE path = ?");
    existing.bindAll(document.path);
    if (existing.step()) {
        result.id = existing.value<qint64>(0);
        Statement old = db.prepare("SELECT id FROM chunks WHERE document_id = ?");
        old.bindAll(*result.id);
        while (old.step())
            change.removed.push_back(old.value<qint64>(0));
        db.execute("DELETE FROM chunks WHERE document_id = ?", *result.id);
        db.execute("UPDATE documents SET path = ?, folder = ?, title = ?, content_hash = ?, size = ?, "
                   "modified_at = ?, pages = ?, ingested_at = ?, summary = ?, status = ?, error = ?, "
                   "graph_at = ? WHERE id = ?",
                   result.path, result.folder, result.title, result.contentHash, result.size,
                   result.modifiedAt, result.pages, result.ingestedAt, result.summary, result.status,
                   result.error, result.graphAt, *result.id);
    } else {
        db.execute("INSERT INTO documents(path, folder, title, content_hash, size, modified_at, pages, "
                   "ingested_at, summary, status, error, graph_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   result.path, result.folder, result.title, result.contentHash, result.size,
                   result.modifiedAt, result.pages, result.ingestedAt, result.summary, result.status,
                   result.error, result.graphAt);
        result.id = db.lastInsertRowId();
    }
    Statement insert = db.prepare("INSERT INTO chunks(document_id, ord, page, text, token_count, embedding) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
    for (const PondChunk &chunk : chunks) {
        insert.bindAll(*result.id, chunk.ord, chunk.page, chunk.text, chunk.tokenCount, embeddingBlob(chunk.embedding));
        insert.run();
        // Deleted passages' ids can come back for the new ones: the change removes before it adds.
        if (chunk.embedding)
            change.put.emplace_back(db.lastInsertRowId(), *chunk.embedding);
    }
    return result;
}

PondDocument PondStore::saveDocument(const PondDocument &document, const std::vector<PondChunk> &chunks)
{
    return saveDocuments({{document, chunks}}).front();
}

std::vector<PondDocument> PondStore::saveDocuments(const std::vector<std::pair<PondDocument, std::vector<PondChunk>>> &documents)
{
    if (documents.empty())
        return {};
    bool noted = false;
    std::vector<PondDocument> stored;
    try {
        stored = db->write([&](Connection &db) {
            std::vector<PondDocument> results;
            results.reserve(documents.size());
            VectorChange change;
            for (const auto &[document, chunks] : documents) {
                VectorChange one;
                results.push_back(writeDocument(db, document, chunks, one));
                // Removals of a later document may hit ids put by an earlier one: each document's
                // change keeps its own place in the order.
                if (!one.removed.empty()) {
                    if (!change.put.empty() || !change.removed.empty())
                        noteVectorChange(std::exchange(change, VectorChange()), noted);
                    change.removed = std::move(one.removed);
                }
                for (auto &row : one.put)
                    change.put.push_back(std::move(row));
            }
            if (!change.removed.empty() || !change.put.empty())
                noteVectorChange(std::move(change), noted);
            return results;
        });
    } catch (...) {
        // A write that failed after noting its change (at commit) must not leave the index ahead.
        reloadVectorsAfterFailure(noted);
        throw;
    }
    applyVectorChanges();
    return stored;
}

void PondStore::updateModified(const QString &path, const QDateTime &modifiedAt, qint64 size)
{
    db->write([&](Connection &db) {
        db.execute("UPDATE documents SET modified_at = ?, size = ? WHERE path = ?", modifiedAt, size, path);
    });
}

void PondStore::setSummary(qint64 documentId, const std::optional<QString> &summary)
{
    db->write([&](Connection &db) { db.execute("UPDATE documents SET summary = ? WHERE id = ?", summary, documentId); });
}

void PondStore::removeDocuments(const std::vector<QString> &paths)
{
    if (paths.empty())
        return;
    bool noted = false;
    try {
        db->write([&](Connection &db) {
            VectorChange change;
            Statement passages = db.prepare("SELECT c.id FROM chunks c JOIN documents d ON d.id = c.document_id WHERE d.path = ?");
            Statement remove = db.prepare("DELETE FROM documents WHERE path = ?");
            for (const QString &path : paths) {
                passages.bindAll(path);
                while (passages.step())
                    change.removed.push_back(passages.value<qint64>(0));
                passages.reset();
                remove.bindAll(path);
                remove.run();
            }
            db.execute("UPDATE entities SET mention_count = (SELECT COUNT(*) FROM mentions WHERE entity_id = entities.id)");
            db.execute("DELETE FROM entities WHERE mention_count = 0");
            if (!change.removed.empty())
                noteVectorChange(std::move(change), noted);
        });
    } catch (...) {
        reloadVectorsAfterFailure(noted);
        throw;
    }
    applyVectorChanges();
}

std::vector<PondChunk> PondStore::chunks(qint64 documentId)
{
    return db->read([documentId](Connection &db) {
        Statement rows = db.prepare("SELECT ord, page, text, token_count FROM chunks WHERE document_id = ? ORDER BY ord");
        rows.bindAll(documentId);
        std::vector<PondChunk> chunks;
        while (rows.step()) {
            PondChunk chunk;
            chunk.ord = rows.value<int>("ord");
            chunk.page = rows.value<std::optional<int>>("page");
            chunk.text = rows.value<QString>("text");
            chunk.tokenCount = rows.value<int>("token_count");
            chunks.push_back(std::move(chunk));
        }
        return chunks;
    });
}

std::optional<QString> PondStore::metaValue(const QString &key)
{
    return db->read([&key](Connection &db) -> std::optional<QString> {
        Statement row = db.prepare("SELECT value FROM meta WHERE key = ?");
        row.bindAll(key);
        if (!row.step())
            return std::nullopt;
        return row.value<QString>(0);
    });
}

void PondStore::setMeta(const QString &key, const QString &value)
{
    db->write([&](Connection &db) {
        db.execute("INSERT INTO meta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                   key, value);
    });
}

void PondStore::clearEmbeddings()
{
    bool noted = false;
    try {
        db->write([&](Connection &db) {
            db.execute("UPDATE chunks SET embedding = NULL");
            VectorChange change;
            change.whole = VectorIndex();
            noteVectorChange(std::move(change), noted);
        });
    } catch (...) {
        reloadVectorsAfterFailure(noted);
        throw;
    }
    applyVectorChanges();
}

std::vector<std::pair<qint64, QString>> PondStore::unembeddedChunks(int limit)
{
    return db->read([limit](Connection &db) {
        Statement rows = db.prepare("SELECT id, text FROM chunks WHERE embedding IS NULL LIMIT ?");
        rows.bindAll(limit);
        return GraphRows::passageTexts(rows);
    });
}

void PondStore::setEmbeddings(const std::vector<std::pair<qint64, std::vector<float>>> &embeddings)
{
    bool noted = false;
    try {
        db->write([&](Connection &db) {
            VectorChange change;
            Statement update = db.prepare("UPDATE chunks SET embedding = ? WHERE id = ?");
            for (const auto &[id, vector] : embeddings) {
                update.bindAll(encodeEmbedding(vector), id);
                update.run();
                if (db.changes() > 0) {
                    // A vector the index cannot hold (empty, or of another length) must not leave
                    // the passage's old one behind.
                    change.removed.push_back(id);
                    change.put.emplace_back(id, vector);
                }
            }
            if (!change.put.empty())
                noteVectorChange(std::move(change), noted);
        });
    } catch (...) {
        reloadVectorsAfterFailure(noted);
        throw;
    }
    applyVectorChanges();
}

void PondStore::reloadVectors()
{
    db->read([this](Connection &db) {
        VectorIndex index;
        bool leftOut = false;
        // Counting the passages reads only their smallest index, not their blobs: room for every
        // row is taken once, and each vector is decoded from the row straight into its place.
        Statement count = db.prepare("SELECT count(*) FROM chunks");
        const std::size_t passages = count.step() ? std::size_t(std::max<qint64>(0, count.value<qint64>(0))) : 0;
        Statement rows = db.prepare("SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL ORDER BY id");
        std::size_t width = 0;
        while (rows.step()) {
            const QByteArrayView blob = rows.blobView(1);
            const std::size_t floats = std::size_t(blob.size()) / 4;
            // A vector of no floats cannot be compared with anything and would break the row
            // layout of the matrix: it is left out.
            if (floats == 0)
                continue;
            if (width == 0) {
                width = floats;
                index.dimension = int(floats);
                index.ids.reserve(passages);
                index.matrix.reserve(passages * width);
            }
            if (floats != width) {
                leftOut = true;
                continue;
            }
            index.ids.push_back(rows.value<qint64>(0));
            const std::size_t at = index.matrix.size();
            index.matrix.resize(at + width);
            qFromLittleEndian<float>(blob.data(), qsizetype(width), index.matrix.data() + at);
        }
        VectorChange change;
        change.whole = std::move(index);
        change.mixed = leftOut;
        bool noted = false;
        noteVectorChange(std::move(change), noted);
    });
    applyVectorChanges();
}

void PondStore::reloadVectorsAfterFailure(bool noted)
{
    if (!noted)
        return;
    vectors.withLock([this](VectorIndex &) { m_vectorsStale = true; });
    try {
        reloadVectors();
    } catch (const std::exception &) {
        // Still stale: the next change reloads.
    }
}

void PondStore::noteVectorChange(VectorChange change, bool &noted)
{
    std::lock_guard guard(m_changesLock);
    m_changes.push_back(std::move(change));
    noted = true;
}

void PondStore::applyVectorChanges()
{
    const bool stale = vectors.withLock([this](VectorIndex &index) {
        std::vector<VectorChange> changes;
        {
            std::lock_guard guard(m_changesLock);
            changes.swap(m_changes);
        }
        for (VectorChange &change : changes) {
            if (change.whole) {
                index = std::move(*change.whole);
                m_vectorsStale = false;
                m_vectorsMixed = change.mixed;
                continue;
            }
            if (m_vectorsStale)
                continue;
            try {
                index.remove(change.removed);
                // A vector that does not fit the index may be one a whole read would keep (when
                // it is the first of its length): only a whole read can tell.
                for (const auto &[id, vector] : change.put) {
                    if (!index.put(id, vector) && !vector.empty())
                        m_vectorsStale = true;
                }
                // A whole read takes its dimension from the first stored vector; removing rows
                // can change which one that is when the database holds vectors of other lengths.
                if (m_vectorsMixed && !change.removed.empty())
                    m_vectorsStale = true;
            } catch (const std::exception &) {
                m_vectorsStale = true;
            }
        }
        return m_vectorsStale;
    });
    if (stale)
        reloadVectors();
}

int PondStore::vectorCount()
{
    return vectors.withLock([](VectorIndex &index) { return int(index.ids.size()); });
}

QByteArray PondStore::encodeEmbedding(const std::vector<float> &vector)
{
    QByteArray blob(qsizetype(vector.size() * 4), Qt::Uninitialized);
    char *out = blob.data();
    for (float element : vector) {
        quint32 bits;
        std::memcpy(&bits, &element, 4);
        qToLittleEndian(bits, out);
        out += 4;
    }
    return blob;
}

std::vector<float> PondStore::decodeEmbedding(const QByteArray &blob)
{
    std::vector<float> vector(std::size_t(blob.size() / 4));
    const char *in = blob.constData();
    for (float &element : vector) {
        const quint32 bits = qFromLittleEndian<quint32>(in);
        std::memcpy(&element, &bits, 4);
        in += 4;
    }
    return vector;
}

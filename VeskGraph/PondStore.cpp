#include "VeskGraph/PondStore.h"

#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondSchema.h"

#include <QtEndian>

#include <cstring>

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
    auto database = path ? Db::Database::open(*path, options) : Db::Database::openInMemory(options);
    auto store = std::make_shared<PondStore>(std::move(database));
    store->db->migrate({
        {QStringLiteral("v1"), [](Connection &db) { db.executeScript(PondSchema::v1); }},
        {QStringLiteral("v2"), [](Connection &db) { db.executeScript(PondSchema::v2); }},
    });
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

PondDocument PondStore::saveDocument(const PondDocument &document, const std::vector<PondChunk> &chunks)
{
    bool deletedPassages = false;
    bool anyVector = false;
    PondDocument stored = db->write([&](Connection &db) {
        PondDocument result = document;
        Statement existing = db.prepare("SELECT id FROM documents WHERE path = ?");
        existing.bindAll(document.path);
        if (existing.step()) {
            result.id = existing.value<qint64>(0);
            db.execute("DELETE FROM chunks WHERE document_id = ?", *result.id);
            deletedPassages = db.changes() > 0;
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
            if (chunk.embedding)
                anyVector = true;
        }
        return result;
    });
    // Deleted passages leave their vectors in the index, and their ids can come back for new
    // passages: reload whenever passages went, besides when vectors were stored.
    if (document.id || anyVector || deletedPassages)
        reloadVectors();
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
    db->write([&](Connection &db) {
        Statement remove = db.prepare("DELETE FROM documents WHERE path = ?");
        for (const QString &path : paths) {
            remove.bindAll(path);
            remove.run();
        }
        db.execute("UPDATE entities SET mention_count = (SELECT COUNT(*) FROM mentions WHERE entity_id = entities.id)");
        db.execute("DELETE FROM entities WHERE mention_count = 0");
    });
    reloadVectors();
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
    db->write([](Connection &db) { db.execute("UPDATE chunks SET embedding = NULL"); });
    reloadVectors();
}

std::vector<std::pair<qint64, QString>> PondStore::unembeddedChunks(int limit)
{
    return db->read([limit](Connection &db) {
        Statement rows = db.prepare("SELECT id, text FROM chunks WHERE embedding IS NULL LIMIT ?");
        rows.bindAll(limit);
        std::vector<std::pair<qint64, QString>> chunks;
        while (rows.step())
            chunks.emplace_back(rows.value<qint64>(0), rows.value<QString>(1));
        return chunks;
    });
}

void PondStore::setEmbeddings(const std::vector<std::pair<qint64, std::vector<float>>> &embeddings)
{
    db->write([&](Connection &db) {
        Statement update = db.prepare("UPDATE chunks SET embedding = ? WHERE id = ?");
        for (const auto &[id, vector] : embeddings) {
            update.bindAll(encodeEmbedding(vector), id);
            update.run();
        }
    });
    reloadVectors();
}

void PondStore::reloadVectors()
{
    VectorIndex index = db->read([](Connection &db) {
        VectorIndex index;
        Statement rows = db.prepare("SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL");
        while (rows.step()) {
            const std::vector<float> vector = decodeEmbedding(rows.value<QByteArray>(1));
            // A vector of no floats cannot be compared with anything and would break the row
            // layout of the matrix: it is left out.
            if (vector.empty())
                continue;
            if (index.dimension == 0)
                index.dimension = int(vector.size());
            if (vector.size() != std::size_t(index.dimension))
                continue;
            index.ids.push_back(rows.value<qint64>(0));
            index.matrix.insert(index.matrix.end(), vector.begin(), vector.end());
        }
        return index;
    });
    vectors.withLock([&index](VectorIndex &current) { current = std::move(index); });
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

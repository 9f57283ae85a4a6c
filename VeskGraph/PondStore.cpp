#include "VeskGraph/PondStore.h"

#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondSchema.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include <sys/mman.h>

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

// Backs the room of a matrix with memory on a thread of its own, a stretch ahead of the rows
// being decoded into it: on a large pond the kernel's faults for fresh pages cost about what
// reading the rows costs, and this way the two overlap. It only asks the kernel to map pages; it
// never touches what the matrix holds.
class PondPagesAhead {
public:
    PondPagesAhead(const float *room, std::size_t floats)
        : m_begin(reinterpret_cast<std::uintptr_t>(room)), m_end(m_begin + floats * sizeof(float)), m_reached(m_begin),
          m_thread([this] { run(); })
    {
    }
    PondPagesAhead(const PondPagesAhead &) = delete;
    PondPagesAhead &operator=(const PondPagesAhead &) = delete;
    ~PondPagesAhead()
    {
        m_stop = true;
        m_thread.join();
    }
    // The rows are written up to this many floats from the start.
    void reached(std::size_t floats) { m_reached.store(m_begin + floats * sizeof(float), std::memory_order_relaxed); }

private:
    void run()
    {
#ifdef MADV_POPULATE_WRITE
        constexpr std::uintptr_t page = 4096, step = std::uintptr_t(8) << 20, ahead = std::uintptr_t(256) << 20;
        std::uintptr_t at = (m_begin + page - 1) & ~(page - 1);
        const std::uintptr_t end = m_end & ~(page - 1);
        while (!m_stop && at < end) {
            // No further ahead than a stretch: rows the database turns out not to hold never
            // take memory.
            if (at >= m_reached.load(std::memory_order_relaxed) + ahead) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const std::uintptr_t to = std::min(end, at + step);
            if (madvise(reinterpret_cast<void *>(at), to - at, MADV_POPULATE_WRITE) != 0)
                return; // a kernel without it: the writes fault the pages in as before
            at = to;
        }
#endif
    }

    const std::uintptr_t m_begin;
    const std::uintptr_t m_end;
    std::atomic<std::uintptr_t> m_reached;
    std::atomic<bool> m_stop = false;
    std::thread m_thread; // last: it reads the members above
};

// Matrices of at least this many floats (64 MB) are backed ahead of their rows.
constexpr std::size_t pondPagesAheadFloats = std::size_t(16) << 20;

// Rows read per turn when an open index is brought up to date in place: 12 MB at 384 dimensions,
// a few milliseconds under the index's lock.
constexpr std::size_t reloadPieceRows = 8192;

} // namespace

PondStore::PondStore(std::shared_ptr<Db::Database> database) : db(std::move(database)) {}

std::shared_ptr<PondStore> PondStore::open(const std::optional<QString> &path)
{
    return openForWriting(path, true);
}

std::shared_ptr<PondStore> PondStore::openExisting(const QString &path)
{
    return openForWriting(path, false);
}

namespace {

std::vector<Db::Migration> pondMigrations()
{
    return {
        {QStringLiteral("v1"), [](Connection &db) { db.executeScript(PondSchema::v1); }},
        {QStringLiteral("v2"), [](Connection &db) { db.executeScript(PondSchema::v2); }},
        {QStringLiteral("v3"), [](Connection &db) { db.executeScript(PondSchema::v3); }},
        // Topics in the plural became one with their singular ("sockets" is "socket"): names stored
        // before are keyed again, so that a name found now meets its stored self.
        {QStringLiteral("v4"), [](Connection &db) { GraphRows::renormalise(db); }},
        // Days written without a year were once put in the year they were read in, and build numbers
        // ("1.1.4322") read as days: those dates are keyed again by what they write, off the timeline.
        {QStringLiteral("v5"), [](Connection &db) { GraphRows::renormalise(db); }},
        {QStringLiteral("v6"), [](Connection &db) { db.executeScript(PondSchema::v6); }},
        {QStringLiteral("v7"), [](Connection &db) { db.executeScript(PondSchema::v7); }},
    };
}

// A database that names a migration this build does not know was changed by a newer version,
// in ways this one cannot tell: it is neither migrated nor read.
void refuseNewer(Db::Database &database)
{
    const std::vector<QString> &known = PondStore::migrationNames();
    for (const QString &name : database.appliedMigrations()) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw PondStore::OpenError(PondStore::OpenError::Kind::newer);
    }
}

// Runs an opening step and tells a busy or damaged database as such.
template <typename Step>
auto told(Step &&step)
{
    try {
        return step();
    } catch (const Db::DatabaseError &error) {
        if (const auto kind = PondStore::OpenError::kindOf(error))
            throw PondStore::OpenError(*kind);
        throw;
    }
}

} // namespace

QString PondStore::OpenError::sentence(Kind kind)
{
    switch (kind) {
    case Kind::busy:
        return QStringLiteral("Another program is using this pond's database right now. Try again in a moment.");
    case Kind::damaged:
        return QStringLiteral("This pond's database can't be read: the file is damaged or isn't a pond database. "
                              "File Veskaroon leaves it as it is.");
    case Kind::newer:
        return QStringLiteral("This pond was made by a newer version of File Veskaroon. Update File Veskaroon to open "
                              "it; until then the pond is left as it is.");
    }
    return {};
}

std::optional<PondStore::OpenError::Kind> PondStore::OpenError::kindOf(const Db::DatabaseError &error)
{
    if (error.isBusy())
        return Kind::busy;
    if (error.isDamaged())
        return Kind::damaged;
    return std::nullopt;
}

const std::vector<QString> &PondStore::migrationNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const Db::Migration &migration : pondMigrations())
            out.push_back(migration.name);
        return out;
    }();
    return names;
}

void PondStore::checkFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    try {
        Db::Database::Options options;
        options.readOnly = true;
        options.create = false;
        const auto database = Db::Database::open(path, options);
        refuseNewer(*database);
    } catch (const Db::DatabaseError &error) {
        if (const auto kind = OpenError::kindOf(error))
            throw OpenError(*kind);
        // Anything else (a journal left by a crash, which only a writer may roll back) is for
        // the opening that writes to meet.
    }
}

std::shared_ptr<PondStore> PondStore::openForWriting(const std::optional<QString> &path, bool create)
{
    // Looked at before anything is written: even switching on the log writes the file's header.
    if (path)
        checkFile(*path);
    return told([&] {
        Db::Database::Options options;
        options.create = create;
        options.foreignKeys = true;
        // The ingest and the graph pass commit often: with the log a commit costs no sync, and the
        // companion host reads the pond while the application writes it.
        options.writeAheadLog = true;
        auto database = path ? Db::Database::open(*path, options) : Db::Database::openInMemory(options);
        auto store = std::make_shared<PondStore>(std::move(database));
        // Made between the look and now by someone else: still never migrated.
        refuseNewer(*store->db);
        store->db->migrate(pondMigrations());
        store->db->write([](Connection &db) {
            // The full-text index merges its segments as passages come in, reading back pages of the
            // earlier ones: with room for 16 MB of pages instead of SQLite's 2 MB, most of those
            // reads are served from memory, which takes about a seventh off the index's part of an
            // ingest (the writer's largest). The room is only taken as pages are read.
            db.executeScript("PRAGMA cache_size = -16384");
            db.executeScript(PondSchema::lookupIndexes);
            // Passages a writer stored for a later fill it never made (it was killed) become searchable.
            fillFullTextIn(db);
        });
        store->reloadVectors();
        return store;
    });
}

std::shared_ptr<PondStore> PondStore::openReadOnly(const QString &path)
{
    return told([&] {
        Db::Database::Options options;
        options.foreignKeys = true;
        options.readOnly = true;
        auto store = std::make_shared<PondStore>(Db::Database::open(path, options));
        refuseNewer(*store->db);
        store->reloadVectors();
        return store;
    });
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

// The statements of one write of documents, prepared once for all its documents.
struct PondStore::WriteStatements {
    explicit WriteStatements(Connection &connection)
        : db(connection), existing(db.prepare("SELECT id FROM documents WHERE path = ?")),
          old(db.prepare("SELECT id FROM chunks WHERE document_id = ?")),
          removePassages(db.prepare("DELETE FROM chunks WHERE document_id = ?")),
          update(db.prepare("UPDATE documents SET path = ?, folder = ?, title = ?, content_hash = ?, size = ?, "
                            "modified_at = ?, pages = ?, ingested_at = ?, summary = ?, status = ?, error = ?, "
                            "graph_at = ?, left_out_pages = ? WHERE id = ?")),
          insertDocument(db.prepare("INSERT INTO documents(path, folder, title, content_hash, size, modified_at, pages, "
                                    "ingested_at, summary, status, error, graph_at, left_out_pages) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          insertPassage(db.prepare("INSERT INTO chunks(document_id, ord, page, text, token_count, embedding) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"))
    {
    }
    Connection &db;
    Statement existing;
    Statement old;
    Statement removePassages;
    Statement update;
    Statement insertDocument;
    Statement insertPassage;
};

PondDocument PondStore::writeDocument(WriteStatements &statements, const PondDocument &document,
                                      const std::vector<PondChunk> &chunks, VectorChange &change)
{
    Connection &db = statements.db;
    PondDocument result = document;
    Statement &existing = statements.existing;
    existing.bindAll(document.path);
    const bool stored = existing.step();
    if (stored)
        result.id = existing.value<qint64>(0);
    existing.reset();
    if (stored) {
        Statement &old = statements.old;
        old.bindAll(*result.id);
        while (old.step())
            change.removed.push_back(old.value<qint64>(0));
        old.reset();
        statements.removePassages.bindAll(*result.id).run();
        statements.update
            .bindAll(result.path, result.folder, result.title, result.contentHash, result.size, result.modifiedAt,
                     result.pages, result.ingestedAt, result.summary, result.status, result.error, result.graphAt,
                     GraphRows::encodePageList(result.leftOutPages), *result.id)
            .run();
    } else {
        statements.insertDocument
            .bindAll(result.path, result.folder, result.title, result.contentHash, result.size, result.modifiedAt,
                     result.pages, result.ingestedAt, result.summary, result.status, result.error, result.graphAt,
                     GraphRows::encodePageList(result.leftOutPages))
            .run();
        result.id = db.lastInsertRowId();
    }
    Statement &insert = statements.insertPassage;
    for (const PondChunk &chunk : chunks) {
        insert.bindAll(*result.id, chunk.ord, chunk.page, chunk.text, chunk.tokenCount, embeddingBlob(chunk.embedding));
        insert.run();
        // Deleted passages' ids can come back for the new ones: the change removes before it adds.
        if (chunk.embedding)
            change.put.emplace_back(db.lastInsertRowId(), *chunk.embedding);
    }
    return result;
}

void PondStore::fillFullTextIn(Connection &db)
{
    Statement mark = db.prepare("SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?");
    mark.bindAll(QString::fromLatin1(PondSchema::fullTextMarkKey));
    if (!mark.step())
        return;
    const qint64 indexedTo = mark.value<qint64>(0);
    mark.reset();
    // One statement for the whole span: the index takes the passages in a few large pieces
    // instead of one small piece per passage, which is where the time of a row-by-row fill goes.
    db.execute("INSERT INTO chunks_fts(rowid, text) SELECT id, text FROM chunks WHERE id > ? ORDER BY id", indexedTo);
    db.execute("DELETE FROM meta WHERE key = ?", QString::fromLatin1(PondSchema::fullTextMarkKey));
}

void PondStore::fillFullText()
{
    db->write([](Connection &db) { fillFullTextIn(db); });
}

PondDocument PondStore::saveDocument(const PondDocument &document, const std::vector<PondChunk> &chunks)
{
    return saveDocuments({{document, chunks}}).front();
}

std::vector<PondDocument> PondStore::saveDocuments(const std::vector<std::pair<PondDocument, std::vector<PondChunk>>> &documents,
                                                  FullText fullText)
{
    if (documents.empty())
        return {};
    bool noted = false;
    std::vector<PondDocument> stored;
    try {
        stored = db->write([&](Connection &db) {
            const QString markKey = QString::fromLatin1(PondSchema::fullTextMarkKey);
            Statement mark = db.prepare("SELECT 1 FROM meta WHERE key = ?");
            mark.bindAll(markKey);
            const bool waiting = mark.step();
            mark.reset();
            if (fullText == FullText::later && !waiting) {
                // Every passage stored so far is indexed; the new ones get greater ids and wait.
                db.execute("INSERT INTO meta(key, value) SELECT ?, CAST(coalesce(max(id), 0) AS TEXT) FROM chunks", markKey);
            }
            WriteStatements statements(db);
            std::vector<PondDocument> results;
            results.reserve(documents.size());
            VectorChange change;
            for (const auto &[document, chunks] : documents) {
                VectorChange one;
                results.push_back(writeDocument(statements, document, chunks, one));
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
            if (fullText == FullText::now && waiting)
                fillFullTextIn(db);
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
        // The first stored vector of at least one float sets the dimension.
        Statement first = db.prepare("SELECT length(embedding) FROM chunks WHERE length(embedding) >= 4 ORDER BY id LIMIT 1");
        const std::size_t width = first.step() ? std::size_t(first.value<qint64>(0)) / 4 : 0;
        // This read sees every change noted so far, and none can be noted while it runs (writes
        // wait for the database's queue): the changes not yet applied are dropped.
        const bool inPlace = vectors.withLock([&](VectorIndex &index) {
            std::lock_guard guard(m_changesLock);
            m_changes.clear();
            return width > 0 && !index.ids.empty() && index.dimension == int(width);
        });
        if (inPlace)
            refreshVectorsInPlace(db, width);
        else
            readVectorsWhole(db);
    });
    applyVectorChanges();
}

void PondStore::readVectorsWhole(Connection &db)
{
    VectorIndex index;
    bool leftOut = false;
    // Counting the passages reads only their smallest index, not their blobs: room for every
    // row is taken once, and each vector is decoded from the row straight into its place.
    Statement count = db.prepare("SELECT count(*) FROM chunks");
    const std::size_t passages = count.step() ? std::size_t(std::max<qint64>(0, count.value<qint64>(0))) : 0;
    Statement rows = db.prepare("SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL ORDER BY id");
    std::size_t width = 0;
    std::optional<PondPagesAhead> pages;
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
            index.reserveRows(passages, width);
            if (index.matrix.capacity() >= pondPagesAheadFloats)
                pages.emplace(index.matrix.data(), index.matrix.capacity());
        }
        if (floats != width) {
            leftOut = true;
            continue;
        }
        index.ids.push_back(rows.value<qint64>(0));
        const std::size_t at = index.matrix.size();
        index.matrix.resize(at + width);
        qFromLittleEndian<float>(blob.data(), qsizetype(width), index.matrix.data() + at);
        if (pages && index.ids.size() % 1024 == 0)
            pages->reached(index.matrix.size());
    }
    pages.reset();
    // The old index is replaced once the new one is whole, so both are held for a moment; this
    // path is taken only when the old one is empty or of another dimension.
    VectorChange change;
    change.whole = std::move(index);
    change.mixed = leftOut;
    bool noted = false;
    noteVectorChange(std::move(change), noted);
}

void PondStore::refreshVectorsInPlace(Connection &db, std::size_t width)
{
    // A second whole matrix beside the open one would double the memory the index takes: the
    // rows are written over the open index a piece at a time instead, and searches wait for one
    // piece at most. Meanwhile a search sees each passage's old or new vector.
    Statement count = db.prepare("SELECT count(*) FROM chunks");
    const std::size_t passages = count.step() ? std::size_t(std::max<qint64>(0, count.value<qint64>(0))) : 0;
    std::vector<qint64> seen; // ascending, as the rows come
    std::vector<qint64> pieceIds;
    std::vector<float> piece;
    pieceIds.reserve(reloadPieceRows);
    piece.reserve(reloadPieceRows * width);
    bool leftOut = false;
    const auto merge = [&] {
        vectors.withLock([&](VectorIndex &index) {
            for (std::size_t i = 0; i < pieceIds.size(); ++i)
                index.put(pieceIds[i], piece.data() + i * width, width);
        });
        pieceIds.clear();
        piece.clear();
    };
    // Rows of new passages are appended: room for them is taken once rather than by doubling.
    vectors.withLock([&](VectorIndex &index) {
        if (index.matrix.capacity() < passages * width)
            index.reserveRows(passages, width);
    });
    Statement rows = db.prepare("SELECT id, embedding FROM chunks WHERE embedding IS NOT NULL ORDER BY id");
    while (rows.step()) {
        const QByteArrayView blob = rows.blobView(1);
        const std::size_t floats = std::size_t(blob.size()) / 4;
        if (floats == 0)
            continue;
        if (floats != width) {
            leftOut = true;
            continue;
        }
        const qint64 id = rows.value<qint64>(0);
        seen.push_back(id);
        pieceIds.push_back(id);
        const std::size_t at = piece.size();
        piece.resize(at + width);
        qFromLittleEndian<float>(blob.data(), qsizetype(width), piece.data() + at);
        if (pieceIds.size() == reloadPieceRows)
            merge();
    }
    merge();
    vectors.withLock([&](VectorIndex &index) {
        std::vector<qint64> gone;
        for (const qint64 id : index.ids) {
            if (!std::binary_search(seen.begin(), seen.end(), id))
                gone.push_back(id);
        }
        index.remove(gone);
        m_vectorsStale = false;
        m_vectorsMixed = leftOut;
    });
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

// ---- Refill with a new model ----------------------------------------------------------------

namespace {

// The new vectors of a refill. Made by the first refill write; a pond that never had one has
// no such table, and older versions of the application ignore it.
constexpr const char *refillTable = "CREATE TABLE IF NOT EXISTS refill_vectors (\n"
                                    "    chunk_id INTEGER PRIMARY KEY REFERENCES chunks(id) ON DELETE CASCADE,\n"
                                    "    embedding BLOB NOT NULL\n"
                                    ")";

bool hasRefillTable(Connection &db)
{
    Statement table = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'refill_vectors'");
    return table.step();
}

} // namespace

std::vector<std::pair<qint64, QString>> PondStore::refillPending(qint64 after, int limit)
{
    return db->read([after, limit](Connection &db) {
        if (!hasRefillTable(db)) {
            Statement rows = db.prepare("SELECT id, text FROM chunks WHERE id > ? ORDER BY id LIMIT ?");
            rows.bindAll(after, limit);
            return GraphRows::passageTexts(rows);
        }
        Statement rows = db.prepare("SELECT id, text FROM chunks WHERE id > ? "
                                    "AND id NOT IN (SELECT chunk_id FROM refill_vectors) ORDER BY id LIMIT ?");
        rows.bindAll(after, limit);
        return GraphRows::passageTexts(rows);
    });
}

int PondStore::refillCount()
{
    return db->read([](Connection &db) {
        if (!hasRefillTable(db))
            return 0;
        Statement count = db.prepare("SELECT count(*) FROM refill_vectors");
        return count.step() ? count.value<int>(0) : 0;
    });
}

void PondStore::putRefillVectors(const std::vector<std::pair<qint64, std::vector<float>>> &vectors)
{
    db->write([&](Connection &db) {
        db.execute(refillTable);
        // A passage deleted since it was read is left out (no row to refer to).
        Statement put = db.prepare("INSERT OR REPLACE INTO refill_vectors(chunk_id, embedding) "
                                   "SELECT id, ? FROM chunks WHERE id = ?");
        for (const auto &[id, vector] : vectors) {
            put.bindAll(encodeEmbedding(vector), id);
            put.run();
        }
    });
}

void PondStore::clearRefill()
{
    db->write([](Connection &db) {
        if (hasRefillTable(db))
            db.execute("DELETE FROM refill_vectors");
    });
}

bool PondStore::finishRefill(const QString &markKey, const QString &model)
{
    bool noted = false;
    bool finished = false;
    try {
        db->write([&](Connection &db) {
            if (!hasRefillTable(db)) {
                Statement any = db.prepare("SELECT 1 FROM chunks LIMIT 1");
                if (any.step())
                    return;
            } else {
                Statement missing = db.prepare("SELECT 1 FROM chunks WHERE id NOT IN (SELECT chunk_id FROM refill_vectors) LIMIT 1");
                if (missing.step())
                    return;
                db.execute("UPDATE chunks SET embedding = (SELECT embedding FROM refill_vectors WHERE chunk_id = chunks.id)");
                db.execute("DELETE FROM refill_vectors");
            }
            db.execute("INSERT INTO meta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       markKey, model);
            // The index of the new vectors replaces the old one at once: refreshed in place, a
            // search could meet old and new vectors side by side.
            readVectorsWhole(db);
            noted = true;
            finished = true;
        });
    } catch (...) {
        reloadVectorsAfterFailure(noted);
        throw;
    }
    applyVectorChanges();
    return finished;
}

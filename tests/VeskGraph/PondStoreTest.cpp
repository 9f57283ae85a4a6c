/*
 * Exercises PondStore against real SQLite files in a temporary directory, and in memory where no
 * file is needed. Most tests save documents with their passages through the store and then look
 * behind it, with plain SQL on its database or under the lock of its vector index. Three things
 * have to stay in step through each change: the tables, the full-text index over the passages, and
 * the vectors held in memory. Others take a file back to an earlier state and open it again, to
 * see which migrations run and what they do to the data.
 */
#include "VeskGraph/PondSchema.h"
#include "VeskGraph/PondStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using Db::Connection;
using Db::Statement;

namespace {

// Each test gets a directory of its own, so the default file name never meets a file from another
// test. The helpers reach into store.db and store.vectors directly, which lets a test compare the
// store's answers with what is really stored.
class PondStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("pond.sqlite")) const { return dir.filePath(name); }

    // The times carry milliseconds, .600 and .700, so a round trip that cut them off would not
    // compare equal. The id stays unset, as the store gives it out when saving.
    static PondDocument doc(const QString &path, const QString &title = QStringLiteral("Doc"))
    {
        PondDocument d;
        d.path = path;
        d.folder = QStringLiteral("/ponds/a");
        d.title = title;
        d.contentHash = QString(64, QLatin1Char('a'));
        d.size = 1234;
        d.modifiedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
        d.ingestedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 700), Qt::UTC);
        return d;
    }
    // A passage without a page, with the same 3 for every text. Leaving the embedding out means
    // none at all, which is not the same as passing an empty vector.
    static PondChunk chunk(int ord, const QString &text, std::optional<std::vector<float>> embedding = std::nullopt)
    {
        return PondChunk{ord, std::nullopt, text, 3, std::move(embedding)};
    }

    // Returns the first column of the first row, or -1 if there is no row. Text and blobs are
    // checked by putting the comparison into the SQL: it yields 1 when it holds and 0 when it does
    // not.
    static qint64 scalar(PondStore &store, const char *sql)
    {
        return store.db->read([sql](Connection &c) {
            Statement s = c.prepare(sql);
            return s.step() ? s.value<qint64>(0) : -1;
        });
    }
    // The query is FTS5 match syntax. The row ids found are passage ids, so they can be compared
    // with chunkIds().
    static std::vector<qint64> ftsMatches(PondStore &store, const QString &query)
    {
        return store.db->read([&query](Connection &c) {
            Statement s = c.prepare("SELECT rowid FROM chunks_fts WHERE chunks_fts MATCH ? ORDER BY rowid");
            s.bindAll(query);
            std::vector<qint64> ids;
            while (s.step())
                ids.push_back(s.value<qint64>(0));
            return ids;
        });
    }
    // Ids of every passage in the store, whatever its document, in ascending order. In a store
    // filled from empty the front one is the first passage saved.
    static std::vector<qint64> chunkIds(PondStore &store)
    {
        return store.db->read([](Connection &c) {
            Statement s = c.prepare("SELECT id FROM chunks ORDER BY id");
            std::vector<qint64> ids;
            while (s.step())
                ids.push_back(s.value<qint64>(0));
            return ids;
        });
    }
    // Two entities mentioned in the first passage, related there, and one entity with no mention.
    static void addGraph(PondStore &store, qint64 chunkId)
    {
        // The entity ids are fixed, so this works once per store and only while ids 1 to 3 are
        // free. The entities go in first because the mentions and the relation refer to them, and
        // each mention_count is written by hand to fit the mentions below.
        store.db->write([chunkId](Connection &c) {
            c.executeScript("INSERT INTO entities(id, type, name, normalized, mention_count) VALUES "
                            "(1, 'Person', 'Ada', 'ada', 1), (2, 'Place', 'Rome', 'rome', 1), (3, 'Person', 'Lone', 'lone', 0)");
            c.execute("INSERT INTO mentions(entity_id, chunk_id) VALUES (1, ?), (2, ?)", chunkId, chunkId);
            c.execute("INSERT INTO relations(source_id, target_id, type, chunk_id) VALUES (1, 2, 'lives_in', ?)", chunkId);
        });
    }
    // Gives the length of the vectors in the index, not how many there are; vectorCount() tells
    // that.
    static int vectorsIn(PondStore &store)
    {
        return store.vectors.withLock([](VectorIndex &index) { return index.dimension; });
    }
};

// Turns a database failure into its SQLite code and success into SQLITE_OK. An exception of
// another type passes through and fails the test.
int errorCode(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Db::DatabaseError &error) {
        return error.code();
    }
    return SQLITE_OK;
}

} // namespace

TEST_F(PondStoreTest, NewFileGetsBothMigrationsAndReopeningAppliesNone)
{
    {
        // The scope ends before the file is opened again, so what the second store shows has been
        // read from disk.
        auto store = PondStore::open(path());
        EXPECT_EQ(store->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
        store->saveDocument(doc("/a.txt"), {chunk(0, "hello")});
        store->setMeta("name", "Pond");
    }
    auto again = PondStore::open(path());
    EXPECT_EQ(again->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    EXPECT_EQ(again->documentCount(), 1);
    EXPECT_EQ(again->metaValue("name"), "Pond");
    // The schema is what the two scripts make, in their column order.
    EXPECT_EQ(scalar(*again, "SELECT cid FROM pragma_table_info('documents') WHERE name = 'graph_at'"), 12);
    EXPECT_EQ(scalar(*again, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 3);
}

TEST_F(PondStoreTest, FileAtV1GainsTheGraph)
{
    {
        Db::Database::Options options;
        auto db = Db::Database::open(path(), options);
        // Running only the first script, under its own name, leaves a file on which a later
        // opening finds v1 done and the rest still to do.
        db->migrate({{"v1", [](Connection &c) { c.executeScript(PondSchema::v1); }}});
        db->write([](Connection &c) {
            c.executeScript("INSERT INTO documents(path, folder, title, content_hash, size, modified_at, ingested_at) "
                            "VALUES ('/old.txt', '/f', 'Old', 'h', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        });
    }
    // Read-only, the v1 file still lists its documents; the graph tables are missing.
    {
        // A read-only opening cannot migrate, so the file is still at v1 here. Reading documents
        // has to cope with that and leave graphAt empty.
        auto readOnly = PondStore::openReadOnly(path());
        ASSERT_EQ(readOnly->documents().size(), 1u);
        EXPECT_EQ(readOnly->documents().front().graphAt, std::nullopt);
        EXPECT_NE(errorCode([&] { scalar(*readOnly, "SELECT COUNT(*) FROM entities"); }), SQLITE_OK);
    }
    auto store = PondStore::open(path());
    EXPECT_EQ(store->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    const auto old = store->document(QStringLiteral("/old.txt"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->graphAt, std::nullopt);
    // Stored times are text without a zone and are read as UTC.
    EXPECT_EQ(old->modifiedAt, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM entities"), 0);
}

TEST_F(PondStoreTest, ReadOnlyOpening)
{
    // Opening read-only never creates the file, unlike PondStore::open(), which starts a new pond
    // at a free path.
    EXPECT_EQ(errorCode([&] { PondStore::openReadOnly(path("missing.sqlite")); }), SQLITE_CANTOPEN);

    // A valid SQLite file that is no pond: opening it must fail on the missing tables and not give
    // an empty store.
    Db::Database::open(path("bare.sqlite"), {})->write([](Connection &c) { c.executeScript("CREATE TABLE other (x)"); });
    try {
        PondStore::openReadOnly(path("bare.sqlite"));
        ADD_FAILURE() << "an unmigrated file opened";
    } catch (const Db::DatabaseError &error) {
        EXPECT_TRUE(error.description().contains("no such table")) << error.description().toStdString();
    }

    {
        auto store = PondStore::open(path());
        store->saveDocument(doc("/a.txt"), {chunk(0, "one", std::vector<float>{1, 0})});
    }
    auto store = PondStore::openReadOnly(path());
    // The vector was saved by another store that is closed by now, so opening must have loaded the
    // index from the file.
    EXPECT_EQ(store->vectorCount(), 1);
    EXPECT_EQ(store->documentCount(), 1);
    const std::vector<std::function<void()>> writes = {
        [&] { store->setMeta("k", "v"); },
        [&] { store->saveDocument(doc("/b.txt"), {}); },
        [&] { store->removeDocuments({"/a.txt"}); },
        [&] { store->clearEmbeddings(); },
    };
    for (const auto &write : writes)
        EXPECT_EQ(errorCode(write), SQLITE_READONLY);
    EXPECT_EQ(store->documentCount(), 1);
    // The refused clearEmbeddings() must not have emptied the index in memory either, or the store
    // would disagree with its file.
    EXPECT_EQ(store->vectorCount(), 1);
}

TEST_F(PondStoreTest, AReadOnlyStoreReadsWhatAnOpenWriterCommitted)
{
    // The application keeps its pond open and writing while the companion host serves it.
    auto writer = PondStore::open(path());
    // With a write-ahead log a reader can work while the writer keeps the file open; the two would
    // otherwise lock each other out during a commit.
    EXPECT_TRUE(writer->db->isWriteAheadLogged());
    writer->saveDocument(doc("/a.txt", "A"), {chunk(0, "harbour survey", std::vector<float>{1, 0})});
    auto reader = PondStore::openReadOnly(path());
    EXPECT_EQ(reader->documentCount(), 1);
    EXPECT_EQ(reader->vectorCount(), 1);

    writer->saveDocument(doc("/b.txt", "B"), {chunk(0, "council letter", std::vector<float>{0, 1})});
    // The count is asked of the database and shows the new commit at once. The vectors are the
    // reader's own copy in memory, so it has to reload them before it can rely on finding the
    // second one.
    EXPECT_EQ(reader->documentCount(), 2);
    reader->reloadVectors();
    EXPECT_EQ(reader->vectorCount(), 2);
    // Both halves of the search point to B: only its passage holds the word, and its vector equals
    // the query while A's is at a right angle to it.
    const auto hits = reader->hybridSearch(QStringLiteral("council"), std::vector<float>{0, 1}, 5);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().title, "B");
    EXPECT_EQ(errorCode([&] { reader->setMeta("k", "v"); }), SQLITE_READONLY);
}

TEST_F(PondStoreTest, InMemoryStoreStartsEmpty)
{
    // No path means a database in memory. This one is dropped with its document, and the next must
    // not see anything of it.
    PondStore::open(std::nullopt)->saveDocument(doc("/a.txt"), {});
    auto store = PondStore::open(std::nullopt);
    EXPECT_EQ(store->documentCount(), 0);
    EXPECT_EQ(store->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
}

TEST_F(PondStoreTest, SchemaCascadesAndConstraints)
{
    auto store = PondStore::open(path());
    // Three passages share the word "river", two of them in the document deleted below, so the
    // count of matches has to fall from 3 to 1.
    const auto a = store->saveDocument(doc("/a.txt"), {chunk(0, "alpha river"), chunk(1, "beta river")});
    store->saveDocument(doc("/b.txt"), {chunk(0, "gamma river")});
    const qint64 first = chunkIds(*store).front();
    addGraph(*store, first);
    ASSERT_EQ(ftsMatches(*store, "river").size(), 3u);

    // Plain SQL instead of removeDocuments(), so that only the schema's own cascades and triggers
    // are at work.
    store->db->write([&](Connection &c) { c.execute("DELETE FROM documents WHERE id = ?", *a.id); });
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM chunks"), 1);
    EXPECT_EQ(ftsMatches(*store, "river").size(), 1u);
    EXPECT_TRUE(ftsMatches(*store, "alpha").empty());
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM mentions"), 0);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM relations"), 0);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM entities"), 3); // a plain delete keeps entities
    // This insert adds no row. It is the FTS5 command that checks the index and raises an error if
    // it finds it inconsistent.
    EXPECT_NO_THROW(store->db->write(
        [](Connection &c) { c.executeScript("INSERT INTO chunks_fts(chunks_fts) VALUES ('integrity-check')"); }));

    // Run in this order against the entities left over from above. A passage needs an existing
    // document. Type and normalized name together are unique, so a second Person "ada" is refused
    // and a Place "ada" is not. Relations may repeat and need no passage.
    const std::vector<std::pair<const char *, bool>> statements = {
        {"INSERT INTO chunks(document_id, ord, text, token_count) VALUES (999, 0, 't', 1)", false},
        {"INSERT INTO entities(type, name, normalized) VALUES ('Person', 'ADA', 'ada')", false},
        {"INSERT INTO entities(type, name, normalized) VALUES ('Place', 'Ada', 'ada')", true},
        {"INSERT INTO relations(source_id, target_id, type) VALUES (1, 2, 'knows')", true},
        {"INSERT INTO relations(source_id, target_id, type) VALUES (1, 2, 'knows')", true},
    };
    for (const auto &[sql, accepted] : statements) {
        // Each statement is a write of its own, so a refused one does not undo its neighbours. The
        // init capture makes a plain variable of the structured binding, which the inner lambda
        // can then capture.
        const int code = errorCode([&, sql = sql] { store->db->write([sql](Connection &c) { c.execute(sql); }); });
        EXPECT_EQ(code == SQLITE_OK, accepted) << sql;
    }
}

TEST_F(PondStoreTest, EmbeddingUpdateLeavesTheFullTextIndexAlone)
{
    auto store = PondStore::open(path());
    store->saveDocument(doc("/a.txt"), {chunk(0, "quiet lake")});
    const qint64 id = chunkIds(*store).front();
    // Reads the blocks FTS5 itself keeps for the index. Comparing their bytes shows whether the
    // index was written at all, which a search could not tell if the same words had merely been
    // indexed again.
    const auto ftsData = [&] {
        return store->db->read([](Connection &c) {
            QByteArray all;
            Statement s = c.prepare("SELECT id, block FROM chunks_fts_data ORDER BY id");
            while (s.step())
                all += QByteArray::number(s.value<qint64>(0)) + s.value<QByteArray>(1);
            return all;
        });
    };
    const QByteArray before = ftsData();
    store->setEmbeddings({{id, {0.5f, 0.5f}}});
    EXPECT_EQ(ftsData(), before);

    // The counterpart: a change of the text does have to reach the index, and the old words must
    // stop matching.
    store->db->write([id](Connection &c) { c.execute("UPDATE chunks SET text = 'stormy sea' WHERE id = ?", id); });
    EXPECT_NE(ftsData(), before);
    EXPECT_TRUE(ftsMatches(*store, "lake").empty());
    EXPECT_EQ(ftsMatches(*store, "seas"), (std::vector<qint64>{id})); // porter stemming
}

TEST_F(PondStoreTest, DocumentsRoundTripAndOrderByTitle)
{
    auto store = PondStore::open(path());
    // Every optional field is filled, so the comparisons below would notice a column that is not
    // written or not read back.
    PondDocument full = doc("/x/Beta.pdf", "beta");
    full.pages = 12;
    full.summary = "A summary";
    full.status = "failed";
    full.error = "Unreadable";
    full.graphAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    const PondDocument stored = store->saveDocument(full, {});
    ASSERT_TRUE(stored.id);
    // The id is the one field the store fills in itself; with it copied over, everything else has
    // to be equal.
    full.id = stored.id;
    EXPECT_EQ(stored, full);
    EXPECT_EQ(store->document(*stored.id), full);
    EXPECT_EQ(store->document(QStringLiteral("/x/Beta.pdf")), full);
    EXPECT_EQ(store->document(qint64(999)), std::nullopt);
    EXPECT_EQ(store->document(QStringLiteral("/none")), std::nullopt);
    EXPECT_EQ(stored.url().toLocalFile(), "/x/Beta.pdf");

    for (const char *title : {"Alpha", "delta", "Charlie"})
        store->saveDocument(doc(QStringLiteral("/x/%1").arg(title), title), {});
    std::vector<QString> titles;
    for (const auto &d : store->documents())
        titles.push_back(d.title);
    // The order ignores case. By code point "Charlie" would come before "beta", since capitals
    // sort ahead of small letters.
    EXPECT_EQ(titles, (std::vector<QString>{"Alpha", "beta", "Charlie", "delta"}));
    EXPECT_EQ(store->documentCount(), 4);

    // 12:00 at one hour ahead of UTC is 11:00 UTC, which is what the column holds below. QDateTime
    // compares moments, so the value read back still equals this one.
    const QDateTime later(QDate(2025, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600);
    store->updateModified("/x/Beta.pdf", later, 99);
    store->setSummary(*stored.id, std::nullopt);
    const auto updated = store->document(*stored.id);
    EXPECT_EQ(updated->modifiedAt, later);
    EXPECT_EQ(updated->size, 99);
    EXPECT_EQ(updated->summary, std::nullopt);
    EXPECT_EQ(scalar(*store, "SELECT modified_at = '2025-01-01 11:00:00.000' FROM documents WHERE path = '/x/Beta.pdf'"), 1);

    // A store that cannot count counts 0.
    store->db->write([](Connection &c) { c.executeScript("PRAGMA foreign_keys = OFF; DROP TABLE documents;"); });
    EXPECT_EQ(store->documentCount(), 0);
}

TEST_F(PondStoreTest, SaveDocumentKeepsTheIdAndReplacesPassages)
{
    auto store = PondStore::open(path());
    PondDocument first = doc("/a.txt");
    first.graphAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    first.summary = "old";
    const qint64 id = *store->saveDocument(first, {chunk(0, "old words"), chunk(1, "more old words")}).id;
    const auto oldIds = chunkIds(*store);
    // Hangs mentions and a relation on a passage that the next save replaces, so they have to go
    // with it.
    addGraph(*store, oldIds.front());

    // No id, graph time or summary is given. The path alone finds the stored row, which keeps its
    // id, and the empty fields overwrite the old values instead of being merged with them.
    PondDocument second = doc("/a.txt", "New title");
    const PondChunk paged{0, 2, "fresh words", 5, std::nullopt};
    const PondDocument stored = store->saveDocument(second, {paged});
    EXPECT_EQ(stored.id, id);
    second.id = id;
    EXPECT_EQ(store->document(id), second); // every column, graph_at and summary included
    EXPECT_EQ(store->chunks(id), (std::vector<PondChunk>{paged}));
    EXPECT_TRUE(ftsMatches(*store, "old").empty());
    // The match is compared with all passage ids, so this also shows that the new passage is the
    // only one left.
    EXPECT_EQ(ftsMatches(*store, "fresh"), chunkIds(*store));
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM mentions"), 0);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM relations"), 0);
    EXPECT_EQ(store->documentCount(), 1);
}

TEST_F(PondStoreTest, FailedSaveStoresNothing)
{
    auto store = PondStore::open(path());
    store->db->write([](Connection &c) {
        // Lets the first passage through and stops the second, so the save breaks off after part
        // of it has been written.
        c.executeScript("CREATE TRIGGER refuse BEFORE INSERT ON chunks WHEN new.text = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    EXPECT_THROW(store->saveDocument(doc("/a.txt"), {chunk(0, "fine", std::vector<float>{1}), chunk(1, "boom")}),
                 Db::DatabaseError);
    EXPECT_EQ(store->documentCount(), 0);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM chunks"), 0);
    // "fine" came with a vector. It must not enter the index unless the whole save is committed,
    // or searches would find a passage that does not exist.
    EXPECT_EQ(store->vectorCount(), 0);
}

TEST_F(PondStoreTest, EmbeddingBlobs)
{
    auto store = PondStore::open(path());
    const qint64 docId = *store->saveDocument(doc("/a.txt"), {chunk(0, "empty", std::vector<float>{}), chunk(1, "none"),
                                                              chunk(2, "full", std::vector<float>{1.5f, -2})}).id;
    // An empty vector and no vector are stored differently, as a blob of length 0 and as NULL.
    EXPECT_EQ(scalar(*store, "SELECT typeof(embedding) = 'blob' AND length(embedding) = 0 FROM chunks WHERE ord = 0"), 1);
    EXPECT_EQ(scalar(*store, "SELECT embedding IS NULL FROM chunks WHERE ord = 1"), 1);
    // Floats are stored as four bytes each, lowest byte first: 1.5 is 0x3FC00000 and becomes
    // 0000C03F, -2 is 0xC0000000 and becomes 000000C0.
    EXPECT_EQ(scalar(*store, "SELECT hex(embedding) = '0000C03F000000C0' FROM chunks WHERE ord = 2"), 1);
    // Only NULL counts as still to be embedded. The empty vector is not offered again, yet it adds
    // nothing to the index, so of three passages one is pending and one is in the index.
    const auto unembedded = store->unembeddedChunks(64);
    ASSERT_EQ(unembedded.size(), 1u);
    EXPECT_EQ(unembedded.front().second, "none");
    EXPECT_EQ(store->vectorCount(), 1);
    EXPECT_TRUE(store->chunks(docId).front().embedding == std::nullopt);

    // Ten bytes hold two floats; the trailing bytes are ignored.
    EXPECT_EQ(PondStore::decodeEmbedding(QByteArray::fromHex("0000803F00000040FFFF")), (std::vector<float>{1, 2}));
    // Written past the store, so the index in memory knows nothing of it until reloadVectors()
    // reads the column again.
    store->db->write([](Connection &c) {
        c.executeScript("UPDATE chunks SET embedding = x'0000803F00000040FFFF' WHERE ord = 2");
    });
    store->reloadVectors();
    store->vectors.withLock([](VectorIndex &index) {
        EXPECT_EQ(index.dimension, 2);
        // The matrix holds the values as stored, not scaled to length 1, and the passage with the
        // empty blob leaves no row in it.
        EXPECT_EQ(index.matrix, (std::vector<float>{1, 2}));
    });
}

TEST_F(PondStoreTest, FirstVectorLengthWins)
{
    auto store = PondStore::open(path());
    // The first vector sets the length to 3. The second has two numbers and is left out of the
    // index, though its passage is saved like the others.
    store->saveDocument(doc("/a.txt"), {chunk(0, "a", std::vector<float>{1, 0, 0}), chunk(1, "b", std::vector<float>{1, 0}),
                                        chunk(2, "c", std::vector<float>{0, 1, 0})});
    EXPECT_EQ(store->vectorCount(), 2);
    EXPECT_EQ(vectorsIn(*store), 3);
    const auto ids = chunkIds(*store);
    const auto hits = store->vectors.withLock([](VectorIndex &index) { return index.search({0, 1, 0}, 5); });
    ASSERT_EQ(hits.size(), 2u);
    // Hits come as passage id and score, the best first. The third passage equals the query and
    // scores 1; its id must still be its own although the passage before it has no row in the
    // index.
    EXPECT_EQ(hits.front(), (std::pair<qint64, float>(ids[2], 1.f)));
}

TEST_F(PondStoreTest, ResavingWithoutVectorsDropsTheOldVectors)
{
    auto store = PondStore::open(path());
    store->saveDocument(doc("/a.txt"), {chunk(0, "a", std::vector<float>{1, 0}), chunk(1, "b", std::vector<float>{0, 1})});
    const auto oldIds = chunkIds(*store);
    EXPECT_EQ(store->vectorCount(), 2);

    // Given again without an id and without vectors: the new passages take the freed ids.
    store->saveDocument(doc("/a.txt"), {chunk(0, "c"), chunk(1, "d")});
    EXPECT_EQ(chunkIds(*store), oldIds);
    // Because the ids are used again, a vector left over from "a" would now be taken for one of
    // "c". Saving therefore has to drop the vectors of the replaced passages even when no new ones
    // come.
    EXPECT_EQ(store->vectorCount(), 0);
    EXPECT_TRUE(store->vectors.withLock([](VectorIndex &index) { return index.search({1, 0}, 50); }).empty());
}

TEST_F(PondStoreTest, RemoveDocuments)
{
    auto store = PondStore::open(path());
    store->saveDocument(doc("/a.txt"), {chunk(0, "a", std::vector<float>{1, 0})});
    store->saveDocument(doc("/b.txt"), {chunk(0, "b", std::vector<float>{0, 1})});
    // Ada and Rome are mentioned only in a.txt; the third entity starts with no mention at all.
    addGraph(*store, chunkIds(*store).front());

    store->removeDocuments({});
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM entities"), 3); // no recount ran

    // A list that is not empty starts the recount even if none of its paths is stored. It removes
    // entities without a mention, here the third one.
    store->removeDocuments({"/not-stored.txt"});
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM entities"), 2); // the entity without mentions went
    EXPECT_EQ(store->documentCount(), 2);

    // With a.txt go its passage and both mentions, so the recount finds Ada and Rome unmentioned
    // and removes them, and their relation goes too. The unknown path does not stop the known one
    // from being removed.
    store->removeDocuments({"/a.txt", "/missing.txt"});
    EXPECT_EQ(store->documentCount(), 1);
    EXPECT_EQ(store->vectorCount(), 1);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM entities"), 0);
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM relations"), 0);
}

TEST_F(PondStoreTest, Embeddings)
{
    auto store = PondStore::open(path());
    std::vector<PondChunk> many;
    for (int i = 0; i < 5; ++i)
        many.push_back(chunk(i, QStringLiteral("text %1").arg(i), std::vector<float>{1, float(i)}));
    store->saveDocument(doc("/a.txt"), many);
    EXPECT_EQ(store->vectorCount(), 5);

    // Clears the column and the index but leaves the passages, which all become pending again.
    store->clearEmbeddings();
    EXPECT_EQ(store->vectorCount(), 0);
    // The argument is a limit: three of the five pending passages are returned.
    EXPECT_EQ(store->unembeddedChunks(3).size(), 3u);
    const auto all = store->unembeddedChunks(64);
    ASSERT_EQ(all.size(), 5u);

    // A pair for a passage that is gone changes nothing and does not fail.
    store->setEmbeddings({{all[0].first, {1, 0}}, {9999, {1, 1}}, {all[1].first, {0, 1}}});
    // Two of the three pairs have a passage. Id 9999 must not reach the index either, where it
    // would be a hit without a text.
    EXPECT_EQ(store->vectorCount(), 2);
    EXPECT_EQ(store->unembeddedChunks(64).size(), 3u);

    // A failing pair leaves every pair unwritten and the index as it was.
    store->db->write([](Connection &c) {
        // A TEMP trigger exists only for the connection that made it, so this one works because
        // setEmbeddings() writes over the same connection.
        c.executeScript("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF embedding ON chunks WHEN old.text = 'text 3' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // The first pair would succeed alone and the second hits the trigger. Both are one
    // transaction, so the first is rolled back as well.
    EXPECT_THROW(store->setEmbeddings({{all[2].first, {1, 2}}, {all[3].first, {1, 3}}}), Db::DatabaseError);
    EXPECT_EQ(store->unembeddedChunks(64).size(), 3u);
    EXPECT_EQ(store->vectorCount(), 2);
}

TEST_F(PondStoreTest, Meta)
{
    auto store = PondStore::open(path());
    EXPECT_EQ(store->metaValue("embedder"), std::nullopt);
    store->setMeta("embedder", "one");
    store->setMeta("embedder", "two");
    // The quote and the semicolon have to come back unchanged, which they do when the value is
    // bound as a parameter and not pasted into the statement.
    store->setMeta("name", "Pond ' ; DROP TABLE meta; --");
    EXPECT_EQ(store->metaValue("embedder"), "two");
    EXPECT_EQ(store->metaValue("name"), "Pond ' ; DROP TABLE meta; --");
}

// A pond chunked when a lone first piece opened the next passage whole holds that text once after
// opening: the longer passage keeps the mentions, relations and page of the one that goes.
TEST_F(PondStoreTest, APassageStoredAgainWholeAtTheStartOfTheNextIsDroppedOnOpening)
{
    const QString a = QStringLiteral("Ada Lovelace wrote the notes in London.");
    const QString b = QStringLiteral("Babbage built the engine.");
    const QString c = QStringLiteral("Menabrea described it.");
    qint64 first = 0;
    {
        auto store = PondStore::open(path());
        // The first passage is the whole opening of the second and will be dropped. The second is
        // not dropped in turn, since only its last part, and not all of it, opens the third.
        store->saveDocument(doc("/a.txt"), {PondChunk{0, 1, a, 3, std::nullopt}, PondChunk{1, 2, a + "\n\n" + b, 3, std::nullopt},
                                            PondChunk{2, 2, b + "\n\n" + c, 3, std::nullopt}});
        // Here the repeated text stands at the end of the next passage, not at its start, so
        // nothing may be dropped.
        store->saveDocument(doc("/b.txt", "Other"), {chunk(0, a), chunk(1, c + "\n\n" + a)});
        first = chunkIds(*store).front();
        addGraph(*store, first);
        // Inside this lambda c is the connection and hides the text of the same name. first + 1 is
        // the longer passage of a.txt, as its passages were inserted one after another.
        store->db->write([first](Connection &c) {
            c.execute("INSERT INTO mentions(entity_id, chunk_id) VALUES (2, ?)", first + 1);
            // With its record gone, v6 runs again on the next opening, this time over the passages
            // saved above.
            c.execute("DELETE FROM applied_migrations WHERE name = 'v6'");
        });
    }
    auto store = PondStore::open(path());
    const auto document = store->document(QStringLiteral("/a.txt"));
    ASSERT_TRUE(document && document->id);
    const auto passages = store->chunks(*document->id);
    // Of three passages two remain. The longer one moves up to position 0 and takes page 1 from
    // the dropped one in place of its own page 2, and the last moves up to 1.
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0].text, a + "\n\n" + b);
    EXPECT_EQ(passages[0].ord, 0);
    EXPECT_EQ(passages[0].page, 1);
    EXPECT_EQ(passages[1].ord, 1);
    // The other document repeats nothing whole and keeps both passages.
    EXPECT_EQ(store->chunks(*store->document(QStringLiteral("/b.txt"))->id).size(), 2u);

    // Before the opening there were three mentions, two on the dropped passage and one of Rome on
    // the longer. Both move over, and Rome's two become one, so the total is 2 and each entity
    // counts 1.
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM mentions"), 2);
    EXPECT_EQ(scalar(*store, "SELECT mention_count FROM entities WHERE id = 1"), 1);
    EXPECT_EQ(scalar(*store, "SELECT mention_count FROM entities WHERE id = 2"), 1);
    // The relation has moved to the longer passage. Had it stayed on the dropped one, the cascade
    // would have deleted it.
    EXPECT_EQ(scalar(*store, "SELECT COUNT(*) FROM relations"), 1);
    EXPECT_EQ(ftsMatches(*store, QStringLiteral("Babbage")).size(), 2u);
    EXPECT_EQ(ftsMatches(*store, QStringLiteral("Lovelace")).size(), 3u); // one in a.txt, two in b.txt
}

// The pages a reader left out come back with their document, sorted and once each; a document
// saved again with every page read has none; a failed one never keeps them.
TEST_F(PondStoreTest, PagesLeftOutAreStoredWithTheirDocument)
{
    auto store = PondStore::open(path());
    PondDocument thesis = doc("/thesis.pdf", "Thesis");
    thesis.pages = 9;
    thesis.leftOutPages = {3, 7};
    store->saveDocument(thesis, {chunk(0, "Chapter one")});
    store->saveDocument(doc("/plain.txt", "Plain"), {chunk(0, "plain")});
    {
        // A second store on the same file, so the pages are read from the database and cannot be
        // left over in the first store.
        auto again = PondStore::open(path());
        EXPECT_EQ(again->document(QStringLiteral("/thesis.pdf"))->leftOutPages, (QList<int>{3, 7}));
        EXPECT_TRUE(again->document(QStringLiteral("/plain.txt"))->leftOutPages.isEmpty());
        const auto listed = again->documents();
        ASSERT_EQ(listed.size(), 2u);
        // Documents are listed by title, Plain before Thesis, so the last one is the thesis.
        EXPECT_EQ(listed.back().leftOutPages, (QList<int>{3, 7}));
        // A document with nothing left out stores NULL and not an empty list; that is only the
        // plain one.
        EXPECT_EQ(scalar(*again, "SELECT COUNT(*) FROM documents WHERE left_out_pages IS NULL"), 1);
    }
    thesis.leftOutPages = {};
    store->saveDocument(thesis, {chunk(0, "Chapter one")});
    EXPECT_TRUE(store->document(QStringLiteral("/thesis.pdf"))->leftOutPages.isEmpty());

    // What another program wrote into the column is read for the pages it names, nothing more.
    const std::vector<std::pair<const char *, QList<int>>> columns = {
        {"[7, 3, 3]", {3, 7}}, {"[0, -2, 4.5, \"5\", 6]", {6}}, {"not json", {}}, {"{\"a\": 1}", {}}, {"[]", {}}};
    // Repeats are dropped and the rest sorted, so 7, 3, 3 gives 3 and 7. In the second case 0 and
    // -2 are no page numbers, 4.5 is not whole and "5" is a string, which leaves 6. Text that is
    // not a JSON array gives no pages and no error.
    for (const auto &[column, pages] : columns) {
        SCOPED_TRACE(column);
        store->db->write([&column = column](Connection &c) {
            c.execute("UPDATE documents SET left_out_pages = ? WHERE path = '/thesis.pdf'", QString::fromUtf8(column));
        });
        EXPECT_EQ(store->document(QStringLiteral("/thesis.pdf"))->leftOutPages, pages);
    }
}

// A pond made before pages could be left out opens with every document whole; read-only (as the
// companion host reads it) it is listed before the column exists.
TEST_F(PondStoreTest, APondFromBeforePagesWereLeftOutGainsTheColumnOnOpening)
{
    {
        auto store = PondStore::open(path());
        store->saveDocument(doc("/old.pdf", "Old"), {chunk(0, "old text")});
        store->db->write([](Connection &c) {
            // Both the record and the column have to go. With the record still there v7 would be
            // skipped, and with the column still there it could not be added again.
            c.execute("DELETE FROM applied_migrations WHERE name = 'v7'");
            c.executeScript("ALTER TABLE documents DROP COLUMN left_out_pages");
        });
    }
    {
        // Read-only, v7 cannot run, so documents() has to manage without the column and report no
        // pages left out.
        auto readOnly = PondStore::openReadOnly(path());
        const auto listed = readOnly->documents();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_TRUE(listed.front().leftOutPages.isEmpty());
    }
    auto store = PondStore::open(path());
    EXPECT_EQ(store->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    EXPECT_TRUE(store->document(QStringLiteral("/old.pdf"))->leftOutPages.isEmpty());
    EXPECT_EQ(store->chunks(*store->document(QStringLiteral("/old.pdf"))->id).size(), 1u);
    // Saving the same document again with a page left out shows that the added column can be
    // written as well as read.
    PondDocument old = *store->document(QStringLiteral("/old.pdf"));
    old.leftOutPages = {2};
    store->saveDocument(old, {chunk(0, "old text")});
    EXPECT_EQ(store->document(QStringLiteral("/old.pdf"))->leftOutPages, (QList<int>{2}));
}

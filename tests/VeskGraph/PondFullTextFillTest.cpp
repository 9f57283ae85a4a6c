// Passages stored for a later fill of the full-text index: what search finds before and after the
// fill, every change made while they wait, a pond left with waiting passages, and a pond written
// with the earlier triggers. The index is checked against the passages themselves each time.

#include "VeskGraph/PondSchema.h"
#include "VeskGraph/PondStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using Db::Connection;
using Db::Statement;

namespace {

// Everything but the path is fixed, so storing the same path again brings the same hash, size and
// dates, and only the passages tell the two versions apart.
PondDocument fillDocument(const QString &path)
{
    PondDocument d;
    d.path = path;
    d.folder = QStringLiteral("/ponds/a");
    d.title = QStringLiteral("Doc");
    d.contentHash = QString(64, QLatin1Char('a'));
    d.size = 1;
    d.modifiedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC);
    d.ingestedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5), Qt::UTC);
    return d;
}

// Passages are numbered from 0 in list order, because each takes the vector's size before it is
// pushed: two texts give 0 and 1. The 3 is fixed and does not follow the text.
std::vector<PondChunk> fillPassages(const QStringList &texts)
{
    std::vector<PondChunk> chunks;
    for (const QString &text : texts)
        chunks.push_back(PondChunk{int(chunks.size()), std::nullopt, text, 3, std::nullopt});
    return chunks;
}

// Counts through the index alone, so a passage that is stored but not yet filled in is not
// counted. The word is read as an FTS5 query. A result of -1 means the query gave no row, which no
// real count can be mistaken for.
int fillMatches(PondStore &store, const QString &word)
{
    return store.db->read([&word](Connection &c) {
        Statement s = c.prepare("SELECT COUNT(*) FROM chunks_fts WHERE chunks_fts MATCH ?");
        s.bindAll(word);
        return s.step() ? s.value<int>(0) : -1;
    });
}

// The presence of the mark is what tells that passages wait; its value is not looked at.
bool fillWaits(PondStore &store)
{
    return store.metaValue(QString::fromLatin1(PondSchema::fullTextMarkKey)).has_value();
}

// The index holds exactly the passages, each with its current text (the check reads them back).
void expectIndexWhole(PondStore &store)
{
    // FTS5 takes this command in the form of an INSERT, so it goes through write and needs a
    // writable pond. The rank of 1 makes FTS5 compare the index with the content table too, and a
    // mismatch comes back as an error, which the store raises as an exception.
    EXPECT_NO_THROW(store.db->write([](Connection &c) {
        c.executeScript("INSERT INTO chunks_fts(chunks_fts, rank) VALUES ('integrity-check', 1)");
    }));
}

// Commits the rows but leaves their words out of the index until a later fillFullText, a save for
// now, or the next opening for writing.
void saveLater(PondStore &store, const QString &path, const QStringList &texts)
{
    store.saveDocuments({{fillDocument(path), fillPassages(texts)}}, PondStore::FullText::later);
}

} // namespace

// Each case starts from one indexed passage and two waiting ones, makes one change while the mark
// is set, then fills once. The word counts show what can be found, and the integrity check catches
// leftovers that no listed word would reveal.
TEST(PondFullTextFillTest, WaitingPassagesStayRightThroughEveryChange)
{
    struct Case {
        const char *name;
        std::function<void(PondStore &)> change;   // made on a pond where /w.txt waits and /i.txt is indexed
        // The zero counts matter as much as the others: they show that replaced or removed text
        // left no words behind.
        std::map<QString, int> matches;            // after the fill
    };
    const std::vector<Case> cases = {
        {"nothing else", [](PondStore &) {}, {{"waiting", 2}, {"indexed", 1}}},
        {"the waiting document removed", [](PondStore &s) { s.removeDocuments({QStringLiteral("/w.txt")}); },
         {{"waiting", 0}, {"indexed", 1}}},
        {"the waiting document stored again",
         [](PondStore &s) { saveLater(s, QStringLiteral("/w.txt"), {QStringLiteral("renewed heron")}); },
         {{"waiting", 0}, {"renewed", 1}, {"indexed", 1}}},
        {"the indexed document stored again to wait",
         [](PondStore &s) { saveLater(s, QStringLiteral("/i.txt"), {QStringLiteral("replaced otter")}); },
         {{"waiting", 2}, {"indexed", 0}, {"replaced", 1}}},
        {"a waiting passage's text changed",
         [](PondStore &s) {
             // Plain SQL goes past the store's own methods, so the database itself must keep the
             // index right. The old text was never indexed, and the fill must take up the new one:
             // "waiting" drops from 2 to 1 and "pike" to 0.
             s.db->write([](Connection &c) { c.executeScript("UPDATE chunks SET text = 'edited reed' WHERE text = 'waiting pike'"); });
         },
         {{"waiting", 1}, {"edited", 1}, {"pike", 0}, {"indexed", 1}}},
        {"an indexed passage's text changed",
         [](PondStore &s) {
             // The same edit on a passage already in the index: its old words must leave although
             // the mark is set for other passages.
             s.db->write([](Connection &c) { c.executeScript("UPDATE chunks SET text = 'edited reed' WHERE text = 'indexed carp'"); });
         },
         {{"waiting", 2}, {"edited", 1}, {"indexed", 0}}},
        {"every passage removed, then ids come back below the mark",
         [](PondStore &s) {
             // With the table emptied, a new passage can get an id that an indexed one had before.
             // A fill that trusted the old mark would pass over it, and "newcomer" would count 0
             // instead of 1.
             s.removeDocuments({QStringLiteral("/w.txt"), QStringLiteral("/i.txt")});
             saveLater(s, QStringLiteral("/n.txt"), {QStringLiteral("newcomer eel")});
         },
         {{"waiting", 0}, {"indexed", 0}, {"newcomer", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto store = PondStore::open(dir.filePath(QStringLiteral("pond.vesk")));
        // This must come before the waiting document is saved: an ordinary save also indexes
        // whatever waits, so in the other order nothing would be left waiting.
        store->saveDocument(fillDocument(QStringLiteral("/i.txt")), fillPassages({QStringLiteral("indexed carp")}));
        saveLater(*store, QStringLiteral("/w.txt"), {QStringLiteral("waiting pike"), QStringLiteral("waiting perch")});
        // Stored and listed, but not yet found by words.
        EXPECT_EQ(store->chunks(*store->document(QStringLiteral("/w.txt"))->id).size(), 2u);
        EXPECT_EQ(fillMatches(*store, QStringLiteral("waiting")), 0);
        EXPECT_EQ(fillMatches(*store, QStringLiteral("indexed")), 1);
        EXPECT_TRUE(fillWaits(*store));

        c.change(*store);
        store->fillFullText();
        // The mark must go in every case, even where the change left no waiting passage to index.
        EXPECT_FALSE(fillWaits(*store));
        for (const auto &[word, count] : c.matches)
            EXPECT_EQ(fillMatches(*store, word), count) << word.toStdString();
        expectIndexWhole(*store);
    }
}

TEST(PondFullTextFillTest, AWriteForNowIndexesWhatWaitsAsWell)
{
    // Without a path the pond has no file here, so the fill is tested apart from any reopening.
    auto store = PondStore::open(std::nullopt);
    saveLater(*store, QStringLiteral("/w.txt"), {QStringLiteral("waiting pike")});
    store->saveDocument(fillDocument(QStringLiteral("/n.txt")), fillPassages({QStringLiteral("prompt pike")}));
    EXPECT_FALSE(fillWaits(*store));
    // One match comes from each document, so the second save indexed the first one's passage along
    // with its own.
    EXPECT_EQ(fillMatches(*store, QStringLiteral("pike")), 2);
    expectIndexWhole(*store);
    store->fillFullText(); // nothing waits: nothing happens
    EXPECT_EQ(fillMatches(*store, QStringLiteral("pike")), 2);
}

TEST(PondFullTextFillTest, APondLeftBetweenTheRowsAndTheFillOpensComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pond.vesk"));
    {
        // The inner scope destroys the store before the pond is opened again, with the mark still
        // set.
        auto store = PondStore::open(path);
        store->saveDocument(fillDocument(QStringLiteral("/a.txt")), fillPassages({QStringLiteral("harbour log")}));
        saveLater(*store, QStringLiteral("/b.txt"), {QStringLiteral("harbour crane"), QStringLiteral("harbour light")});
        // The writer stops here, as one killed after committing the rows and before the fill.
    }
    {
        // A reader that cannot write sees the documents, and the words of the indexed ones only.
        auto reader = PondStore::openReadOnly(path);
        EXPECT_EQ(reader->documentCount(), 2);
        // Only "harbour log" was indexed; the two passages of /b.txt wait, and a read-only opening
        // leaves them so.
        EXPECT_EQ(fillMatches(*reader, QStringLiteral("harbour")), 1);
    }
    // Opening for writing does the fill by itself, with no call to fillFullText: "harbour" goes
    // from 1 to 1 + 2 = 3.
    auto store = PondStore::open(path);
    EXPECT_FALSE(fillWaits(*store));
    EXPECT_EQ(fillMatches(*store, QStringLiteral("harbour")), 3);
    EXPECT_EQ(fillMatches(*store, QStringLiteral("crane")), 1);
    expectIndexWhole(*store);
}

TEST(PondFullTextFillTest, APondOfTheEarlierTriggersKeepsItsIndex)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pond.vesk"));
    {
        Db::Database::Options options;
        auto db = Db::Database::open(path, options);
        // Going through the database class rather than the store stops the schema at v2, so the
        // rows below are written under that version's triggers.
        db->migrate({{"v1", [](Connection &c) { c.executeScript(PondSchema::v1); }},
                     {"v2", [](Connection &c) { c.executeScript(PondSchema::v2); }}});
        db->write([](Connection &c) {
            c.executeScript("INSERT INTO documents(id, path, folder, title, content_hash, size, modified_at, ingested_at) "
                            "VALUES (1, '/old.txt', '/f', 'Old', 'h', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000');"
                            "INSERT INTO chunks(document_id, ord, text, token_count) VALUES (1, 0, 'old mill', 1), (1, 1, 'old weir', 1);");
        });
    }
    auto store = PondStore::open(path);
    // The first two names must match those the store uses, so that it takes them as applied and
    // runs only v3 to v7 over the existing rows.
    EXPECT_EQ(store->db->appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    EXPECT_EQ(fillMatches(*store, QStringLiteral("old")), 2);
    saveLater(*store, QStringLiteral("/new.txt"), {QStringLiteral("new mill")});
    // Removes passages indexed under the old triggers while a new one waits, so both kinds pass
    // through the current triggers before the fill.
    store->removeDocuments({QStringLiteral("/old.txt")});
    store->fillFullText();
    EXPECT_EQ(fillMatches(*store, QStringLiteral("old")), 0);
    // "mill" stood in both "old mill" and "new mill"; a count of 1 means the old entry left and
    // the waiting one was filled in.
    EXPECT_EQ(fillMatches(*store, QStringLiteral("mill")), 1);
    expectIndexWhole(*store);
}

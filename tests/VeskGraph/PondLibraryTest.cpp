#include "Base/Async.h"
#include "Base/Files.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/PondLibrary.h"

#include "HeldWriteLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class PondLibraryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ponds() const { return dir.filePath("Ponds"); }
    QString listPath() const { return dir.filePath("Ponds/ponds.json"); }

    static PondInfo pond(const QString &name, const QString &templateName = "general")
    {
        return PondInfo::make(name, {}, PondInfo::Mode::cloud, templateName);
    }

    // Runs SQL on a pond database through the sqlite3 command, as an outside program would.
    static QString sqlite(const QString &database, const QString &sql)
    {
        QProcess process;
        process.start(QStandardPaths::findExecutable("sqlite3"), {database, sql});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static bool haveSqlite() { return !QStandardPaths::findExecutable("sqlite3").isEmpty(); }

    QStringList asideFiles() const
    {
        return QDir(ponds()).entryList({"ponds.json.unreadable-*"}, QDir::Files);
    }
};

TEST_F(PondLibraryTest, StartsEmptyAndWritesNothingUntilAChange)
{
    PondLibrary library(ponds());
    EXPECT_TRUE(library.ponds().empty());
    EXPECT_FALSE(QFileInfo::exists(ponds()));

    const PondInfo a = library.add(pond("A"));
    const PondInfo b = library.add(pond("B"));
    EXPECT_TRUE(QFileInfo::exists(library.databasePath(a.id)));
    EXPECT_TRUE(library.databasePath(a.id).endsWith("/" + a.id.toString(QUuid::WithoutBraces).toUpper() + ".vesk"));
    EXPECT_EQ(library.stores().size(), 2u);

    PondLibrary reread(ponds());
    EXPECT_EQ(reread.ponds(), (std::vector<PondInfo>{a, b}));
    EXPECT_TRUE(reread.stores().empty());
    EXPECT_EQ(Files::readAll(listPath()), Json::encode(std::vector<PondInfo>{a, b}, Json::KeyStyle::asIs));
}

TEST_F(PondLibraryTest, StoreIsPreparedOnceAndMetaIsWrittenOnce)
{
    if (!haveSqlite())
        GTEST_SKIP() << "the sqlite3 command is not installed";
    PondInfo info = pond("Research notes", "no such template");
    PondLibrary library(ponds());
    QSignalSpy stores(&library, &PondLibrary::storesChanged);

    library.add(info);
    const auto first = library.store(info);
    const QString database = library.databasePath(info.id);
    EXPECT_EQ(sqlite(database, "SELECT key || '=' || value FROM meta WHERE key IN ('name','mode','template') ORDER BY key"),
              "mode=cloud\nname=Research notes\ntemplate=no such template");
    // An unknown template gives the general one's kinds.
    EXPECT_EQ(first->ontology(), Ontology::templateNamed("general"));

    // Someone else changes the meta; the second call hands back the open store and writes nothing.
    sqlite(database, "UPDATE meta SET value = 'changed outside' WHERE key = 'name'");
    const auto second = library.store(info);
    EXPECT_EQ(second, first);
    EXPECT_EQ(sqlite(database, "SELECT value FROM meta WHERE key = 'name'"), "changed outside");
    EXPECT_EQ(stores.count(), 1);
}

TEST_F(PondLibraryTest, AnEditedOntologyIsKeptAndMetaRewrittenInALaterRun)
{
    PondInfo info = pond("Before", "legal");
    Ontology edited;
    edited.entityTypes = {{"Ship", "A vessel"}};
    {
        PondLibrary library(ponds());
        library.add(info);
        EXPECT_EQ(library.store(info)->ontology(), Ontology::templateNamed("legal"));
        library.store(info)->saveOntology(edited);
    }
    info.name = "After";
    info.mode = PondInfo::Mode::local;
    PondLibrary later(ponds());
    later.update(info);
    const auto store = later.store(info);
    EXPECT_EQ(store->ontology(), edited);
    EXPECT_EQ(store->metaValue("name"), "After");
    EXPECT_EQ(store->metaValue("mode"), "local");
    EXPECT_EQ(store->metaValue("template"), "legal");
}

TEST_F(PondLibraryTest, OnlyRelationKindsDoNotCountAsAnOntology)
{
    PondInfo info = pond("P", "finance");
    {
        PondLibrary library(ponds());
        library.add(info);
        Ontology relationsOnly;
        relationsOnly.relationTypes = {{"owns", "holds"}};
        library.store(info)->saveOntology(relationsOnly);
    }
    PondLibrary later(ponds());
    EXPECT_EQ(later.store(info)->ontology(), Ontology::templateNamed("finance"));
}

TEST_F(PondLibraryTest, AFailedOpenKeepsNothingAndTriesAgain)
{
    PondInfo info = pond("P");
    PondLibrary library(ponds());
    ASSERT_TRUE(QDir().mkpath(library.databasePath(info.id))); // a folder where the file should be
    EXPECT_ANY_THROW(library.add(info));
    EXPECT_TRUE(library.stores().empty());
    EXPECT_EQ(library.ponds(), std::vector<PondInfo>{info}); // the record stays, also on disk
    EXPECT_EQ(PondLibrary(ponds()).ponds(), std::vector<PondInfo>{info});

    ASSERT_TRUE(QDir(library.databasePath(info.id)).removeRecursively());
    EXPECT_TRUE(library.store(info));
    EXPECT_EQ(library.stores().size(), 1u);
}

TEST_F(PondLibraryTest, UpdateReplacesByIdAndIgnoresUnknownIds)
{
    PondLibrary library(ponds());
    PondInfo a = library.add(pond("A"));
    library.add(pond("B"));
    const QByteArray before = Files::readAll(listPath());
    QSignalSpy changed(&library, &PondLibrary::pondsChanged);

    library.update(pond("Stranger"));
    library.update(a); // the same record: no change to tell
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Files::readAll(listPath()), before);

    a.name = "A renamed";
    a.locked = true;
    library.update(a);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(library.ponds().front(), a);
    EXPECT_EQ(PondLibrary(ponds()).ponds().front(), a);
}

TEST_F(PondLibraryTest, RemoveDeletesEveryFileOfThePond)
{
    PondLibrary library(ponds());
    const PondInfo a = library.add(pond("A"));
    const PondInfo b = library.add(pond("B"));
    const QString path = library.databasePath(a.id);
    {
        // Leave write-ahead companions behind as a crashed run would.
        auto store = library.store(a);
        Files::writeAtomically(path + "-wal", "wal");
        Files::writeAtomically(path + "-shm", "shm");
    }
    QSignalSpy stores(&library, &PondLibrary::storesChanged);
    library.remove(a.id);
    EXPECT_EQ(stores.count(), 1);
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
    EXPECT_TRUE(QFileInfo::exists(library.databasePath(b.id)));
    EXPECT_EQ(library.stores().count(a.id), 0u);
    EXPECT_EQ(PondLibrary(ponds()).ponds(), std::vector<PondInfo>{b});
}

TEST_F(PondLibraryTest, RemovingAPondNeverOpenedStillSaves)
{
    const PondInfo a = pond("A");
    Files::writeAtomically(listPath(), Json::encode(std::vector<PondInfo>{a}, Json::KeyStyle::asIs));
    PondLibrary library(ponds());
    library.remove(a.id);
    EXPECT_EQ(Files::readAll(listPath()), "[]");
}

// The databases hold every pond's record: a list that cannot be read, or is gone, is made again
// from them, so no pond is orphaned and the next pond does not write a list without them.
TEST_F(PondLibraryTest, AListThatCannotBeReadIsRebuiltFromTheDatabases)
{
    QTemporaryDir source;
    PondInfo local = PondInfo::make("Letters", {FolderBookmarks::bookmark(QUrl::fromLocalFile(source.path()))},
                                    PondInfo::Mode::local, "correspondence");
    local.createdAt = local.createdAt.addSecs(-60);
    PondInfo locked = pond("Diary");
    locked.locked = true;
    PondInfo older = pond("Made before records were kept");
    {
        PondLibrary library(ponds());
        library.add(local);
        library.add(locked);
        // A database of an earlier version knows only its name, mode and template.
        auto store = PondStore::open(library.databasePath(older.id));
        store->setMeta("name", older.name);
        store->setMeta("mode", "cloud");
        store->setMeta("template", "legal");
    }
    // A policy that shares the older pond says nothing of whether the user had locked it.
    MCPPolicy sharing;
    sharing.access = MCPPolicy::Access::full;
    sharing.ponds = {local.id, older.id};
    ASSERT_TRUE(MCPPolicy::write(ponds(), sharing));
    Json::Value list = Json::Value::array();
    list.push_back(Json::encodeValue(local, Json::KeyStyle::asIs));
    Json::Value bad = Json::encodeValue(locked, Json::KeyStyle::asIs);
    bad["mode"] = "hybrid";
    list.push_back(bad);
    const QByteArray unreadable = Json::serialize(list);

    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "a missing list" : "an unreadable list");
        for (const QString &name : asideFiles())
            QFile::remove(QDir(ponds()).filePath(name));
        if (missing)
            QFile::remove(listPath());
        else
            Files::writeAtomically(listPath(), unreadable);

        PondLibrary library(ponds());
        EXPECT_TRUE(library.rebuilt());
        EXPECT_EQ(library.listWasUnreadable(), !missing);
        ASSERT_EQ(library.ponds().size(), 3u);
        EXPECT_EQ(library.ponds()[0], local) << "a database keeps its whole record, folders included";
        EXPECT_EQ(library.ponds()[1], locked);
        const PondInfo &found = library.ponds()[2];
        EXPECT_EQ(found.id, older.id);
        EXPECT_EQ(found.name, older.name);
        EXPECT_EQ(found.mode, PondInfo::Mode::cloud);
        EXPECT_EQ(found.templateName, "legal");
        EXPECT_EQ(found.locked, true) << "nothing in it says it was open to everyone, whatever the policy shares";
        EXPECT_TRUE(library.stores().empty()) << "nothing is opened for writing";

        EXPECT_EQ(asideFiles().size(), missing ? 0 : 1);
        if (!missing)
            EXPECT_EQ(Files::readAll(QDir(ponds()).filePath(asideFiles().front())), unreadable);
        EXPECT_EQ(PondLibrary(ponds()).ponds(), library.ponds()) << "the rebuilt list is written at once";
        EXPECT_FALSE(PondLibrary(ponds()).rebuilt());

        const PondInfo added = library.add(pond("New"));
        EXPECT_EQ(PondLibrary(ponds()).ponds().size(), 4u);
        library.remove(added.id);
        EXPECT_EQ(asideFiles().size(), missing ? 0 : 1) << "set aside once only";
    }
}

// Only adding a pond makes its database: nothing that opens a deleted pond (a task that was
// queued, a screen still showing it, an opening under way) brings its file back.
TEST_F(PondLibraryTest, ADeletedPondsDatabaseIsNeverMadeAgain)
{
    const PondInfo b = pond("B");
    const QString path = PondLibrary(ponds()).databasePath(b.id);
    {
        PondLibrary library(ponds());
        const PondInfo a = library.add(pond("A"));
        library.add(b);
        const QString deleted = library.databasePath(a.id);
        library.remove(a.id);
        ASSERT_FALSE(QFileInfo::exists(deleted));

        EXPECT_ANY_THROW(library.store(a));
        EXPECT_ANY_THROW(Async::syncWait(library.storeInBackground(a)));
        library.openInBackground(a);
        QCoreApplication::processEvents();
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(deleted + suffix)) << suffix;
    }
    PondLibrary later(ponds());
    EXPECT_TRUE(QFileInfo::exists(path)) << "a pond still listed keeps its database";

    // Deleted while its opening runs: the opening ends without a store and leaves no file.
    const PondInfo c = later.add(pond("C"));
    PondLibrary third(ponds());
    QCoro::Task<std::shared_ptr<PondStore>> opening = third.storeInBackground(c);
    EXPECT_TRUE(third.isOpening(c.id));
    third.remove(c.id);
    EXPECT_ANY_THROW(Async::syncWait(std::move(opening)));
    EXPECT_FALSE(third.isOpening(c.id));
    EXPECT_TRUE(third.stores().empty());
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(third.databasePath(c.id) + suffix)) << suffix;
}

// A listed pond whose database files are gone gets a new, empty database at its next opening,
// in the foreground or the background, with the pond's record.
TEST_F(PondLibraryTest, AListedPondWithoutItsDatabaseGetsANewOneAtItsNextOpening)
{
    QTemporaryDir source;
    PondInfo a = PondInfo::make("Letters", {FolderBookmarks::bookmark(QUrl::fromLocalFile(source.path()))},
                                PondInfo::Mode::local, "correspondence");
    PondInfo b = pond("Notes");
    // A rebuilt list is in the order the ponds were made: made in one millisecond, they would tie.
    b.createdAt = a.createdAt.addSecs(60);
    {
        PondLibrary library(ponds());
        library.add(a);
        library.add(b);
    }
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "opened in the background" : "opened in the foreground");
        for (const PondInfo &gone : {a, b}) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(PondLibrary(ponds()).databasePath(gone.id) + suffix);
        }
        PondLibrary library(ponds());
        EXPECT_FALSE(library.rebuilt());
        for (const PondInfo &listed : {a, b}) {
            const std::shared_ptr<PondStore> store =
                background ? Async::syncWait(library.storeInBackground(listed)) : library.store(listed);
            ASSERT_TRUE(store);
            EXPECT_TRUE(QFileInfo::exists(library.databasePath(listed.id)));
            EXPECT_EQ(store->documentCount(), 0);
            EXPECT_EQ(store->metaValue("name"), listed.name);
            EXPECT_EQ(store->ontology(), Ontology::templateNamed(listed.templateName));
        }
        EXPECT_EQ(library.ponds(), (std::vector<PondInfo>{a, b}));
    }
    // What the new databases hold is enough to rebuild the list.
    QFile::remove(listPath());
    EXPECT_EQ(PondLibrary(ponds()).ponds(), (std::vector<PondInfo>{a, b}));
}

// Every change of a pond's record reaches its database, without the caller waiting for it: a
// list lost afterwards is rebuilt with the pond locked, renamed, with its folders and masking as
// changed, whether the database was open, opening, closed or busy with another connection's
// write when the change was made.
TEST_F(PondLibraryTest, AChangedRecordSurvivesARebuiltList)
{
    QTemporaryDir source;
    const QByteArray folder = FolderBookmarks::bookmark(QUrl::fromLocalFile(source.path()));
    enum class Database { open, closed, opening, busy };
    for (const Database state : {Database::open, Database::closed, Database::opening, Database::busy}) {
        SCOPED_TRACE(int(state));
        QDir(ponds()).removeRecursively();
        const PondInfo made = PondLibrary(ponds()).add(pond("Household"));
        PondLibrary library(ponds());
        std::optional<QCoro::Task<std::shared_ptr<PondStore>>> opening;
        std::unique_ptr<HeldWriteLock> held;
        if (state == Database::open)
            library.store(made);
        else if (state == Database::opening)
            opening.emplace(library.storeInBackground(made));
        else if (state == Database::busy)
            held = std::make_unique<HeldWriteLock>(library.databasePath(made.id));

        QSignalSpy written(&library, &PondLibrary::recordWritten);
        PondInfo changed = made;
        changed.locked = true;
        changed.name = "Household papers";
        changed.folders = {folder};
        changed.masking = PondInfo::Masking::detailsAndNames;
        library.update(changed);
        EXPECT_EQ(library.ponds(), std::vector<PondInfo>{changed});
        if (held) {
            // The update came back while the database's write lock is held elsewhere.
            EXPECT_TRUE(library.recordPending(made.id));
            held->release();
        }
        if (opening)
            Async::syncWait(std::move(*opening));
        ASSERT_TRUE(written.count() > 0 || written.wait(60000));
        EXPECT_FALSE(library.recordPending(made.id));

        QFile::remove(listPath());
        PondLibrary rebuilt(ponds());
        EXPECT_TRUE(rebuilt.rebuilt());
        EXPECT_EQ(rebuilt.ponds(), std::vector<PondInfo>{changed});
    }
}

// When the list cannot be saved, the database never learns of a lock being lifted: a list lost
// later comes back with the pond still locked.
TEST_F(PondLibraryTest, ALiftedLockThatTheListCouldNotKeepStaysInTheDatabase)
{
    PondInfo diary = pond("Diary");
    diary.locked = true;
    PondLibrary library(ponds());
    library.add(diary);
    ASSERT_TRUE(QFile::remove(listPath()));
    ASSERT_TRUE(QDir().mkpath(listPath())); // "ponds.json" can no longer be written

    QSignalSpy written(&library, &PondLibrary::recordWritten);
    PondInfo opened = diary;
    opened.locked = false;
    opened.name = "Diary 2024";
    library.update(opened);
    ASSERT_TRUE(written.count() > 0 || written.wait(60000));

    ASSERT_TRUE(QDir(listPath()).removeRecursively());
    PondLibrary rebuilt(ponds());
    ASSERT_EQ(rebuilt.ponds().size(), 1u);
    EXPECT_EQ(rebuilt.ponds()[0].name, "Diary 2024");
    EXPECT_EQ(rebuilt.ponds()[0].locked, true);
}

// Opening a database, migrations included, runs off the main thread; callers that ask while it
// runs share the one opening.
TEST_F(PondLibraryTest, OpeningInTheBackgroundIsSharedAndTold)
{
    const PondInfo a = PondLibrary(ponds()).add(pond("A"));
    PondLibrary library(ponds());
    QSignalSpy opening(&library, &PondLibrary::openingChanged);
    QSignalSpy stores(&library, &PondLibrary::storesChanged);
    QCoro::Task<std::shared_ptr<PondStore>> first = library.storeInBackground(a);
    QCoro::Task<std::shared_ptr<PondStore>> second = library.storeInBackground(a);
    EXPECT_TRUE(library.isOpening(a.id));
    EXPECT_EQ(library.openedStore(a.id), nullptr);
    const auto one = Async::syncWait(std::move(first));
    const auto two = Async::syncWait(std::move(second));
    ASSERT_TRUE(one);
    EXPECT_EQ(one, two);
    EXPECT_EQ(library.openedStore(a.id), one);
    EXPECT_EQ(library.store(a), one);
    EXPECT_FALSE(library.isOpening(a.id));
    EXPECT_EQ(opening.count(), 2);
    EXPECT_EQ(stores.count(), 1);
    EXPECT_EQ(one->metaValue("name"), "A");
}

TEST_F(PondLibraryTest, FoldersSkipWhatNoLongerResolves)
{
    QTemporaryDir a, gone, c;
    const QByteArray goneBookmark = FolderBookmarks::bookmark(QUrl::fromLocalFile(gone.path()));
    gone.remove();
    PondInfo info = PondInfo::make("P",
                                   {FolderBookmarks::bookmark(QUrl::fromLocalFile(a.path())), QByteArray("\xff garbage"),
                                    goneBookmark, FolderBookmarks::bookmark(QUrl::fromLocalFile(c.path()))},
                                   PondInfo::Mode::local, "general");
    PondLibrary library(ponds());
    EXPECT_EQ(library.folders(info), (std::vector<QUrl>{QUrl::fromLocalFile(a.path()), QUrl::fromLocalFile(gone.path()),
                                                        QUrl::fromLocalFile(c.path())}));
}

} // namespace

// A pond locked while another connection holds its database's write lock, the program gone
// before the database took the record, and "ponds.json" lost: the rebuilt list, the
// application's and the companion host's, has the pond locked, and the host does not serve it.
TEST_F(PondLibraryTest, ALockMadeWhileTheDatabaseIsBusyOutlivesAQuitAndALostList)
{
    PondInfo diary = pond("Diary");
    {
        PondLibrary made(ponds());
        made.add(diary);
        MCPPolicy::write(ponds(), MCPPolicy::forPonds(true, made.ponds()));
    }
    HeldWriteLock held(PondLibrary(ponds()).databasePath(diary.id));
    {
        PondLibrary library(ponds());
        PondInfo locked = diary;
        locked.locked = true;
        library.update(locked);
        ASSERT_TRUE(library.recordPending(diary.id));
        // The program quits here, while the write waits for the lock.
    }
    ASSERT_TRUE(QFile::remove(listPath()));

    const std::vector<PondInfo> found = PondLibrary::foundInFolder(ponds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].locked, true);
    EXPECT_TRUE(PondDirectory(ponds()).sharedPonds().empty()) << "the companion host serves a locked pond";
    PondLibrary rebuilt(ponds());
    ASSERT_TRUE(rebuilt.rebuilt());
    ASSERT_EQ(rebuilt.ponds().size(), 1u);
    EXPECT_EQ(rebuilt.ponds()[0].locked, true);
    held.release();
    // The gone library's write, still waiting for the lock when it went, ends before the next one.
    Async::workers()->waitForDone();

    // Once the database holds the record, nothing is left beside it.
    QSignalSpy written(&rebuilt, &PondLibrary::recordWritten);
    PondInfo renamed = rebuilt.ponds()[0];
    renamed.name = "Diary 2025";
    rebuilt.update(renamed);
    ASSERT_TRUE(written.count() > 0 || written.wait(60000));
    EXPECT_FALSE(QFileInfo::exists(rebuilt.databasePath(diary.id) + "-record"));
    QFile::remove(listPath());
    EXPECT_EQ(PondLibrary(ponds()).ponds(), std::vector<PondInfo>{renamed});
}

// While one lives, this process can open no more files (root included): no file can be written.
class NoMoreFiles {
public:
    NoMoreFiles()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_before);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        struct rlimit none = m_before;
        none.rlim_cur = rlim_t(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoMoreFiles() { ::setrlimit(RLIMIT_NOFILE, &m_before); }

private:
    struct rlimit m_before {};
};

// A delete whose list cannot be saved removes nothing: the pond stays listed with its database,
// and a later start finds it as it was rather than empty.
TEST_F(PondLibraryTest, ADeleteWhoseListCannotBeSavedKeepsThePond)
{
    PondLibrary library(ponds());
    const PondInfo a = library.add(pond("A"));
    auto store = library.store(a);
    store.reset();
    const QString path = library.databasePath(a.id);
    bool removed = false;
    {
        NoMoreFiles full; // the list's new text cannot be written

        removed = library.remove(a.id);
    }
    EXPECT_FALSE(removed);
    EXPECT_EQ(library.ponds(), std::vector<PondInfo>{a});
    EXPECT_TRUE(QFileInfo::exists(path)) << "the database went while the list still names the pond";
    EXPECT_EQ(PondLibrary(ponds()).ponds(), std::vector<PondInfo>{a});
    EXPECT_EQ(library.store(a)->metaValue("name"), "A");
}

namespace {

// A list rebuilt from the databases keeps the pond whose database cannot be read: under a name
// made of its id, locked (nothing says whether it was), told as damaged, its file untouched.
TEST_F(PondLibraryTest, ARebuiltListKeepsAPondWhoseDatabaseIsDamaged)
{
    PondInfo kept;
    PondInfo broken;
    {
        PondLibrary library(ponds());
        kept = library.add(pond("Letters"));
        broken = library.add(pond("Old tax papers"));
    }
    const QString damaged = PondLibrary(ponds()).databasePath(broken.id);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(damaged + QLatin1String(suffix));
    Files::writeAtomically(damaged, QByteArray(16384, '\x5a'));
    ASSERT_TRUE(QFile::remove(listPath()));

    PondLibrary library(ponds());
    ASSERT_TRUE(library.rebuilt());
    ASSERT_EQ(library.ponds().size(), 2u);
    const auto found = std::find_if(library.ponds().begin(), library.ponds().end(), [&](const PondInfo &p) { return p.id == broken.id; });
    ASSERT_NE(found, library.ponds().end()) << "the damaged pond was dropped";
    EXPECT_EQ(found->name, "Pond " + pondIdText(broken.id).left(8));
    EXPECT_EQ(found->locked, true);
    ASSERT_EQ(library.unreadAtRebuild().count(broken.id), 1u);
    EXPECT_EQ(library.unreadAtRebuild().at(broken.id), PondStore::OpenError::Kind::damaged);
    EXPECT_EQ(library.unreadAtRebuild().count(kept.id), 0u);
    EXPECT_EQ(Files::readAll(damaged), QByteArray(16384, '\x5a')) << "a damaged database is never written";
    EXPECT_EQ(PondLibrary(ponds()).ponds(), library.ponds()) << "the rebuilt list, the damaged pond in it, is written";
}

} // namespace

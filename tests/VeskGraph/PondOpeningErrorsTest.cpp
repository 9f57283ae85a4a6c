// A pond database that cannot serve, told as what it is: one another connection holds write-locked
// (busy), a damaged file, and one a newer version made (a migration this build does not know).
// The opening writes none of them; the MCP tools say so in the product's words.

#include "McpPonds.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "VeskGraph/McpHandler.h"
#include "VeskGraph/PondLibrary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

using Kind = PondStore::OpenError::Kind;
using McpPonds::Folder;

// Covers the main database file alone, not a -wal or -shm beside it. Equal digests before and
// after an opening mean that not one byte of that file changed.
QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(Files::readAll(path), QCryptographicHash::Sha256);
}

// What a newer build leaves: every migration of this one and one more.
void makeNewer(const QString &path)
{
    // The extra name in applied_migrations is enough to make the file count as newer; its tables
    // stay as this build made them.
    auto database = Db::Database::open(path, {});
    database->write([](Db::Connection &db) { db.execute("INSERT INTO applied_migrations(name) VALUES (?)", QStringLiteral("v99")); });
}

// Another program's connection that holds the database's write lock until it goes.
class WriteLock {
public:
    explicit WriteLock(const QString &path)
    {
        // Without SQLITE_OPEN_CREATE the database has to exist already, so a wrong path fails here
        // instead of leaving an empty file behind.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first
        // write, and nothing would be locked yet.
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }

private:
    sqlite3 *m_db = nullptr;
};

// Runs an opening and returns the kind of its OpenError, after checking that the description is
// the sentence for that kind. It returns nothing if the opening succeeds. Another exception is
// recorded as a test failure and also returns nothing, so a comparison with an expected kind fails
// in both cases.
std::optional<Kind> openingFailure(const std::function<void()> &open)
{
    try {
        open();
    } catch (const PondStore::OpenError &error) {
        EXPECT_EQ(error.description(), PondStore::OpenError::sentence(error.kind()));
        return error.kind();
    } catch (const std::exception &error) {
        ADD_FAILURE() << "an untold failure: " << error.what();
    }
    return std::nullopt;
}

TEST(PondOpeningErrorsTest, ADamagedOrNewerDatabaseIsToldAndNeverWritten)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.vesk");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x')); // no SQLite header
    }
    const QString newer = dir.filePath("newer.vesk");
    PondStore::open(newer);
    makeNewer(newer);

    // All three ways in have to agree on the kind: opening for writing, opening read-only and
    // checking the file. The digest is compared after all of them, so a write by one of them
    // shows.
    for (const auto &[path, kind] : {std::pair{damaged, Kind::damaged}, std::pair{newer, Kind::newer}}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = digest(path);
        EXPECT_EQ(openingFailure([&] { PondStore::open(path); }), kind);
        EXPECT_EQ(openingFailure([&] { PondStore::openReadOnly(path); }), kind);
        EXPECT_EQ(openingFailure([&] { PondStore::checkFile(path); }), kind);
        EXPECT_EQ(digest(path), before) << "left as it is";
    }
    // The newer file is not brought down to this build's schema either.
    auto database = Db::Database::open(newer, {});
    EXPECT_EQ(database->appliedMigrations().back(), "v99");
}

TEST(PondOpeningErrorsTest, ALibraryNeverMakesADamagedPondAgainNorWritesANewerOne)
{
    QTemporaryDir dir;
    PondLibrary library(dir.path());
    const PondInfo broken = library.add(PondInfo::make("Broken", {}, PondInfo::Mode::local, "general"));
    const PondInfo future = library.add(PondInfo::make("Future", {}, PondInfo::Mode::local, "general"));
    const QString brokenPath = library.databasePath(broken.id);
    const QString futurePath = library.databasePath(future.id);

    // This library has not opened either pond, so its calls below have to go through the files as
    // they are changed here.
    PondLibrary later(dir.path()); // the next run
    // The side files go as well, so that no log of the old database lies beside the file written
    // in its place.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(brokenPath + QLatin1String(suffix));
    {
        QFile file(brokenPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite's header string is these 15 characters and a zero byte, which the first of the
        // 600 zeros supplies. The file is thus recognised as a database, but the page size that
        // follows is 0, which is not valid.
        file.write("SQLite format 3"); // cut short: a header and nothing else
        file.write(QByteArray(600, '\0'));
    }
    makeNewer(futurePath);
    const QByteArray brokenBefore = digest(brokenPath);
    const QByteArray futureBefore = digest(futurePath);

    EXPECT_EQ(openingFailure([&] { later.store(broken); }), Kind::damaged);
    // The background path has to deliver the same typed error to whoever waits for it.
    EXPECT_EQ(openingFailure([&] { Async::syncWait(later.storeInBackground(future)); }), Kind::newer);
    EXPECT_EQ(digest(brokenPath), brokenBefore);
    EXPECT_EQ(digest(futurePath), futureBefore);
    // A failed opening must leave no store behind that a later call could be handed.
    EXPECT_FALSE(later.openedStore(broken.id));
    EXPECT_FALSE(later.openedStore(future.id));
}

TEST(PondOpeningErrorsTest, AWriteLockHeldElsewhereIsToldAsBusy)
{
    QTemporaryDir dir;
    PondLibrary library(dir.path());
    const PondInfo pond = library.add(PondInfo::make("Shared", {}, PondInfo::Mode::local, "general"));
    PondLibrary later(dir.path());
    // Taken after the pond has been made and before the second library opens it. It is declared
    // last, so it is released first, while the directory still exists.
    const WriteLock lock(library.databasePath(pond.id));
    EXPECT_EQ(openingFailure([&] { Async::syncWait(later.storeInBackground(pond)); }), Kind::busy);
    // Readers are not kept out: the companion host still counts the pond.
    EXPECT_NO_THROW(PondStore::openReadOnly(library.databasePath(pond.id)));
}

class McpOpeningErrorsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Folder folder{dir.path()};

    // Sends one tools/call request through a server made for this call and returns the text of the
    // first content item with the isError flag. Since the server is new each time, nothing it read
    // for an earlier call can colour the answer. A missing reply counts as an error.
    std::pair<QString, bool> call(const QString &tool, Json::Value arguments = Json::Value::object())
    {
        MCPServer server{PondDirectory(dir.path())};
        Json::Value params = Json::Value::object();
        params["name"] = tool.toStdString();
        params["arguments"] = std::move(arguments);
        Json::Value request = Json::Value::object();
        request["jsonrpc"] = "2.0";
        request["id"] = 1;
        request["method"] = "tools/call";
        request["params"] = std::move(params);
        const std::optional<QString> reply = Async::syncWait(server.handle(QString::fromUtf8(Json::serialize(request))));
        if (!reply)
            return {QStringLiteral("(no reply)"), true};
        const Json::Value result = Json::parse(reply->toUtf8()).value()["result"];
        return {QString::fromStdString(result["content"][0]["text"].get<std::string>()), result["isError"].get<bool>()};
    }
    // Ponds lie directly in the directory, each named after the text of its id.
    QString path(const PondInfo &pond) const { return QDir(dir.path()).filePath(pondIdText(pond.id) + ".vesk"); }
};

TEST_F(McpOpeningErrorsTest, ADamagedOrNewerPondIsListedAsUnreadableAndItsToolsSaySoInOurWords)
{
    const PondInfo sound = folder.add("Sound");
    const PondInfo broken = folder.add("Broken");
    const PondInfo future = folder.add("Future");
    // This document is the "1 document" that the listing below counts for Sound.
    Folder::addDocument(*folder.open(sound), "Notes", {{QStringLiteral("otters")}});
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path(broken) + QLatin1String(suffix));
    {
        QFile file(path(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x7f'));
    }
    makeNewer(path(future));
    folder.share({sound, broken, future});
    const QByteArray brokenBefore = digest(path(broken));
    const QByteArray futureBefore = digest(path(future));

    const auto [list, listFailed] = call("list_ponds");
    // Two ponds that cannot be opened do not make the listing fail. Each keeps its line, with the
    // sentence in place of the counts; the name and "general" cannot come from the overwritten
    // file, so they are known without it.
    EXPECT_FALSE(listFailed);
    EXPECT_EQ(list, "- Sound: 1 document, 0 entities (general)\n"
                    "- Broken (general): " + PondStore::OpenError::sentence(Kind::damaged) + "\n"
                    "- Future (general): " + PondStore::OpenError::sentence(Kind::newer));

    Json::Value arguments = Json::Value::object();
    arguments["pond"] = "Broken";
    arguments["query"] = "otters";
    const auto [damagedText, damagedFailed] = call("search_pond", arguments);
    EXPECT_TRUE(damagedFailed);
    EXPECT_EQ(damagedText, PondStore::OpenError::sentence(Kind::damaged));
    // SQLite's own wording for such a file must not reach the user, not even as part of our
    // sentence.
    EXPECT_FALSE(damagedText.contains("file is not a database"));
    // call() takes its arguments by value, so the query is still in place and only the pond
    // changes.
    arguments["pond"] = "Future";
    const auto [newerText, newerFailed] = call("find_entities", arguments);
    EXPECT_TRUE(newerFailed);
    EXPECT_EQ(newerText, PondStore::OpenError::sentence(Kind::newer));

    EXPECT_EQ(digest(path(broken)), brokenBefore);
    EXPECT_EQ(digest(path(future)), futureBefore);
}

} // namespace

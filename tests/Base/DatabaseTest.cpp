/*
 * Runs the SQLite wrapper against real files in a temporary folder or against an in-memory
 * database. Work is passed as a closure to Database::read or Database::write, which hands it a
 * Connection inside a transaction; results come back as return values, failures as DatabaseError
 * with the SQLite code, which errorCode turns into a plain number. Tests about durability or
 * locking open the same path again or twice, so what the second Database object sees must have
 * come through the file.
 */
#include "Base/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Db;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder.
    // Databases held by a test body close before the fixture removes it.
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("test.sqlite")) const { return dir.filePath(name); }

    static int count(Database &db, const char *sql)
    {
        return db.read([sql](Connection &c) {
            Statement s = c.prepare(sql);
            return s.step() ? s.value<int>(0) : -1;
        });
    }
};

std::shared_ptr<Database> openFile(const QString &path, bool readOnly = false)
{
    Database::Options options;
    options.readOnly = readOnly;
    return Database::open(path, options);
}

// Turns a DatabaseError into its code and success into SQLITE_OK. Other exception types pass
// through and fail the calling test.
int errorCode(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DatabaseError &error) {
        return error.code();
    }
    return SQLITE_OK;
}

} // namespace

TEST_F(DatabaseTest, WriteCommitsOnReturnAndRollsBackOnThrow)
{
    auto db = openFile(path());
    db->write([](Connection &c) { c.executeScript("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);"); });
    EXPECT_THROW(db->write([](Connection &c) {
        // The insert itself succeeds before the throw, so a count of 1 afterwards proves a
        // rollback and not a refused statement.
        c.execute("INSERT INTO t VALUES (?)", 2);
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);

    // A failing statement rolls back the statements before it in the same transaction.
    EXPECT_NE(errorCode([&] {
                  db->write([](Connection &c) {
                      c.execute("INSERT INTO t VALUES (?)", 3);
                      c.execute("INSERT INTO missing VALUES (1)");
                  });
              }),
              SQLITE_OK);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);

    // The queue stays usable after a failure, and a read cannot write.
    EXPECT_EQ(errorCode([&] { db->read([](Connection &c) { c.execute("INSERT INTO t VALUES (4)"); }); }), SQLITE_READONLY);
    db->write([](Connection &c) { c.execute("INSERT INTO t VALUES (5)"); });
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(DatabaseTest, NestedTransactionIsRefused)
{
    auto db = Database::openInMemory({});
    // The outer read cannot end before the inner one returns, so making the inner one wait its
    // turn would hang forever; it is refused with an error instead.
    EXPECT_EQ(errorCode([&] { db->read([&](Connection &) { db->read([](Connection &) {}); }); }), SQLITE_MISUSE);
    EXPECT_EQ(count(*db, "SELECT 7"), 7);
}

TEST_F(DatabaseTest, MigrationsRunOnceInOrderAndAFailureRollsBackItsOwn)
{
    std::vector<QString> ran;
    const auto migration = [&ran](const char *name, const char *sql) {
        return Migration{QString::fromUtf8(name), [&ran, name, sql](Connection &c) {
                             // Recorded before the script runs, so a migration that fails shows up
                             // in ran as well. That is why c is listed below although
                             // appliedMigrations() lacks it.
                             ran.push_back(QString::fromUtf8(name));
                             c.executeScript(sql);
                         }};
    };
    const std::vector<Migration> first = {migration("a", "CREATE TABLE a (x);"), migration("b", "CREATE TABLE b (x);")};
    {
        auto db = openFile(path());
        db->migrate(first);
        db->migrate(first);
        EXPECT_EQ(ran, (std::vector<QString>{"a", "b"}));
    }
    ran.clear();
    // A new Database object on the same path has to learn from the file that a and b were applied;
    // nothing is carried over in memory.
    auto db = openFile(path());
    std::vector<Migration> more = first;
    // The first statement is valid and the second is cut short, so the script fails halfway. Table
    // c must disappear again, a and b must stay, and d must not be attempted.
    more.push_back(migration("c", "CREATE TABLE c (x); CREATE TABLE broken ("));
    more.push_back(migration("d", "CREATE TABLE d (x);"));
    EXPECT_THROW(db->migrate(more), DatabaseError);
    EXPECT_EQ(ran, (std::vector<QString>{"c"}));
    EXPECT_EQ(db->appliedMigrations(), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('c', 'd')"), 0);
}

TEST_F(DatabaseTest, ReadOnlyOpening)
{
    EXPECT_EQ(errorCode([&] { openFile(path("missing.sqlite"), true); }), SQLITE_CANTOPEN);
    EXPECT_FALSE(QFile::exists(path("missing.sqlite")));

    QFile junk(path("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // SQLite puts off reading the header until a database is first used, so getting this code from
    // opening alone means Database::open has already looked at the contents.
    EXPECT_EQ(errorCode([&] { openFile(junk.fileName(), true); }), SQLITE_NOTADB);

    openFile(path())->write([](Connection &c) { c.executeScript("CREATE TABLE t (x); INSERT INTO t VALUES (1);"); });
    auto db = openFile(path(), true);
    EXPECT_TRUE(db->isReadOnly());
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);
    EXPECT_EQ(errorCode([&] { db->write([](Connection &c) { c.execute("INSERT INTO t VALUES (2)"); }); }), SQLITE_READONLY);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(DatabaseTest, TypedBindingAndReading)
{
    auto db = Database::openInMemory({});
    // Two hours east of UTC: 10:20:30.123 is stored as 08:20:30.123. Reading gives back the same
    // instant in UTC, and QDateTime compares instants, so it equals this value.
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::OffsetFromUTC, 2 * 3600);
    db->write([&](Connection &c) {
        // d is declared REAL although dates are written as text. REAL affinity converts only text
        // that looks like a number, so the date stays text.
        c.executeScript("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, d REAL, o INTEGER)");
        // 1 << 40 needs more than 32 bits, and the quote in the text would break a statement built
        // by pasting values into it.
        c.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", qint64(1) << 40, 2.5, QStringLiteral("Grüße 🐟 ' --"),
                  QByteArray(), date, std::optional<int>());
        c.execute("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", true, null, QString(), QByteArray("\0\1", 2),
                  std::optional<QDateTime>(), std::optional<int>(7));
    });
    db->read([&](Connection &c) {
        Statement s = c.prepare("SELECT i, r, s, b, typeof(b) AS bt, d, typeof(d) AS dt, o FROM t ORDER BY rowid");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.value<qint64>("i"), qint64(1) << 40);
        EXPECT_EQ(s.value<double>("R"), 2.5);
        EXPECT_EQ(s.value<QString>("s"), QStringLiteral("Grüße 🐟 ' --"));
        EXPECT_EQ(s.value<QString>("bt"), "blob"); // an empty array is an empty blob, not NULL
        EXPECT_TRUE(s.value<QByteArray>("b").isEmpty());
        EXPECT_EQ(s.value<QString>("dt"), "text");
        EXPECT_EQ(s.value<QString>("d"), "2024-03-05 08:20:30.123");
        EXPECT_EQ(s.value<QDateTime>("d"), date);
        EXPECT_EQ(s.value<std::optional<int>>("o"), std::nullopt);
        ASSERT_TRUE(s.step());
        EXPECT_TRUE(s.value<bool>("i"));
        EXPECT_TRUE(s.isNull("r"));
        EXPECT_EQ(s.value<QByteArray>("b"), QByteArray("\0\1", 2));
        EXPECT_EQ(s.value<std::optional<QDateTime>>("d"), std::nullopt);
        EXPECT_EQ(s.value<std::optional<int>>("o"), 7);
        EXPECT_FALSE(s.step());
        EXPECT_THROW(s.columnIndex("nope"), DatabaseError);
    });
}

TEST_F(DatabaseTest, DateText)
{
    EXPECT_EQ(formatDate(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)), "0987-01-02 03:04:05.006");
    const auto parsed = parseDate("2024-12-31 23:59:59.999");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    // Only the exact form with milliseconds is accepted. Missing parts, impossible dates such as
    // 30 February, hour 24, a sign in place of a digit and a wrong separator give an empty result
    // rather than a corrected date.
    for (const char *bad : {"", "2024-12-31", "2024-12-31 23:59:59", "2024-13-31 23:59:59.999", "2024-12-31T23:59:59.999",
                            "2024-02-30 10:00:00.000", "2024-12-31 24:00:00.000", "2024-12-31 23:59:5x.999",
                            "+024-12-31 23:59:59.999", "2024-12-31 23:59:59,999"})
        EXPECT_FALSE(parseDate(bad)) << bad;
    // Times are UTC whatever the local zone: one that falls in the hour a local clock skips reads back.
    const QByteArray zone = qgetenv("TZ");
    // In Berlin clocks jump from 02:00 to 03:00 on 29 March 2026, so 02:30 does not exist there.
    // Code that went through local time could return another instant.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto skipped = parseDate("2026-03-29 02:30:00.000");
    // Put back before the assertions, since a failed ASSERT_TRUE returns at once and would leave
    // the changed zone to later tests. A null array means the variable was unset, which differs
    // from empty.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->toMSecsSinceEpoch(), QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC).toMSecsSinceEpoch());
}

TEST_F(DatabaseTest, OneStatementPerPreparedText)
{
    auto db = Database::openInMemory({});
    // SQLite compiles only the first statement of a text and reports the rest as a tail. Ignoring
    // the tail would silently skip SELECT 2, so it is an error; blanks after the semicolon are
    // not.
    EXPECT_EQ(errorCode([&] { db->read([](Connection &c) { c.prepare("SELECT 1; SELECT 2"); }); }), SQLITE_MISUSE);
    EXPECT_EQ(count(*db, "SELECT 1;  "), 1);
}

TEST_F(DatabaseTest, CollationIgnoresCaseOnly)
{
    auto db = Database::openInMemory({});
    db->write([](Connection &c) {
        c.executeScript("CREATE TABLE t (s TEXT)");
        for (const char *s : {"beta", "Alpha", "delta", "Charlie", "alpha"})
            c.execute("INSERT INTO t VALUES (?)", s);
    });
    const auto order = db->read([](Connection &c) {
        std::vector<QString> out;
        // Alpha and alpha are equal under this collation, so their order is open; lower() makes
        // both rows read the same and the expected list fixed.
        Statement s = c.prepare("SELECT lower(s) FROM t ORDER BY s COLLATE localized_case_insensitive");
        while (s.step())
            out.push_back(s.value<QString>(0));
        return out;
    });
    EXPECT_EQ(order, (std::vector<QString>{"alpha", "alpha", "beta", "charlie", "delta"}));
    EXPECT_EQ(count(*db, "SELECT 'ABC' = 'abc' COLLATE localized_case_insensitive"), 1);
    EXPECT_EQ(count(*db, "SELECT 'abc' = 'abé' COLLATE localized_case_insensitive"), 0);
}

TEST_F(DatabaseTest, BusyTimeoutWaitsForAnotherConnection)
{
    auto first = openFile(path());
    first->write([](Connection &c) { c.executeScript("CREATE TABLE t (x)"); });
    auto second = openFile(path());
    std::atomic<bool> holding = false;
    std::thread holder([&] {
        first->write([&](Connection &c) {
            c.execute("INSERT INTO t VALUES (1)");
            // Set after the insert, when the write lock is certainly held; set earlier, it could
            // let the second write go first.
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    while (!holding)
        std::this_thread::yield();
    // Without a busy timeout this would fail at once with SQLITE_BUSY.
    second->write([](Connection &c) { c.execute("INSERT INTO t VALUES (2)"); });
    holder.join();
    EXPECT_EQ(count(*second, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(DatabaseTest, TransactionsFromManyThreadsAreSerialised)
{
    auto db = openFile(path());
    db->write([](Connection &c) { c.executeScript("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (0);"); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // Reading and updating share one transaction. Were another thread able to come
                // between them, both would write the same n + 1 and the total would fall short of
                // 4 * 50 = 200.
                db->write([](Connection &c) {
                    Statement s = c.prepare("SELECT n FROM t");
                    s.step();
                    const int n = s.value<int>(0);
                    c.execute("UPDATE t SET n = ?", n + 1);
                });
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(count(*db, "SELECT n FROM t"), 200);
}

TEST_F(DatabaseTest, WriteAheadLogKeepsCommitsVisibleToReadersAndACheckpointPutsThemInTheFileAlone)
{
    auto text = [](Database &db, const char *sql) {
        return db.read([sql](Connection &c) {
            Statement s = c.prepare(sql);
            return s.step() ? s.value<QString>(0) : QString();
        });
    };
    // Without the option a file keeps its rollback journal and every commit is synced in full.
    auto plain = openFile(path("plain.sqlite"));
    EXPECT_FALSE(plain->isWriteAheadLogged());
    EXPECT_EQ(text(*plain, "PRAGMA journal_mode"), "delete");
    plain->checkpoint(); // nothing to do

    Database::Options options;
    options.writeAheadLog = true;
    auto writer = Database::open(path(), options);
    EXPECT_TRUE(writer->isWriteAheadLogged());
    EXPECT_EQ(text(*writer, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(count(*writer, "PRAGMA synchronous"), 1); // NORMAL: the log is synced at checkpoints
    writer->write([](Connection &c) { c.executeScript("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"); });
    ASSERT_GT(QFileInfo(path() + "-wal").size(), 0);

    // Another connection, read-only as the companion host opens a pond, sees the commits still in
    // the log and follows later ones; it cannot write.
    auto reader = openFile(path(), true);
    EXPECT_TRUE(reader->isWriteAheadLogged());
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 2);
    writer->write([](Connection &c) { c.execute("INSERT INTO t VALUES (3)"); });
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 3);
    EXPECT_EQ(errorCode([&] { reader->write([](Connection &c) { c.execute("INSERT INTO t VALUES (4)"); }); }),
              SQLITE_READONLY);
    reader->checkpoint(); // a reader leaves the log to the writer

    // A copy of the file alone holds what was committed once the log has been checkpointed.
    writer->checkpoint();
    // A size of 0 means the log was truncated as well; a checkpoint that only copies leaves the
    // file at its length.
    EXPECT_EQ(QFileInfo(path() + "-wal").size(), 0);
    ASSERT_TRUE(QFile::copy(path(), path("copy.sqlite")));
    EXPECT_EQ(count(*openFile(path("copy.sqlite"), true), "SELECT COUNT(*) FROM t"), 3);

    // Closed by every connection, the log is gone; a read-only opening still reads the file.
    reader.reset();
    // The writer goes last: SQLite removes the log when the last connection closes, which a
    // read-only one cannot do.
    writer.reset();
    EXPECT_FALSE(QFile::exists(path() + "-wal"));
    auto again = openFile(path(), true);
    EXPECT_EQ(count(*again, "SELECT COUNT(*) FROM t"), 3);
    // The mode is recorded in the database file, so it holds although this opening did not ask for
    // it.
    EXPECT_EQ(text(*again, "PRAGMA journal_mode"), "wal");
}

// The log is copied back into the file beside the writer, not by it: a long run of commits still
// reaches the file while the writer stays open, the log is reused instead of growing with every
// commit, readers see every row meanwhile, and closing leaves the file alone with all of it.
TEST_F(DatabaseTest, ALongRunOfCommitsReachesTheFileWhileTheWriterGoesOn)
{
    Database::Options options;
    options.writeAheadLog = true;
    auto writer = Database::open(path(), options);
    writer->write([](Connection &c) { c.executeScript("CREATE TABLE t (n INTEGER, body BLOB)"); });
    // Each count below is a short read of its own. A reader staying inside one transaction would
    // pin the log and keep it from being reused.
    auto reader = openFile(path(), true);
    const QByteArray body(32 * 1024, 'x');
    constexpr int commits = 1500; // about 48 MB, many times the size at which the log is copied
    qint64 largestLog = 0;
    for (int n = 0; n < commits; ++n) {
        writer->write([&](Connection &c) { c.execute("INSERT INTO t VALUES (?, ?)", n, body); });
        largestLog = std::max(largestLog, QFileInfo(path() + "-wal").size());
        if (n % 300 == 299) {
            EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), n + 1);
        }
    }
    // Copied while the writer is still open, without a checkpoint of ours.
    for (int wait = 0; wait < 500 && QFileInfo(path()).size() < qint64(commits / 2) * body.size(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The copying runs beside the writer, so the loop above gives it up to 500 * 10 ms = 5 s. Half
    // the rows are 750 * 32768 = 24576000 bytes.
    EXPECT_GE(QFileInfo(path()).size(), qint64(commits / 2) * body.size());
    // A log that was never reused would have grown past 49152000 bytes, twice this limit.
    EXPECT_LT(largestLog, qint64(commits) * body.size() / 2);

    writer->checkpoint(); // the copier in the middle of a copy makes it wait, not fail
    EXPECT_EQ(QFileInfo(path() + "-wal").size(), 0);
    reader.reset();
    writer.reset();
    EXPECT_FALSE(QFile::exists(path() + "-wal"));
    auto again = openFile(path(), true);
    EXPECT_EQ(count(*again, "SELECT COUNT(*) FROM t"), commits);
    // The numbers 0 to 1499 add up to 1500 * 1499 / 2 = 1124250. The sum notices a lost row made
    // up for by a doubled one, which the count does not.
    EXPECT_EQ(count(*again, "SELECT SUM(n) FROM t"), commits * (commits - 1) / 2);
    EXPECT_EQ(again->read([](Connection &c) {
        Statement s = c.prepare("PRAGMA integrity_check");
        return s.step() ? s.value<QString>(0) : QString();
    }),
              "ok");
}

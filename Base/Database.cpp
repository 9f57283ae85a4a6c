#include "Base/Database.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <sys/stat.h>

namespace Db {

namespace {

[[noreturn]] void fail(sqlite3 *db, int rc)
{
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DatabaseError(rc & 0xff, extended, QString::fromUtf8(message ? message : sqlite3_errstr(rc)));
}

[[noreturn]] void failWith(int code, const QString &message)
{
    throw DatabaseError(code, code, message);
}

// The collation: ICU's collator for the user's locale at secondary strength, so that letters
// differing only in case compare equal while accents still count.
int compareLocalized(void *context, int lengthA, const void *a, int lengthB, const void *b)
{
    auto *collator = static_cast<UCollator *>(context);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator, static_cast<const char *>(a), lengthA,
                                                     static_cast<const char *>(b), lengthB, &status);
    if (U_FAILURE(status)) {
        // Ill-formed text: fall back to byte order so the ordering stays total.
        const int common = std::min(lengthA, lengthB);
        const int bytes = std::memcmp(a, b, size_t(common));
        return bytes != 0 ? bytes : lengthA - lengthB;
    }
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void destroyCollator(void *context)
{
    ucol_close(static_cast<UCollator *>(context));
}

void registerCollation(sqlite3 *db)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    UCollator *collator = ucol_open(locale.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (U_FAILURE(status) || !collator)
        failWith(SQLITE_ERROR, QStringLiteral("The text collation could not be created."));
    ucol_setStrength(collator, UCOL_SECONDARY);
    const int rc = sqlite3_create_collation_v2(db, localizedCaseInsensitiveCollation, SQLITE_UTF8, collator,
                                               compareLocalized, destroyCollator);
    if (rc != SQLITE_OK) {
        ucol_close(collator);
        fail(db, rc);
    }
}

const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

} // namespace

bool DatabaseError::isBusy() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

bool DatabaseError::isDamaged() const
{
    return m_code == SQLITE_NOTADB || m_code == SQLITE_CORRUPT;
}

// ---- dates ------------------------------------------------------------------------------------

QString formatDate(const QDateTime &date)
{
    return date.toUTC().toString(dateFormat);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // Read by hand as UTC: the date parser reads the text as local time first, which looks at the
    // time zone file for every row read and loses the hours a daylight-saving change skips.
    if (text.size() != 23)
        return std::nullopt;
    bool wellFormed = true;
    auto number = [&text, &wellFormed](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            wellFormed = wellFormed && c >= u'0' && c <= u'9';
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    const bool separated = text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':'
                           && text[16] == u':' && text[19] == u'.';
    if (!wellFormed || !separated || !day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

// ---- statements -------------------------------------------------------------------------------

Statement::Statement(sqlite3 *db, const char *sql) : m_db(db)
{
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, &tail);
    if (rc != SQLITE_OK)
        fail(db, rc);
    if (!m_stmt)
        failWith(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
    // A statement is one statement: trailing text other than blanks would be silently ignored.
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            failWith(SQLITE_MISUSE, QStringLiteral("More than one statement was given."));
        }
    }
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void Statement::bind(int index, Null)
{
    check(sqlite3_bind_null(m_stmt, index));
}

void Statement::bind(int index, long long value)
{
    check(sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value)));
}

void Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
}

void Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

void Statement::bind(int index, const QByteArray &value)
{
    if (value.isEmpty())
        check(sqlite3_bind_zeroblob(m_stmt, index, 0));
    else
        check(sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int index, const QDateTime &value)
{
    if (!value.isValid())
        bind(index, null);
    else
        bind(index, formatDate(value));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error of the step; resetting makes the statement usable again.
    const int extended = sqlite3_extended_errcode(m_db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw DatabaseError(extended & 0xff, extended, message);
}

void Statement::run()
{
    while (step()) {
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

int Statement::findColumn(const char *name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(m_stmt, i), name) == 0)
            return i;
    }
    return -1;
}

int Statement::columnIndex(const char *name) const
{
    if (const int index = findColumn(name); index >= 0)
        return index;
    failWith(SQLITE_RANGE, QStringLiteral("No column named %1.").arg(QString::fromUtf8(name)));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::read(int column, qint64 *) const
{
    return qint64(sqlite3_column_int64(m_stmt, column));
}

int Statement::read(int column, int *) const
{
    return int(sqlite3_column_int64(m_stmt, column));
}

bool Statement::read(int column, bool *) const
{
    return sqlite3_column_int64(m_stmt, column) != 0;
}

double Statement::read(int column, double *) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::read(int column, QString *) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text ? QString::fromUtf8(text, size) : QString();
}

QByteArray Statement::read(int column, QByteArray *) const
{
    const void *blob = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return blob ? QByteArray(static_cast<const char *>(blob), size) : QByteArray();
}

QByteArrayView Statement::blobView(int column) const
{
    const void *blob = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return blob ? QByteArrayView(static_cast<const char *>(blob), size) : QByteArrayView();
}

QDateTime Statement::read(int column, QDateTime *) const
{
    const int type = sqlite3_column_type(m_stmt, column);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        // A number is read as seconds since 1970.
        const double seconds = sqlite3_column_double(m_stmt, column);
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    }
    const QString text = read(column, static_cast<QString *>(nullptr));
    if (auto date = parseDate(text))
        return *date;
    failWith(SQLITE_MISMATCH, QStringLiteral("Not a date: %1").arg(text));
}

// ---- connection -------------------------------------------------------------------------------

void Connection::executeScript(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        const int extended = sqlite3_extended_errcode(m_db);
        throw DatabaseError(rc & 0xff, extended, text);
    }
}

qint64 Connection::lastInsertRowId() const
{
    return qint64(sqlite3_last_insert_rowid(m_db));
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

// ---- database ---------------------------------------------------------------------------------

// Copies committed transactions from the log back into the database file at the size where
// SQLite would (a thousand pages), but on a thread and connection of its own, in the mode that
// never waits for readers or the writer: the writer's commits no longer wait for the copying
// and for the disk syncs that go with it. The syncs are the same as SQLite's own, so a power cut
// loses no more than before. The thread and its connection are made when first needed.
class Database::LogCopier {
public:
    explicit LogCopier(QByteArray fileName) : m_fileName(std::move(fileName)) {}
    LogCopier(const LogCopier &) = delete;
    LogCopier &operator=(const LogCopier &) = delete;
    ~LogCopier()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        // Before the writer's connection closes, so that the writer's is the last one and
        // copies the rest and removes the log as before.
        sqlite3_close_v2(m_db);
    }

    // SQLite's hook after each commit on the writer's connection (in the writer's thread).
    static int committed(void *copier, sqlite3 *db, const char *name, int pages)
    {
        if (pages < copyAtPages)
            return SQLITE_OK;
        auto *self = static_cast<LogCopier *>(copier);
        // Without a connection of its own the writer copies, as SQLite does by itself; and so it
        // does when the log keeps growing, which happens when commits come so fast that the log
        // is never copied whole between two of them (only then can the next one start it afresh).
        if (self->m_broken.load(std::memory_order_relaxed) || pages >= writerCopiesAtPages) {
            // After the copier's copy, if one runs: two copies at once would fail.
            std::lock_guard copying(self->m_copying);
            sqlite3_wal_checkpoint(db, name);
        } else {
            self->request();
        }
        return SQLITE_OK;
    }

    // Held while the log is copied on the copier's thread; whoever copies it otherwise takes it.
    std::mutex &copying() { return m_copying; }

private:
    static constexpr int copyAtPages = 1000;
    static constexpr int writerCopiesAtPages = 4 * copyAtPages;

    void request()
    {
        {
            std::lock_guard lock(m_lock);
            m_requested = true;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }
    void run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_requested; });
            if (m_stop)
                return;
            m_requested = false;
            lock.unlock();
            copy();
            lock.lock();
        }
    }
    void copy()
    {
        std::lock_guard copying(m_copying);
        if (!m_db) {
            const int rc = sqlite3_open_v2(m_fileName.constData(), &m_db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_close_v2(m_db);
                m_db = nullptr;
                m_broken = true;
                return;
            }
            sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        // A copy that meets a reader of an older state copies what it can; the next one goes on.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    const QByteArray m_fileName;
    sqlite3 *m_db = nullptr; // only on the copying thread, then in the destructor
    std::mutex m_lock;
    std::mutex m_copying;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stop = false;
    std::atomic<bool> m_broken = false;
    std::thread m_thread;
};

std::shared_ptr<Database> Database::open(const QString &path, const Options &options)
{
    if (path.isEmpty())
        failWith(SQLITE_CANTOPEN, QStringLiteral("No database file was given."));
    // Only a regular file (a link followed) is a database: opening a FIFO would block for ever
    // and a device is never one.
    const QByteArray fileName = QFile::encodeName(path);
    struct stat info;
    if (::stat(fileName.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        failWith(SQLITE_CANTOPEN, QStringLiteral("The database %1 is not a regular file.").arg(path));
    return openConnection(fileName, false, options);
}

std::shared_ptr<Database> Database::openInMemory(const Options &options)
{
    return openConnection(QByteArrayLiteral(":memory:"), true, options);
}

std::shared_ptr<Database> Database::openConnection(const QByteArray &fileName, bool memory, const Options &options)
{
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (options.readOnly && !memory)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (options.create || memory ? SQLITE_OPEN_CREATE : 0);
    if (memory)
        flags |= SQLITE_OPEN_MEMORY;
    // A path is always a file name, never a URI or the special in-memory name.
    QByteArray name = fileName;
    if (!memory && name == ":memory:")
        name = "./:memory:";

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(rc & 0xff, extended, message);
    }
    std::shared_ptr<Database> database(new Database(db, options.readOnly));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, int(options.busyTimeout.count()));
    registerCollation(db);
    Connection connection(db);
    connection.executeScript(options.foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
    if (options.readOnly)
        connection.executeScript("PRAGMA query_only = ON");
    // Reading the schema fails now, not at the first use, when the file is not a database.
    connection.executeScript("SELECT count(*) FROM sqlite_master");
    if (options.writeAheadLog && !memory && !options.readOnly) {
        Statement mode = connection.prepare("PRAGMA journal_mode = WAL");
        database->m_writeAheadLog = mode.step() && mode.value<QString>(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        // Without the log (a file system that cannot share its index) every commit keeps being
        // synced in full: the relaxed setting is only safe with the log.
        if (database->m_writeAheadLog) {
            connection.executeScript("PRAGMA synchronous = NORMAL");
            // The log is reused after each checkpoint; a long pass must not leave it at its peak.
            connection.executeScript("PRAGMA journal_size_limit = 67108864");
            database->m_copier = std::make_unique<LogCopier>(name);
            sqlite3_wal_hook(db, &LogCopier::committed, database->m_copier.get());
        }
    } else if (!memory) {
        Statement mode = connection.prepare("PRAGMA journal_mode");
        database->m_writeAheadLog = mode.step() && mode.value<QString>(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    return database;
}

void Database::checkpoint()
{
    if (!m_writeAheadLog || m_readOnly)
        return;
    Entry entry(*this);
    std::unique_lock<std::mutex> copying;
    if (m_copier)
        copying = std::unique_lock(m_copier->copying());
    int logFrames = 0, copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

Database::Database(sqlite3 *db, bool readOnly) : m_db(db), m_readOnly(readOnly) {}

Database::~Database()
{
    if (m_copier)
        sqlite3_wal_hook(m_db, nullptr, nullptr);
    m_copier.reset();
    sqlite3_close_v2(m_db);
}

Database::Entry::Entry(Database &database) : m_database(database)
{
    if (database.m_owner.load() == std::this_thread::get_id())
        failWith(SQLITE_MISUSE, QStringLiteral("A database transaction was started inside another."));
    m_lock = std::unique_lock(database.m_mutex);
    database.m_owner.store(std::this_thread::get_id());
}

Database::Entry::~Entry()
{
    m_database.m_owner.store(std::thread::id());
}

void Database::begin(bool write)
{
    Connection connection(m_db);
    if (write) {
        connection.executeScript("BEGIN IMMEDIATE TRANSACTION");
    } else {
        connection.executeScript("BEGIN DEFERRED TRANSACTION");
        if (!m_readOnly) {
            try {
                connection.executeScript("PRAGMA query_only = ON");
            } catch (...) {
                rollback();
                throw;
            }
        }
    }
}

void Database::commit()
{
    Connection(m_db).executeScript("COMMIT TRANSACTION");
    if (!m_readOnly)
        sqlite3_exec(m_db, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
}

void Database::rollback() noexcept
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    if (!m_readOnly)
        sqlite3_exec(m_db, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
}

namespace {
constexpr const char *migrationsTable =
    "CREATE TABLE IF NOT EXISTS applied_migrations (name TEXT NOT NULL PRIMARY KEY)";
}

void Database::migrate(const std::vector<Migration> &migrations)
{
    write([](Connection &db) { db.executeScript(migrationsTable); });
    for (const Migration &migration : migrations) {
        write([&](Connection &db) {
            Statement applied = db.prepare("SELECT 1 FROM applied_migrations WHERE name = ?");
            applied.bindAll(migration.name);
            if (applied.step())
                return;
            migration.run(db);
            db.execute("INSERT INTO applied_migrations(name) VALUES (?)", migration.name);
        });
    }
}

std::vector<QString> Database::appliedMigrations()
{
    return read([](Connection &db) {
        std::vector<QString> names;
        Statement exists = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'applied_migrations'");
        if (!exists.step())
            return names;
        Statement rows = db.prepare("SELECT name FROM applied_migrations ORDER BY rowid");
        while (rows.step())
            names.push_back(rows.value<QString>(0));
        return names;
    });
}

} // namespace Db

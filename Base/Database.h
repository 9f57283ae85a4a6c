#pragma once

// A thin layer over the sqlite3 C API: one connection per database behind one mutex (the serial
// queue), read and write transactions, named migrations kept in the file, typed binding of
// positional arguments and typed reading of rows by column name.
//
// All SQL text handed to this layer is fixed program text; every outside value goes in as a bound
// argument.

#include "Base/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Db {

// A failure reported by SQLite (or by this layer's own checks). The description is SQLite's
// message, for example "no such table: chunks".
class DatabaseError : public Error {
public:
    DatabaseError(int code, int extendedCode, QString message)
        : m_code(code), m_extendedCode(extendedCode), m_message(std::move(message)) {}
    int code() const { return m_code; }                 // primary result code (SQLITE_READONLY, …)
    int extendedCode() const { return m_extendedCode; } // extended result code
    QString message() const { return m_message; }
    QString description() const override { return m_message; }
    // Another connection held the lock the work needed, beyond the busy timeout.
    bool isBusy() const;
    // The file is no database, or a damaged one.
    bool isDamaged() const;

private:
    int m_code;
    int m_extendedCode;
    QString m_message;
};

// The name of the collation that orders texts case-insensitively by the rules of the user's locale.
// Registered on every connection.
inline constexpr const char *localizedCaseInsensitiveCollation = "localized_case_insensitive";

// Dates are stored as text "yyyy-MM-dd HH:mm:ss.SSS" in UTC. Fixed width, so texts order by time.
QString formatDate(const QDateTime &date);
// Reads that text back as a UTC date; nothing when the text is not in that form.
std::optional<QDateTime> parseDate(const QString &text);

// The SQL NULL as a bound value.
struct Null {};
inline constexpr Null null{};

class Statement;

// One prepared statement: bind its positional arguments (from 1), step through its rows and read
// the columns of the current row by name or by position.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;

    void bind(int index, Null);
    void bind(int index, std::nullopt_t) { bind(index, null); }
    void bind(int index, bool value) { bind(index, qint64(value ? 1 : 0)); }
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, long value) { bind(index, qint64(value)); }
    void bind(int index, long long value);
    void bind(int index, double value);
    void bind(int index, const QString &value);
    void bind(int index, const char *value) { bind(index, QString::fromUtf8(value)); }
    void bind(int index, const QByteArray &value); // a blob; an empty array is an empty blob, not NULL
    void bind(int index, const QDateTime &value);  // the date text; an invalid date binds NULL
    template <typename T>
    void bind(int index, const std::optional<T> &value)
    {
        if (value)
            bind(index, *value);
        else
            bind(index, null);
    }

    // Binds every argument in order from position 1, after clearing earlier bindings and resetting.
    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        reset();
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // Runs the statement to its next row: true when a row is available, false when it is done.
    bool step();
    // Runs the statement to its end, ignoring rows.
    void run();
    void reset();

    // Reading the current row.
    int columnCount() const;
    int columnIndex(const char *name) const; // throws when the statement has no such column
    int findColumn(const char *name) const;  // -1 when the statement has no such column
    bool isNull(int column) const;
    bool isNull(const char *name) const { return isNull(columnIndex(name)); }

    template <typename T>
    T value(int column) const
    {
        if constexpr (isOptional<T>::value) {
            if (isNull(column))
                return std::nullopt;
            return value<typename T::value_type>(column);
        } else {
            return read(column, static_cast<T *>(nullptr));
        }
    }
    template <typename T>
    T value(const char *name) const { return value<T>(columnIndex(name)); }
    // The bytes of a blob (or text) column of the current row without copying them: valid until
    // the next step, reset or read of that column as another type. Empty for NULL.
    QByteArrayView blobView(int column) const;

private:
    template <typename T>
    struct isOptional : std::false_type {};
    template <typename T>
    struct isOptional<std::optional<T>> : std::true_type {};

    qint64 read(int column, qint64 *) const;
    int read(int column, int *) const;
    bool read(int column, bool *) const;
    double read(int column, double *) const;
    QString read(int column, QString *) const;
    QByteArray read(int column, QByteArray *) const;
    QDateTime read(int column, QDateTime *) const;
    void check(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// What the work of a transaction gets: the connection, usable only inside that work.
class Connection {
public:
    explicit Connection(sqlite3 *db) : m_db(db) {}

    // Runs SQL text of one or more statements without arguments.
    void executeScript(const char *sql);
    // Prepares one statement.
    Statement prepare(const char *sql) { return Statement(m_db, sql); }
    // Prepares, binds and runs one statement to its end.
    template <typename... Args>
    void execute(const char *sql, const Args &...args)
    {
        Statement statement(m_db, sql);
        statement.bindAll(args...);
        statement.run();
    }
    qint64 lastInsertRowId() const;
    int changes() const; // rows changed by the last INSERT, UPDATE or DELETE

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db;
};

// One named migration: its work runs in a write transaction of its own, once per database.
struct Migration {
    QString name;
    std::function<void(Connection &)> run;
};

// The serial database queue: one connection, used by one transaction at a time from any thread.
class Database {
public:
    struct Options {
        bool foreignKeys = true;
        bool readOnly = false;
        std::chrono::milliseconds busyTimeout{5000};
        // A file opened for writing keeps a write-ahead log beside it ("-wal", with its index
        // "-shm"): a commit appends to the log instead of syncing a journal and the database,
        // readers in other processes never wait for a writer, and a crash of the process loses no
        // committed transaction. The disk is synced when the log is copied back into the database,
        // so a power cut may lose the last commits before that but never leaves the file damaged.
        // The mode stays with the file; a read-only opening follows it and needs the folder to be
        // writable, or the log's files to exist, to share the log's index.
        bool writeAheadLog = false;
        // Whether a missing file is made (a read-only opening never makes one). Without it a
        // missing file fails to open with SQLITE_CANTOPEN.
        bool create = true;
    };

    // Opens or creates the file at `path` (read-only, or without `create`: opens the existing
    // file only).
    static std::shared_ptr<Database> open(const QString &path, const Options &options);
    // A private in-memory database that vanishes with this object.
    static std::shared_ptr<Database> openInMemory(const Options &options);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    // Whether the file keeps a write-ahead log (see Options::writeAheadLog).
    bool isWriteAheadLogged() const { return m_writeAheadLog; }
    // Copies every committed transaction from the write-ahead log into the database file and
    // empties the log, so that the file alone holds everything (before it is copied or sent
    // elsewhere). Waits for readers of older states as long as the busy timeout allows; throws
    // when the log could not be emptied. Does nothing for a file without a log.
    void checkpoint();

    // Runs `work` in a read transaction (writes inside it fail). Returns what the work returns.
    template <typename Work>
    auto read(Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        return transaction(false, std::forward<Work>(work));
    }
    // Runs `work` in a write transaction: it commits when the work returns and rolls back when it
    // throws; the exception goes on to the caller.
    template <typename Work>
    auto write(Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        return transaction(true, std::forward<Work>(work));
    }

    // Applies, in the given order, each migration whose name the file has not recorded yet, each in
    // its own write transaction together with the record of its name.
    void migrate(const std::vector<Migration> &migrations);
    // The names of the migrations applied to this database, in the order they were applied.
    std::vector<QString> appliedMigrations();

private:
    Database(sqlite3 *db, bool readOnly);
    static std::shared_ptr<Database> openConnection(const QByteArray &fileName, bool memory, const Options &options);

    class Entry {
    public:
        explicit Entry(Database &database);
        ~Entry();

    private:
        Database &m_database;
        std::unique_lock<std::mutex> m_lock;
    };
    void begin(bool write);
    void commit();
    void rollback() noexcept;

    template <typename Work>
    auto transaction(bool write, Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        Entry entry(*this);
        begin(write);
        Connection connection(m_db);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work, Connection &>>) {
                work(connection);
                commit();
            } else {
                auto result = work(connection);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    sqlite3 *m_db;
    bool m_readOnly;
    bool m_writeAheadLog = false;
    // Copies the log back into the file on a thread of its own (see openConnection).
    class LogCopier;
    std::unique_ptr<LogCopier> m_copier;
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{}; // the thread inside a transaction, to refuse nested entry
};

} // namespace Db

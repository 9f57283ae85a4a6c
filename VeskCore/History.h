#pragma once

// The run history: one entry per file of a finished run on which at least one operation ended
// done or in error, newest first, kept in memory and in "history.json".

#include "Base/Json.h"
#include "VeskCore/BatchItem.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

// The history file's own forms. Dates: UTC to the whole second, "2024-03-05T10:20:30Z", read
// with any offset; anything else fails with "Not a date". URLs: their encoded text, read strictly;
// anything else fails with "Not a URL".
struct HistoryDateCoding {
    static QDateTime read(const Json::Value &v, const QString &path, Json::KeyStyle style);
    static Json::Value write(const QDateTime &date, Json::KeyStyle);
};
struct HistoryUrlCoding {
    static QUrl read(const Json::Value &v, const QString &path, Json::KeyStyle style);
    static Json::Value write(const QUrl &url, Json::KeyStyle);
};
// A list of URLs: every place must be a text before any is read as a URL.
struct HistoryUrlListCoding {
    static std::vector<QUrl> read(const Json::Value &v, const QString &path, Json::KeyStyle style);
    static Json::Value write(const std::vector<QUrl> &urls, Json::KeyStyle);
};

// What one finished run did with one file. Only `link.revoked` changes after the entry is built.
struct HistoryEntry {
    // The share link made for the file.
    struct Link {
        QUrl url;
        QString documentId;
        QString shareId;
        QDateTime expiresAt;
        bool revoked = false;

        static constexpr auto jsonFields = std::tuple{
            Json::field<HistoryUrlCoding>("url", &Link::url),
            Json::field("documentId", &Link::documentId),
            Json::field("shareId", &Link::shareId),
            Json::field<HistoryDateCoding>("expiresAt", &Link::expiresAt),
            Json::field("revoked", &Link::revoked),
        };

        bool operator==(const Link &) const = default;
    };

    QUuid id;
    QDateTime date;                   // when the run was recorded
    QString filename;
    QUrl source;
    std::vector<Operation> operations; // ended done, in operation order
    std::vector<Operation> failed;     // ended in error, in operation order
    std::vector<QUrl> outputs;         // the redacted copy, when there is one
    std::optional<qint64> piiFound;    // entities plus faces, when detection ran
    std::optional<QString> summary;
    std::optional<Link> link;

    // The entry of one item of a finished run, recorded at `date`; nothing when no operation on the
    // item ended done or in error.
    static std::optional<HistoryEntry> make(const BatchItem &item, const QDateTime &date);

    // A link that is present, not revoked, and expires strictly after `now`.
    bool hasLiveLink(const QDateTime &now) const;
    bool hasLiveLink() const { return hasLiveLink(QDateTime::currentDateTimeUtc()); }

    bool operator==(const HistoryEntry &) const = default;

    // Strict: a missing required key, a wrong type, a date not in the whole-second form, an id that
    // is not a UUID, a text that is not a URL or an unknown operation fails. An absent value is
    // left out, never written as null.
    static constexpr auto jsonFields = std::tuple{
        Json::field<Json::UuidCoding>("id", &HistoryEntry::id),
        Json::field<HistoryDateCoding>("date", &HistoryEntry::date),
        Json::field("filename", &HistoryEntry::filename),
        Json::field<HistoryUrlCoding>("source", &HistoryEntry::source),
        Json::field("operations", &HistoryEntry::operations),
        Json::field("failed", &HistoryEntry::failed),
        Json::field<HistoryUrlListCoding>("outputs", &HistoryEntry::outputs),
        Json::field("piiFound", &HistoryEntry::piiFound),
        Json::field("summary", &HistoryEntry::summary),
        Json::field("link", &HistoryEntry::link),
    };
};

// The history's date form: UTC to the whole second, "2024-03-05T10:20:30Z".
QString historyDateText(const QDateTime &date);
std::optional<QDateTime> parseHistoryDate(const QString &text);

// The elements of a JSON array, each as its own text, found without parsing them: a file cut
// short or with one broken element still gives every element before and around the fault.
// `whole` is false when the text is not one array closed at its end (cut short, or not an array
// at all); the unfinished rest then comes last in `elements`.
struct ArrayElements {
    std::vector<QByteArray> elements;
    bool whole = false;
};
ArrayElements splitJsonArray(const QByteArray &text);

// The history store. Lives on the main thread; every change writes the whole file, on a worker:
// one atomic replace per write, in order, the newest state last; a write asked for before the
// store goes is finished when it goes.
class History : public QObject {
    Q_OBJECT
public:
    // When the file is read: in the constructor, or on a worker while the main thread goes on (a
    // long history is tens of megabytes).
    enum class Reading { now, inBackground };

    // Reads the file at `file`. A missing file gives an empty history. Every entry that can be
    // read is kept; when some cannot (a file cut short, an entry this version cannot decode, a
    // file that cannot be read at all), loading leaves the file untouched, and before the first
    // save the whole file is moved aside as "<name>.unreadable-<UTC time>" and the entries that
    // could not be read are written beside it as "<that name>.entries.json", so none is lost.
    // Read in the background, the history is empty until `read` is emitted (followed by
    // `entriesChanged`); changes made meanwhile are applied, in order, to what was read, then
    // saved.
    //
    // The file never grows past `limit` bytes, what its reader takes: before a save that would
    // pass it, the oldest runs (all but the newest half of the limit) go to a file of their own,
    // "<name>.older-<UTC time>.json", and `olderRunsFile` names it. Every write asked for before
    // the application quits is done when its `aboutToQuit` returns, whatever the workers do.
    explicit History(QString file, QObject *parent = nullptr);
    History(QString file, Reading reading, QObject *parent = nullptr);
    History(QString file, Reading reading, qint64 limit, QObject *parent = nullptr);
    // Waits for the writes asked for (the file then holds the entries as they are now).
    ~History() override;

    // Whether the file has been read (always, when it was read in the constructor).
    bool isRead() const { return m_isRead; }
    const std::vector<HistoryEntry> &entries() const { return m_entries; }
    // Where the runs that could not be read are kept: the history file itself until the first
    // save, then the file of entries set aside (else the whole file set aside), also one left by
    // an earlier run; empty when every run was read. Looked up again after each save.
    const QString &unreadRunsFile() const { return m_unreadRunsFile; }
    // The texts, other than `entries`, that may name private copies: the entries that could not
    // be read and every history file set aside. None when one of them cannot be told apart entry
    // by entry (cut short, not an array, not readable): then any copy may be named.
    std::optional<std::vector<QByteArray>> otherMentions() const;
    const QString &file() const { return m_file; }
    // The newest file the oldest runs were moved to, to keep the history within what its reader
    // takes; empty when there is none.
    const QString &olderRunsFile() const { return m_olderRunsFile; }
    // Why the last write failed ("The vesk couldn't save the history. Could not write …: the disk
    // is full."), or empty once one lands. The list in memory keeps every change; the file keeps
    // what it held.
    const QString &saveError() const { return m_saveError; }

    // Puts the entries of `items` (those that yield one), all dated `date`, in the items' order at
    // the front; saves even when none did.
    void record(const std::vector<BatchItem> &items, const QDateTime &date);
    // Marks the link of the first entry with `id` as revoked and saves; nothing at all happens
    // when no entry has that id.
    void markRevoked(const QUuid &id);
    // Marks every entry whose link is the share `shareId` as sunk (a link sunk from its result card).
    void markShareRevoked(const QString &shareId);
    // Takes out every entry with `id` and saves.
    void remove(const QUuid &id);
    // Empties the history and saves.
    void clear();
    // Writes the whole list on a worker (a save asked for while one runs writes the newest list
    // once that one is done); a failure leaves the file as it was and is told by `saveError`.
    void save();
    // Blocks until every write asked for is done, then tells it as `written` would. Main thread.
    void waitForWrites();
    // Whether a write asked for is not done yet.
    bool writing() const;

signals:
    // The file read in the background has been taken in.
    void read();
    void entriesChanged();
    void unreadRunsFileChanged();
    void olderRunsFileChanged();
    void saveErrorChanged();
    // The writes asked for are done (each landed or failed).
    void written();

private:
    // What reading the file found. Any thread.
    struct Contents {
        std::vector<HistoryEntry> entries;
        std::vector<QByteArray> texts; // each entry as the file writes it
        bool keepAsideBeforeSave = false;
        std::vector<QByteArray> unread;
        bool fileWhole = true;
    };
    static Contents readFile(const QString &file, qint64 limit);
    static std::vector<QByteArray> entryTexts(const std::vector<HistoryEntry> &entries);
    static QCoro::Task<void> readLater(QPointer<History> self, QString file, qint64 limit);
    void take(Contents contents);
    // False when the change must wait for the file: it is kept and made once the file is read.
    bool readyFor(std::function<void()> change);

    QStringList keptAsideFiles() const;
    struct Writes;
    static QCoro::Task<void> writeLater(QPointer<History> self, std::shared_ptr<Writes> writes, QString file);
    static void drainWrites(const std::shared_ptr<Writes> &writes, const QString &file);
    void afterWrites();
    void findUnreadRunsFile();
    void findOlderRunsFile();
    QStringList olderRunsFiles() const;
    // Takes the oldest runs out of the list when it would not fit in the file; their texts.
    std::vector<QByteArray> takeOlderRuns();
    // At the application's quit: the file read now if it was not yet, then every write done.
    void finishBeforeQuit();

    QString m_file;
    std::vector<HistoryEntry> m_entries;
    std::vector<QByteArray> m_texts; // m_entries as the file writes them, in the same order
    // The file on disk holds entries that could not be read (their texts; `m_fileWhole` false
    // when the file could not be told apart entry by entry).
    bool m_keepAsideBeforeSave = false;
    std::vector<QByteArray> m_unread;
    bool m_fileWhole = true;
    QString m_unreadRunsFile;
    bool m_isRead = false;
    std::vector<std::function<void()>> m_whenRead;
    std::shared_ptr<Writes> m_writes;
    qint64 m_limit;
    QString m_olderRunsFile;
    QString m_saveError;
    // The oldest runs on their way to a file of their own: back at the end of the list if that
    // file cannot be written.
    std::vector<HistoryEntry> m_movingAside;
    std::vector<QByteArray> m_movingAsideTexts;
};

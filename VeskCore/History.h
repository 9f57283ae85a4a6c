#pragma once

// The run history: one entry per file of a finished run on which at least one operation ended
// done or in error, newest first, kept in memory and in "history.json".

#include "Base/Json.h"
#include "VeskCore/BatchItem.h"
#include "VeskCore/Operation.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

// What one finished run did with one file. Only `link.revoked` changes after the entry is built.
struct HistoryEntry {
    // The share link made for the file.
    struct Link {
        QUrl url;
        QString documentId;
        QString shareId;
        QDateTime expiresAt;
        bool revoked = false;

        bool operator==(const Link &) const = default;

        static Link fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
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
    // is not a UUID, a text that is not a URL or an unknown operation fails.
    static HistoryEntry fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
};

// The history's date form: UTC to the whole second, "2024-03-05T10:20:30Z".
QString historyDateText(const QDateTime &date);
std::optional<QDateTime> parseHistoryDate(const QString &text);

// The history store. Lives on the main thread; every change writes the whole file.
class History : public QObject {
    Q_OBJECT
public:
    // Reads the file at `file`. A missing file gives an empty history; a file that cannot be read
    // or decoded gives an empty one too, is left untouched, and is moved aside as
    // "<name>.unreadable-<UTC time>" before the first save, so no entry of it is lost.
    explicit History(QString file, QObject *parent = nullptr);

    const std::vector<HistoryEntry> &entries() const { return m_entries; }
    const QString &file() const { return m_file; }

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
    // Writes the whole list; failures leave the file as it was and are not reported.
    void save();

signals:
    void entriesChanged();

private:
    QString m_file;
    std::vector<HistoryEntry> m_entries;
    bool m_keepAsideBeforeSave = false; // the file on disk could not be read
};

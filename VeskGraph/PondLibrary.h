#pragma once

// The application's one list of ponds ("ponds.json" in the Ponds folder) and the owner of their
// open databases: each pond's database is opened at most once per run, gets the pond's identity
// in its meta table and, when it has no entity kinds yet, the ontology of the pond's template.
// Every change of a pond's record is written into its database too, so that a lost list is
// rebuilt as it was. A listed pond whose database is gone gets a new one at its next opening; a
// pond that is no longer listed never gets one. Lives on the main thread.

#include "Base/Async.h"
#include "VeskGraph/PondInfo.h"
#include "VeskGraph/PondStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class PondLibrary : public QObject {
    Q_OBJECT
public:
    // Reads "ponds.json" in `folder`. A list that cannot be read or decoded, or a missing list
    // beside pond databases, is rebuilt from the databases in the folder (`foundInFolder`) and
    // written at once; an unreadable file is moved aside as "ponds.json.unreadable-<UTC time>"
    // first. Opens no database for writing.
    explicit PondLibrary(QString folder, QObject *parent = nullptr);

    const std::vector<PondInfo> &ponds() const { return m_ponds; }
    const QString &folder() const { return m_folder; }
    const std::map<QUuid, std::shared_ptr<PondStore>> &stores() const { return m_stores; }
    // Whether the list was rebuilt from the databases at start, and whether "ponds.json" was
    // there but could not be read.
    bool rebuilt() const { return m_rebuilt; }
    bool listWasUnreadable() const { return m_listWasUnreadable; }

    // The pond's database: "<ID>.vesk" in the folder. Its "-wal" and "-shm" companions sit beside.
    QString databasePath(const QUuid &id) const;

    // The ponds that the databases in `folder` describe ("<ID>.vesk" files whose meta can be
    // read), oldest first. A database without a stored record gives its name, mode and template;
    // such a pond is locked, since nothing says whether it was (the user opens it with the
    // account password). A record kept beside a database (not yet written into it) is the
    // pond's, locked when either says so or it cannot be read. A database that cannot be read at
    // all (damaged, or made by a newer version) keeps its pond too, named "Pond <first 8 digits
    // of its id>" and locked, and goes into `unreadable` with why. Reads only; callable on any
    // thread.
    static std::vector<PondInfo> foundInFolder(const QString &folder,
                                               std::map<QUuid, PondStore::OpenError::Kind> *unreadable = nullptr);
    // The ponds of the list rebuilt at start whose databases could not be read, and why.
    const std::map<QUuid, PondStore::OpenError::Kind> &unreadAtRebuild() const { return m_unreadAtRebuild; }

    // The pond's open database, opened and prepared on first use, on the calling thread
    // (migrations included, and a wait of up to the busy timeout for another program's write
    // lock), with the record the list holds now; a missing database is made again (empty, so the
    // next pass reads the pond's folders again). Throws for a pond the list does not hold, and the
    // open, meta and ontology failures; nothing half-prepared is kept. For tools and tests: the
    // application's screens use `storeInBackground`.
    std::shared_ptr<PondStore> store(const PondInfo &pond);
    // The pond's database when it is open, else none; opens nothing.
    std::shared_ptr<PondStore> openedStore(const QUuid &id) const;
    // Whether the pond's database is being opened in the background.
    bool isOpening(const QUuid &id) const { return m_openings.count(id) > 0; }
    // As `store`, but the opening and its migrations run off the main thread; callers that ask
    // while it runs share it. `openingChanged` tells when it starts and ends. Throws as `store`,
    // also when the pond is deleted while it opens (its database is then not kept).
    QCoro::Task<std::shared_ptr<PondStore>> storeInBackground(PondInfo pond);
    // Starts `storeInBackground` and lets it go on; failures are dropped.
    void openInBackground(const PondInfo &pond);

    // Appends the pond, saves, then makes and opens its database on the calling thread (a failure
    // there is thrown, but the pond stays in the list and the file). For tools and tests: the
    // screens use `addInBackground`.
    PondInfo add(const PondInfo &pond);
    // As `add`, but the database is made, opened and prepared off the main thread (as
    // `storeInBackground`; the list is saved at once, on the calling thread). Throws what the
    // opening throws (the pond stays in the list and the file, and opens at its next use), and
    // Async::Cancelled when the library goes meanwhile. Main thread.
    QCoro::Task<PondInfo> addInBackground(PondInfo pond);
    // Replaces the record with the same id and saves; nothing at all happens for an unknown id.
    // A changed record is first kept beside the pond's database ("<ID>.vesk-record", written
    // atomically), then written into the database on a worker (the latest one, in order; a
    // database that is busy or cannot be written is tried again later, and its next opening
    // writes it too); the kept record goes once the database holds it, so a list lost meanwhile
    // is rebuilt from it, not from the database's older record. A lock that the list on disk
    // still holds (its save failed) is never lifted in the database. False when the change could
    // not be saved (`saveError` says why): a record that could not be kept beside the database
    // leaves the pond as it was; a list that could not be written keeps the change in memory.
    bool update(const PondInfo &pond);
    // Whether a record written by `update` has yet to reach the pond's database.
    bool recordPending(const QUuid &id) const { return m_records.count(id) > 0; }
    // Saves the list without the pond, then drops its open database and its database files.
    // When the list cannot be saved nothing is removed (the pond stays listed) and it gives false.
    bool remove(const QUuid &id);
    // The pond's folders whose bookmarks resolve, in order. Opens no access.
    std::vector<QUrl> folders(const PondInfo &pond) const;
    // Writes "ponds.json"; false when it could not (`saveError` says why), and the list in memory
    // stays as it is.
    bool save();
    // Why the last save of the list or of a pond's record failed, in the user's words ("The vesk
    // couldn't save the list of ponds. Could not write …: the disk is full."); empty once a save
    // lands.
    const QString &saveError() const { return m_saveError; }

signals:
    void pondsChanged();
    void storesChanged();
    void openingChanged(const QUuid &id);
    // The pond's database holds the record that `update` last gave it.
    void recordWritten(const QUuid &id);
    void saveErrorChanged();

private:
    struct Opening {
        std::vector<Async::Completion<std::shared_ptr<PondStore>>> waiters;
    };
    QString listPath() const;
    bool lists(const QUuid &id) const;
    void setPonds(std::vector<PondInfo> ponds);
    void removeFiles(const QUuid &id) const;
    QString pendingPath(const QUuid &id) const;
    bool keepPending(const PondInfo &record);
    void setSaveError(const QString &sentence);
    void dropPending(const QUuid &id) const;
    struct RecordWrites {
        std::optional<PondInfo> waiting; // the latest record not yet written
        bool running = false;
        int failures = 0; // in a row; the next try waits longer
    };
    const PondInfo *listed(const QUuid &id) const;
    // The record as the pond's database is to keep it: a lock that the list on disk still holds
    // stays, so that the database never says more is open than the list does.
    PondInfo forDatabase(const PondInfo &pond) const;
    static QCoro::Task<void> openDetached(QPointer<PondLibrary> self, PondInfo pond, std::shared_ptr<Opening> opening);
    void writeRecord(const PondInfo &record);
    static QCoro::Task<void> writeRecords(QPointer<PondLibrary> self, QUuid id);

    QString m_folder;
    std::vector<PondInfo> m_ponds;
    std::map<QUuid, std::shared_ptr<PondStore>> m_stores;
    std::map<QUuid, std::shared_ptr<Opening>> m_openings;
    std::map<QUuid, RecordWrites> m_records;
    std::vector<PondInfo> m_saved; // the list as "ponds.json" holds it (as last read or written)
    bool m_keepAsideBeforeSave = false; // the file on disk could not be read
    bool m_rebuilt = false;
    bool m_listWasUnreadable = false;
    QString m_saveError;
    std::map<QUuid, PondStore::OpenError::Kind> m_unreadAtRebuild;
};

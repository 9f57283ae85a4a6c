#pragma once

// The application's one list of ponds ("ponds.json" in the Ponds folder) and the owner of their
// open databases: each pond's database is opened at most once per run, gets the pond's identity
// in its meta table and, when it has no entity kinds yet, the ontology of the pond's template.
// Lives on the main thread.

#include "VeskGraph/PondInfo.h"
#include "VeskGraph/PondStore.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

class PondLibrary : public QObject {
    Q_OBJECT
public:
    // Reads "ponds.json" in `folder`; opens and writes nothing. A file that cannot be read or
    // decoded gives an empty list and is moved aside before the next save.
    explicit PondLibrary(QString folder, QObject *parent = nullptr);

    const std::vector<PondInfo> &ponds() const { return m_ponds; }
    const QString &folder() const { return m_folder; }
    const std::map<QUuid, std::shared_ptr<PondStore>> &stores() const { return m_stores; }

    // The pond's database: "<ID>.vesk" in the folder. Its "-wal" and "-shm" companions sit beside.
    QString databasePath(const QUuid &id) const;

    // The pond's open database, opened and prepared on first use. Throws the folder, open, meta
    // and ontology failures; nothing half-prepared is kept.
    std::shared_ptr<PondStore> store(const PondInfo &pond);
    // Appends the pond, saves, then opens its database (a failure there is thrown, but the pond
    // stays in the list and the file).
    PondInfo add(const PondInfo &pond);
    // Replaces the record with the same id and saves; nothing at all happens for an unknown id.
    void update(const PondInfo &pond);
    // Drops the pond, its open database and its database files, and saves.
    void remove(const QUuid &id);
    // The pond's folders whose bookmarks resolve, in order. Opens no access.
    std::vector<QUrl> folders(const PondInfo &pond) const;
    // Writes "ponds.json"; failures are ignored and the list in memory stays as it is.
    void save();

signals:
    void pondsChanged();
    void storesChanged();

private:
    QString listPath() const;
    void setPonds(std::vector<PondInfo> ponds);

    QString m_folder;
    std::vector<PondInfo> m_ponds;
    std::map<QUuid, std::shared_ptr<PondStore>> m_stores;
    bool m_keepAsideBeforeSave = false; // the file on disk could not be read
};

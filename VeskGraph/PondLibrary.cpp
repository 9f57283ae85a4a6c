#include "VeskGraph/PondLibrary.h"

#include "Base/Files.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

static const QString listName = QStringLiteral("ponds.json");

PondLibrary::PondLibrary(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    const QString path = listPath();
    if (!QFileInfo::exists(path))
        return;
    try {
        m_ponds = Json::decode<std::vector<PondInfo>>(Files::readAll(path), Json::KeyStyle::asIs);
    } catch (const Error &) {
        m_ponds.clear();
        m_keepAsideBeforeSave = true;
    }
}

QString PondLibrary::listPath() const
{
    return QDir(m_folder).filePath(listName);
}

QString PondLibrary::databasePath(const QUuid &id) const
{
    return QDir(m_folder).filePath(pondIdText(id) + QStringLiteral(".vesk"));
}

void PondLibrary::setPonds(std::vector<PondInfo> ponds)
{
    if (ponds == m_ponds)
        return;
    m_ponds = std::move(ponds);
    emit pondsChanged();
}

void PondLibrary::save()
{
    QDir().mkpath(m_folder);
    QByteArray bytes;
    try {
        bytes = Json::encode(m_ponds, Json::KeyStyle::asIs);
    } catch (const Error &) {
        return;
    }
    if (m_keepAsideBeforeSave) {
        try {
            Files::keepAsideDated(listPath(), QDateTime::currentDateTimeUtc());
        } catch (const Error &) {
            return; // never write over a file that could not be kept
        }
        m_keepAsideBeforeSave = false;
    }
    try {
        Files::writeAtomically(listPath(), bytes);
    } catch (const Error &) {
    }
}

std::shared_ptr<PondStore> PondLibrary::store(const PondInfo &pond)
{
    if (auto found = m_stores.find(pond.id); found != m_stores.end())
        return found->second;
    if (!QDir().mkpath(m_folder))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(m_folder));
    std::shared_ptr<PondStore> store = PondStore::open(databasePath(pond.id));
    store->setMeta(QStringLiteral("name"), pond.name);
    store->setMeta(QStringLiteral("mode"), rawValue(pond.mode));
    store->setMeta(QStringLiteral("template"), pond.templateName);
    if (store->ontology().entityTypes.empty())
        store->saveOntology(Ontology::templateNamed(pond.templateName));
    m_stores[pond.id] = store;
    emit storesChanged();
    return store;
}

PondInfo PondLibrary::add(const PondInfo &pond)
{
    auto ponds = m_ponds;
    ponds.push_back(pond);
    setPonds(std::move(ponds));
    save();
    store(pond);
    return pond;
}

void PondLibrary::update(const PondInfo &pond)
{
    auto found = std::find_if(m_ponds.begin(), m_ponds.end(), [&](const PondInfo &p) { return p.id == pond.id; });
    if (found == m_ponds.end())
        return;
    auto ponds = m_ponds;
    ponds[std::size_t(found - m_ponds.begin())] = pond;
    setPonds(std::move(ponds));
    save();
}

void PondLibrary::remove(const QUuid &id)
{
    auto ponds = m_ponds;
    std::erase_if(ponds, [&](const PondInfo &p) { return p.id == id; });
    setPonds(std::move(ponds));
    if (m_stores.erase(id) > 0)
        emit storesChanged();
    const QString path = databasePath(id);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    save();
}

std::vector<QUrl> PondLibrary::folders(const PondInfo &pond) const
{
    std::vector<QUrl> out;
    for (const QByteArray &bookmark : pond.folders) {
        if (auto url = FolderBookmarks::resolveBookmark(bookmark))
            out.push_back(*url);
    }
    return out;
}

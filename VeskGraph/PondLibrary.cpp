#include "VeskGraph/PondLibrary.h"

#include "Base/Files.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

using Db::Connection;
using Db::Statement;

static const QString listName = QStringLiteral("ponds.json");
// The meta key under which a database keeps its pond's whole record, so that a lost list can be
// rebuilt from the databases.
static const QString recordKey = QStringLiteral("record");
// Beside a database whose record is behind the list: the record it is still to get, written
// before the change counts as made and removed once the database holds it. A list lost meanwhile
// is rebuilt from it, never from the database's older record alone.
static const QString pendingSuffix = QStringLiteral("-record");

namespace {

QStringList databaseFiles(const QString &folder)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.vesk$"));
    QStringList found;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.vesk")}, QDir::Files, QDir::Name)) {
        if (form.match(name).hasMatch())
            found << name;
    }
    return found;
}

// The pond a database describes, else none (no meta to read, or no name in it).
std::optional<PondInfo> recordIn(const QString &path, const QUuid &id)
{
    std::map<QString, QString> meta;
    try {
        Db::Database::Options options;
        options.readOnly = true;
        const auto database = Db::Database::open(path, options);
        meta = database->read([](Connection &db) {
            std::map<QString, QString> values;
            Statement rows = db.prepare("SELECT key, value FROM meta");
            while (rows.step())
                values[rows.value<QString>(0)] = rows.value<QString>(1);
            return values;
        });
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (const auto record = meta.find(recordKey); record != meta.end()) {
        try {
            PondInfo pond = Json::decode<PondInfo>(record->second.toUtf8(), Json::KeyStyle::asIs);
            pond.id = id; // the file's name is what the list and the companion host go by
            return pond;
        } catch (const Error &) {
        }
    }
    const auto name = meta.find(QStringLiteral("name"));
    if (name == meta.end() || name->second.isEmpty())
        return std::nullopt;
    PondInfo pond;
    pond.id = id;
    pond.name = name->second;
    const auto mode = meta.find(QStringLiteral("mode"));
    pond.mode = mode != meta.end() && mode->second == QLatin1String("cloud") ? PondInfo::Mode::cloud : PondInfo::Mode::local;
    const auto templateName = meta.find(QStringLiteral("template"));
    pond.templateName = templateName != meta.end() ? templateName->second : QStringLiteral("general");
    const QFileInfo info(path);
    pond.createdAt = (info.birthTime().isValid() ? info.birthTime() : info.lastModified()).toUTC();
    // Whether it was locked is not in the database. The sharing policy cannot tell either: it
    // may be older than a lock, and it is written by whoever can write the folder. Locked, the
    // pond still opens with the account password.
    pond.locked = true;
    return pond;
}

// The pond as a rebuilt list is to hold it: the record still waiting beside the database when
// there is one (the newest), locked when either it or the database says so; locked, too, when
// what waits cannot be read. Without one, the database's record is as new as the list was.
std::optional<PondInfo> pondIn(const QString &path, const QUuid &id)
{
    std::optional<PondInfo> stored = recordIn(path, id);
    const QString pendingPath = path + pendingSuffix;
    const QFileInfo pendingInfo(pendingPath);
    if (!pendingInfo.exists() && !pendingInfo.isSymLink())
        return stored;
    std::optional<PondInfo> pending;
    try {
        pending = Json::decode<PondInfo>(Files::readAll(pendingPath), Json::KeyStyle::asIs);
        pending->id = id;
    } catch (const Error &) {
    }
    if (!pending) {
        if (stored)
            stored->locked = true;
        return stored;
    }
    if (stored && stored->locked.value_or(false))
        pending->locked = true;
    return pending;
}

} // namespace

// The pond of a database that cannot be read (damaged, or made by a newer version): it keeps its
// place in the list under a name made of its id, locked, since nothing says whether it was.
static std::optional<PondInfo> unreadablePond(const QString &path, const QUuid &id, std::optional<PondStore::OpenError::Kind> &kind)
{
    try {
        PondStore::checkFile(path);
    } catch (const PondStore::OpenError &error) {
        if (error.kind() == PondStore::OpenError::Kind::busy)
            return std::nullopt; // it reads once the other program lets go
        kind = error.kind();
        PondInfo pond;
        pond.id = id;
        pond.name = QStringLiteral("Pond %1").arg(pondIdText(id).left(8));
        pond.templateName = QStringLiteral("general");
        const QFileInfo info(path);
        pond.createdAt = (info.birthTime().isValid() ? info.birthTime() : info.lastModified()).toUTC();
        pond.locked = true;
        return pond;
    }
    return std::nullopt;
}

std::vector<PondInfo> PondLibrary::foundInFolder(const QString &folder, std::map<QUuid, PondStore::OpenError::Kind> *unreadable)
{
    std::vector<PondInfo> found;
    for (const QString &name : databaseFiles(folder)) {
        const QUuid id = QUuid::fromString(name.chopped(5));
        const QString path = QDir(folder).filePath(name);
        if (auto pond = pondIn(path, id)) {
            found.push_back(std::move(*pond));
            continue;
        }
        std::optional<PondStore::OpenError::Kind> kind;
        if (auto pond = unreadablePond(path, id, kind)) {
            found.push_back(std::move(*pond));
            if (unreadable && kind)
                (*unreadable)[id] = *kind;
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const PondInfo &a, const PondInfo &b) { return a.createdAt < b.createdAt; });
    return found;
}

PondLibrary::PondLibrary(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    const QString path = listPath();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        try {
            m_ponds = Json::decode<std::vector<PondInfo>>(Files::readAll(path), Json::KeyStyle::asIs);
            m_saved = m_ponds;
            return;
        } catch (const Error &) {
            m_ponds.clear();
            m_keepAsideBeforeSave = true;
            m_listWasUnreadable = true;
        }
    } else if (databaseFiles(m_folder).isEmpty()) {
        return;
    }
    // The databases hold every pond's identity: a list that is gone orphans none of them.
    m_ponds = foundInFolder(m_folder, &m_unreadAtRebuild);
    m_saved = m_ponds; // what a list lost again would be rebuilt as
    m_rebuilt = true;
    save();
}

QString PondLibrary::listPath() const
{
    return QDir(m_folder).filePath(listName);
}

QString PondLibrary::databasePath(const QUuid &id) const
{
    return QDir(m_folder).filePath(pondIdText(id) + QStringLiteral(".vesk"));
}

bool PondLibrary::lists(const QUuid &id) const
{
    return listed(id) != nullptr;
}

const PondInfo *PondLibrary::listed(const QUuid &id) const
{
    const auto found = std::find_if(m_ponds.begin(), m_ponds.end(), [&](const PondInfo &p) { return p.id == id; });
    return found == m_ponds.end() ? nullptr : &*found;
}

void PondLibrary::setPonds(std::vector<PondInfo> ponds)
{
    if (ponds == m_ponds)
        return;
    m_ponds = std::move(ponds);
    emit pondsChanged();
}

void PondLibrary::setSaveError(const QString &sentence)
{
    if (sentence == m_saveError)
        return;
    m_saveError = sentence;
    emit saveErrorChanged();
}

bool PondLibrary::save()
{
    static const QString what = QStringLiteral("the list of ponds");
    QDir().mkpath(m_folder);
    QByteArray bytes;
    try {
        bytes = Json::encode(m_ponds, Json::KeyStyle::asIs);
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(what, error.description()));
        return false;
    }
    try {
        if (m_keepAsideBeforeSave) {
            // Never a write over a file that could not be kept.
            Files::keepAsideDated(listPath(), QDateTime::currentDateTimeUtc());
            m_keepAsideBeforeSave = false;
        }
        Files::writeAtomically(listPath(), bytes);
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(what, error.description()));
        return false;
    }
    m_saved = m_ponds;
    setSaveError({});
    return true;
}

PondInfo PondLibrary::forDatabase(const PondInfo &pond) const
{
    PondInfo record = pond;
    const auto saved = std::find_if(m_saved.begin(), m_saved.end(), [&](const PondInfo &p) { return p.id == pond.id; });
    if (saved != m_saved.end() && saved->locked.value_or(false))
        record.locked = true;
    return record;
}

// Opens the pond's database, making it when it is missing, and gives it the pond's identity.
// Runs on any thread.
static std::shared_ptr<PondStore> prepared(const QString &path, const PondInfo &pond)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
    std::shared_ptr<PondStore> store = PondStore::open(path);
    try {
        store->setMeta(QStringLiteral("name"), pond.name);
        store->setMeta(QStringLiteral("mode"), rawValue(pond.mode));
        store->setMeta(QStringLiteral("template"), pond.templateName);
        store->setMeta(recordKey, QString::fromUtf8(Json::encode(pond, Json::KeyStyle::asIs)));
        if (store->ontology().entityTypes.empty())
            store->saveOntology(Ontology::templateNamed(pond.templateName));
    } catch (const Db::DatabaseError &error) {
        // Another program took the write lock after the opening: told as the opening's own.
        if (const auto kind = PondStore::OpenError::kindOf(error))
            throw PondStore::OpenError(*kind);
        throw;
    }
    return store;
}

static Files::FileError notListed(const PondInfo &pond)
{
    return Files::FileError(QStringLiteral("The pond \u201c%1\u201d is no longer in the list of ponds.").arg(pond.name));
}

std::shared_ptr<PondStore> PondLibrary::store(const PondInfo &pond)
{
    if (auto found = m_stores.find(pond.id); found != m_stores.end())
        return found->second;
    const PondInfo *current = listed(pond.id);
    if (!current)
        throw notListed(pond);
    // A caller may hold an older value of the pond: the database gets the record as listed now.
    const PondInfo record = forDatabase(*current);
    std::shared_ptr<PondStore> store = prepared(databasePath(pond.id), record);
    m_stores[pond.id] = store;
    if (!m_records.count(pond.id))
        dropPending(pond.id); // the database holds the record as listed
    emit storesChanged();
    return store;
}

std::shared_ptr<PondStore> PondLibrary::openedStore(const QUuid &id) const
{
    const auto found = m_stores.find(id);
    return found == m_stores.end() ? nullptr : found->second;
}

QCoro::Task<std::shared_ptr<PondStore>> PondLibrary::storeInBackground(PondInfo pond)
{
    if (auto found = m_stores.find(pond.id); found != m_stores.end()) {
        // A copy: the compiler moves from what a co_return names, and the list keeps its store.
        std::shared_ptr<PondStore> open = found->second;
        co_return open;
    }
    if (const PondInfo *current = listed(pond.id))
        pond = forDatabase(*current);
    else
        throw notListed(pond);
    std::shared_ptr<Opening> opening;
    if (auto found = m_openings.find(pond.id); found != m_openings.end()) {
        opening = found->second;
    } else {
        opening = std::make_shared<Opening>();
        m_openings[pond.id] = opening;
        emit openingChanged(pond.id);
        Async::detach(openDetached(QPointer<PondLibrary>(this), pond, opening));
    }
    std::function<void(Async::Completion<std::shared_ptr<PondStore>>)> wait =
        [opening](Async::Completion<std::shared_ptr<PondStore>> done) { opening->waiters.push_back(std::move(done)); };
    std::shared_ptr<PondStore> store = co_await Async::awaitCallback<std::shared_ptr<PondStore>>(std::move(wait));
    co_return store;
}

QCoro::Task<void> PondLibrary::openDetached(QPointer<PondLibrary> self, PondInfo pond, std::shared_ptr<Opening> opening)
{
    const QString path = self->databasePath(pond.id);
    std::shared_ptr<PondStore> store;
    std::exception_ptr failure;
    try {
        auto open = [path, pond] { return prepared(path, pond); };
        store = co_await Async::run(std::move(open));
    } catch (...) {
        failure = std::current_exception();
    }
    const auto answer = [&](std::shared_ptr<PondStore> given, std::exception_ptr error) {
        const auto waiters = std::move(opening->waiters);
        for (const auto &waiter : waiters) {
            if (error)
                waiter.reject(error);
            else
                waiter.resolve(given);
        }
    };
    if (!self) {
        answer(nullptr, std::make_exception_ptr(Async::Cancelled()));
        co_return;
    }
    self->m_openings.erase(pond.id);
    if (!failure && !self->lists(pond.id)) {
        // Deleted while it opened: the connection goes, and with it anything it left on disk.
        store.reset();
        self->removeFiles(pond.id);
        failure = std::make_exception_ptr(notListed(pond));
    }
    if (!failure) {
        if (auto found = self->m_stores.find(pond.id); found != self->m_stores.end())
            store = found->second; // opened on the caller's thread meanwhile
        else
            self->m_stores[pond.id] = store;
    }
    // The record may have changed while the database opened with the one it had, and a write of
    // the record that waited for the opening goes on now.
    if (const PondInfo *current = self->listed(pond.id)) {
        if (self->forDatabase(*current) != pond || self->m_records.count(pond.id))
            self->writeRecord(self->forDatabase(*current));
        else if (!failure)
            self->dropPending(pond.id); // the database holds the record as listed
    }
    emit self->openingChanged(pond.id);
    if (!failure)
        emit self->storesChanged();
    answer(store, failure);
}

void PondLibrary::openInBackground(const PondInfo &pond)
{
    if (m_stores.count(pond.id) || m_openings.count(pond.id) || !lists(pond.id))
        return;
    Async::detach(storeInBackground(pond));
}

PondInfo PondLibrary::add(const PondInfo &pond)
{
    auto ponds = m_ponds;
    ponds.push_back(pond);
    setPonds(std::move(ponds));
    save();
    if (!m_stores.count(pond.id)) {
        m_stores[pond.id] = prepared(databasePath(pond.id), pond);
        emit storesChanged();
    }
    return pond;
}

QCoro::Task<PondInfo> PondLibrary::addInBackground(PondInfo pond)
{
    auto ponds = m_ponds;
    ponds.push_back(pond);
    setPonds(std::move(ponds));
    save();
    // Making a database writes its schema and the template's kinds: seconds on a slow disk.
    QCoro::Task<std::shared_ptr<PondStore>> opening = storeInBackground(pond);
    co_await std::move(opening);
    co_return pond;
}

bool PondLibrary::update(const PondInfo &pond)
{
    auto found = std::find_if(m_ponds.begin(), m_ponds.end(), [&](const PondInfo &p) { return p.id == pond.id; });
    if (found == m_ponds.end())
        return true;
    const PondInfo before = *found;
    // Before the list says it: the database may take a while to get the record, and a list lost
    // in between must not be rebuilt from the older one. Taken before the save, so that a lock
    // being lifted still counts as held there. A record that cannot be kept makes no change.
    if (pond != before && !keepPending(forDatabase(pond)))
        return false;
    auto ponds = m_ponds;
    ponds[std::size_t(found - m_ponds.begin())] = pond;
    setPonds(std::move(ponds));
    const bool saved = save();
    if (pond != before)
        writeRecord(forDatabase(pond));
    return saved;
}

QString PondLibrary::pendingPath(const QUuid &id) const
{
    return databasePath(id) + pendingSuffix;
}

bool PondLibrary::keepPending(const PondInfo &record)
{
    if (!QFileInfo::exists(databasePath(record.id)))
        return true; // its next opening makes it with the record the list holds
    try {
        Files::writeAtomically(pendingPath(record.id), Json::encode(record, Json::KeyStyle::asIs));
        return true;
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(QStringLiteral("the change to \u201c%1\u201d").arg(record.name), error.description()));
        return false;
    }
}

void PondLibrary::dropPending(const QUuid &id) const
{
    QFile::remove(pendingPath(id));
}

// Writes the pond's identity and record into its database: through its open store, else a
// connection of its own; a database that is gone is left to its next opening. Runs on a worker.
static void writeRecordInto(const std::shared_ptr<PondStore> &store, const QString &path, const PondInfo &record)
{
    std::shared_ptr<Db::Database> database = store ? store->db : nullptr;
    if (!database) {
        if (!QFileInfo::exists(path))
            return;
        // A damaged database, or one a newer version made, is never written.
        PondStore::checkFile(path);
        Db::Database::Options options;
        options.create = false;
        options.writeAheadLog = true;
        database = Db::Database::open(path, options);
    }
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("name"), record.name},
        {QStringLiteral("mode"), rawValue(record.mode)},
        {QStringLiteral("template"), record.templateName},
        {recordKey, QString::fromUtf8(Json::encode(record, Json::KeyStyle::asIs))},
    };
    database->write([&values](Connection &db) {
        for (const auto &[key, value] : values)
            db.execute("INSERT INTO meta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       key, value);
    });
}

void PondLibrary::writeRecord(const PondInfo &record)
{
    RecordWrites &writes = m_records[record.id];
    writes.waiting = record;
    if (!writes.running)
        Async::detach(writeRecords(QPointer<PondLibrary>(this), record.id));
}

QCoro::Task<void> PondLibrary::writeRecords(QPointer<PondLibrary> self, QUuid id)
{
    if (!self || !self->m_records.count(id))
        co_return;
    self->m_records[id].running = true;
    for (;;) {
        auto writes = self->m_records.find(id);
        if (writes == self->m_records.end())
            co_return; // the pond was removed
        // An opening writes the record itself and hands on what waits once it is done.
        if (!writes->second.waiting || self->m_openings.count(id)) {
            writes->second.running = false;
            if (!writes->second.waiting)
                self->m_records.erase(writes);
            co_return;
        }
        const PondInfo record = *writes->second.waiting;
        writes->second.waiting.reset();
        const std::shared_ptr<PondStore> store = self->openedStore(id);
        const QString path = self->databasePath(id);
        bool written = true;
        try {
            auto write = [store, path, record] { writeRecordInto(store, path, record); };
            co_await Async::run(std::move(write));
        } catch (...) {
            written = false;
        }
        if (!self)
            co_return;
        writes = self->m_records.find(id);
        if (writes == self->m_records.end()) {
            // Removed while the record was written: whatever the write left on disk goes too.
            if (!self->lists(id))
                self->removeFiles(id);
            co_return;
        }
        if (!written) {
            // Busy beyond the wait of a write, or not writable now: tried again a little later.
            if (!writes->second.waiting)
                writes->second.waiting = record;
            writes->second.running = false;
            const int failures = ++writes->second.failures;
            const auto delay = std::chrono::milliseconds(std::min(60000, 1000 << std::min(failures, 6)));
            QPointer<PondLibrary> again = self;
            QTimer::singleShot(delay, self.data(), [again, id] {
                if (again && again->m_records.count(id) && !again->m_records[id].running)
                    Async::detach(writeRecords(again, id));
            });
            co_return;
        }
        writes->second.failures = 0;
        if (!writes->second.waiting && !self->m_openings.count(id)) {
            self->m_records.erase(writes);
            self->dropPending(id);
            emit self->recordWritten(id);
            co_return;
        }
    }
}

void PondLibrary::removeFiles(const QUuid &id) const
{
    const QString path = databasePath(id);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    dropPending(id);
}

bool PondLibrary::remove(const QUuid &id)
{
    const std::vector<PondInfo> before = m_ponds;
    auto ponds = m_ponds;
    std::erase_if(ponds, [&](const PondInfo &p) { return p.id == id; });
    setPonds(std::move(ponds));
    // The list first: a list that still names the pond beside no database would make it again,
    // empty, and read its folders once more at the next start.
    if (!save()) {
        setPonds(before);
        return false;
    }
    m_records.erase(id);
    if (m_stores.erase(id) > 0)
        emit storesChanged();
    removeFiles(id);
    return true;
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

/*
 * Keeps, for each pond id, the objects that work on that pond, and builds them when first asked
 * for. An ingestor needs an open database, so a request for one either finds it open or starts
 * openStore, which runs openIn off the main thread, lets noteOpening record the outcome and emits
 * storeStateChanged; a later request then assembles the ingestor, and the chat on top of it.
 * Watchers, folder edits, added files and a resumed mapping all end in ingestDetached, which reads
 * the folder list anew for its pass. Who answers a chat is not held in memory but read from the
 * settings, so each setter stores first and refreshes the chat afterwards. The coroutines are
 * static and hold a QPointer, because the model may be destroyed while they are suspended.
 */
#include "File_Veskaroon/Ponds/PondsModel.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/Json.h"
#include "Platform/Bookmarks.h"
#include "Platform/LanguageTagger.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/CloudParser.h"
#include "VeskGraph/CloudSummariser.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/SearchModel.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/OllamaClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

// A folder as compared here: its absolute, cleaned local path.
QString standardPath(const QUrl &url)
{
    // Works on the path text alone, so a folder that no longer exists can still be compared:
    // "/a/b/../c/" becomes "/a/c". Symbolic links are not resolved, so a link and its target count
    // as two folders.
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

bool sameFolder(const QUrl &a, const QUrl &b)
{
    // A URL that is not a local file gives an empty local path, so without the first two checks
    // two unrelated remote URLs would compare equal.
    return a.isLocalFile() && b.isLocalFile() && standardPath(a) == standardPath(b);
}

std::optional<Json::Value> parsedObject(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    std::optional<Json::Value> value = Json::parse(bytes);
    // Valid JSON of another shape, such as an array or a bare number, is refused here, so the
    // decoders may look up keys without checking again.
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

std::optional<QString> stringField(const Json::Value &object, const char *key)
{
    // A key that holds another type counts as missing: {"name": 5} gives nothing, while {"name":
    // ""} gives an empty string.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

// ---- choices and their coding ------------------------------------------------------------------

QString PondsModel::rawValue(Answerer answerer)
{
    switch (answerer) {
    case Answerer::vesk:
        return QStringLiteral("vesk");
    case Answerer::device:
        return QStringLiteral("mac");
    case Answerer::hosted:
        return QStringLiteral("hosted");
    }
    return {};
}

std::optional<PondsModel::Answerer> PondsModel::answererFrom(const QString &raw)
{
    // Inverts rawValue by trying each choice, so the texts stand in one place: "mac" matches on
    // the second try and gives `device`. A new choice must be added to this list too, or its text
    // is never recognised.
    for (Answerer answerer : {Answerer::vesk, Answerer::device, Answerer::hosted}) {
        if (rawValue(answerer) == raw)
            return answerer;
    }
    return std::nullopt;
}

QByteArray PondsModel::LocalModel::encode() const
{
    Json::Value object = Json::Value::object();
    object["ollamaName"] = ollamaName.toStdString();
    object["trainedName"] = trainedName.toStdString();
    return Json::serialize(object);
}

std::optional<PondsModel::LocalModel> PondsModel::LocalModel::decode(const QByteArray &bytes)
{
    const std::optional<Json::Value> object = parsedObject(bytes);
    if (!object)
        return std::nullopt;
    // Both fields are needed, because half a choice cannot build an answerer; the caller then sees
    // no local model and looks at the next choice.
    std::optional<QString> ollamaName = stringField(*object, "ollamaName");
    std::optional<QString> trainedName = stringField(*object, "trainedName");
    if (!ollamaName || !trainedName)
        return std::nullopt;
    return LocalModel{std::move(*ollamaName), std::move(*trainedName)};
}

QByteArray PondsModel::HostedModel::encode() const
{
    Json::Value object = Json::Value::object();
    object["modelId"] = modelId.toStdString();
    object["name"] = name.toStdString();
    return Json::serialize(object);
}

std::optional<PondsModel::HostedModel> PondsModel::HostedModel::decode(const QByteArray &bytes)
{
    const std::optional<Json::Value> object = parsedObject(bytes);
    if (!object)
        return std::nullopt;
    std::optional<QString> modelId = stringField(*object, "modelId");
    std::optional<QString> name = stringField(*object, "name");
    if (!modelId || !name)
        return std::nullopt;
    return HostedModel{std::move(*modelId), std::move(*name)};
}

// The pond's id is part of each key, so ponds never share a choice. Stored choices are found again
// only by these exact texts: changing a prefix would make existing ones look unset.
QString PondsModel::answersKey(const QUuid &id) { return QStringLiteral("answers.") + pondIdText(id); }
QString PondsModel::localModelKey(const QUuid &id) { return QStringLiteral("chat.local.") + pondIdText(id); }
QString PondsModel::hostedModelKey(const QUuid &id) { return QStringLiteral("chat.hosted.") + pondIdText(id); }

// ---- building -------------------------------------------------------------------------------------

PondsModel::PondsModel(Parts parts, QObject *parent)
    : QObject(parent),
      m_library(new PondLibrary(parts.folder, this)),
      m_service(std::move(parts.service)),
      m_settings(parts.settings ? std::move(parts.settings) : std::make_shared<Settings>(QString())),
      m_network(parts.network),
      m_watchLatency(parts.watchLatency),
      m_embedder(DeviceEmbedder::create(QStringLiteral("en"))),
      m_localParser(std::make_shared<LocalParser>()),
      m_busyRetry(parts.busyRetry)
{
    connect(m_library, &PondLibrary::openingChanged, this, &PondsModel::storeStateChanged);
    connect(m_library, &PondLibrary::storesChanged, this, [this] { emit storeStateChanged(QUuid()); });
    // The cast back to DeviceEmbedder holds only because m_embedder was made by
    // DeviceEmbedder::create above; a null embedder stays null through it.
    m_searchModel = new SearchModel(std::static_pointer_cast<DeviceEmbedder>(m_embedder), m_settings, parts.modelsFolder, m_network, this);
    // Ponds open now refill their vectors with the new model; the others do on their next pass.
    connect(m_searchModel, &SearchModel::arrived, this, [this]() {
        for (const PondInfo &pond : m_library->ponds()) {
            if (m_ingestors.count(pond.id))
                ingestDetached(pond);
        }
    });
    // A rebuilt list keeps the ponds whose databases could not be read; their rows say why at once.
    for (const auto &[id, kind] : m_library->unreadAtRebuild()) {
        // Of the kinds noted at a rebuild, anything but `damaged` is shown as `newer`. With an
        // entry here the pond is not `closed`, so storeOrNone and openIngestor leave it alone
        // until openStore is called directly.
        const StoreState state = kind == PondStore::OpenError::Kind::damaged ? StoreState::damaged : StoreState::newer;
        m_problems[id] = StoreProblem{state, problemText(state)};
    }
    // Must be read before the policy is published below, which is written from this member.
    m_shareWithAITools = m_settings->boolean(shareKey, false);
    // A list rebuilt from the databases may lock ponds that an older policy still names: the
    // policy follows the list at once rather than at the next change.
    if (m_library->rebuilt())
        publishAIToolsPolicy();
    // The switch may also be stored by someone else (the settings window): follow it, so that
    // the next policy written here does not undo theirs.
    connect(m_settings.get(), &Settings::changed, this, [this](const QString &key) {
        if (key != shareKey)
            return;
        const bool share = m_settings->boolean(shareKey, false);
        // Also stops the echo of this model's own write: setShareWithAITools changes the member
        // before it stores the value, so both are equal by the time this runs.
        if (share == m_shareWithAITools)
            return;
        m_shareWithAITools = share;
        emit shareWithAIToolsChanged();
    });
}

PondsModel::~PondsModel()
{
    // Watchers first: no change report may reach a half-destroyed model.
    for (auto &[id, watcher] : m_watchers)
        watcher->stop();
    // Each folder in this map had its access started in startWatching, so each is ended once. The
    // watchers, ingestors, chats and batches need no delete here, since they have this object as
    // their parent and go with it.
    for (auto &[id, folders] : m_accessing) {
        for (const QUrl &folder : folders)
            Bookmarks::stopAccess(folder.toLocalFile());
    }
}

void PondsModel::prepareSearchModel()
{
    Async::detach(m_searchModel->prepare());
}

void PondsModel::setShareWithAITools(bool share)
{
    const bool changed = m_shareWithAITools != share;
    // Set before the value is stored, so that the handler of Settings::changed finds nothing new
    // and observers hear of the change once, from the end of this method.
    m_shareWithAITools = share;
    m_settings->setBoolean(shareKey, share);
    publishAIToolsPolicy();
    if (changed)
        emit shareWithAIToolsChanged();
}

void PondsModel::setMakeBatch(BatchFactory factory)
{
    // Batches already made are kept; the new factory serves only ponds that have none yet.
    m_makeBatch = std::move(factory);
    emit makeBatchChanged();
}

void PondsModel::setUnlocked(std::set<QUuid> unlocked)
{
    if (m_unlocked == unlocked)
        return;
    m_unlocked = std::move(unlocked);
    emit unlockedChanged();
}

bool PondsModel::lists(const QUuid &id) const
{
    // Asked before work that was queued or delayed, since the pond may have been deleted in the
    // meantime.
    const auto &ponds = m_library->ponds();
    return std::any_of(ponds.begin(), ponds.end(), [&](const PondInfo &pond) { return pond.id == id; });
}

PondInfo PondsModel::currentPond(const PondInfo &pond) const
{
    // Callers may hold a PondInfo from before an edit. Changing that old value and saving it would
    // undo the newer edit, for example drop a folder added since, so edits start from the record
    // found here.
    for (const PondInfo &listed : m_library->ponds()) {
        if (listed.id == pond.id)
            return listed;
    }
    return pond;
}

// ---- ingestors and passes -----------------------------------------------------------------------

std::shared_ptr<PondStore> PondsModel::storeOrNone(const PondInfo &pond)
{
    if (std::shared_ptr<PondStore> store = m_library->openedStore(pond.id))
        return store;
    // A database that stays closed for a reason is tried again by its own rule, not at each look.
    if (storeState(pond.id) == StoreState::closed)
        openStore(pond);
    // Also the answer when an opening was just started; storeStateChanged tells when it is worth
    // asking again.
    return nullptr;
}

PondsModel::StoreState PondsModel::storeState(const QUuid &id) const
{
    // The order decides what is shown. An open store wins over a problem left from an earlier try,
    // and a problem wins over a running opening, so a busy pond keeps saying `busy` during each
    // retry instead of flickering to `opening`.
    if (m_library->openedStore(id))
        return StoreState::open;
    if (const auto found = m_problems.find(id); found != m_problems.end())
        return found->second.state;
    // The library may also be opening the database for a caller that did not go through openIn,
    // hence both checks.
    if (m_opening.count(id) || m_library->isOpening(id))
        return StoreState::opening;
    return StoreState::closed;
}

QString PondsModel::problemTitle(StoreState state)
{
    switch (state) {
    case StoreState::busy:
        return QStringLiteral("Another program is using this pond");
    case StoreState::damaged:
        return QStringLiteral("This pond's database can't be read");
    case StoreState::newer:
        return QStringLiteral("This pond needs a newer File Veskaroon");
    case StoreState::failed:
        return QStringLiteral("This pond couldn't be opened");
    default:
        return {};
    }
}

QString PondsModel::problemText(StoreState state)
{
    switch (state) {
    case StoreState::busy:
        return busyText;
    case StoreState::damaged:
        return QStringLiteral("The file is damaged or isn't a pond database. File Veskaroon leaves it as it is: put "
                              "back a copy from a backup, then try again.");
    case StoreState::newer:
        return PondStore::OpenError::sentence(PondStore::OpenError::Kind::newer);
    default:
        return {};
    }
}

QString PondsModel::storeProblemTitle(const QUuid &id) const
{
    return problemTitle(storeState(id));
}

QString PondsModel::storeProblemText(const QUuid &id) const
{
    if (storeState(id) == StoreState::open)
        return {};
    const auto found = m_problems.find(id);
    return found == m_problems.end() ? QString() : found->second.text;
}

void PondsModel::openStore(const PondInfo &pond)
{
    // A recorded problem does not stop the call, which makes it the way to try a damaged or newer
    // database again. Callers that act by themselves ask for the `closed` state first.
    if (!lists(pond.id) || m_library->openedStore(pond.id) || m_opening.count(pond.id))
        return;
    Async::detach(openIn(QPointer<PondsModel>(this), currentPond(pond)));
}

// Takes the pond by value, as a reference could dangle once the coroutine is suspended. After the
// await `self` has to be checked again before it is used.
QCoro::Task<bool> PondsModel::openIn(QPointer<PondsModel> self, PondInfo pond)
{
    if (!self || !self->lists(pond.id))
        co_return false;
    // Whoever starts the opening notes how it ended; others only share it.
    const bool first = self->m_opening.insert(pond.id).second;
    if (first)
        emit self->storeStateChanged(pond.id);
    std::optional<StoreProblem> problem;
    QCoro::Task<std::shared_ptr<PondStore>> opening = self->m_library->storeInBackground(pond);
    try {
        co_await std::move(opening);
    } catch (const PondStore::OpenError &error) {
        const StoreState state = error.kind() == PondStore::OpenError::Kind::busy      ? StoreState::busy
                                 : error.kind() == PondStore::OpenError::Kind::damaged ? StoreState::damaged
                                                                                       : StoreState::newer;
        problem = StoreProblem{state, problemText(state)};
    } catch (const Async::Cancelled &) {
        co_return false;
    } catch (...) {
        // The description is taken inside the handler because the exception is only current while
        // the handler runs.
        problem = StoreProblem{StoreState::failed, describeCurrentException()};
    }
    if (!self)
        co_return false;
    // Callers that joined a running opening skip this; otherwise one failure would be recorded and
    // announced several times.
    if (first)
        self->noteOpening(pond.id, problem);
    // Success needs a store the library holds now, not just an opening that ended without an
    // exception.
    co_return !problem && self->m_library->openedStore(pond.id);
}

void PondsModel::noteOpening(const QUuid &id, std::optional<StoreProblem> problem)
{
    // Cleared before the signals below, so that a slot asking for the state no longer sees this
    // opening as under way, and one calling openStore is not turned away.
    m_opening.erase(id);
    // A pond deleted while its database was being opened is treated like a success: its entry
    // goes, and neither a problem nor a retry is left behind for an id no longer listed.
    if (!problem || !lists(id)) {
        m_problems.erase(id);
        emit storeStateChanged(id);
        return;
    }
    const StoreState state = problem->state;
    m_problems[id] = std::move(*problem);
    emit storeStateChanged(id);
    // Each busy retry ends here again and sets the next timer, so with a delay of 1000 ms the
    // tries follow about a second apart, plus the time each opening takes. The set allows one
    // waiting timer per pond, even if a direct openStore also ends busy in between.
    if (state != StoreState::busy || m_retrying.count(id))
        return;
    // The lock is another program's: the database is asked again until it lets go, and every
    // screen of the pond follows by itself.
    m_retrying.insert(id);
    // With `this` as context object, Qt drops the timer's call when the model is destroyed first.
    QTimer::singleShot(m_busyRetry, this, [this, id] {
        // Removed before the new try, or a second busy result would find the id still here and set
        // no further timer.
        m_retrying.erase(id);
        const auto found = m_problems.find(id);
        if (found == m_problems.end() || found->second.state != StoreState::busy)
            return;
        // Looks the pond up by id again, so the retry uses its present record, and the chain ends
        // when the pond is no longer listed.
        for (const PondInfo &pond : m_library->ponds()) {
            if (pond.id == id)
                openStore(pond);
        }
    });
}

PondIngestor *PondsModel::openIngestor(const PondInfo &pond)
{
    if (auto found = m_ingestors.find(pond.id); found != m_ingestors.end())
        return found->second;
    if (!m_library->openedStore(pond.id)) {
        if (storeState(pond.id) == StoreState::closed)
            openStore(pond);
        return nullptr;
    }
    // The store is open at this point, so this assembles at once instead of starting another
    // opening.
    return ingestor(pond);
}

PondChat *PondsModel::openChat(const PondInfo &pond)
{
    if (auto found = m_chats.find(pond.id); found != m_chats.end())
        return found->second;
    // A chat searches through the pond's ingestor and shares its store, so it cannot be made
    // before that exists.
    if (!openIngestor(pond))
        return nullptr;
    return chat(pond);
}

PondIngestor *PondsModel::ingestor(const PondInfo &pond)
{
    if (auto found = m_ingestors.find(pond.id); found != m_ingestors.end())
        return found->second;

    // Never opened here: an opening may migrate the database or wait for another program's
    // write lock. It starts in the background, and the next call after it assembles.
    std::shared_ptr<PondStore> store = storeOrNone(pond);
    if (!store)
        return nullptr;

    // The mode picks the whole set. A cloud pond parses, summarises and extracts through the
    // service, with the local parser as fallback. A local pond gets the local parser, no fallback,
    // no summariser and the device extractor, so none of its parts is handed m_service. The result
    // is kept, so mode and masking are read here once per ingestor.
    const bool cloud = pond.mode == PondInfo::Mode::cloud;
    std::shared_ptr<const DocumentParser> parser = cloud ? std::make_shared<CloudParser>(m_service) : m_localParser;
    std::shared_ptr<const DocumentParser> fallback = cloud ? m_localParser : nullptr;
    std::shared_ptr<const Summariser> summariser;
    if (cloud)
        summariser = std::make_shared<CloudSummariser>(m_service);
    std::shared_ptr<GraphExtractor> extractor;
    if (cloud)
        extractor = std::make_shared<CloudExtractor>(m_service);
    else
        extractor = std::make_shared<DeviceExtractor>();
    Chunker chunker;
    chunker.targetTokens = 400;
    chunker.overlap = true;

    auto *made = new PondIngestor(std::move(store), std::move(parser), std::move(fallback), m_embedder, std::move(summariser),
                                  std::move(extractor), chunker, this);
    // An unset value means not paused, which matches setMappingPaused: it stores true or nothing.
    made->setGraphPaused(pond.mappingPaused.value_or(false));
    // Without a masking choice no masker is set at all. Only `detailsAndNames` brings in the
    // language tagger; the other choice does without it.
    if (pond.masking) {
        if (*pond.masking == PondInfo::Masking::detailsAndNames)
            made->setMasker(PersonalDataMasker(true, LanguageTagger::deferredShared()));
        else
            made->setMasker(PersonalDataMasker(false));
    }
    // The pond's first search should not wait for the embedder's lexicon.
    if (m_embedder)
        m_embedder->prepare();
    // Stored before the signal, so that a slot asking for this pond's ingestor finds this one and
    // does not build a second over the same store.
    m_ingestors[pond.id] = made;
    emit ingestorsChanged();
    return made;
}

QCoro::Task<PondIngestor *> PondsModel::ingestorInBackground(PondInfo pond)
{
    // Passes a QPointer to a static coroutine; a member coroutine would keep a bare `this` across
    // its suspensions.
    return ingestorIn(QPointer<PondsModel>(this), std::move(pond));
}

QCoro::Task<PondIngestor *> PondsModel::ingestorIn(QPointer<PondsModel> self, PondInfo pond)
{
    if (!self || !self->lists(pond.id))
        co_return nullptr;
    // The first opening of a database may bring its schema up to date, which takes seconds for a
    // large pond, and waits for any other connection that holds the write lock: it runs off the
    // main thread.
    if (!self->m_ingestors.count(pond.id) && !self->m_library->openedStore(pond.id)) {
        QCoro::Task<bool> opening = openIn(self, pond);
        const bool opened = co_await std::move(opening);
        // While the opening ran, the model may have been destroyed or the pond deleted, so both
        // are checked again along with the result. `self` has to be tested before it is used.
        if (!opened || !self || !self->lists(pond.id))
            co_return nullptr;
    }
    co_return self->ingestor(pond);
}

QCoro::Task<void> PondsModel::ingest(PondInfo pond)
{
    return ingestIn(QPointer<PondsModel>(this), std::move(pond));
}

QCoro::Task<void> PondsModel::ingestIn(QPointer<PondsModel> self, PondInfo pond)
{
    // A task queued before its pond was deleted must not open (and so create) its database again.
    if (!self || !self->lists(pond.id))
        co_return;
    QCoro::Task<PondIngestor *> assembling = ingestorIn(self, pond);
    PondIngestor *ingestor = co_await std::move(assembling);
    if (!self || !ingestor)
        co_return;
    // The folders as the library has them now, not as an older pond value had them: the pass
    // forgets the documents of every folder it is not given.
    std::vector<QUrl> folders = self->m_library->folders(self->currentPond(pond));
    // Nothing after this await touches `self` or the ingestor, as either may be gone when the pass
    // ends.
    co_await ingestor->ingest(std::move(folders));
    // No system search index on this desktop takes the pond's documents, so nothing follows.
}

void PondsModel::ingestDetached(const PondInfo &pond)
{
    Async::detach(ingestIn(QPointer<PondsModel>(this), pond));
}

// ---- watching -------------------------------------------------------------------------------------

void PondsModel::syncWatchers()
{
    // A copy of the list, because startWatching emits signals and starts passes, and a slot that
    // edits the library would otherwise change the vector under the loop.
    const std::vector<PondInfo> ponds = m_library->ponds();
    for (const PondInfo &pond : ponds)
        startWatching(pond);
}

void PondsModel::stopAllWatchers()
{
    const std::vector<PondInfo> ponds = m_library->ponds();
    for (const PondInfo &pond : ponds)
        stopWatching(pond);
}

void PondsModel::startWatching(const PondInfo &pond)
{
    // Ends the earlier watch first, so a restart never leaves two watchers or a second, unbalanced
    // folder access. It also runs for a pond no longer listed, whose old watch is then gone for
    // good.
    stopWatching(pond);
    if (!lists(pond.id))
        return;

    const std::vector<QUrl> folders = m_library->folders(pond);
    std::vector<QUrl> opened;
    for (const QUrl &folder : folders) {
        // Only folders whose access really started are remembered, so each stop matches one start.
        // With three folders and one refusal, two are recorded and later stopped, while the
        // watcher is still given all three.
        if (Bookmarks::startAccess(folder.toLocalFile()))
            opened.push_back(folder);
    }
    m_accessing[pond.id] = std::move(opened);
    emit accessingChanged();

    QPointer<PondsModel> self(this);
    auto *watcher = new FolderWatcher(
        folders, m_watchLatency,
        [self, pond] {
            // Whatever changed, one full pass; it skips unchanged files itself.
            if (self)
                self->ingestDetached(pond);
        },
        this);
    m_watchers[pond.id] = watcher;
    emit watchersChanged();

    // Catches what changed in the folders while nobody was watching them.
    ingestDetached(pond);
}

void PondsModel::stopWatching(const PondInfo &pond)
{
    if (auto found = m_watchers.find(pond.id); found != m_watchers.end()) {
        FolderWatcher *watcher = found->second;
        // Taken out of the map before the signal, so observers no longer see it. It is deleted
        // later, not at once, since this may run while the watcher's own callback is still on the
        // stack.
        m_watchers.erase(found);
        watcher->stop();
        watcher->deleteLater();
        emit watchersChanged();
    }
    if (auto found = m_accessing.find(pond.id); found != m_accessing.end()) {
        // Moved out before the entry is erased, because the list is still needed to end the access
        // and the erase would destroy it.
        const std::vector<QUrl> folders = std::move(found->second);
        m_accessing.erase(found);
        for (const QUrl &folder : folders)
            Bookmarks::stopAccess(folder.toLocalFile());
        emit accessingChanged();
    }
}

void PondsModel::setMappingPaused(bool paused, const PondInfo &pond)
{
    PondInfo current = currentPond(pond);
    // Resumed is stored as no value rather than false, so a pond that was paused and resumed
    // equals one that never was.
    current.mappingPaused = paused ? std::optional<bool>(true) : std::nullopt;
    // A change that could not be kept leaves the pond as it was (the library says why).
    if (!m_library->update(current) && currentPond(pond) != current)
        return;
    // Also reached when the update gave false but the listed record already equals the wanted one.
    // An ingestor that exists needs the new state passed on, as it read the pause only when it was
    // built.
    if (auto found = m_ingestors.find(pond.id); found != m_ingestors.end())
        found->second->setGraphPaused(paused);
    if (!paused)
        ingestDetached(current);
}

// ---- files, folders, batches --------------------------------------------------------------------

PondFiles::Added PondsModel::addFiles(const std::vector<QUrl> &files, const PondInfo &pond, std::optional<QUrl> folder)
{
    const PondInfo current = currentPond(pond);
    QUrl target;
    if (folder) {
        target = *folder;
    } else {
        const std::vector<QUrl> folders = m_library->folders(current);
        if (folders.empty())
            throw Files::FileError(noFolderMessage);
        target = folders.front();
    }

    // The named object keeps the folder's access open until the method ends, which covers the
    // copying below; a temporary would end it on this very line.
    const Bookmarks::ScopedAccess access(target.toLocalFile());
    std::function<bool(const QUrl &)> canRead;
    std::shared_ptr<const DocumentParser> local = m_localParser;
    if (current.mode == PondInfo::Mode::cloud) {
        auto cloud = std::make_shared<CloudParser>(m_service);
        // A cloud pond takes a file that either parser can read, in line with its ingestor, which
        // falls back to the local one.
        canRead = [cloud, local](const QUrl &url) { return cloud->canRead(url) || local->canRead(url); };
    } else {
        canRead = [local](const QUrl &url) { return local->canRead(url); };
    }
    // If the copying throws, the pass below is not started and the caller gets the exception.
    PondFiles::Added added = PondFiles::addFiles(files, target, canRead);
    ingestDetached(current);
    return added;
}

void PondsModel::addFolder(const QUrl &folder, const PondInfo &pond)
{
    PondInfo current = currentPond(pond);
    for (const QUrl &known : m_library->folders(current)) {
        if (sameFolder(known, folder))
            return;
    }
    // Made before the record is touched, so a failure here leaves nothing to undo.
    const QByteArray bookmark = FolderBookmarks::bookmark(folder);
    current.folders.push_back(bookmark);
    // A false result alone does not end the method: it goes on when the library's record already
    // equals the wanted one, and stops only when the edit is really absent.
    if (!m_library->update(current) && currentPond(pond) != current)
        return;
    // Passes the edited record, since startWatching takes its folders from the value it is given;
    // the old one would leave the new folder unwatched.
    startWatching(current);
}

void PondsModel::removeFolder(const QUrl &folder, const PondInfo &pond)
{
    PondInfo current = currentPond(pond);
    // Each bookmark is judged by its own folder, so one that no longer resolves cannot shift the
    // pairing; such a bookmark is kept but does not count as a remaining folder.
    std::vector<QByteArray> kept;
    bool keepsAFolder = false;
    for (const QByteArray &bookmark : current.folders) {
        const std::optional<QUrl> resolved = FolderBookmarks::resolveBookmark(bookmark);
        if (resolved && sameFolder(*resolved, folder))
            continue;
        // With folders A and B, where B no longer resolves, removing A is refused: B is kept but
        // sets no flag. With a third folder C that resolves, A goes and B and C stay.
        keepsAFolder = keepsAFolder || resolved.has_value();
        kept.push_back(bookmark);
    }
    // An equal size means that no bookmark matched the folder, so there is nothing to save and no
    // reason to restart the watcher.
    if (kept.size() == current.folders.size() || !keepsAFolder)
        return;
    current.folders = std::move(kept);
    if (!m_library->update(current) && currentPond(pond) != current)
        return;
    startWatching(current);
}

Batch *PondsModel::batch(const PondInfo &pond)
{
    if (auto found = m_batches.find(pond.id); found != m_batches.end())
        return found->second;
    if (!m_makeBatch)
        return nullptr;
    std::unique_ptr<Batch> made = m_makeBatch();
    // Nothing is stored when the factory gives no batch, so the next call asks it again.
    if (!made)
        return nullptr;
    made->setSelected({Operation::summarise});
    // Ownership passes from the unique_ptr to this object as Qt parent; without the release the
    // batch would be deleted twice.
    Batch *batch = made.release();
    batch->setParent(this);
    m_batches[pond.id] = batch;
    emit batchesChanged();
    return batch;
}

// ---- chat ------------------------------------------------------------------------------------------

std::optional<PondsModel::LocalModel> PondsModel::localModel(const PondInfo &pond) const
{
    return LocalModel::decode(m_settings->data(localModelKey(pond.id)));
}

std::optional<PondsModel::HostedModel> PondsModel::hostedModel(const PondInfo &pond) const
{
    return HostedModel::decode(m_settings->data(hostedModelKey(pond.id)));
}

std::optional<PondsModel::Answerer> PondsModel::answerer(const PondInfo &pond) const
{
    // The setters keep at most one of the two stored models, and this order settles it should both
    // be present. Stored data that cannot be decoded counts as no choice and falls through. A
    // local pond without a model and without consent ends with nobody.
    if (localModel(pond))
        return Answerer::device;
    if (hostedModel(pond))
        return Answerer::hosted;
    if (pond.mode == PondInfo::Mode::cloud)
        return Answerer::vesk;
    if (m_settings->boolean(answersKey(pond.id), false))
        return Answerer::vesk;
    return std::nullopt;
}

std::shared_ptr<PondAnswerer> PondsModel::makeAnswerer(const PondInfo &pond) const
{
    const std::optional<Answerer> choice = answerer(pond);
    if (!choice)
        return nullptr;
    switch (*choice) {
    case Answerer::device: {
        // `answerer` tells only which kind was chosen, so the model's names are read from the
        // settings again, and checked again before use.
        const std::optional<LocalModel> model = localModel(pond);
        if (!model)
            return nullptr;
        return std::make_shared<OllamaAnswerer>(OllamaClient(OllamaClient::defaultBaseURL(), m_network), model->ollamaName,
                                                model->trainedName);
    }
    case Answerer::hosted: {
        const std::optional<HostedModel> model = hostedModel(pond);
        if (!model)
            return nullptr;
        return std::make_shared<HostedAnswerer>(m_service, model->modelId, model->name);
    }
    case Answerer::vesk:
        return std::make_shared<CloudAnswerer>(m_service);
    }
    return nullptr;
}

QString PondsModel::chatArchivePath(const PondInfo &pond) const
{
    // The cleaning also removes a trailing slash, which the next step depends on. "/data/Ponds/"
    // becomes "/data/Ponds", whose parent is "/data", so the archive lands in "/data/Chats"; with
    // the slash left on, the parent would be "/data/Ponds" itself.
    const QString ponds = QDir::cleanPath(QFileInfo(m_library->folder()).absoluteFilePath());
    const QString beside = QFileInfo(ponds).absolutePath();
    return beside + QStringLiteral("/Chats/") + pondIdText(pond.id) + QStringLiteral(".json");
}

PondChat *PondsModel::chat(const PondInfo &pond)
{
    if (auto found = m_chats.find(pond.id); found != m_chats.end())
        return found->second;
    // The explicit `this->` is needed because the local variable hides the method of the same
    // name.
    PondIngestor *ingestor = this->ingestor(pond);
    if (!ingestor)
        return nullptr;
    // Taken from the ingestor, so the chat reads the very store the passes write to.
    std::shared_ptr<PondStore> store = ingestor->store();
    auto *made = new PondChat(PondChat::searchOf(ingestor), std::move(store), makeAnswerer(pond), chatArchivePath(pond), this);
    m_chats[pond.id] = made;
    connect(made, &PondChat::saveErrorChanged, this, &PondsModel::saveErrorsChanged);
    emit chatsChanged();
    return made;
}

void PondsModel::refreshChat(const PondInfo &pond)
{
    // Must follow the change in the settings, because makeAnswerer reads them. A pond without a
    // chat needs nothing here: `chat` picks the current answerer when it makes one.
    if (auto found = m_chats.find(pond.id); found != m_chats.end())
        found->second->setAnswerer(makeAnswerer(pond));
}

void PondsModel::useVeskAnswers(const PondInfo &pond)
{
    // Both stored models come before the service in `answerer`, so either one left behind would
    // keep answering.
    m_settings->remove(localModelKey(pond.id));
    m_settings->remove(hostedModelKey(pond.id));
    // A cloud pond is answered by the service without this entry, so consent is recorded for local
    // ponds only.
    if (pond.mode == PondInfo::Mode::local)
        m_settings->setBoolean(answersKey(pond.id), true);
    refreshChat(pond);
}

void PondsModel::setCloudAnswers(bool allowed, const PondInfo &pond)
{
    // Changes the consent alone: a stored local or hosted model stays and still comes first.
    m_settings->setBoolean(answersKey(pond.id), allowed);
    refreshChat(pond);
}

void PondsModel::setLocalModel(const std::optional<LocalModel> &model, const PondInfo &pond)
{
    if (model) {
        // The other model is removed first, so the two are never stored together. When the local
        // model is only forgotten, a stored hosted one is left alone.
        m_settings->remove(hostedModelKey(pond.id));
        m_settings->setData(localModelKey(pond.id), model->encode());
    } else {
        m_settings->remove(localModelKey(pond.id));
    }
    refreshChat(pond);
}

void PondsModel::setHostedModel(const std::optional<HostedModel> &model, const PondInfo &pond)
{
    if (model) {
        m_settings->remove(localModelKey(pond.id));
        m_settings->setData(hostedModelKey(pond.id), model->encode());
    } else {
        m_settings->remove(hostedModelKey(pond.id));
    }
    refreshChat(pond);
}

// ---- sharing and deletion ------------------------------------------------------------------------

void PondsModel::publishAIToolsPolicy()
{
    // Creates the Ponds folder when missing; a failure leaves the old file as it was, and says so.
    QString failure;
    if (MCPPolicy::write(m_library->folder(), MCPPolicy::forPonds(m_shareWithAITools, m_library->ponds()), &failure))
        failure.clear();
    // Compares the sentences, so the same failure twice in a row is announced once, while a first
    // failure, a different one and a recovery each emit the signal.
    if (failure == m_policyError)
        return;
    m_policyError = failure;
    emit saveErrorsChanged();
}

QStringList PondsModel::saveErrors() const
{
    QStringList sentences;
    if (!m_policyError.isEmpty())
        sentences << m_policyError;
    for (const auto &[id, chat] : m_chats) {
        if (!chat->saveError().isEmpty())
            sentences << chat->saveError();
    }
    return sentences;
}

bool PondsModel::deletePond(const PondInfo &pond)
{
    // The list goes first: when it cannot be saved the pond stays as it was, watched, with its
    // database, rather than coming back empty at the next start.
    if (!m_library->remove(pond.id))
        return false;
    // The pond is already off the list here, so startWatching would refuse it and no watch can
    // begin again behind this call.
    stopWatching(pond);

    if (auto found = m_ingestors.find(pond.id); found != m_ingestors.end()) {
        // Its deletion waits for the event loop, so the ingestor still exists while the chat built
        // on it is destroyed below.
        PondIngestor *ingestor = found->second;
        m_ingestors.erase(found);
        emit ingestorsChanged();
        // A pass under way notices at its next step that its ingestor is gone and ends there.
        ingestor->deleteLater();
    }

    if (auto found = m_chats.find(pond.id); found != m_chats.end()) {
        PondChat *chat = found->second;
        m_chats.erase(found);
        emit chatsChanged();
        // Gone at once, so that an answer under way cannot write the archive again once it ends.
        delete chat;
    }

    // Comes after the chat's deletion, so no chat is left that could write the file again. A pond
    // that never had an archive is fine too: the removal then just gives false.
    QFile::remove(chatArchivePath(pond));
    // An opening still under way is not stopped here; when it ends, noteOpening finds the pond
    // unlisted and records nothing.
    m_problems.erase(pond.id);
    // Written from the library's list, which no longer holds the pond. A failed write shows up in
    // saveErrors and does not change the result, as the pond is already gone.
    publishAIToolsPolicy();
    return true;
}

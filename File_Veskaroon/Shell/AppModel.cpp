#include "File_Veskaroon/Shell/AppModel.h"

#include "File_Veskaroon/Ponds/Training/TrainingModel.h"
#include "Platform/Paths.h"
#include "VeskGraph/OllamaClient.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "Platform/Browser.h"
#include "Platform/MediaDuration.h"
#include "Platform/Paths.h"
#include "ServiceClient/KeptKeys.h"
#include "ServiceClient/KeyringKeyStore.h"
#include "ServiceClient/Transfer.h"
#include "ServiceClient/VeskError.h"
#include "VeskCore/OutputWriter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>

#include <atomic>
#include <mutex>
#include <thread>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QSysInfo>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

AppModel *sharedModel = nullptr;

bool usableServiceURL(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<QUrl> parsedServiceURL(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!usableServiceURL(url))
        return std::nullopt;
    return url;
}

QString hostDeviceName()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? QStringLiteral("My computer") : host;
}

bool applicationIsActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// A store's reason, to be followed by a sentence of ours.
QString withoutFullStop(const QString &reason)
{
    QString because = reason.trimmed();
    if (because.endsWith(QLatin1Char('.')))
        because.chop(1);
    return because;
}

const QString revokedKeySetting = QStringLiteral("revokedDeviceKey");

QString keyFingerprint(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Whether a refused revocation means the service holds the key no more: it revoked it already (a
// 401) or never knew it (a 404).
bool keyIsGone(const VeskError &error)
{
    return error.kind() == VeskError::Kind::unauthorized
           || (error.kind() == VeskError::Kind::http && error.status() == 404);
}

QCoro::Task<std::optional<QString>> givenKey(std::optional<QString> key)
{
    co_return key;
}

bool hasDoneOperation(const BatchItem &item)
{
    return std::any_of(item.ops.begin(), item.ops.end(),
                       [](const auto &entry) { return entry.second.status == OpState::Status::done; });
}

} // namespace

struct AppModel::HeldKey {
    // Before the store was read this run, requests read it; once signed out they carry none.
    enum class State { unread, held, forgotten };

    void hold(QString key)
    {
        std::lock_guard guard(lock);
        state = State::held;
        value = std::move(key);
    }
    void forget()
    {
        std::lock_guard guard(lock);
        state = State::forgotten;
        value.reset();
    }
    // The key as this run knows it; none while the store was not read.
    std::optional<std::optional<QString>> known() const
    {
        std::lock_guard guard(lock);
        if (state == State::unread)
            return std::nullopt;
        return value;
    }

    mutable std::mutex lock;
    State state = State::unread;
    std::optional<QString> value;
};

QCoro::Task<std::optional<QString>> AppModel::heldOrStored(std::shared_ptr<HeldKey> held, std::shared_ptr<KeyStore> store)
{
    if (std::optional<std::optional<QString>> known = held->known())
        co_return *known;
    std::optional<QString> stored = co_await KeyStores::load(std::move(store));
    co_return stored;
}

void AppModel::rememberRevoked(const std::optional<QString> &key)
{
    m_revokedKey = key ? std::optional<QString>(keyFingerprint(*key)) : std::nullopt;
    if (!m_settings)
        return;
    if (m_revokedKey)
        m_settings->setString(revokedKeySetting, *m_revokedKey);
    else if (m_settings->contains(revokedKeySetting))
        m_settings->remove(revokedKeySetting);
}

bool AppModel::isRevoked(const QString &key) const
{
    const QString fingerprint = keyFingerprint(key);
    return fingerprint == m_revokedKey || (m_settings && m_settings->string(revokedKeySetting) == fingerprint);
}

// ---- building -------------------------------------------------------------------------------------

AppModel::Parts AppModel::applicationParts()
{
    Parts parts;
    parts.settings = std::make_shared<Settings>(Paths::configFolder());
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet("VESK_BASE_URL"))
        environment = qEnvironmentVariable("VESK_BASE_URL");
    parts.baseURL = resolveBaseURL(environment, *parts.settings);
    parts.keyStore = std::make_shared<KeyringKeyStore>(KeyringKeyStore::deviceKey());
    parts.pendingRevocation = std::make_shared<KeyringKeyStore>(KeyringKeyStore::pendingRevocation());
    parts.supportFolder = Paths::applicationSupport();
    parts.modelsFolder = parts.supportFolder + QStringLiteral("/Models");
    parts.http = VeskClient::sharedSession();
    parts.notifier = std::make_shared<DBusNotifier>();
    return parts;
}

QUrl AppModel::resolveBaseURL(const std::optional<QString> &environment, const Settings &settings)
{
    if (environment) {
        if (auto url = parsedServiceURL(*environment))
            return *url;
    }
    if (auto url = parsedServiceURL(settings.string(QStringLiteral("baseURL"))))
        return *url;
    return VeskClient::defaultBaseURL();
}

AppModel::AppModel(Parts parts, QObject *parent)
    : QObject(parent),
      m_baseURL(std::move(parts.baseURL)),
      m_keyStore(parts.keyStore ? std::move(parts.keyStore) : std::make_shared<MemoryKeyStore>()),
      m_pendingRevocation(parts.pendingRevocation ? std::move(parts.pendingRevocation) : std::make_shared<MemoryKeyStore>()),
      m_settings(std::move(parts.settings)),
      m_http(parts.http ? std::move(parts.http) : VeskClient::sharedSession()),
      m_notifier(std::move(parts.notifier)),
      m_isActive(parts.isActive ? std::move(parts.isActive) : std::function<bool()>(applicationIsActive)),
      m_openURL(parts.openBrowser ? std::move(parts.openBrowser)
                : parts.openURL     ? std::function<bool(const QUrl &)>([open = std::move(parts.openURL)](const QUrl &url) {
                                          open(url);
                                          return true;
                                      })
                                    : std::function<bool(const QUrl &)>([](const QUrl &url) { return Browser::open(url); })),
      m_signInWait(parts.signInWait.sleep ? std::move(parts.signInWait) : DeviceSignIn::WaitPolicy::standard()),
      m_deviceName(parts.deviceName ? std::move(parts.deviceName) : std::function<QString()>(hostDeviceName)),
      m_heldKey(std::make_shared<HeldKey>()),
      m_client(std::make_shared<const VeskClient>(
          m_baseURL, m_http,
          [held = m_heldKey, store = m_keyStore] { return heldOrStored(held, store); })),
      m_service(std::make_shared<ClientService>(m_client)),
      m_outputs(QUrl::fromLocalFile(parts.supportFolder + QStringLiteral("/Outputs"))),
      m_jobs(VideoJobRunner::standard(m_service)),
      m_measure(parts.measure ? std::move(parts.measure) : Batch::Measure(MediaDuration::measure))
{
    const QString support = parts.supportFolder;
    // A long history is read on a worker: the start does not wait for it.
    m_history = new History(support + QStringLiteral("/history.json"), History::Reading::inBackground, this);
    m_batch = new Batch(m_service, m_outputs, m_jobs, m_measure, {}, this);
    m_quick = std::make_unique<QuickRunner>(m_service, m_outputs, m_jobs, m_measure);
    m_hotFolders = new HotFolders(support + QStringLiteral("/hot-folders.json"), *m_quick, parts.hotFolderInterval, this);
    PondsModel::Parts pondParts;
    pondParts.folder = support + QStringLiteral("/Ponds");
    pondParts.service = m_service;
    pondParts.settings = m_settings;
    pondParts.network = m_http->manager;
    pondParts.modelsFolder = parts.modelsFolder;
    m_ponds = new PondsModel(std::move(pondParts), this);
    TrainingModel::Parts trainingParts;
    trainingParts.service = m_service;
    trainingParts.settings = m_settings;
    trainingParts.library = m_ponds->library();
    trainingParts.scratch = QDir(Paths::privateTemp()).filePath(QStringLiteral("Training"));
    trainingParts.ollama = std::make_shared<OllamaClient>(OllamaClient::defaultBaseURL(), m_http->manager);
    m_training = new TrainingModel(std::move(trainingParts), this);

    // The hooks hold the model weakly.
    QPointer<AppModel> self(this);
    m_ponds->setMakeBatch([self]() -> std::unique_ptr<Batch> { return self ? self->makePondBatch() : nullptr; });
    // A finished training run is told only while another application is active.
    m_training->onFinished = [self](const QString &title, const QString &body) {
        if (self && !self->m_isActive())
            self->postDetached(title, body);
    };
    m_batch->setOnFinished([self](const std::vector<BatchItem> &items, const std::optional<OpState> &) {
        if (self)
            self->batchFinished(items);
    });
    QPointer<History> history(m_history);
    m_quick->setOnFinished([history](const std::vector<BatchItem> &items) {
        if (history)
            history->record(items, QDateTime::currentDateTimeUtc());
    });
    // Private copies no entry refers to (left when entries were removed while the application was
    // not running) go now; later ones go as their entries are removed. Entries that could not be
    // read, and history files set aside, count as naming every copy they mention; when one of them
    // cannot be told apart entry by entry (cut short), any copy may be named and nothing goes.
    // Once the history is read (until then no copy can be told unnamed).
    const auto removeUnnamedCopies = [this] {
        m_referencedOutputs = referencedOutputs();
        if (const auto mentions = m_history->otherMentions())
            OutputWriter::removeCopies(m_outputs, OutputWriter::unreferencedCopies(m_outputs, m_referencedOutputs, *mentions));
    };
    if (m_history->isRead())
        removeUnnamedCopies();
    else
        connect(m_history, &History::read, this, removeUnnamedCopies, Qt::SingleShotConnection);
    connect(m_history, &History::entriesChanged, this, &AppModel::forgetOutputs);
    tellWhatWasSetAside();
    watchSaves();
    m_hotFolders->setOnRun([self](const HotFolderRule &rule, const QuickResult &result) {
        // Failures of a hot folder are told whether or not the application is active.
        if (self && !result.failures.empty())
            self->postDetached(rule.name, result.failures.front());
    });
}

// Names the unreadable file where it is now: still in its place when its owner moves it aside
// only at the next save (which may not have come yet), else the newest copy kept aside.
static QString unreadableFileKept(const QString &file, bool stillInPlace)
{
    const QFileInfo info(file);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (stillInPlace)
        return QStringLiteral("the file is left as it is in \u201c%1\u201d as \u201c%2\u201d until the next change "
                              "keeps it under a name starting \u201c%2.unreadable\u201d.")
            .arg(folder, info.fileName());
    // The kept names carry their UTC time, so the last in name order is the newest.
    QStringList kept = info.absoluteDir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
    std::sort(kept.begin(), kept.end());
    if (kept.isEmpty())
        return QStringLiteral("the old file couldn\u2019t be kept.");
    return QStringLiteral("the old file is kept in \u201c%1\u201d as \u201c%2\u201d.").arg(folder, kept.last());
}

// What the hot folders are now, after a file that couldn't be read: none, or only those added
// since.
static QString hotFoldersNow(std::size_t rules)
{
    if (rules == 0)
        return QStringLiteral("Your hot folders couldn\u2019t be read, so none is watched; ");
    return QStringLiteral("Your hot folders couldn\u2019t be read, so only the %1 added since %2 watched; ")
        .arg(rules == 1 ? QStringLiteral("one") : QString::number(rules), rules == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

void AppModel::watchSaves()
{
    if (m_settings)
        connect(m_settings.get(), &Settings::saveErrorChanged, this, &AppModel::collectSaveErrors);
    connect(m_hotFolders, &HotFolders::saveErrorChanged, this, &AppModel::collectSaveErrors);
    connect(m_history, &History::saveErrorChanged, this, &AppModel::collectSaveErrors);
    connect(m_ponds->library(), &PondLibrary::saveErrorChanged, this, &AppModel::collectSaveErrors);
    connect(m_ponds, &PondsModel::saveErrorsChanged, this, &AppModel::collectSaveErrors);
    collectSaveErrors();
}

void AppModel::collectSaveErrors()
{
    QStringList now;
    for (const QString &sentence : {m_settings ? m_settings->saveError() : QString(), m_hotFolders->saveError(),
                                    m_history->saveError(), m_ponds->library()->saveError()}) {
        if (!sentence.isEmpty())
            now << sentence;
    }
    now << m_ponds->saveErrors();
    if (now == m_saveErrors)
        return;
    for (const QString &sentence : now) {
        if (!m_saveErrors.contains(sentence))
            postDetached(saveErrorTitle, sentence);
    }
    m_saveErrors = std::move(now);
    emit saveErrorsChanged();
}

QStringList AppModel::setAsideSentences() const
{
    QStringList sentences;
    if (m_settings && m_settings->fileWasUnreadable())
        sentences << QStringLiteral("Your settings couldn\u2019t be read, so the defaults are in use; ")
                         + unreadableFileKept(m_settings->filePath(), m_settings->keepsAsideAtNextSave());
    if (m_hotFolders->fileWasUnreadable())
        sentences << hotFoldersNow(m_hotFolders->rules().size())
                         + unreadableFileKept(m_hotFolders->file(), m_hotFolders->keepsAsideAtNextSave());
    const PondLibrary *library = m_ponds->library();
    if (library->rebuilt()) {
        const QString list = QDir(library->folder()).filePath(QStringLiteral("ponds.json"));
        QString sentence = QStringLiteral("The list of ponds %1, so it was rebuilt from the pond databases")
                               .arg(library->listWasUnreadable() ? QStringLiteral("couldn\u2019t be read") : QStringLiteral("was missing"));
        if (std::any_of(library->ponds().begin(), library->ponds().end(), [](const PondInfo &p) { return p.folders.empty(); }))
            sentence += QStringLiteral(" (ponds without a folder need theirs added again)");
        // The rebuilt list is written at once, the unreadable one moved aside first.
        sentence += library->listWasUnreadable() ? QStringLiteral("; ") + unreadableFileKept(list, false) : QStringLiteral(".");
        sentences << sentence;
    }
    if (!sentences.isEmpty())
        sentences << whatToDoAfterSettingAside;
    return sentences;
}

void AppModel::tellWhatWasSetAside()
{
    m_setAside = setAsideSentences();
    if (m_setAside.isEmpty())
        return;
    postDetached(setAsideTitle, m_setAside.join(QLatin1Char(' ')));
    // A save moves an unreadable file aside (the first change of a setting, the look written
    // back as the window opens), and a hot folder added makes "none is watched" untrue. Told
    // once the change is done: the rules are saved after they tell of their change.
    if (m_settings)
        connect(m_settings.get(), &Settings::changed, this, &AppModel::retellSetAside, Qt::QueuedConnection);
    connect(m_hotFolders, &HotFolders::rulesChanged, this, &AppModel::retellSetAside, Qt::QueuedConnection);
}

void AppModel::retellSetAside()
{
    if (m_setAsideDismissed)
        return;
    QStringList now = setAsideSentences();
    if (now == m_setAside)
        return;
    m_setAside = std::move(now);
    emit setAsideChanged();
}

void AppModel::dismissSetAside()
{
    m_setAsideDismissed = true;
    if (m_setAside.isEmpty())
        return;
    m_setAside.clear();
    emit setAsideChanged();
}

AppModel::~AppModel()
{
    m_signInStop.request_stop();
    m_lifetime.request_stop();
    if (sharedModel == this)
        sharedModel = nullptr;
}

AppModel *AppModel::shared()
{
    return sharedModel;
}

void AppModel::setShared(AppModel *model)
{
    sharedModel = model;
}

// ---- observed fields --------------------------------------------------------------------------------

void AppModel::setSession(Session session)
{
    if (m_session == session)
        return;
    m_session = std::move(session);
    emit sessionChanged();
}

void AppModel::setAccount(std::optional<Account> account)
{
    if (m_account == account)
        return;
    m_account = std::move(account);
    emit accountChanged();
}

void AppModel::setSignInError(std::optional<QString> error)
{
    if (m_signInError == error)
        return;
    m_signInError = std::move(error);
    emit signInErrorChanged();
}

void AppModel::setSignOutError(std::optional<QString> error)
{
    if (m_signOutError == error)
        return;
    m_signOutError = std::move(error);
    emit signOutErrorChanged();
}

QString AppModel::signOutFailure(const QString &reason)
{
    return withoutFullStop(reason)
           + QStringLiteral(". This computer is still signed in: its device key stays in the keyring. "
                            "Try Sign Out again once the keyring is unlocked.");
}

QString AppModel::signOutLeftover(const QString &reason)
{
    return withoutFullStop(reason)
           + QStringLiteral(". This computer is signed out: the service no longer accepts its device key, which "
                            "stays in the keyring until the keyring is unlocked and File Veskaroon starts again.");
}

QString AppModel::signOutUntold(const QString &reason, bool retried)
{
    QString sentence = QStringLiteral("This computer is signed out, but the service could not be told (")
                       + withoutFullStop(reason) + QStringLiteral(") and still lists this computer.");
    if (retried)
        sentence += QStringLiteral(" File Veskaroon tells it again each time it starts, until the service takes note.");
    else
        sentence += QStringLiteral(" The keyring would not keep the key for telling it later.");
    return sentence;
}

QString AppModel::revocationStillPending(const QString &reason)
{
    return QStringLiteral("The service still lists this computer, signed out earlier: it could not be told (")
           + withoutFullStop(reason)
           + QStringLiteral("). File Veskaroon tells it again each time it starts, until the service takes note.");
}

void AppModel::setVideoJobs(std::vector<VideoJob> jobs)
{
    if (m_videoJobs == jobs)
        return;
    m_videoJobs = std::move(jobs);
    emit videoJobsChanged();
}

void AppModel::setActivity(std::optional<QString> activity)
{
    if (m_activity == activity)
        return;
    m_activity = std::move(activity);
    emit activityChanged();
}

void AppModel::setLastQuickResult(std::optional<QuickResult> result)
{
    // Results have no equality of their own: every new result notifies.
    if (!m_lastQuickResult && !result)
        return;
    m_lastQuickResult = std::move(result);
    emit lastQuickResultChanged();
}

void AppModel::setSignInRunning(bool running)
{
    if (m_signInRunning == running)
        return;
    m_signInRunning = running;
    emit signInRunningChanged();
}

// ---- start ------------------------------------------------------------------------------------------

QCoro::Task<void> AppModel::start()
{
    return startIn(QPointer<AppModel>(this));
}

QCoro::Task<void> AppModel::startIn(QPointer<AppModel> self)
{
    const std::shared_ptr<KeyStore> store = self->m_keyStore;
    const std::shared_ptr<HeldKey> held = self->m_heldKey;
    // A key this run holds is used again without asking the store: a keyring locked since (a
    // screen lock) would prompt, or read as no key.
    std::optional<QString> key;
    if (const std::optional<std::optional<QString>> known = held->known(); known && *known)
        key = *known;
    else
        key = co_await KeyStores::load(store);
    if (!self)
        co_return;
    if (key && self->isRevoked(*key)) {
        // The key a sign-out revoked and the store kept: removed now if the store lets it.
        bool removed = false;
        try {
            co_await KeyStores::deleteKey(store);
            removed = true;
        } catch (...) {
        }
        if (!self)
            co_return;
        if (removed)
            self->rememberRevoked(std::nullopt);
        key.reset();
    }
    if (key)
        held->hold(*key);
    else
        held->forget();
    // A sign-out the service missed is told again, beside whatever this start does.
    if (!self->m_revokingPending)
        Async::detach(revokePendingIn(self, key));
    if (!key) {
        self->m_hotFolders->waitForSignIn();
        self->setSession(Session::signedOut());
        co_return;
    }
    // Any stored text counts, an empty one too: the service judges it.
    self->setSession(Session::signedIn());
    // One after the other; a refused key signs out in the first step and the rest still run.
    co_await refreshAccountIn(self);
    if (!self)
        co_return;
    co_await refreshVideoJobsIn(self);
    if (!self)
        co_return;
    self->m_hotFolders->restartWatching();
    self->m_ponds->syncWatchers();
    self->m_ponds->prepareSearchModel();
    self->resumeTraining();
}

// ---- sign-in ----------------------------------------------------------------------------------------

void AppModel::signIn()
{
    setSignInError(std::nullopt);
    setSignOutError(std::nullopt);
    m_signInStop.request_stop();
    m_signInStop = std::stop_source();
    const quint64 generation = ++m_signInGeneration;
    setSignInRunning(true);
    Async::detach(signInIn(QPointer<AppModel>(this), generation, m_signInStop.get_token()));
}

void AppModel::cancelSignIn()
{
    m_signInStop.request_stop();
    // The cancelled task ends quietly and changes nothing any more.
    ++m_signInGeneration;
    setSignInRunning(false);
    setSession(Session::signedOut());
}

QCoro::Task<void> AppModel::signInIn(QPointer<AppModel> self, quint64 generation, std::stop_token token)
{
    const QUrl baseURL = self->m_baseURL;
    const std::shared_ptr<const HttpSession> http = self->m_http;
    const std::shared_ptr<KeyStore> store = self->m_keyStore;
    const DeviceSignIn device(baseURL, http, self->m_signInWait);
    const QString name = self->m_deviceName();

    bool cancelled = false;
    std::optional<QString> failure;
    bool signedIn = false;
    try {
        const DeviceCode code = co_await device.requestCode(name, DeviceSignIn::Platform::linux, token);
        if (!self || !self->isCurrentSignIn(generation))
            co_return;
        // Only a web page goes to the browser; any other address stays on the screen as text, as
        // does the page when no browser took it. Starting a browser can take seconds (a desktop
        // asked over D-Bus, a browser's own start): it happens off the main thread, and the code
        // waits for it a moment at most, then shows, saying "open" once the browser has taken it.
        auto opening = std::make_shared<std::atomic<int>>(0);
        if (code.opensInBrowser()) {
            startOpening(self->m_openURL, code.verificationUriComplete, opening);
            // Measured on the clock, not counted in naps: a busy main thread (drawing, a loaded
            // computer) wakes late from each nap, and the code must not wait for that.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(browserPatienceMs);
            while (opening->load() == 0 && std::chrono::steady_clock::now() < deadline)
                co_await Async::sleep(std::chrono::milliseconds(10), token);
        }
        if (!self || !self->isCurrentSignIn(generation))
            co_return;
        self->setSession(Session::signingIn(code, opening->load() == 2));
        if (code.opensInBrowser() && opening->load() == 0)
            Async::detach(followOpening(self, generation, code, opening));

        const DeviceToken granted = co_await device.waitForToken(code, token);
        // A task cancelled while the last answer was on its way keeps nothing.
        Async::throwIfCancelled(token);
        if (!self || !self->isCurrentSignIn(generation))
            co_return;
        co_await KeyStores::save(store, granted.accessToken);
        if (self) {
            self->m_heldKey->hold(granted.accessToken);
            self->rememberRevoked(std::nullopt);
        }
        signedIn = true;
    } catch (const Async::Cancelled &) {
        cancelled = true;
    } catch (const std::exception &error) {
        failure = describeError(error);
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!self || !self->isCurrentSignIn(generation))
        co_return;
    self->setSignInRunning(false);
    if (!signedIn) {
        if (!cancelled)
            self->setSignInError(failure);
        self->setSession(Session::signedOut());
        co_return;
    }

    self->setSession(Session::signedIn());
    co_await refreshAccountIn(self);
    if (!self)
        co_return;
    co_await refreshVideoJobsIn(self);
    if (!self)
        co_return;
    self->m_hotFolders->restartWatching();
    self->m_ponds->syncWatchers();
    self->m_ponds->prepareSearchModel();
    self->resumeTraining();
}

void AppModel::startOpening(std::function<bool(const QUrl &)> open, QUrl page, std::shared_ptr<std::atomic<int>> opening)
{
    // A thread of its own: the worker pool may be busy reading documents for a while.
    std::thread([open = std::move(open), page = std::move(page), opening] {
        bool opened = false;
        try {
            opened = open && open(page);
        } catch (...) {
            opened = false;
        }
        opening->store(opened ? 2 : 1);
    }).detach();
}

QCoro::Task<void> AppModel::followOpening(QPointer<AppModel> self, quint64 generation, DeviceCode code,
                                          std::shared_ptr<std::atomic<int>> opening)
{
    // The code is on screen already; the sentence says "open" once the browser has taken the page.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (opening->load() == 0 && std::chrono::steady_clock::now() < deadline) {
        co_await Async::sleep(std::chrono::milliseconds(50));
        if (!self || !self->isCurrentSignIn(generation))
            co_return;
    }
    if (opening->load() != 2 || !self || !self->isCurrentSignIn(generation))
        co_return;
    const Session &now = self->session();
    if (now.state == Session::State::signingIn && now.code && now.code->deviceCode == code.deviceCode && !now.browserOpened)
        self->setSession(Session::signingIn(code, true));
}

// ---- sign-out -----------------------------------------------------------------------------------------

QCoro::Task<void> AppModel::signOut()
{
    return signOutIn(QPointer<AppModel>(this));
}

QCoro::Task<void> AppModel::signOutIn(QPointer<AppModel> self)
{
    // One sign-out at a time: a second press (or the tray's entry) while one is under way asks the
    // service nothing more.
    if (!self || self->m_signingOut)
        co_return;
    self->m_signingOut = true;
    self->setSignOutError(std::nullopt);
    const std::shared_ptr<const VeskClient> client = self->m_client;
    const std::shared_ptr<KeyStore> store = self->m_keyStore;
    const std::shared_ptr<KeyStore> pending = self->m_pendingRevocation;
    const std::optional<std::optional<QString>> held = self->m_heldKey->known();
    const std::stop_token lifetime = self->m_lifetime.get_token();
    // The key the revocation carries: the one this run holds, else (the store not read yet) the
    // stored one, as the client reads it.
    std::optional<QString> key;
    if (held)
        key = *held;
    else
        key = co_await KeyStores::load(store);
    if (!self)
        co_return;
    // The request carries the key this run holds, so a locked keyring does not keep it from the
    // service. Once the service has revoked the key, or no longer knows it, it signs nothing in.
    bool revoked = false;
    // Why the service could not be told (out of reach, an error answer), while the key still works.
    std::optional<QString> untold;
    try {
        co_await client->deleteDevice(lifetime);
        revoked = true;
    } catch (const VeskError &error) {
        // Without a key nothing was sent: the refusal is the client's own.
        revoked = keyIsGone(error) && key;
        if (!revoked && key)
            untold = error.description();
    } catch (const Async::Cancelled &) {
        co_return;
    } catch (...) {
        if (key)
            untold = describeCurrentException();
    }
    // A key the service still accepts is kept apart, only to tell the service again at later
    // starts: this computer forgets it as a sign-in all the same.
    // Kept with the service that issued it, the one this run signed in to: a later start that
    // uses another sends it nowhere else.
    bool kept = false;
    std::optional<KeptKey> keeping;
    if (untold) {
        keeping = KeptKey{self->m_baseURL, *key};
        try {
            co_await KeptKeys::keep(pending, *keeping);
            kept = true;
        } catch (...) {
        }
    }
    std::optional<QString> refused;
    try {
        co_await KeyStores::deleteKey(store);
    } catch (const Error &error) {
        refused = error.description();
    } catch (const std::exception &error) {
        refused = QString::fromLocal8Bit(error.what());
    } catch (...) {
        refused = QStringLiteral("the keyring refused");
    }
    if (refused && !revoked && kept) {
        // The key stays this computer's sign-in: a later start must not revoke it.
        std::vector<KeptKey> mine;
        mine.push_back(*keeping);
        try {
            co_await KeptKeys::drop(pending, std::move(mine));
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    if (refused && !revoked) {
        // The key still signs in and the store kept it: this computer is signed in as before, and
        // the user is told so rather than left with a button that seems to do nothing. A later
        // press may try again.
        self->m_signingOut = false;
        self->setSignOutError(signOutFailure(*refused));
        co_return;
    }
    if (refused) {
        // The key is dead at the service: this computer is signed out, and the user learns what
        // the keyring still holds.
        if (key)
            self->rememberRevoked(*key);
        self->setSignOutError(signOutLeftover(*refused));
    } else if (untold) {
        self->setSignOutError(signOutUntold(*untold, kept));
    }
    self->m_heldKey->forget();
    self->m_signingOut = false;
    self->setAccount(std::nullopt);
    self->setVideoJobs({});
    self->m_batch->clear();
    self->m_hotFolders->waitForSignIn();
    self->m_ponds->stopAllWatchers();
    self->setSession(Session::signedOut());
}

QCoro::Task<void> AppModel::revokePendingIn(QPointer<AppModel> self, std::optional<QString> signedInWith)
{
    if (!self)
        co_return;
    self->m_revokingPending = true;
    const std::shared_ptr<KeyStore> pending = self->m_pendingRevocation;
    const std::stop_token lifetime = self->m_lifetime.get_token();
    const std::shared_ptr<const HttpSession> http = self->m_http;
    const std::vector<KeptKey> keys = co_await KeptKeys::load(pending);
    if (!self)
        co_return;
    // Only the keys the service took (or no longer knows) go; a key a sign-out keeps meanwhile
    // stays with the others still to tell.
    std::vector<KeptKey> gone;
    std::optional<QString> untold;
    for (const KeptKey &kept : keys) {
        // A key that signs this computer in again is no sign-out to tell.
        if (signedInWith && *signedInWith == kept.key) {
            gone.push_back(kept);
            continue;
        }
        // To the service that issued it, and to no other; one that is no usable service waits.
        if (!usableServiceURL(kept.baseURL))
            continue;
        // A client of its own carries the kept key, for this one request: no other request sees it.
        const QString key = kept.key;
        const auto client = std::make_shared<const VeskClient>(kept.baseURL, http, [key] { return givenKey(key); });
        try {
            co_await client->deleteDevice(lifetime);
            gone.push_back(kept);
        } catch (const VeskError &error) {
            if (keyIsGone(error))
                gone.push_back(kept);
            else
                untold = error.description();
        } catch (const Async::Cancelled &) {
            co_return;
        } catch (...) {
            untold = describeCurrentException();
        }
    }
    if (!gone.empty()) {
        try {
            co_await KeptKeys::drop(pending, gone);
        } catch (...) {
            // Kept as it was: the next start asks again, and the service answers it knows a
            // revoked key no more.
        }
    }
    if (!self)
        co_return;
    self->m_revokingPending = false;
    if (untold)
        self->setSignOutError(revocationStillPending(*untold));
}

// ---- refreshes ------------------------------------------------------------------------------------------

QCoro::Task<void> AppModel::refreshAccount()
{
    return refreshAccountIn(QPointer<AppModel>(this));
}

QCoro::Task<void> AppModel::refreshAccountIn(QPointer<AppModel> self)
{
    const std::shared_ptr<const VeskClient> client = self->m_client;
    const std::shared_ptr<KeyStore> store = self->m_keyStore;
    const std::stop_token lifetime = self->m_lifetime.get_token();
    std::optional<Account> account;
    bool refused = false;
    try {
        account = co_await client->account(lifetime);
    } catch (const VeskError &error) {
        refused = error.kind() == VeskError::Kind::unauthorized;
    } catch (...) {
        // Offline, a server error, an unreadable reply: the last account stays.
    }
    if (!self)
        co_return;
    if (account) {
        self->setAccount(std::move(account));
        co_return;
    }
    if (!refused)
        co_return;

    self->m_heldKey->forget();
    try {
        co_await KeyStores::deleteKey(store);
    } catch (...) {
        // The service refused the key already; a key the store keeps is refused again next time.
    }
    if (!self)
        co_return;
    self->setAccount(std::nullopt);
    self->m_hotFolders->waitForSignIn();
    self->setSession(Session::signedOut());
    self->setSignInError(VeskError::unauthorized().description());
}

QCoro::Task<void> AppModel::refreshVideoJobs()
{
    return refreshVideoJobsIn(QPointer<AppModel>(this));
}

QCoro::Task<void> AppModel::refreshVideoJobsIn(QPointer<AppModel> self)
{
    const std::shared_ptr<const VeskClient> client = self->m_client;
    const std::stop_token lifetime = self->m_lifetime.get_token();
    std::vector<VideoJob> all;
    try {
        all = co_await client->jobs(lifetime);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    std::vector<VideoJob> videos;
    std::copy_if(all.begin(), all.end(), std::back_inserter(videos),
                 [](const VideoJob &job) { return job.kind == QLatin1String("video-redact"); });
    self->setVideoJobs(std::move(videos));
}

// ---- notifications --------------------------------------------------------------------------------------

QCoro::Task<void> AppModel::postNotification(QString title, QString body)
{
    const std::shared_ptr<Notifier> notifier = m_notifier;
    if (!notifier)
        co_return;
    co_await notifier->post(std::move(title), std::move(body));
}

QCoro::Task<void> AppModel::postNotification(QString title, QString body, QString actionTitle, std::function<void()> chosen)
{
    const std::shared_ptr<Notifier> notifier = m_notifier;
    if (!notifier)
        co_return;
    co_await notifier->postWithAction(std::move(title), std::move(body), std::move(actionTitle), std::move(chosen));
}

QCoro::Task<void> AppModel::postDropping(std::shared_ptr<Notifier> notifier, QString title, QString body)
{
    if (!notifier)
        co_return;
    try {
        co_await notifier->post(std::move(title), std::move(body));
    } catch (...) {
        // Nobody waits for a notification; a failed one is dropped.
    }
}

void AppModel::resumeTraining()
{
    m_training->resumeTrainingRuns();
    Async::detach(m_training->loadModels());
}

void AppModel::postDetached(QString title, QString body)
{
    Async::detach(postDropping(m_notifier, std::move(title), std::move(body)));
}

QString AppModel::readyBody(qsizetype done)
{
    if (done == 1)
        return QStringLiteral("1 file is ready.");
    return QString::number(done) + QStringLiteral(" files are ready.");
}

void AppModel::batchFinished(const std::vector<BatchItem> &items)
{
    m_history->record(items, QDateTime::currentDateTimeUtc());
    const auto done = std::count_if(items.begin(), items.end(), hasDoneOperation);
    if (done == 0 || m_isActive())
        return;
    postDetached(QStringLiteral("The vesk is done"), readyBody(done));
}

QSet<QString> AppModel::referencedOutputs() const
{
    QSet<QString> paths;
    for (const HistoryEntry &entry : m_history->entries())
        for (const QUrl &file : entry.outputs)
            paths.insert(QDir::cleanPath(file.toLocalFile()));
    for (const BatchItem &item : m_batch->items())
        for (const auto &[op, state] : item.ops)
            if (const OpResult::Redacted *copy = state.result ? state.result->as<OpResult::Redacted>() : nullptr)
                paths.insert(QDir::cleanPath(copy->file.toLocalFile()));
    return paths;
}

void AppModel::forgetOutputs()
{
    const QSet<QString> now = referencedOutputs();
    const QSet<QString> gone = m_referencedOutputs - now;
    m_referencedOutputs = now;
    if (gone.isEmpty())
        return;
    const auto mentions = m_history->otherMentions();
    if (!mentions)
        return;
    // A copy goes when the entry that named it goes and nothing else names or mentions it, by
    // whatever path leads to it.
    const QSet<QString> places = OutputWriter::namedPlaces(m_outputs, gone);
    const QString root = QDir::cleanPath(m_outputs.toLocalFile());
    QStringList copies;
    for (const QString &copy : OutputWriter::unreferencedCopies(m_outputs, now, *mentions)) {
        if (places.contains(copy.mid(root.size() + 1)))
            copies << copy;
    }
    OutputWriter::removeCopies(m_outputs, copies);
}

std::unique_ptr<Batch> AppModel::makePondBatch()
{
    auto batch = std::make_unique<Batch>(m_service, m_outputs, m_jobs, m_measure);
    QPointer<AppModel> self(this);
    batch->setOnFinished([self](const std::vector<BatchItem> &items, const std::optional<OpState> &) {
        if (self)
            self->batchFinished(items);
    });
    return batch;
}

// ---- windows ----------------------------------------------------------------------------------------------

QString AppModel::chooserFolder() const
{
    // The folder files were last added from, while it exists; else the home folder. Never the
    // working folder of whoever started the process (a command line's, a desktop launcher's).
    const QString last = m_settings ? m_settings->string(chooserFolderSetting) : QString();
    if (!last.isEmpty() && QDir::isAbsolutePath(last) && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

void AppModel::chooseFiles(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add to Pond"));
    dialog.setDirectory(chooserFolder());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (m_settings && !chosen.isEmpty() && chosen.constFirst().isLocalFile())
        m_settings->setString(chooserFolderSetting, QFileInfo(chosen.constFirst().toLocalFile()).absolutePath());
    m_batch->add(chosen);
}

void AppModel::showPondWindow()
{
    if (m_openPondWindow)
        m_openPondWindow();
}

#include "VeskCore/HotFolders.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "Platform/Bookmarks.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <algorithm>

static QCoro::Task<void> steadySleep(std::chrono::milliseconds duration, std::stop_token token)
{
    co_await Async::sleep(duration, token);
}

HotFolders::HotFolders(QString store, QuickRunner &runner, std::chrono::milliseconds interval, QObject *parent)
    : HotFolders(std::move(store),
                 Run([&runner](OperationSet operations, QList<QUrl> files, RunOptions options, QUrl folder) {
                     return runner.run(std::move(operations), std::move(files), std::move(options), std::move(folder));
                 }),
                 interval, Sleep(), parent)
{
}

HotFolders::HotFolders(QString store, Run run, std::chrono::milliseconds interval, Sleep sleep, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_run(std::move(run)), m_interval(interval),
      m_sleep(sleep ? std::move(sleep) : Sleep(steadySleep))
{
    load();
}

HotFolders::~HotFolders()
{
    for (auto &[id, sources] : m_watching) {
        for (auto &source : sources)
            source.request_stop();
    }
}

// ---- the rules file -----------------------------------------------------------------------------

void HotFolders::load()
{
    const QFileInfo info(m_store);
    if (!info.exists() && !info.isSymLink())
        return;
    try {
        m_rules = Json::decode<std::vector<HotFolderRule>>(Files::readAll(m_store), Json::KeyStyle::asIs);
    } catch (const Error &) {
        m_rules.clear();
        m_keepAsideBeforeSave = true;
        m_fileWasUnreadable = true;
    }
}

void HotFolders::setSaveError(const QString &sentence)
{
    if (sentence == m_saveError)
        return;
    m_saveError = sentence;
    emit saveErrorChanged();
}

void HotFolders::save()
{
    static const QString what = QStringLiteral("your hot folders");
    QDir().mkpath(QFileInfo(m_store).absolutePath());
    QByteArray bytes;
    try {
        bytes = Json::encode(m_rules, Json::KeyStyle::asIs);
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(what, error.description()));
        return;
    }
    try {
        if (m_keepAsideBeforeSave) {
            // Never a write over a file that could not be kept.
            Files::keepAsideDated(m_store, QDateTime::currentDateTimeUtc());
            m_keepAsideBeforeSave = false;
        }
        Files::writeAtomically(m_store, bytes);
    } catch (const Error &error) {
        setSaveError(Files::saveFailure(what, error.description()));
        return;
    }
    setSaveError({});
}

// ---- the list -----------------------------------------------------------------------------------

static QString canonicalPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

std::optional<QString> HotFolders::refusal(const HotFolderRule &rule)
{
    const auto watched = resolveBookmark(rule.watchBookmark);
    const auto output = resolveBookmark(rule.outputBookmark);
    if (!watched || !output)
        return std::nullopt;
    const QString w = canonicalPath(watched->toLocalFile());
    const QString o = canonicalPath(output->toLocalFile());
    const QString prefix = w.endsWith(QLatin1Char('/')) ? w : w + QLatin1Char('/');
    if (o == w || o.startsWith(prefix))
        return outputInsideWatched;
    return std::nullopt;
}

bool HotFolders::add(const HotFolderRule &rule)
{
    if (refusal(rule))
        return false;
    m_rules.push_back(rule);
    emit rulesChanged();
    save();
    restartUnlessWaiting();
    return true;
}

bool HotFolders::update(const HotFolderRule &rule)
{
    const auto found = std::find_if(m_rules.begin(), m_rules.end(), [&](const HotFolderRule &r) { return r.id == rule.id; });
    if (found == m_rules.end() || refusal(rule))
        return false;
    if (!(*found == rule)) {
        *found = rule;
        emit rulesChanged();
    }
    save();
    restartUnlessWaiting();
    return true;
}

void HotFolders::remove(const QUuid &id)
{
    const auto before = m_rules.size();
    std::erase_if(m_rules, [&](const HotFolderRule &r) { return r.id == id; });
    cancel(id);
    if (m_rules.size() != before)
        emit rulesChanged();
    save();
}

void HotFolders::cancel(const QUuid &id)
{
    const auto found = m_watching.find(id);
    if (found == m_watching.end())
        return;
    auto sources = std::move(found->second);
    m_watching.erase(found);
    for (auto &source : sources)
        source.request_stop();
}

// ---- bookmarks ----------------------------------------------------------------------------------

QByteArray HotFolders::bookmark(const QUrl &folder)
{
    return FolderBookmarks::bookmark(folder);
}

std::optional<QUrl> HotFolders::resolveBookmark(const QByteArray &data)
{
    return FolderBookmarks::resolveBookmark(data);
}

// ---- watching -----------------------------------------------------------------------------------

QSet<HotFolderScanner::Fingerprint> HotFolders::handled(const QUuid &id) const
{
    const auto found = m_handled.find(id);
    return found == m_handled.end() ? QSet<HotFolderScanner::Fingerprint>() : found->second;
}

void HotFolders::setLastActivity(const QUuid &id, const QString &line)
{
    const auto found = m_lastActivity.find(id);
    if (found != m_lastActivity.end() && found->second == line)
        return;
    m_lastActivity[id] = line;
    emit lastActivityChanged();
}

void HotFolders::stopAll()
{
    auto watching = std::move(m_watching);
    m_watching.clear();
    for (auto &[id, sources] : watching) {
        for (auto &source : sources)
            source.request_stop();
    }
}

void HotFolders::waitForSignIn()
{
    stopAll();
    m_waitingForSignIn = true;
    const std::vector<HotFolderRule> rules = m_rules;
    for (const HotFolderRule &rule : rules) {
        if (rule.enabled)
            setLastActivity(rule.id, waitingForSignIn);
    }
}

void HotFolders::restartUnlessWaiting()
{
    if (m_waitingForSignIn)
        waitForSignIn(); // a new or changed rule says so too
    else
        restartWatching();
}

void HotFolders::restartWatching()
{
    stopAll();
    if (m_waitingForSignIn) {
        m_waitingForSignIn = false;
        if (std::erase_if(m_lastActivity, [](const auto &entry) { return entry.second == waitingForSignIn; }) > 0)
            emit lastActivityChanged();
    }
    // A copy: a task starts at once, and a status line it sets may reach code that edits the list.
    const std::vector<HotFolderRule> rules = m_rules;
    for (const HotFolderRule &rule : rules) {
        if (!rule.enabled)
            continue;
        std::stop_source source;
        m_watching[rule.id].push_back(source);
        ++m_liveTasks;
        Async::detach(watch(QPointer<HotFolders>(this), rule, source.get_token()));
    }
}

QCoro::Task<void> HotFolders::watch(QPointer<HotFolders> self, HotFolderRule rule, std::stop_token token)
{
    const auto folder = resolveBookmark(rule.watchBookmark);
    if (!folder) {
        self->setLastActivity(rule.id, watchedFolderGone);
        --self->m_liveTasks;
        co_return;
    }
    const QString path = folder->toLocalFile();
    const bool granted = Bookmarks::startAccess(path);

    // Files already there when the folder is first watched are never handed over. A watch that
    // resumes on the same folder (after a sign-in, an edit) keeps its earlier stock instead, so
    // the files that settled while it was stopped are run now.
    HotFolderScanner::Scan previous = self->m_scanner.scan(path);
    auto &baseline = self->m_handled[rule.id];
    const auto stock = self->m_baselined.find(rule.id);
    if (stock == self->m_baselined.end() || stock->second != rule.watchBookmark) {
        for (const auto &[url, fingerprint] : previous)
            baseline.insert(fingerprint);
        self->m_baselined[rule.id] = rule.watchBookmark;
    }

    const std::chrono::milliseconds interval = self->m_interval;
    const Sleep sleep = self->m_sleep;
    while (!token.stop_requested()) {
        bool cancelled = false;
        try {
            co_await sleep(interval, token);
        } catch (const Async::Cancelled &) {
            cancelled = true;
        }
        // A cancelled task makes no further pass: a removed rule or a signed-out user gets no run.
        if (cancelled || !self || token.stop_requested())
            break;
        HotFolderScanner::Scan current = self->m_scanner.scan(path);
        const QList<QUrl> files = self->m_scanner.settled(previous, current, self->m_handled[rule.id]);
        if (!files.isEmpty()) {
            co_await process(self, rule, files, current);
            if (!self)
                break;
        }
        previous = std::move(current);
    }

    if (granted)
        Bookmarks::stopAccess(path);
    if (self)
        --self->m_liveTasks;
}

QCoro::Task<void> HotFolders::process(QPointer<HotFolders> self, HotFolderRule rule, QList<QUrl> files,
                                      HotFolderScanner::Scan current)
{
    // Marked first: whatever happens below, these files are not handed over again.
    auto &handled = self->m_handled[rule.id];
    for (const QUrl &file : files)
        handled.insert(current.at(file));

    const auto output = resolveBookmark(rule.outputBookmark);
    if (!output) {
        self->setLastActivity(rule.id, outputFolderGone);
        co_return;
    }
    const QString outputPath = output->toLocalFile();
    const bool granted = Bookmarks::startAccess(outputPath);

    const Run run = self->m_run;
    const qsizetype count = files.size();
    QuickResult result = co_await run(rule.operations, files, rule.options, *output);

    if (self) {
        // What the run wrote is never taken for a new arrival, should it land in a watched folder.
        auto &written = self->m_handled[rule.id];
        for (const QUrl &url : result.written) {
            if (const auto fingerprint = HotFolderScanner::fingerprint(url.toLocalFile()))
                written.insert(*fingerprint);
        }
        const QString line = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat) + QStringLiteral(": ")
            + QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
            + QStringLiteral(", ") + result.summary();
        self->setLastActivity(rule.id, line);
        if (self->m_onRun) {
            const RunHook hook = self->m_onRun;
            hook(rule, result);
        }
    }
    if (granted)
        Bookmarks::stopAccess(outputPath);
}

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/EntityDetailView.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Ponds/Graph/ThingsView.h"
#include "File_Veskaroon/Ponds/Graph/TimelineView.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/Transfer.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"
#include "tests/support/StoredDocuments.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

// How long the window stops answering while a user works on a pond screen. Run it under a display:
//     xvfb-run -a dbus-run-session -- build/release/bench/PondResponsivenessBench
//
// BM_TabsWhileReadingRealDocuments: a pond of real documents (the HTML pages of python3-doc and the
// PDFs of texlive-doc, the first ones in path order, 330 pages and 110 PDFs at most) is read and
// mapped through the application's own pond model, with the pond screen as the application builds
// it (all seven tabs) at 1024×700. The screen moves to the next tab every 0.7 s, round and round,
// and a 5 ms watchdog beat measures how long the main thread kept its event loop from running.
// Counters "<tab>_ingest_ms" and "<tab>_mapping_ms": the longest wait while that tab was shown
// (its opening included) while documents are read and while the graph is mapped (mapping may go on
// beside reading: then it counts as mapping); "longest_wait_ms" over all (the goal
// is 50 ms); "<tab>_open_ms" the longest the screen took to build the tab's view when chosen;
// "documents", "seconds". Set PONDBENCH_STACKS to a file name to have every wait over
// 60 ms sampled: gdb writes the main thread's stack into that file (which slows the run down).
//
// BM_OpenTabOnLargePond: a pond of 10,000 things (500 documents naming 20 each, every passage
// dated) with the screen open on Documents; each run opens Timeline or Things and counts the time
// until the tab has painted its first rows ("first_paint_ms", goal 100 ms).
//
// BM_SmallRepaint: a 40×20 label on the pond screen changes 25 times a second for 3 s; counter
// "cpu_ms_per_frame" is the main thread's processor time per change. Arg 0: the Graph tab was never
// shown; arg 1: it was shown once and left, so the graph's web view has been in the window; arg 2:
// the Graph tab is shown. "opengl_window": whether the window was composed through OpenGL.
//
// BM_OpenThingWithManyMentions: a pond whose "package" is named in 640 passages of 64 manuals
// (passages of about 600 characters), the screen on Things at 1024×700; each run opens the thing
// (as a click in the graph or a chat does) and counters give the longest wait of the main thread
// (5 ms beat) from the click until its details are on screen and 300 ms after
// ("longest_wait_ms", goal 50) and the time until they were shown ("shown_ms").
// BM_LiveSwitchWithThingOpen: the same screen with the thing open; each run switches the
// appearance to dark and back to light; "longest_wait_ms" is the longest wait of either switch
// (goal 250). PONDBENCH_STACKS samples these waits as well.
namespace {

using namespace std::chrono_literals;

constexpr int realPages = 330;
constexpr int realPdfs = 110;
// Short enough that reading alone (a few seconds now) sees every tab.
constexpr auto tabDwell = 700ms;

// ---- the real corpus ---------------------------------------------------------------------------

struct RealDocuments {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Real"));
    int count = 0;

    RealDocuments()
    {
        copyFirst(QStringLiteral("/usr/share/doc/python3-doc/html"), QStringLiteral("html"), realPages, QStringLiteral("Pages"));
        copyFirst(QStringLiteral("/usr/share/doc/texlive-doc"), QStringLiteral("pdf"), realPdfs, QStringLiteral("Pdfs"));
    }

    // The first `limit` files ending in `suffix` under `from`, in path order, copied in folders of
    // a hundred under names that keep that order.
    void copyFirst(const QString &from, const QString &suffix, int limit, const QString &into)
    {
        QStringList found;
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
                found << path;
        }
        found.sort();
        for (int i = 0; i < found.size() && i < limit; ++i) {
            const QString copy = QStringLiteral("%1/%2/%3/%4-%5")
                                     .arg(root, into)
                                     .arg(i / 100)
                                     .arg(i, 4, 10, QLatin1Char('0'))
                                     .arg(QFileInfo(found[i]).fileName());
            QDir().mkpath(QFileInfo(copy).path());
            if (QFile::copy(found[i], copy))
                ++count;
        }
    }
};

// Made by `main` after the application object and gone before it.
RealDocuments *g_real = nullptr;

// ---- the application -----------------------------------------------------------------------------

// Runs the event loop for `time` without sleeping on the main thread.
void responsivenessRun(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool responsivenessRunUntil(const std::function<bool()> &done, std::chrono::milliseconds patience)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    check.start(2);
    loop.exec();
    return done();
}

// The root model on a temporary folder; its service address is a closed loopback port.
struct Application {
    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::unique_ptr<AppModel> model;

    Application()
    {
        QDir(dir.path()).mkpath(QStringLiteral("support"));
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        auto http = std::make_shared<HttpSession>();
        http->manager = &network;
        AppModel::Parts parts;
        parts.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        parts.keyStore = std::make_shared<MemoryKeyStore>(QStringLiteral("device-key"));
        parts.settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
        parts.supportFolder = dir.filePath(QStringLiteral("support"));
        parts.http = http;
        parts.isActive = [] { return true; };
        parts.openURL = [](const QUrl &) {};
        parts.openBrowser = [](const QUrl &) { return false; };
        parts.deviceName = [] { return QStringLiteral("Bench"); };
        model = std::make_unique<AppModel>(std::move(parts));
    }

    ~Application()
    {
        model->ponds()->stopAllWatchers();
        model->hotFolders()->stopAll();
        responsivenessRunUntil([this] { return model->hotFolders()->liveTasks() == 0; }, 30s);
        Async::workers()->waitForDone();
        model.reset();
    }

    std::unique_ptr<PondDetailView> screen(const PondInfo &pond)
    {
        auto screen = std::unique_ptr<PondDetailView>(
            qobject_cast<PondDetailView *>(Screens::pondScreen(*model, pond, nullptr)));
        screen->resize(1024, 700);
        // As the main window does: composed for the graph's web view from its first show, with
        // the view waiting in it from the start.
        GraphPage::prepareWindow(screen.get());
        screen->show();
        GraphPage::shared().parkIn(screen.get());
        GraphCanvasView::preload();
        return screen;
    }
};

// ---- stack samples -------------------------------------------------------------------------------

// With PONDBENCH_STACKS set: a beat on the main thread every 5 ms, and a thread that asks gdb for
// the main thread's stack whenever the beat is 60 ms late (once per wait).
class StallSampler {
public:
    StallSampler()
    {
        m_file = qEnvironmentVariable("PONDBENCH_STACKS");
        if (m_file.isEmpty())
            return;
        m_beat.start(5);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_last = now(); });
        m_last = now();
        m_thread = std::thread([this] {
            bool sampled = false;
            while (!m_stop) {
                std::this_thread::sleep_for(5ms);
                const qint64 late = now() - m_last;
                if (late < 60) {
                    sampled = false;
                    continue;
                }
                if (sampled)
                    continue;
                sampled = true;
                QProcess gdb;
                gdb.setStandardOutputFile(m_file, QIODevice::Append);
                gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(getpid()), QStringLiteral("-batch"),
                                                  QStringLiteral("-ex"), QStringLiteral("thread apply 1 bt 40")});
                gdb.waitForFinished(60000);
            }
        });
    }
    ~StallSampler()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    QString m_file;
    QTimer m_beat;
    std::atomic<qint64> m_last{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// ---- every tab while real documents are read -----------------------------------------------------

constexpr std::array<PondTab, 7> tabOrder{PondTab::documents, PondTab::timeline, PondTab::things, PondTab::graph,
                                          PondTab::review,    PondTab::chat,     PondTab::model};

void BM_TabsWhileReadingRealDocuments(benchmark::State &state)
{
    if (!g_real || g_real->count < 400) {
        state.SkipWithError("fewer than 400 real documents: install python3-doc and texlive-latex-base-doc");
        return;
    }
    std::map<std::string, double> waits;
    double longest = 0, seconds = 0, documents = 0;
    for (auto _ : state) {
        Application app;
        PondsModel *ponds = app.model->ponds();
        const PondInfo pond = ponds->library()->add(PondInfo::make(
            QStringLiteral("Real"), {FolderBookmarks::bookmark(QUrl::fromLocalFile(g_real->root))}, PondInfo::Mode::local,
            QStringLiteral("general")));
        PondIngestor *ingestor = ponds->ingestor(pond);
        std::unique_ptr<PondDetailView> screen = app.screen(pond);
        screen->setTab(tabOrder[0]);
        responsivenessRun(200ms);

        CrashReporter watchdog(app.dir.filePath(QStringLiteral("Reports")));
        StallSampler sampler;
        int turn = 0;
        std::string phase = "ingest";
        // The longest wait since the last call goes to the tab shown and the phase under way.
        auto account = [&] {
            const std::string key = PondTabInfo::caseName(tabOrder[turn % tabOrder.size()]).toStdString() + "_" + phase + "_ms";
            const double waited = double(watchdog.longestWait().count());
            waits[key] = std::max(waits[key], waited);
            longest = std::max(longest, waited);
            watchdog.resetLongestWait();
        };
        watchdog.startWatchdog(10s, 5ms);
        QElapsedTimer timer;
        timer.start();
        ponds->startWatching(pond);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const std::string now = ingestor->mapping() ? "mapping" : "ingest";
            if (now != phase) {
                account();
                phase = now;
            }
            if (!ingestor->running() && !ingestor->mapping() && ingestor->progress().total > 0)
                loop.quit();
        });
        poll.start(20);
        QTimer switching;
        QObject::connect(&switching, &QTimer::timeout, &loop, [&] {
            account();
            ++turn;
            const PondTab tab = tabOrder[turn % tabOrder.size()];
            QElapsedTimer opening;
            opening.start();
            screen->setTab(tab);
            const std::string key = PondTabInfo::caseName(tab).toStdString() + "_open_ms";
            waits[key] = std::max(waits[key], double(opening.nsecsElapsed()) / 1e6);
        });
        switching.start(tabDwell);
        loop.exec();
        // Neither timer may fire in the waits below, once the screen is gone.
        switching.stop();
        poll.stop();
        account();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        watchdog.stopWatchdog();
        documents = ingestor->store()->documentCount();
        ponds->stopAllWatchers();
        screen.reset();
        responsivenessRun(100ms);
    }
    for (const auto &[key, value] : waits)
        state.counters[key] = value;
    state.counters["longest_wait_ms"] = longest;
    state.counters["seconds"] = seconds;
    state.counters["documents"] = documents;
}
BENCHMARK(BM_TabsWhileReadingRealDocuments)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- opening a tab on a large pond ---------------------------------------------------------------

constexpr int largeDocuments = 500;
constexpr int namesPerPassage = 20;

// A made-up word per number, so that no two names look alike to the merge proposals.
QString largePondName(int n)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ru", "te", "va", "zo", "pe", "shi", "no", "ba", "du", "gri", "fa", "xu", "yen"};
    QString word;
    do {
        word += QLatin1String(syllables[n % 16]);
        n /= 16;
    } while (n > 0);
    word[0] = word[0].toUpper();
    return word;
}

struct LargePond {
    Application app;
    PondInfo pond;

    LargePond()
    {
        PondsModel *ponds = app.model->ponds();
        pond = ponds->library()->add(PondInfo::make(QStringLiteral("Large"), {}, PondInfo::Mode::local, QStringLiteral("general")));
        std::shared_ptr<PondStore> store = ponds->library()->store(pond);
        static const QString kinds[] = {QStringLiteral("Person"), QStringLiteral("Organization"), QStringLiteral("Place"),
                                        QStringLiteral("Topic")};
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
        std::vector<std::vector<Findings::Entity>> named;
        for (int d = 0; d < largeDocuments; ++d) {
            PondDocument document;
            document.path = QStringLiteral("/bench/large/%1.txt").arg(d);
            document.folder = QStringLiteral("/bench/large");
            document.title = QStringLiteral("Letter %1").arg(d);
            document.contentHash = QStringLiteral("%1").arg(d, 64, 10, QLatin1Char('0'));
            document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            document.ingestedAt = document.modifiedAt;
            document.status = QStringLiteral("ready");
            QStringList words;
            std::vector<Findings::Entity> entities;
            for (int k = 0; k < namesPerPassage; ++k) {
                const int n = d * namesPerPassage + k;
                const QString name = largePondName(n + 4096) + QLatin1Char(' ') + largePondName(n * 7 + 65536);
                words << name;
                entities.push_back({name, kinds[n % 4]});
            }
            const QDate date = QDate(2020, 1, 1).addDays(d * 3);
            entities.push_back({date.toString(Qt::ISODate), QStringLiteral("Date")});
            documents.push_back({document, {{0, std::nullopt, words.join(QStringLiteral(", ")), 200, std::nullopt}}});
            named.push_back(std::move(entities));
        }
        const std::vector<PondDocument> stored = store->saveDocuments(documents);
        std::vector<std::pair<qint64, Findings>> passages;
        for (std::size_t d = 0; d < stored.size(); ++d) {
            Findings findings;
            findings.entities = named[d];
            passages.push_back({store->chunkTexts(*stored[d].id).front().first, std::move(findings)});
        }
        store->storeFindings(passages);
        for (const PondDocument &document : stored)
            store->markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    }
};

LargePond *g_large = nullptr;

// Records when a widget inside the tab view paints while `shown` holds.
class FirstPaint final : public QObject {
public:
    std::function<bool()> shown;
    QPointer<QWidget> within;
    bool painted = false;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint && within && object->isWidgetType()
            && (object == within || within->isAncestorOf(static_cast<QWidget *>(object))) && shown && shown())
            painted = true;
        return false;
    }
};

void BM_OpenTabOnLargePond(benchmark::State &state, PondTab tab)
{
    if (!g_large)
        g_large = new LargePond; // gone with the process: the application object outlives no benchmark
    auto screen = g_large->app.screen(g_large->pond);
    screen->setTab(PondTab::documents);
    responsivenessRun(300ms);
    double slowest = 0;
    std::vector<double> times;
    for (auto _ : state) {
        FirstPaint first;
        qApp->installEventFilter(&first);
        QElapsedTimer timer;
        timer.start();
        screen->setTab(tab);
        QWidget *view = screen->tabView();
        first.within = view;
        if (tab == PondTab::timeline)
            first.shown = [view] { return view->findChild<TimelineRow *>() != nullptr; };
        else
            first.shown = [view] {
                auto *things = qobject_cast<ThingsView *>(view);
                return things && !things->listedIds().isEmpty();
            };
        const bool painted = responsivenessRunUntil([&] { return first.painted; }, 10s);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&first);
        state.SetIterationTime(ms / 1000);
        if (!painted) {
            state.SkipWithError("the tab never painted its rows");
            break;
        }
        times.push_back(ms);
        slowest = std::max(slowest, ms);
        screen->setTab(PondTab::documents);
        responsivenessRun(200ms);
    }
    std::sort(times.begin(), times.end());
    state.counters["first_paint_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["slowest_ms"] = slowest;
    screen.reset();
    responsivenessRun(100ms);
}
BENCHMARK_CAPTURE(BM_OpenTabOnLargePond, timeline, PondTab::timeline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenTabOnLargePond, things, PondTab::things)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- a small repaint, with and without the web view ------------------------------------------------

double responsivenessThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void BM_SmallRepaint(benchmark::State &state)
{
    Application app;
    const PondInfo pond = app.model->ponds()->library()->add(
        PondInfo::make(QStringLiteral("Small"), {}, PondInfo::Mode::local, QStringLiteral("general")));
    auto screen = app.screen(pond);
    screen->setTab(PondTab::documents);
    if (state.range(0) != 0) {
        screen->setTab(PondTab::graph);
        responsivenessRun(1500ms);
        if (state.range(0) == 1)
            screen->setTab(PondTab::documents);
    }
    responsivenessRun(500ms);
    auto *moving = new QLabel(screen.get());
    moving->setGeometry(8, 8, 40, 20);
    moving->show();
    double perFrame = 0;
    for (auto _ : state) {
        int frames = 0;
        QTimer animation;
        QObject::connect(&animation, &QTimer::timeout, moving, [&] { moving->setText(QString::number(++frames)); });
        const double before = responsivenessThreadCpuMs();
        animation.start(40);
        responsivenessRun(3s);
        animation.stop();
        perFrame = (responsivenessThreadCpuMs() - before) / std::max(frames, 1);
    }
    state.counters["cpu_ms_per_frame"] = perFrame;
    state.counters["opengl_window"] = screen->windowHandle() && screen->windowHandle()->surfaceType() != QSurface::RasterSurface;
    screen.reset();
    responsivenessRun(100ms);
}
BENCHMARK(BM_SmallRepaint)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- a thing with hundreds of mentions ---------------------------------------------------------

struct MentionedPond {
    Application app;
    PondInfo pond;
    qint64 package = 0;

    MentionedPond()
    {
        PondsModel *ponds = app.model->ponds();
        pond = ponds->library()->add(PondInfo::make(QStringLiteral("Manuals"), {}, PondInfo::Mode::local, QStringLiteral("general")));
        std::shared_ptr<PondStore> store = ponds->library()->store(pond);
        const QString sentence = QStringLiteral(
            "The package is unpacked into the tree, its maintainer scripts run, and the package manager records its files. ");
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
        std::vector<Findings> found;
        for (int d = 0; d < 64; ++d) {
            std::vector<PondChunk> chunks;
            for (int c = 0; c < 10; ++c) {
                chunks.push_back({c, std::nullopt, QStringLiteral("Section %1. ").arg(c) + sentence.repeated(5), 120, std::nullopt});
                const int n = d * 10 + c;
                Findings findings;
                findings.entities = {{QStringLiteral("package"), QStringLiteral("Topic")},
                                     {QStringLiteral("Maintainer %1").arg(n % 90), QStringLiteral("Person")},
                                     {QStringLiteral("Tool %1").arg(n % 40), QStringLiteral("Topic")}};
                found.push_back(std::move(findings));
            }
            documents.push_back({StoredDocuments::ready(QStringLiteral("/bench/manuals"), QStringLiteral("manual-%1.html").arg(d),
                                                        QStringLiteral("Manual %1: packaging").arg(d), 2000 + d),
                                 chunks});
        }
        StoredDocuments::storeMapped(*store, documents, std::move(found));
        for (const GraphEntity &entity : store->entities(QStringLiteral("Topic"), QStringLiteral("package"), 5))
            if (entity.name == QLatin1String("package"))
                package = entity.id;
    }
};

MentionedPond *g_mentioned = nullptr;

// The longest gap between beats of a 5 ms timer on the main thread while it lives.
class MainThreadBeat {
public:
    MainThreadBeat()
    {
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 t = m_clock.elapsed();
            m_longest = std::max(m_longest, t - m_last);
            m_last = t;
        });
        m_clock.start();
        m_beat.start(5);
    }
    // Counts the wait still under way too.
    double longest() const { return double(std::max(m_longest, m_clock.elapsed() - m_last)); }

private:
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The details of the thing open on the screen's Things tab, once shown.
bool thingShown(PondDetailView &screen, qint64 id)
{
    auto *things = qobject_cast<ThingsView *>(screen.tabView());
    EntityDetailView *detail = things ? things->detail() : nullptr;
    return detail && detail->entityId() == id && detail->findChild<QLabel *>(QStringLiteral("mentionsHeading"));
}

void BM_OpenThingWithManyMentions(benchmark::State &state)
{
    if (!g_mentioned)
        g_mentioned = new MentionedPond; // gone with the process, as the large pond
    auto screen = g_mentioned->app.screen(g_mentioned->pond);
    screen->setTab(PondTab::things);
    responsivenessRun(500ms);
    double longest = 0;
    double shown = 0;
    for (auto _ : state) {
        screen->setTab(PondTab::documents);
        responsivenessRun(300ms);
        QElapsedTimer timer;
        MainThreadBeat beat;
        StallSampler sampler;
        timer.start();
        screen->showEntity(g_mentioned->package);
        if (!responsivenessRunUntil([&] { return thingShown(*screen, g_mentioned->package); }, 30s)) {
            state.SkipWithError("the thing's details never came");
            break;
        }
        shown = std::max(shown, double(timer.elapsed()));
        responsivenessRun(300ms);
        longest = std::max(longest, beat.longest());
        state.SetIterationTime(double(timer.elapsed()) / 1000);
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["shown_ms"] = shown;
    screen.reset();
    responsivenessRun(100ms);
}
BENCHMARK(BM_OpenThingWithManyMentions)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LiveSwitchWithThingOpen(benchmark::State &state)
{
    if (!g_mentioned)
        g_mentioned = new MentionedPond;
    auto screen = g_mentioned->app.screen(g_mentioned->pond);
    screen->showEntity(g_mentioned->package);
    if (!responsivenessRunUntil([&] { return thingShown(*screen, g_mentioned->package); }, 30s)) {
        state.SkipWithError("the thing's details never came");
        return;
    }
    responsivenessRun(500ms);
    double longest = 0;
    for (auto _ : state) {
        for (const Brand::Appearance appearance : {Brand::Appearance::dark, Brand::Appearance::light}) {
            MainThreadBeat beat;
            StallSampler sampler;
            QTimer::singleShot(20ms, [appearance] { Brand::showAppearance(appearance); });
            responsivenessRun(700ms);
            longest = std::max(longest, beat.longest());
        }
    }
    state.counters["longest_wait_ms"] = longest;
    screen.reset();
    responsivenessRun(100ms);
}
BENCHMARK(BM_LiveSwitchWithThingOpen)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the first time the graph tab opens -----------------------------------------------------------

// Longest wait of the main thread while the graph tab opens for the first time in the process (run
// this case alone: a graph opened by an earlier case makes it a second opening), and the main
// thread's processor time within that wait (well below the wait: it waited on other threads).
void BM_FirstGraphOpen(benchmark::State &state)
{
    Application app;
    const PondInfo pond = app.model->ponds()->library()->add(
        PondInfo::make(QStringLiteral("Small"), {}, PondInfo::Mode::local, QStringLiteral("general")));
    auto screen = app.screen(pond);
    screen->setTab(PondTab::documents);
    responsivenessRun(1500ms);
    double longest = 0;
    double longestCpu = 0;
    double call = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        double lastCpu = responsivenessThreadCpuMs();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 t = clock.elapsed();
            const double cpu = responsivenessThreadCpuMs();
            if (double(t - last) > longest) {
                longest = double(t - last);
                longestCpu = cpu - lastCpu;
            }
            last = t;
            lastCpu = cpu;
        });
        beat.start(5);
        clock.start();
        screen->setTab(PondTab::graph);
        call = double(clock.elapsed());
        responsivenessRun(3s);
        beat.stop();
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["longest_wait_cpu_ms"] = longestCpu;
    state.counters["set_tab_ms"] = call;
    state.counters["opengl_window"] = screen->windowHandle() && screen->windowHandle()->surfaceType() != QSurface::RasterSurface;
    screen.reset();
    responsivenessRun(100ms);
}
BENCHMARK(BM_FirstGraphOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The application object lives in `main`, not in a static: it must be gone before the statics of
// the libraries it uses are destroyed, and the work its models left on the thread pool must have
// ended before it goes.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    GraphPage::prepareProcess();
    {
        QApplication app(argc, argv);
        // As the application does at start: the graph's page loads before any pond screen opens.
        GraphPage::shared();
        {
            RealDocuments real;
            g_real = &real;
            std::fprintf(stderr, "real documents: %d\n", real.count);
            benchmark::RunSpecifiedBenchmarks();
            g_real = nullptr;
            delete g_large;
            g_large = nullptr;
            delete g_mentioned;
            g_mentioned = nullptr;
        }
        Async::workers()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GraphPage::releaseShared();
    }
    benchmark::Shutdown();
    return 0;
}

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Search/PondSearchView.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "File_Veskaroon/Tray/Tray.h"
#include "File_Veskaroon/Tray/TrayPanel.h"
#include "ServiceClient/KeyStore.h"
#include "ServiceClient/Transfer.h"
#include "VeskGraph/PondStore.h"
#include "tests/support/StoredDocuments.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

// What the application costs while nobody uses it. Run it in the release build under a display
// with OpenGL (Xvfb and Mesa's software renderer), as a desktop composes the window for its web
// view:
//     xvfb-run -a dbus-run-session -- build/rel/bench/IdleCpuBench
//
// BM_AtRest/<case>: the main window (1024×700) as the application builds it, the graph's web view
// waiting in it, on the main screen (case 0), on an idle pond of 40 mapped documents with each of
// its seven tabs shown (cases 1 to 7: Documents, Timeline, Things, Graph, Review, Chat, Model),
// on the pond's Documents tab and minimised (case 8), or on All Ponds with the caret in its search
// field (case 9; the caret stops blinking 10 s after the last input, within `settle`). After the screen has settled for `settle`
// (idle motion plays for a while after the last input), the process's processor time over
// `measured` of wall time, as a share of one core: "cpu_percent" (the goal is at most 1);
// "helpers_percent" the same for the web engine's own processes (every descendant);
// "opengl_window" whether the window was composed through OpenGL.
//
// BM_TrayAtRest/<case>: the same window with the tray and the hang monitor as the application
// starts them, after a run from the command line left a last run (links, files, problems) and
// four files in the history, the tray panel opened from a click at the bottom right of the screen
// and left open (case 0) or closed again (case 1). Run it on the small screen:
//     xvfb-run -a -s "-screen 0 1024x700x24" dbus-run-session -- build/rel/bench/IdleCpuBench --benchmark_filter=Tray
// "cpu_percent" as above; "monitor_looks" how many times the hang monitor looked at the main
// thread while measured; "panel_height" the panel's height and "screen_height" the screen's.
//
// BM_GraphAfterLayout: the Graph tab of a pond of 400 documents naming 600 things (the drawing
// holds the 120 most mentioned with their documents) on the pond screen; from 10 s after the page
// reported its drawing, the web engine's processes' and this process's share of one core over
// the next 10 s ("helpers_percent", "cpu_percent"; the goal for both is at most 1), the same over
// the first 10 s after the drawing ("settling_…"), and "nodes", the nodes drawn.
namespace {

using namespace std::chrono_literals;

constexpr auto settle = 12s;
constexpr auto measured = 30s;
constexpr int pondDocuments = 40;

void idleRun(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of this process's descendants (the web engine's zygotes, renderers and
// helpers: a renderer is a child of a zygote, not of this process), read from /proc while they run.
double helperCpuSeconds()
{
    struct Stat {
        long long parent = 0;
        double seconds = 0;
    };
    std::map<long long, Stat> processes;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long long pid = entry.toLongLong(&number);
        if (!number)
            continue;
        std::ifstream file(QStringLiteral("/proc/%1/stat").arg(entry).toStdString());
        std::string line;
        if (!std::getline(file, line))
            continue;
        // Fields after the command name (which may hold spaces) in parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        Stat stat;
        rest >> state >> stat.parent;
        std::string skip;
        for (int i = 0; i < 9; ++i)
            rest >> skip;
        long long utime = 0, stime = 0;
        rest >> utime >> stime;
        stat.seconds = double(utime + stime) / double(ticks);
        processes[pid] = stat;
    }
    const long long self = getpid();
    double total = 0;
    for (const auto &[pid, stat] : processes) {
        // A descendant: some ancestor is this process.
        long long up = stat.parent;
        for (int depth = 0; up > 1 && up != self && depth < 16; ++depth) {
            const auto found = processes.find(up);
            up = found == processes.end() ? 0 : found->second.parent;
        }
        if (up == self && pid != self)
            total += stat.seconds;
    }
    return total;
}

// The root model on a temporary folder, signed in, its service a closed loopback port.
struct Application {
    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::unique_ptr<AppModel> model;
    PondInfo pond;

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
        pond = fill();
    }

    // A second pond of `documents` letters naming `things` things, four to a letter, with their
    // documents mapped.
    PondInfo fillWide(int documents, int things)
    {
        PondsModel *ponds = model->ponds();
        const PondInfo made = ponds->library()->add(PondInfo::make(QStringLiteral("Archive"), {}, PondInfo::Mode::local, QStringLiteral("general")));
        static const QString kinds[] = {QStringLiteral("Person"), QStringLiteral("Organization"), QStringLiteral("Place"),
                                        QStringLiteral("Topic")};
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> letters;
        std::vector<Findings> found;
        for (int d = 0; d < documents; ++d) {
            letters.push_back({StoredDocuments::ready(QStringLiteral("/bench/archive"), QStringLiteral("%1.txt").arg(d),
                                                      QStringLiteral("Archive letter %1").arg(d), 1000 + d),
                               {{0, std::nullopt, QStringLiteral("Letter %1 of the archive.").arg(d), 8, std::nullopt}}});
            Findings findings;
            for (int k = 0; k < 4; ++k) {
                // Skewed, so that some things are hubs and most are seen a few times.
                const int n = ((d * 7 + k * 131) % things) / (k + 1);
                findings.entities.push_back({QStringLiteral("Thing %1").arg(n), kinds[n % 4]});
            }
            found.push_back(std::move(findings));
        }
        StoredDocuments::storeMapped(*ponds->library()->store(made), letters, std::move(found));
        return made;
    }

    ~Application()
    {
        model->ponds()->stopAllWatchers();
        model->hotFolders()->stopAll();
        Async::workers()->waitForDone();
        idleRun(100ms);
        model.reset();
    }

    // A pond whose documents are all read and mapped: nothing left to do.
    PondInfo fill()
    {
        PondsModel *ponds = model->ponds();
        const PondInfo made = ponds->library()->add(PondInfo::make(QStringLiteral("Letters"), {}, PondInfo::Mode::local, QStringLiteral("general")));
        std::shared_ptr<PondStore> store = ponds->library()->store(made);
        static const QString kinds[] = {QStringLiteral("Person"), QStringLiteral("Organization"), QStringLiteral("Place"),
                                        QStringLiteral("Topic")};
        static const char *const names[] = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Bletchley Park", "London",
                                            "Analytical Engine", "Royal Society", "Cambridge", "Navy", "Compilers"};
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> documents;
        for (int d = 0; d < pondDocuments; ++d) {
            PondDocument document;
            document.path = QStringLiteral("/bench/letters/%1.txt").arg(d);
            document.folder = QStringLiteral("/bench/letters");
            document.title = QStringLiteral("Letter %1").arg(d);
            document.contentHash = QStringLiteral("%1").arg(d, 64, 10, QLatin1Char('0'));
            document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            document.ingestedAt = document.modifiedAt;
            document.status = QStringLiteral("ready");
            const QString text = QStringLiteral("%1 wrote to %2 about %3.").arg(QLatin1String(names[d % 10]),
                                                                                QLatin1String(names[(d + 3) % 10]),
                                                                                QLatin1String(names[(d + 7) % 10]));
            documents.push_back({document, {{0, std::nullopt, text, 12, std::nullopt}}});
        }
        const std::vector<PondDocument> stored = store->saveDocuments(documents);
        std::vector<std::pair<qint64, Findings>> passages;
        for (std::size_t d = 0; d < stored.size(); ++d) {
            Findings findings;
            for (int k : {0, 3, 7})
                findings.entities.push_back({QLatin1String(names[(d + k) % 10]), kinds[(d + k) % 4]});
            findings.entities.push_back({QDate(2020, 1, 1).addDays(int(d) * 9).toString(Qt::ISODate), QStringLiteral("Date")});
            passages.push_back({store->chunkTexts(*stored[d].id).front().first, std::move(findings)});
        }
        store->storeFindings(passages);
        for (const PondDocument &document : stored)
            store->markGraphed(*document.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        return made;
    }
};

constexpr std::array<PondTab, 7> tabs{PondTab::documents, PondTab::timeline, PondTab::things, PondTab::graph,
                                      PondTab::review,    PondTab::chat,     PondTab::model};

// Shows the main window at 1024×700 as the application does: composed for the graph's web view
// from its first show, with the view waiting in it.
void showAsTheApplicationDoes(MainWindow &window)
{
    window.resize(1024, 700);
    GraphPage::prepareWindow(&window);
    window.show();
    GraphPage::shared().parkIn(&window);
    GraphCanvasView::preload();
}

void BM_AtRest(benchmark::State &state)
{
    const int shown = int(state.range(0));
    Application app;
    MainWindow window(*app.model);
    showAsTheApplicationDoes(window);
    idleRun(1500ms);
    if (shown == 9) {
        window.rootView()->setDestination(RootView::Destination::allPonds());
        auto *search = qobject_cast<PondSearchView *>(window.rootView()->currentScreen());
        if (!search) {
            state.SkipWithError("All Ponds did not open");
            return;
        }
        window.activateWindow();
        search->searchField()->setFocus();
        idleRun(3s);
    } else if (shown > 0) {
        window.rootView()->setDestination(RootView::Destination::lake(app.pond.id));
        auto *screen = qobject_cast<PondDetailView *>(window.rootView()->currentScreen());
        if (!screen) {
            state.SkipWithError("the pond screen did not open");
            return;
        }
        screen->setTab(shown <= 7 ? tabs[std::size_t(shown - 1)] : PondTab::documents);
        idleRun(3s);
        if (shown == 8)
            window.showMinimized();
    }
    idleRun(settle);
    double share = 0, helpers = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const double helpersBefore = helperCpuSeconds();
        idleRun(measured);
        const double seconds = std::chrono::duration<double>(measured).count();
        share = 100 * (processCpuSeconds() - before) / seconds;
        helpers = 100 * (helperCpuSeconds() - helpersBefore) / seconds;
    }
    state.counters["cpu_percent"] = share;
    state.counters["helpers_percent"] = helpers;
    state.counters["opengl_window"] = window.windowHandle() && window.windowHandle()->surfaceType() != QSurface::RasterSurface;
    window.close();
    idleRun(200ms);
}
BENCHMARK(BM_AtRest)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TrayAtRest(benchmark::State &state)
{
    const bool closed = state.range(0) == 1;
    Application app;
    CrashReporter reporter(app.dir.filePath(QStringLiteral("Reports")));
    reporter.begin();
    MainWindow window(*app.model);
    showAsTheApplicationDoes(window);
    AnywhereSettings settings(app.model->settings());
    Anywhere anywhere(Anywhere::partsFor(*app.model, settings));
    TrayController tray(*app.model, anywhere);
    idleRun(1500ms);
    reporter.startWatchdog();

    // What a run from the command line leaves.
    QuickResult result;
    for (int i = 0; i < 4; ++i)
        result.written << QUrl::fromLocalFile(app.dir.filePath(QStringLiteral("Quarterly report %1_redacted.pdf").arg(i)));
    result.links = {QUrl(QStringLiteral("https://vesk.example/s/8f3a2c9e41b7d05e6a")), QUrl(QStringLiteral("https://vesk.example/s/0b1c2d3e4f"))};
    result.failures = {QStringLiteral("scan.heic: Redact: The vesk can't chew this file type"),
                       QStringLiteral("a.odt: Share: The vesk can't chew this file type")};
    result.skipped = {QStringLiteral("empty.txt: The file is empty.")};
    app.model->setLastQuickResult(result);
    std::vector<BatchItem> done;
    for (const QString name : {QStringLiteral("Contract draft v3.docx"), QStringLiteral("Invoice 2041.pdf"),
                               QStringLiteral("Minutes.txt"), QStringLiteral("Letter.pdf")}) {
        BatchItem made(FileUpload{QUrl::fromLocalFile(app.dir.filePath(name)), name, QStringLiteral("application/pdf"), 10});
        made.ops = {{Operation::piiRedact, OpState(OpState::Status::done)}};
        done.push_back(made);
    }
    app.model->history()->record(done, QDateTime::currentDateTimeUtc().addSecs(-300));
    idleRun(500ms);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    tray.showPanel(area.bottomRight() - QPoint(10, 5));
    idleRun(2s);
    const int panelHeight = tray.panel()->height();
    if (closed)
        tray.closePanel();
    idleRun(settle);
    double share = 0;
    int looks = 0;
    for (auto _ : state) {
        const int looksBefore = reporter.looks();
        const double before = processCpuSeconds();
        idleRun(measured);
        share = 100 * (processCpuSeconds() - before) / std::chrono::duration<double>(measured).count();
        looks = reporter.looks() - looksBefore;
    }
    state.counters["cpu_percent"] = share;
    state.counters["monitor_looks"] = looks;
    state.counters["panel_height"] = panelHeight;
    state.counters["screen_height"] = area.height();
    tray.closePanel();
    reporter.stopWatchdog();
    reporter.finish();
    window.close();
    idleRun(200ms);
}
BENCHMARK(BM_TrayAtRest)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GraphAfterLayout(benchmark::State &state)
{
    Application app;
    const PondInfo archive = app.fillWide(400, 600);
    // The pond screen alone, as the main window shows it.
    auto screen = std::unique_ptr<PondDetailView>(qobject_cast<PondDetailView *>(Screens::pondScreen(*app.model, archive, nullptr)));
    screen->resize(1024, 700);
    GraphPage::prepareWindow(screen.get());
    screen->show();
    GraphPage::shared().parkIn(screen.get());
    GraphCanvasView::preload();
    idleRun(1500ms);
    GraphPage &page = GraphPage::shared();
    page.setRendered(false);
    screen->setTab(PondTab::graph);
    QEventLoop drawn;
    QTimer patience;
    // The tab may first draw the pond as it was before its graph was read: the drawing counted is
    // the one with the pond's things.
    const auto drawnWhole = [&page] { return page.rendered() && page.renderedNodes().value_or(0) > 0; };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &drawn, [&] {
        if (drawnWhole())
            drawn.quit();
    });
    QObject::connect(&patience, &QTimer::timeout, &drawn, &QEventLoop::quit);
    poll.start(10);
    patience.start(60s);
    drawn.exec();
    poll.stop();
    patience.stop();
    if (!drawnWhole()) {
        state.SkipWithError("the graph never reported its drawing");
        return;
    }
    const double settlingBefore = processCpuSeconds();
    const double settlingHelpersBefore = helperCpuSeconds();
    idleRun(10s);
    state.counters["settling_cpu_percent"] = 100 * (processCpuSeconds() - settlingBefore) / 10;
    state.counters["settling_helpers_percent"] = 100 * (helperCpuSeconds() - settlingHelpersBefore) / 10;
    double share = 0, helpers = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const double helpersBefore = helperCpuSeconds();
        idleRun(10s);
        share = 100 * (processCpuSeconds() - before) / 10;
        helpers = 100 * (helperCpuSeconds() - helpersBefore) / 10;
    }
    state.counters["cpu_percent"] = share;
    state.counters["helpers_percent"] = helpers;
    state.counters["nodes"] = page.renderedNodes().value_or(0);
    screen.reset();
    idleRun(200ms);
}
BENCHMARK(BM_GraphAfterLayout)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// The application object lives in `main`: it must outlive every window and model above, and the
// graph's page must be gone before it.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    GraphPage::prepareProcess();
    {
        QApplication app(argc, argv);
        Brand::setUpApplication();
        // As the application does at start: the graph's page loads before any window opens.
        GraphPage::shared();
        benchmark::RunSpecifiedBenchmarks();
        Async::workers()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GraphPage::releaseShared();
    }
    benchmark::Shutdown();
    return 0;
}

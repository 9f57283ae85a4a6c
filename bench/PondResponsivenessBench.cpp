#include "File_Veskaroon/Ponds/Graph/ThingsView.h"
#include "File_Veskaroon/Ponds/Graph/TimelineView.h"
#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"
#include "tests/support/GeneratedCorpus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

// How long the window stops answering while a large pond is read: a pond of generated notes, web
// pages and PDFs is ingested through the application's pond model with the pond's screen open on
// its Documents tab (header, tab bar, document table), and the hang watchdog beats every 5 ms.
// "longest_wait_ms" is the longest a beat waited for the main thread during the pass, reading and
// graph mapping included (the goal is 50 ms); "documents" what the pass stored, "seconds" how long
// the pass took. Each repetition reads a fresh pond. With `state.range(0)` 1 the user also goes
// from tab to tab (Documents, Things, Timeline) every 250 ms, each a new screen that reads the
// pond as it opens.
namespace {

constexpr int notes = 300;
constexpr int pages = 150;
constexpr int pdfs = 50;

struct Corpus {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("Corpus"));

    Corpus() { Fixtures::writeGeneratedCorpus(root, {.notes = notes, .notesPerFolder = 100, .pages = pages, .pdfs = pdfs}); }
};

// Made by `main` after the application object and gone before it.
Corpus *g_corpus = nullptr;

void BM_PondIngestResponsiveness(benchmark::State &state)
{
    const Corpus &corpus = *g_corpus;
    double longest = 0, seconds = 0, documents = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QNetworkAccessManager network;
        PondsModel::Parts parts;
        parts.folder = dir.filePath(QStringLiteral("Ponds"));
        parts.settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
        parts.network = &network;
        PondsModel ponds(std::move(parts));
        const PondInfo pond = ponds.library()->add(PondInfo::make(
            QStringLiteral("Archive"), {FolderBookmarks::bookmark(QUrl::fromLocalFile(corpus.root))}, PondInfo::Mode::local,
            QStringLiteral("general")));
        PondIngestor *ingestor = ponds.ingestor(pond);
        auto tabs = [&ponds, ingestor](PondTab tab, const PondInfo &shown, QWidget *parent) -> QWidget * {
            switch (tab) {
            case PondTab::documents:
                return new PondDocumentsTab(ponds, shown, {}, parent);
            case PondTab::things:
                return new ThingsView(ingestor->store(), std::nullopt, parent);
            case PondTab::timeline:
                return new TimelineView(ingestor->store(), parent);
            default:
                return nullptr;
            }
        };
        auto screen = std::make_unique<PondDetailView>(ponds, pond, tabs);
        screen->resize(1024, 700);
        screen->setTab(PondTab::documents);
        screen->show();
        QCoreApplication::processEvents();

        CrashReporter watchdog(dir.filePath(QStringLiteral("Reports")));
        watchdog.startWatchdog(std::chrono::seconds(10), std::chrono::milliseconds(5));
        QElapsedTimer timer;
        timer.start();
        ponds.startWatching(pond);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!ingestor->running() && !ingestor->mapping() && ingestor->progress().total > 0)
                loop.quit();
        });
        poll.start(20);
        QTimer switching;
        int turn = 0;
        QObject::connect(&switching, &QTimer::timeout, &loop, [&] {
            static constexpr PondTab order[] = {PondTab::things, PondTab::timeline, PondTab::documents};
            screen->setTab(order[turn++ % 3]);
        });
        if (state.range(0) != 0)
            switching.start(250);
        loop.exec();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        longest = std::max(longest, double(watchdog.longestWait().count()));
        watchdog.stopWatchdog();
        documents = ingestor->store()->documentCount();
        ponds.stopAllWatchers();
        screen.reset();
        QCoreApplication::processEvents();
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["seconds"] = seconds;
    state.counters["documents"] = documents;
}
BENCHMARK(BM_PondIngestResponsiveness)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The application object lives in `main`, not in a static: it must be gone before the statics of
// the libraries it uses are destroyed, and the work its models left on the thread pool must have
// ended before it goes.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        {
            Corpus corpus;
            g_corpus = &corpus;
            benchmark::RunSpecifiedBenchmarks();
            g_corpus = nullptr;
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    benchmark::Shutdown();
    return 0;
}

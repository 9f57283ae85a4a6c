#include "Base/Async.h"
#include "Base/Files.h"
#include "Base/Json.h"
#include "Base/Settings.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "ServiceClient/KeyStore.h"
#include "VeskCore/History.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

// The start-up load of state files whose values are hundreds of thousands wide, far under the
// size limit of a state file.
// - BM_ParseWideObject/N: one object of N keys. "per_key" (seconds) stays flat as N grows when reading
//   is linear (it grew with N while each key was looked up among the ones before it).
// - BM_LoadHistory/0: "history.json" holding an object of 300,000 keys (not a history: read as
//   empty, set aside at the first write). /1: 300,000 valid entries, all kept.
// - BM_LoadSettings: "settings.json" holding 300,000 keys, all kept.
// - BM_StartWithLongHistory/N: the application's start (its model and main window, shown) with a
//   "history.json" of N entries like a user's (about 390 bytes each: 133,000 make 52 MB).
//   "window_ms": from the start to the shown window taking its first event; "history_ms": until the
//   History screen lists its newest rows; "longest_wait_ms": the longest the main thread kept its
//   event loop from running meanwhile; "rss_mb": the process's growth in resident memory then.
// - BM_FirstScrollThroughLongHistory/N: the History screen of the main window (1024x700) over
//   such a history of N runs, its first rows shown and drawn, then the wheel turned over its list
//   (one notch at a time, the loop running between) until it has made its rows past the first
//   three pages: "first_turn_ms" the time the first turn's own event takes, "longest_wait_ms" the
//   longest the main thread kept its event loop from running from the first turn on (the turns
//   and the work they set going), "turns" and "rows_made" the notches turned and the rows made.
//   Run under a display or offscreen: QT_QPA_PLATFORM=offscreen build/release/bench/StateLoadBench
namespace StateLoadBench {

std::string wideObjectText(int keys)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

QByteArray historyOfEntries(int count)
{
    const QByteArray entry = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"a",)"
                             R"("source":"file:///a","operations":["extract"],"failed":[],"outputs":[]})";
    QByteArray text = "[";
    text.reserve(qsizetype(count) * (entry.size() + 1) + 2);
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += entry;
    }
    return text + "]";
}

void BM_ParseWideObject(benchmark::State &state)
{
    const std::string text = wideObjectText(int(state.range(0)));
    for (auto _ : state) {
        auto value = Json::parse(std::string_view(text));
        benchmark::DoNotOptimize(value);
    }
    // Keys per second of the run, inverted: the time of one key.
    state.counters["per_key"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseWideObject)->Arg(10'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("history.json"));
    Files::writeAtomically(path, state.range(0) == 0 ? QByteArray::fromStdString(wideObjectText(300'000)) : historyOfEntries(300'000));
    for (auto _ : state) {
        History history(path);
        benchmark::DoNotOptimize(history.entries().size());
    }
}
BENCHMARK(BM_LoadHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    Files::writeAtomically(QDir(dir.path()).filePath(QStringLiteral("settings.json")), QByteArray::fromStdString(wideObjectText(300'000)));
    for (auto _ : state) {
        Settings settings(dir.path());
        benchmark::DoNotOptimize(settings.string(QStringLiteral("appearance")));
    }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

// A user's history: runs that redacted and shared, some failed, a link on every other one (about 390
// bytes an entry, so the longest stays within the size a state file may have).
QByteArray realisticHistory(int count)
{
    std::vector<HistoryEntry> entries(static_cast<std::size_t>(count));
    const QDateTime last(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    const QString names[] = {QStringLiteral("Quarterly report"), QStringLiteral("Tenancy agreement"),
                             QStringLiteral("Board minutes (March)"), QStringLiteral("Invoice")};
    for (int i = 0; i < count; ++i) {
        HistoryEntry &entry = entries[std::size_t(i)];
        entry.id = QUuid::createUuid();
        entry.date = last.addSecs(-97 * qint64(i));
        entry.filename = names[i % 4] + QStringLiteral(" %1.pdf").arg(i);
        entry.source = QUrl::fromLocalFile(QStringLiteral("/home/ada/Documents/") + entry.filename);
        entry.operations = {Operation::extract, Operation::piiRedact, Operation::share};
        if (i % 7 == 0)
            entry.failed = {Operation::summarise};
        if (i % 3 == 0)
            entry.outputs = {QUrl::fromLocalFile(QStringLiteral("/home/ada/.local/share/File Veskaroon/Outputs/%1/redacted.pdf")
                                                     .arg(entry.id.toString(QUuid::WithoutBraces)))};
        entry.piiFound = i % 13;
        if (i % 2 == 0)
            entry.link = HistoryEntry::Link{QUrl(QStringLiteral("https://vesk.example/s/%1").arg(i)), QStringLiteral("doc-%1").arg(i),
                                            QStringLiteral("share-%1").arg(i), last.addDays(7 - i % 14), i % 5 == 0};
    }
    return Json::encode(entries, Json::KeyStyle::asIs);
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_StartWithLongHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("support"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    const QByteArray file = realisticHistory(int(state.range(0)));
    Files::writeAtomically(dir.filePath(QStringLiteral("support/history.json")), file);
    state.counters["file_mb"] = double(file.size()) / 1e6;
    double window = 0, shown = 0, longest = 0, grown = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, double(clock.elapsed() - last));
            last = clock.elapsed();
        });
        beat.start(5);
        AppModel::Parts parts;
        parts.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        parts.keyStore = std::make_shared<MemoryKeyStore>(std::nullopt);
        parts.settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
        parts.supportFolder = dir.filePath(QStringLiteral("support"));
        parts.isActive = [] { return true; };
        auto model = std::make_unique<AppModel>(std::move(parts));
        auto mainWindow = std::make_unique<MainWindow>(*model);
        mainWindow->show();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            window = double(clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, window);
            last = clock.elapsed();
        });
        auto *history = mainWindow->findChild<HistoryView *>();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (history && history->table()->topLevelItemCount() > 0)
                loop.quit();
        });
        look.start(1);
        QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
        loop.exec();
        shown = double(clock.nsecsElapsed()) / 1e6;
        beat.stop();
        grown = residentMegabytes() - before;
        mainWindow.reset();
        model.reset();
        Async::workers()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["window_ms"] = window;
    state.counters["history_ms"] = shown;
    state.counters["longest_wait_ms"] = longest;
    state.counters["rss_mb"] = grown;
}
BENCHMARK(BM_StartWithLongHistory)->Arg(13'000)->Arg(133'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstScrollThroughLongHistory(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("support"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    Files::writeAtomically(dir.filePath(QStringLiteral("support/history.json")), realisticHistory(int(state.range(0))));
    AppModel::Parts parts;
    parts.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
    parts.keyStore = std::make_shared<MemoryKeyStore>(QStringLiteral("device-key"));
    parts.settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("config")));
    parts.supportFolder = dir.filePath(QStringLiteral("support"));
    parts.isActive = [] { return true; };
    auto model = std::make_unique<AppModel>(std::move(parts));
    auto mainWindow = std::make_unique<MainWindow>(*model);
    mainWindow->resize(1024, 700);
    mainWindow->show();
    mainWindow->rootView()->setDestination(RootView::Destination::history());
    auto *history = mainWindow->findChild<HistoryView *>();
    QTreeWidget *table = history ? history->table() : nullptr;
    const auto waitFor = [](const std::function<bool()> &done, std::chrono::milliseconds patience) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < patience.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    if (!table || !waitFor([&] { return table->isVisible() && history->showsTable() && table->topLevelItemCount() > 0; },
                           std::chrono::minutes(5))) {
        state.SkipWithError("the History screen listed no run");
        return;
    }
    // Settled: the rows of the first page made and drawn.
    waitFor([] { return false; }, std::chrono::seconds(1));
    double first = 0, longest = 0;
    int rows = 0, turns = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, double(clock.elapsed() - last));
            last = clock.elapsed();
        });
        beat.start(5);
        // Turn after turn, each once the loop has run again, until the list has made its rows
        // past the first pages.
        while (table->topLevelItemCount() < 3 * HistoryView::rowsPerPage && turns < 2000) {
            const QPoint at = table->viewport()->rect().center();
            QWheelEvent turn(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            const qint64 before = clock.nsecsElapsed();
            QCoreApplication::sendEvent(table->viewport(), &turn);
            if (turns++ == 0)
                first = double(clock.nsecsElapsed() - before) / 1e6;
            longest = std::max(longest, double(clock.elapsed() - last));
            last = clock.elapsed();
            waitFor([] { return false; }, std::chrono::milliseconds(20));
        }
        // The work the last turn set going.
        waitFor([] { return false; }, std::chrono::seconds(1));
        beat.stop();
        rows = table->topLevelItemCount();
    }
    state.counters["first_turn_ms"] = first;
    state.counters["turns"] = turns;
    state.counters["longest_wait_ms"] = longest;
    state.counters["rows_made"] = rows;
    mainWindow.reset();
    model.reset();
    Async::workers()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_FirstScrollThroughLongHistory)->Arg(130'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace StateLoadBench

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        QApplication app(argc, argv);
        Brand::setUpApplication();
        benchmark::RunSpecifiedBenchmarks();
        Async::workers()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    benchmark::Shutdown();
    return 0;
}

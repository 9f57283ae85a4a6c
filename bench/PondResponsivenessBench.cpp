#include "File_Veskaroon/Graph/ThingsView.h"
#include "File_Veskaroon/Graph/TimelineView.h"
#include "File_Veskaroon/PondPages/PondDocumentsTab.h"
#include "File_Veskaroon/PondScreens/PondDetailView.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QNetworkAccessManager>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdint>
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

struct Words {
    std::uint32_t state = 11;
    QString next()
    {
        static const char *const syllables[] = {"ka", "ro", "mi", "ten", "sul", "ba", "vor", "li", "que", "dra",
                                                "ne", "pos", "hu", "gar", "te", "zim", "lo", "fa", "rin", "cho"};
        QString word;
        state = state * 1664525u + 1013904223u;
        const int length = 2 + int((state >> 8) % 3);
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            word += QLatin1String(syllables[(state >> 8) % 20]);
        }
        return word;
    }
    QString sentence(int words)
    {
        QStringList out;
        for (int i = 0; i < words; ++i)
            out << next();
        out.front()[0] = out.front()[0].toUpper();
        return out.join(QLatin1Char(' ')) + QLatin1Char('.');
    }
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "PondResponsivenessBench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

struct Corpus {
    QTemporaryDir dir;
    QString root;

    Corpus()
    {
        root = dir.filePath(QStringLiteral("Corpus"));
        Words words;
        for (int i = 0; i < notes; ++i) {
            const QString folder = QStringLiteral("%1/notes-%2").arg(root).arg(i / 100);
            QDir().mkpath(folder);
            QStringList paragraphs;
            for (int p = 0; p < 8; ++p) {
                QStringList sentences;
                for (int s = 0; s < 6; ++s)
                    sentences << words.sentence(8 + s);
                paragraphs << sentences.join(QLatin1Char(' '));
            }
            write(QStringLiteral("%1/note-%2.txt").arg(folder).arg(i, 3, 10, QLatin1Char('0')),
                  paragraphs.join(QStringLiteral("\n\n")).toUtf8());
        }
        QDir().mkpath(root + QStringLiteral("/web"));
        for (int i = 0; i < pages; ++i) {
            QString html = QStringLiteral("<html><head><title>Page %1 %2</title></head><body><h1>%2</h1>").arg(i).arg(words.next());
            for (int p = 0; p < 6; ++p)
                html += QStringLiteral("<p>%1 %2</p>").arg(words.sentence(12), words.sentence(9));
            html += QStringLiteral("</body></html>");
            write(QStringLiteral("%1/web/page-%2.html").arg(root).arg(i, 3, 10, QLatin1Char('0')), html.toUtf8());
        }
        QDir().mkpath(root + QStringLiteral("/papers"));
        for (int i = 0; i < pdfs; ++i) {
            QPdfWriter writer(QStringLiteral("%1/papers/paper-%2.pdf").arg(root).arg(i, 3, 10, QLatin1Char('0')));
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(300, 200), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(12);
            painter.setFont(font);
            for (int page = 0; page < 2; ++page) {
                if (page > 0)
                    writer.newPage();
                for (int line = 0; line < 8; ++line)
                    painter.drawText(QPointF(20, 30 + 20 * line), words.sentence(5));
            }
            painter.end();
        }
    }
};

void BM_PondIngestResponsiveness(benchmark::State &state)
{
    ensureApplication();
    static Corpus corpus;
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

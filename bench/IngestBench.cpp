#include "Base/Async.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

// One ingest pass over a generated corpus (200 text files, 50 PDFs of text) into a fresh local
// pond: listing, hashing, parsing, chunking, embedding and storing, without graph mapping. Each
// run reports documents and passages per second, and beside them the time our parser takes for
// the 50 PDFs ("pdf_parse_ms") and the time `pdftotext` takes for the same files in the same run
// ("pdftotext_ms").
namespace {

constexpr int textFiles = 200;
constexpr int pdfFiles = 50;
constexpr int pdfPages = 3;

struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

QString sentence(Random &random, int words)
{
    static const char *const vocabulary[] = {"pond",   "otter",  "contract", "invoice", "meeting", "river",  "budget",
                                             "report", "London", "Berlin",  "Alice",   "Bob",     "quarter", "growth",
                                             "risk",   "policy", "water",   "heron",   "survey",  "review"};
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QLatin1String(vocabulary[random.below(20)]);
    QString text = out.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "IngestBench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// The corpus, made once per process.
struct Corpus {
    QTemporaryDir dir;
    QString folder;
    QStringList pdfs;

    Corpus()
    {
        folder = dir.filePath(QStringLiteral("Corpus"));
        QDir().mkpath(folder + QStringLiteral("/text"));
        QDir().mkpath(folder + QStringLiteral("/pdf"));
        Random random{42};
        for (int i = 0; i < textFiles; ++i) {
            QStringList paragraphs;
            for (int p = 0; p < 12; ++p) {
                QStringList sentences;
                for (int s = 0; s < 6; ++s)
                    sentences << sentence(random, 8 + random.below(10));
                paragraphs << sentences.join(QLatin1Char(' '));
            }
            QFile file(QStringLiteral("%1/text/note-%2.txt").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(paragraphs.join(QStringLiteral("\n\n")).toUtf8());
        }
        for (int i = 0; i < pdfFiles; ++i) {
            const QString path = QStringLiteral("%1/pdf/paper-%2.pdf").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
            QPdfWriter writer(path);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(420, 595), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(9);
            painter.setFont(font);
            for (int page = 0; page < pdfPages; ++page) {
                if (page > 0)
                    writer.newPage();
                for (int line = 0; line < 50; ++line)
                    painter.drawText(QPointF(20, 30 + 11 * line), sentence(random, 9));
            }
            painter.end();
            pdfs << path;
        }
    }
};

Corpus &corpus()
{
    ensureApplication();
    static Corpus made;
    return made;
}

QCoro::Task<void> parseAll(std::shared_ptr<LocalParser> parser, QStringList paths)
{
    for (const QString &path : paths)
        co_await parser->parse(QUrl::fromLocalFile(path));
}

void BM_IngestCorpus(benchmark::State &state)
{
    Corpus &files = corpus();
    auto parser = std::make_shared<LocalParser>();
    std::shared_ptr<Embedder> embedder = DeviceEmbedder::create();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    double documents = 0, passages = 0, seconds = 0, pdfParse = 0, pdftotextTime = 0;
    for (auto _ : state) {
        QTemporaryDir pondDir;
        auto store = PondStore::open(pondDir.filePath(QStringLiteral("pond.vesk")));
        PondIngestor ingestor(store, parser, nullptr, embedder, nullptr, nullptr, Chunker{});
        QElapsedTimer timer;
        timer.start();
        Async::syncWait(ingestor.ingest({QUrl::fromLocalFile(files.folder)}));
        seconds += double(timer.nsecsElapsed()) / 1e9;
        documents += double(store->documentCount());
        passages += double(store->db->read([](Db::Connection &db) {
            Db::Statement count = db.prepare("SELECT COUNT(*) FROM chunks");
            return count.step() ? count.value<qint64>(0) : qint64(0);
        }));

        state.PauseTiming();
        timer.restart();
        Async::syncWait(parseAll(parser, files.pdfs));
        pdfParse += double(timer.nsecsElapsed()) / 1e6;
        if (!pdftotext.isEmpty()) {
            timer.restart();
            for (const QString &pdf : files.pdfs) {
                QProcess process;
                process.start(pdftotext, {QStringLiteral("-q"), pdf, QStringLiteral("-")});
                process.waitForFinished(-1);
                process.readAllStandardOutput();
            }
            pdftotextTime += double(timer.nsecsElapsed()) / 1e6;
        }
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["documents_per_s"] = seconds > 0 ? documents / seconds : 0;
    state.counters["passages_per_s"] = seconds > 0 ? passages / seconds : 0;
    state.counters["documents"] = documents / runs;
    state.counters["passages"] = passages / runs;
    state.counters["pdf_parse_ms"] = pdfParse / runs;
    state.counters["pdftotext_ms"] = pdftotext.isEmpty() ? -1 : pdftotextTime / runs;
}
BENCHMARK(BM_IngestCorpus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

#include "Base/Async.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/PondIngestor.h"
#include "VeskGraph/PondStore.h"
#include "tests/support/TextPdf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

// Ingest passes over generated corpora into fresh local ponds: listing, hashing, parsing,
// chunking, embedding and storing, without graph mapping.
// - BM_IngestText/N: N text documents. Reports ms per document ("ms_per_doc"), and at the larger
//   sizes its ratio to that of the first size of the same run ("per_doc/first"), which stays near
//   1 while the pass grows linearly with the pond. "main_block_ms" is the longest time the main
//   thread's event loop was kept from running during the pass.
// - BM_IngestPdf: PDFs of text. Reports the pass's time beside the time `pdftotext` takes for the
//   same files one after another in the same run ("pdftotext_ms"), and their ratio.
namespace {

constexpr int pdfFiles = 120;
constexpr int pdfPages = 4;

struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// A vocabulary of a few hundred made-up words beside some real ones, so the full-text index
// grows as it would on real prose.
const QStringList &vocabulary()
{
    static const QStringList words = [] {
        QStringList out = {"pond", "otter", "contract", "invoice", "meeting", "river", "budget", "report", "London",
                           "Berlin", "Alice", "Bob", "quarter", "growth", "risk", "policy", "water", "heron", "survey",
                           "review", "the", "of", "and", "a", "to", "in", "is", "for"};
        static const char *const syllables[] = {"ka", "ro", "mi", "ten", "sul", "ba", "vor", "li", "que", "dra",
                                                "ne", "pos", "hu", "gar", "te", "zim", "lo", "fa", "rin", "cho"};
        Random random{3};
        while (out.size() < 800) {
            QString word;
            const int length = 2 + random.below(3);
            for (int i = 0; i < length; ++i)
                word += QLatin1String(syllables[random.below(20)]);
            out << word;
        }
        return out;
    }();
    return words;
}

QString sentence(Random &random, int words)
{
    const QStringList &vocabularyWords = vocabulary();
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << vocabularyWords[random.below(int(vocabularyWords.size()))];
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

// A folder of `count` text documents of about a thousand words each.
struct TextCorpus {
    QTemporaryDir dir;
    QString folder;

    explicit TextCorpus(int count)
    {
        folder = dir.filePath(QStringLiteral("Corpus"));
        Random random{42};
        for (int i = 0; i < count; ++i) {
            const QString sub = QStringLiteral("%1/part-%2").arg(folder).arg(i / 500);
            QDir().mkpath(sub);
            QStringList paragraphs;
            for (int p = 0; p < 12; ++p) {
                QStringList sentences;
                for (int s = 0; s < 6; ++s)
                    sentences << sentence(random, 8 + random.below(10));
                paragraphs << sentences.join(QLatin1Char(' '));
            }
            QFile file(QStringLiteral("%1/note-%2.txt").arg(sub).arg(i, 5, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(paragraphs.join(QStringLiteral("\n\n")).toUtf8());
        }
    }
};

struct PdfCorpus {
    QTemporaryDir dir;
    QString folder;
    QStringList pdfs;

    PdfCorpus()
    {
        folder = dir.filePath(QStringLiteral("Pdf"));
        QDir().mkpath(folder);
        Random random{7};
        for (int i = 0; i < pdfFiles; ++i) {
            const QString path = QStringLiteral("%1/paper-%2.pdf").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
            QList<QStringList> pages(pdfPages);
            for (QStringList &lines : pages)
                for (int line = 0; line < 50; ++line)
                    lines << sentence(random, 9);
            Fixtures::writeTextPdf(path, pages, {.points = QSizeF(420, 595), .pixelSize = 9, .lineStep = 11});
            pdfs << path;
        }
    }
};

struct Pass {
    double seconds = 0;
    double longestBlockMs = 0;
    int documents = 0;
};

// One pass over `folder` into a fresh pond, watching the main thread's event loop meanwhile.
Pass ingestOnce(const QString &folder)
{
    QTemporaryDir pondDir;
    auto store = PondStore::open(pondDir.filePath(QStringLiteral("pond.vesk")));
    PondIngestor ingestor(store, std::make_shared<LocalParser>(), nullptr, DeviceEmbedder::create(), nullptr, nullptr,
                          Chunker{});
    Pass pass;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        pass.longestBlockMs = std::max(pass.longestBlockMs, double(sinceTick.nsecsElapsed()) / 1e6 - 5);
        sinceTick.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    Async::syncWait(ingestor.ingest({QUrl::fromLocalFile(folder)}));
    ticker.stop();
    pass.seconds = double(timer.nsecsElapsed()) / 1e9;
    pass.documents = store->documentCount();
    return pass;
}

void BM_IngestText(benchmark::State &state)
{
    ensureApplication();
    static double firstPerDocument = 0;
    TextCorpus corpus(int(state.range(0)));
    double seconds = 0, documents = 0, block = 0;
    for (auto _ : state) {
        const Pass pass = ingestOnce(corpus.folder);
        seconds += pass.seconds;
        documents += pass.documents;
        block = std::max(block, pass.longestBlockMs);
    }
    const double perDocument = documents > 0 ? seconds * 1000 / documents : 0;
    if (firstPerDocument == 0)
        firstPerDocument = perDocument;
    state.counters["ms_per_doc"] = perDocument;
    state.counters["per_doc/first"] = firstPerDocument > 0 ? perDocument / firstPerDocument : 0;
    state.counters["documents"] = documents / double(state.iterations());
    state.counters["main_block_ms"] = block;
}
BENCHMARK(BM_IngestText)->Arg(250)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IngestPdf(benchmark::State &state)
{
    ensureApplication();
    static PdfCorpus corpus;
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    double seconds = 0, pdftotextTime = 0, block = 0;
    for (auto _ : state) {
        const Pass pass = ingestOnce(corpus.folder);
        seconds += pass.seconds;
        block = std::max(block, pass.longestBlockMs);
        state.PauseTiming();
        if (!pdftotext.isEmpty()) {
            QElapsedTimer timer;
            timer.start();
            for (const QString &pdf : corpus.pdfs) {
                QProcess process;
                process.start(pdftotext, {QStringLiteral("-q"), pdf, QStringLiteral("-")});
                process.waitForFinished(-1);
                process.readAllStandardOutput();
            }
            pdftotextTime += double(timer.nsecsElapsed()) / 1e9;
        }
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ingest_ms"] = seconds * 1000 / runs;
    state.counters["pdftotext_ms"] = pdftotext.isEmpty() ? -1 : pdftotextTime * 1000 / runs;
    state.counters["ingest/pdftotext"] = pdftotextTime > 0 ? seconds / pdftotextTime : 0;
    state.counters["main_block_ms"] = block;
}
BENCHMARK(BM_IngestPdf)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

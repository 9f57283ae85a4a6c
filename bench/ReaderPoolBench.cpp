// The reader processes that read pond documents.
// - BM_ReaderStart: one small text file read by a pool made for it (the reader started, handed
//   the file, ended) against the same file read by a pool whose reader is already running:
//   "start_ms" is what a reader's start costs a document, "reused_ms" what a document costs a
//   running reader.
// - BM_RealPdfThroughReaders: the PDFs of texlive-latex-base-doc read one after another through
//   the readers, against `pdftotext` over the same files one after another in the same run
//   ("readers/pdftotext"), and against reading them in this process ("readers/in_process").
//   "reader_peak_mb": the most resident memory one reader held.

#include "Base/Files.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/LocalParser.h"
#include "VeskGraph/ReaderPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString latexDocs = QStringLiteral("/usr/share/doc/texlive-doc/latex/base/");

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

void BM_ReaderStart(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("note.txt"));
    Files::writeAtomically(note, "A short note, read by a reader process.");
    const QUrl url = QUrl::fromLocalFile(note);
    const auto running = std::make_shared<ReaderPool>();
    LocalParser(running).parseNow(url);
    double fresh = 0;
    double reused = 0;
    int rounds = 0;
    for (auto _ : state) {
        fresh += secondsOf([&] { LocalParser(std::make_shared<ReaderPool>()).parseNow(url); });
        reused += secondsOf([&] { LocalParser(running).parseNow(url); });
        ++rounds;
    }
    state.counters["fresh_ms"] = fresh / rounds * 1e3;
    state.counters["reused_ms"] = reused / rounds * 1e3;
    state.counters["start_ms"] = (fresh - reused) / rounds * 1e3;
}
BENCHMARK(BM_ReaderStart)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RealPdfThroughReaders(benchmark::State &state)
{
    const QStringList names = QDir(latexDocs).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        state.SkipWithError("texlive-latex-base-doc is not installed");
        return;
    }
    const auto pool = std::make_shared<ReaderPool>();
    const LocalParser readers(pool);
    const LocalParser here(TesseractRecognizer::shared());
    double throughReaders = 0;
    double inProcess = 0;
    double pdftotext = 0;
    for (auto _ : state) {
        throughReaders = secondsOf([&] {
            for (const QString &name : names) {
                try {
                    benchmark::DoNotOptimize(readers.parseNow(QUrl::fromLocalFile(latexDocs + name)));
                } catch (const std::exception &) {
                }
            }
        });
        inProcess = secondsOf([&] {
            for (const QString &name : names) {
                try {
                    benchmark::DoNotOptimize(here.parseNow(QUrl::fromLocalFile(latexDocs + name)));
                } catch (const std::exception &) {
                }
            }
        });
        pdftotext = secondsOf([&] {
            for (const QString &name : names)
                QProcess::execute(QStringLiteral("pdftotext"), {latexDocs + name, QStringLiteral("/dev/null")});
        });
    }
    state.counters["files"] = double(names.size());
    state.counters["readers_s"] = throughReaders;
    state.counters["pdftotext_s"] = pdftotext;
    state.counters["readers/pdftotext"] = throughReaders / pdftotext;
    state.counters["readers/in_process"] = throughReaders / inProcess;
    state.counters["reader_peak_mb"] = double(pool->peakResident()) / (1024 * 1024);
}
BENCHMARK(BM_RealPdfThroughReaders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

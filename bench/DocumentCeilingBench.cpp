#include "Platform/DocumentText.h"
#include "VeskGraph/LocalParser.h"
#include "tests/support/CraftedZip.h"
#include "tests/support/PeakMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

// Reading office files built to expand past any real document, and documents just under the
// ceilings of reading one document. BM_ReadCrafted/i reads case i of the table below; "peak_MB"
// is the most resident memory one reading took above what the process held when it began (the
// process's peak is set back before each reading), and "refused" is 1 when the reader stopped
// with an error. Reading any one document must stay under 512 MB.
//
// Files of one's own are read too: `--files A B …` (every argument after it that is not an
// option), or the paths in VESK_CEILING_FILES separated by ":". Each is read once as the reader
// of its extension reads it (BM_ReadFile/<name>), with the same counters; its verdict (the
// sentence of a refusal, or the characters read) is printed on standard error.
// bench/craft-ceiling-inputs.py makes the crafted inputs of the reading ceilings.
namespace DocumentCeilingBench {

void writeStoredZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(CraftedZip::stored(parts));
}

QByteArray odtContent(const QByteArray &text)
{
    return "<office:document-content xmlns:office=\"o\" xmlns:text=\"t\"><office:body><office:text>" + text
        + "</office:text></office:body></office:document-content>";
}

QByteArray docxDocument(const QByteArray &body)
{
    return "<w:document xmlns:w=\"w\"><w:body>" + body + "</w:body></w:document>";
}

struct Crafted {
    const char *file;
    QList<std::pair<QByteArray, QByteArray>> (*parts)();
};

const Crafted crafted[] = {
    // 0: 400,000 runs of 10,000 counted spaces.
    {"spaces.odt", [] { return QList<std::pair<QByteArray, QByteArray>>{{"content.xml", odtContent("<text:p>" + QByteArray("<text:s text:c=\"10000\"/>").repeated(400'000) + "</text:p>")}}; }},
    // 1: 5 million empty elements.
    {"elements.docx", [] { return QList<std::pair<QByteArray, QByteArray>>{{"word/document.xml", docxDocument("<w:p>" + QByteArray("<w:b/>").repeated(5'000'000) + "</w:p>")}}; }},
    // 2: text of exactly the most characters a document may give.
    {"text.docx", [] { return QList<std::pair<QByteArray, QByteArray>>{{"word/document.xml", docxDocument("<w:p><w:r><w:t>" + QByteArray(DocumentText::maxTextLength, 'x') + "</w:t></w:r></w:p>")}}; }},
    // 3: a text part of exactly the most bytes an archive may unpack.
    {"part.docx", [] {
         const QByteArray head = "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>fits</w:t></w:r></w:p><!--";
         const QByteArray tail = "--></w:body></w:document>";
         return QList<std::pair<QByteArray, QByteArray>>{{"word/document.xml", head + QByteArray(DocumentText::maxUnpackedSize - head.size() - tail.size(), 'x') + tail}};
     }},
    // 4: 600,000 short paragraphs, close to what the XML parser may take.
    {"paragraphs.docx", [] { return QList<std::pair<QByteArray, QByteArray>>{{"word/document.xml", docxDocument(QByteArray("<w:p><w:r><w:t>word</w:t></w:r></w:p>").repeated(600'000))}}; }},
};

void BM_ReadCrafted(benchmark::State &state)
{
    const Crafted &c = crafted[state.range(0)];
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
    writeStoredZip(path, c.parts());
    qint64 peak = 0;
    bool refused = false;
    for (auto _ : state) {
        peak = std::max(peak, PeakMemory::peakGrowth([&] {
            try {
                benchmark::DoNotOptimize(DocumentText::readRichDocument(path).size());
                refused = false;
            } catch (const DocumentReadError &) {
                refused = true;
            }
        }));
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_ReadCrafted)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads one file of the command line once.
void readFile(benchmark::State &state, const QString &path)
{
    qint64 peak = 0;
    bool refused = false;
    QString verdict;
    qint64 milliseconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        peak = PeakMemory::peakGrowth([&] {
            try {
                qsizetype length = 0;
                // A PDF is read as a pond reads it, page by page with its own ceiling.
                if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                    for (const QString &page : LocalParser().parseNow(QUrl::fromLocalFile(path)).pages)
                        length += page.size();
                } else {
                    length = DocumentText::readRichDocument(path).size();
                }
                verdict = QStringLiteral("read %1 characters").arg(length);
                refused = false;
            } catch (const DocumentReadError &error) {
                verdict = QStringLiteral("refused: ") + error.description();
                refused = true;
            } catch (const ParseError &error) {
                verdict = QStringLiteral("refused: ") + error.description();
                refused = true;
            }
        });
        milliseconds = timer.elapsed();
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["refused"] = refused ? 1 : 0;
    std::cerr << QFileInfo(path).fileName().toStdString() << ": " << verdict.toStdString() << ", peak "
              << peak / (1024 * 1024) << " MB above the start, " << milliseconds << " ms\n";
}

} // namespace DocumentCeilingBench

int main(int argc, char **argv)
{
    std::vector<char *> kept;
    std::vector<QString> files;
    bool inFiles = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--files") {
            inFiles = true;
        } else if (inFiles && argument.rfind("--", 0) != 0) {
            files.push_back(QString::fromLocal8Bit(argv[i]));
        } else {
            inFiles = false;
            kept.push_back(argv[i]);
        }
    }
    if (const char *listed = std::getenv("VESK_CEILING_FILES")) {
        for (const QString &path : QString::fromLocal8Bit(listed).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            files.push_back(path);
    }
    for (const QString &path : files) {
        const std::string name = "BM_ReadFile/" + QFileInfo(path).fileName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State &state) { DocumentCeilingBench::readFile(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    int count = int(kept.size());
    benchmark::Initialize(&count, kept.data());
    if (benchmark::ReportUnrecognizedArguments(count, kept.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

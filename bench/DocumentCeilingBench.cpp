#include "Base/Async.h"
#include "LocalPond.h"
#include "Platform/DocumentText.h"
#include "Platform/ReadingBudget.h"
#include "VeskCore/FileKinds.h"
#include "VeskGraph/LocalParser.h"
#include "tests/support/CraftedPdf.h"
#include "tests/support/CraftedZip.h"
#include "tests/support/PeakMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Reading office files built to expand past any real document, and documents just under the
// ceilings of reading one document. BM_ReadCrafted/i reads case i of the table below; "peak_MB"
// is the most resident memory one reading took above what the process held when it began (the
// process's peak is set back before each reading), "tree_peak_MB" the same for the whole process
// tree (this process and every reader it starts, sampled from /proc every few milliseconds, a
// reader that has ended counted by its own peak), and "refused" is 1 when the reader stopped
// with an error. Reading any one document must stay under 512 MB.
//
// `--pond FOLDER` runs one ingest pass over the folder (BM_PondPass/<name>, see pondPass);
// `--pond` alone runs one over the crafted PDFs of tests/support/CraftedPdf.h beside 20 real
// documents (pages of the Python documentation and, where TeX Live's documentation is installed,
// its LaTeX PDFs), BM_PondPass/crafted-and-real, and prints the process tree's peak.
//
// Files of one's own are read too: `--files A B …` (every argument after it that is not an
// option), or the paths in VESK_CEILING_FILES separated by ":". Each is read once as the reader
// of its extension reads it (BM_ReadFile/<name>), with the same counters; its verdict (the
// sentence of a refusal, or the characters read) is printed on standard error. `--crafted`
// reads every crafted PDF of tests/support/CraftedPdf.h that way, and
// bench/craft-ceiling-inputs.py writes the same files (and the other crafted inputs) for `--files`.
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
    qint64 treePeak = 0;
    bool refused = false;
    QString verdict;
    qint64 milliseconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PeakMemory::TreeSampler tree;
        peak = PeakMemory::peakGrowth([&] {
            try {
                qsizetype length = 0;
                // A PDF is read as a pond reads it, page by page with its own ceiling; a picture
                // is loaded and recognised as a pond reads it.
                if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || FileKinds::isImage(QUrl::fromLocalFile(path))) {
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
        treePeak = std::max(peak, tree.stop().tree);
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["tree_peak_MB"] = double(treePeak) / (1024 * 1024);
    state.counters["refused"] = refused ? 1 : 0;
    std::cerr << QFileInfo(path).fileName().toStdString() << ": " << verdict.toStdString() << ", peak "
              << peak / (1024 * 1024) << " MB above the start (the process tree " << treePeak / (1024 * 1024) << " MB), "
              << milliseconds << " ms\n";
}

// One ingest pass over a folder into a fresh local pond, as the application reads a pond: every
// file at once on as many readers as the machine has cores (`INGEST_READERS` sets another
// number). "peak_MB" is the pass's peak above what the process held when it began; the reading
// budget's most held shares are printed beside it.
void pondPass(benchmark::State &state, const QString &folder)
{
    qint64 peak = 0;
    qint64 treePeak = 0;
    qint64 milliseconds = 0;
    int ready = 0;
    std::map<QString, int> failures;
    for (auto _ : state) {
        LocalPond pond;
        ReadingBudget::documents().resetMostHeld();
        ReadingBudget::recognition().resetMostHeld();
        QElapsedTimer timer;
        timer.start();
        PeakMemory::TreeSampler tree;
        peak = PeakMemory::peakGrowth([&] { Async::syncWait(pond.ingestor.ingest({QUrl::fromLocalFile(folder)})); });
        milliseconds = timer.elapsed();
        treePeak = std::max(peak, tree.stop().tree);
        ready = 0;
        failures.clear();
        for (const PondDocument &document : pond.store->documents()) {
            if (document.status == QLatin1String("ready"))
                ++ready;
            else
                ++failures[QFileInfo(document.path).fileName() + QStringLiteral(": ") + document.error.value_or(QString())];
        }
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["tree_peak_MB"] = double(treePeak) / (1024 * 1024);
    state.counters["ready"] = ready;
    std::cerr << "pond pass over " << folder.toStdString() << ": " << ready << " read, peak " << peak / (1024 * 1024)
              << " MB above the start, the process tree's " << treePeak / (1024 * 1024) << " MB (the process's peak "
              << PeakMemory::statusBytes("VmHWM") / (1024 * 1024) << " MB), "
              << milliseconds << " ms; most held of the reading budget: documents "
              << ReadingBudget::documents().mostHeld() / (1024 * 1024) << " MB in "
              << ReadingBudget::documents().mostShares() << " shares, recognition "
              << ReadingBudget::recognition().mostHeld() / (1024 * 1024) << " MB in "
              << ReadingBudget::recognition().mostShares() << " shares\n";
    for (const auto &[failure, count] : failures)
        std::cerr << "  refused " << failure.toStdString() << "\n";
}

// Writes every crafted PDF into `folder`; gives their paths.
std::vector<QString> writeCraftedPdfs(const QString &folder)
{
    std::vector<QString> paths;
    for (const auto *list : {&CraftedPdf::hostile(), &CraftedPdf::dense()}) {
        for (const CraftedPdf::Crafted &crafted : *list) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(crafted.name));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(crafted.make()) >= 0)
                paths.push_back(path);
        }
    }
    return paths;
}

// Up to `count` real documents of this computer: pages of the Python documentation and LaTeX
// PDFs of TeX Live's, half of each where both are installed; the largest first, so that the pass
// meets real work.
std::vector<QString> realDocuments(int count)
{
    const auto largest = [](const QString &root, const QStringList &patterns, int wanted) {
        std::vector<std::pair<qint64, QString>> found;
        // The Python documentation is reached through a link to its versioned folder.
        QDirIterator it(QFileInfo(root).canonicalFilePath(), patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            found.emplace_back(it.fileInfo().size(), it.filePath());
        }
        std::sort(found.begin(), found.end(), std::greater<>());
        std::vector<QString> out;
        for (const auto &entry : found) {
            if (int(out.size()) >= wanted)
                break;
            out.push_back(entry.second);
        }
        return out;
    };
    std::vector<QString> documents = largest(QStringLiteral("/usr/share/doc/texlive-doc"), {QStringLiteral("*.pdf")}, count / 2);
    for (const QString &page : largest(QStringLiteral("/usr/share/doc/python3-doc/html"), {QStringLiteral("*.html")},
                                       count - int(documents.size())))
        documents.push_back(page);
    return documents;
}

// A folder holding the crafted PDFs and 20 real documents (copied, under names of their own).
QString craftedAndRealFolder(const QString &root)
{
    const QString folder = QDir(root).filePath(QStringLiteral("crafted-and-real"));
    QDir().mkpath(folder);
    writeCraftedPdfs(folder);
    int number = 0;
    for (const QString &document : realDocuments(20))
        QFile::copy(document, QDir(folder).filePath(QStringLiteral("real-%1-%2").arg(++number, 2, 10, QLatin1Char('0')).arg(QFileInfo(document).fileName())));
    return folder;
}

} // namespace DocumentCeilingBench

int main(int argc, char **argv)
{
    std::vector<char *> kept;
    std::vector<QString> files;
    std::vector<QString> ponds;
    bool inFiles = false;
    bool craftedFiles = false;
    bool craftedPond = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--files") {
            inFiles = true;
        } else if (argument == "--crafted") {
            craftedFiles = true;
            inFiles = false;
        } else if (argument == "--pond" && (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)) {
            craftedPond = true;
            inFiles = false;
        } else if (argument == "--pond") {
            ponds.push_back(QString::fromLocal8Bit(argv[++i]));
            inFiles = false;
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
    QTemporaryDir made;
    if (craftedFiles) {
        const QString folder = QDir(made.path()).filePath(QStringLiteral("crafted"));
        QDir().mkpath(folder);
        for (const QString &path : DocumentCeilingBench::writeCraftedPdfs(folder))
            files.push_back(path);
    }
    if (craftedPond)
        ponds.push_back(DocumentCeilingBench::craftedAndRealFolder(made.path()));
    for (const QString &path : files) {
        const std::string name = "BM_ReadFile/" + QFileInfo(path).fileName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State &state) { DocumentCeilingBench::readFile(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const QString &folder : ponds) {
        const std::string name = "BM_PondPass/" + QFileInfo(folder).fileName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [folder](benchmark::State &state) { DocumentCeilingBench::pondPass(state, folder); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    QCoreApplication application(argc, argv);
    int count = int(kept.size());
    benchmark::Initialize(&count, kept.data());
    if (benchmark::ReportUnrecognizedArguments(count, kept.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

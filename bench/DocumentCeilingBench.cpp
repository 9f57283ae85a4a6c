#include "Platform/DocumentText.h"
#include "tests/support/CraftedZip.h"
#include "tests/support/PeakMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

// Reading office files built to expand past any real document, and documents just under the
// ceilings of reading one document. BM_ReadCrafted/i reads case i of the table below; "peak_MB"
// is the most resident memory one reading took above what the process held when it began (the
// process's peak is set back before each reading), and "refused" is 1 when the reader stopped
// with an error. Reading any one document must stay under 512 MB.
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

} // namespace DocumentCeilingBench

#include "Platform/DocumentText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

// Reading office files built to expand past any real document, and documents just under the
// ceilings of reading one document. BM_ReadCrafted/i reads case i of the table below; "peak_MB"
// is the most resident memory one reading took above what the process held when it began (the
// process's peak is set back before each reading), and "refused" is 1 when the reader stopped
// with an error. Reading any one document must stay under 512 MB.
namespace DocumentCeilingBench {

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}

quint32 zipCrc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored (unpacked) parts.
void writeStoredZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : parts) {
        const quint32 crc = zipCrc32(data);
        const quint32 offset = quint32(zip.size());
        for (QByteArray *header : {&zip, &directory}) {
            const bool central = header == &directory;
            put32(*header, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(*header, 20);
            put16(*header, 20);
            put16(*header, 0);
            put16(*header, 0);
            put16(*header, 0);
            put16(*header, 0x21);
            put32(*header, crc);
            put32(*header, quint32(data.size()));
            put32(*header, quint32(data.size()));
            put16(*header, quint16(name.size()));
            put16(*header, 0);
            if (central) {
                put16(*header, 0);
                put16(*header, 0);
                put16(*header, 0);
                put32(*header, 0);
                put32(*header, offset);
            }
            *header += name;
        }
        zip += data;
    }
    const quint32 directoryStart = quint32(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint16(parts.size()));
    put16(zip, quint16(parts.size()));
    put32(zip, quint32(directory.size()));
    put32(zip, directoryStart);
    put16(zip, 0);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(zip);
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

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void BM_ReadCrafted(benchmark::State &state)
{
    const Crafted &c = crafted[state.range(0)];
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
    writeStoredZip(path, c.parts());
    qint64 peak = 0;
    bool refused = false;
    for (auto _ : state) {
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!::write(clear, "5", 1);
            ::close(clear);
        }
        const qint64 before = statusBytes("VmRSS");
        try {
            benchmark::DoNotOptimize(DocumentText::readRichDocument(path).size());
            refused = false;
        } catch (const DocumentReadError &) {
            refused = true;
        }
        peak = std::max(peak, statusBytes("VmHWM") - before);
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_ReadCrafted)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace DocumentCeilingBench

#pragma once

// A folder of generated notes, web pages and two-page PDFs of made-up words, in a few subfolders:
// the pond that the ingest responsiveness test and benchmark read. Header-only and Qt-only, so the
// benchmarks can use it too.

#include "TextPdf.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace Fixtures {

// Made-up words of two to four syllables, the same sequence on every run.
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

struct CorpusSize {
    int notes = 0;          // text files of eight paragraphs, in folders notes-0, notes-1, …
    int notesPerFolder = 100;
    int pages = 0;          // web pages in web/
    int pdfs = 0;           // PDFs of two small pages in papers/
};

// Writes the corpus below `root`; false when a folder or file could not be written.
inline bool writeGeneratedCorpus(const QString &root, const CorpusSize &size)
{
    bool written = true;
    auto write = [&written](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && written;
    };
    Words words;
    for (int i = 0; i < size.notes; ++i) {
        const QString folder = QStringLiteral("%1/notes-%2").arg(root).arg(i / size.notesPerFolder);
        written = QDir().mkpath(folder) && written;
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
    written = QDir().mkpath(root + QStringLiteral("/web")) && written;
    for (int i = 0; i < size.pages; ++i) {
        QString html = QStringLiteral("<html><head><title>Page %1 %2</title></head><body><h1>%2</h1>").arg(i).arg(words.next());
        for (int p = 0; p < 6; ++p)
            html += QStringLiteral("<p>%1 %2</p>").arg(words.sentence(12), words.sentence(9));
        html += QStringLiteral("</body></html>");
        write(QStringLiteral("%1/web/page-%2.html").arg(root).arg(i, 3, 10, QLatin1Char('0')), html.toUtf8());
    }
    written = QDir().mkpath(root + QStringLiteral("/papers")) && written;
    for (int i = 0; i < size.pdfs; ++i) {
        QList<QStringList> pages(2);
        for (QStringList &lines : pages)
            for (int line = 0; line < 8; ++line)
                lines << words.sentence(5);
        written = writeTextPdf(QStringLiteral("%1/papers/paper-%2.pdf").arg(root).arg(i, 3, 10, QLatin1Char('0')), pages)
                  && written;
    }
    return written;
}

} // namespace Fixtures

#include "VeskGraph/LocalParser.h"

#include "Base/Async.h"
#include "Base/RegularFile.h"
#include "Base/Text.h"
#include "Platform/DocumentText.h"
#include "Platform/LanguageTagger.h"
#include "Platform/TextRecognizer.h"
#include "VeskGraph/DocumentReading.h"
#include "VeskGraph/ReaderPool.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// How many non-blank lines at the top and at the bottom of a page may be running heads or feet.
constexpr int pdfFurnitureLines = 2;
// A head or foot line counts as repeated when it comes back on at least this many pages.
constexpr int pdfFurnitureMinimumPages = 3;

// A line as running heads repeat it: case folded, runs of digits (page and chapter numbers) as
// one "#", spaces collapsed; a line that is only a roman page number is a number too.
QString pdfFurnitureKey(const QString &line)
{
    const QString simple = line.simplified();
    static const QRegularExpression roman(QStringLiteral("^(?=[ivxlcdm]+$)m{0,3}(cm|cd|d?c{0,3})(xc|xl|l?x{0,3})(ix|iv|v?i{0,3})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (roman.match(simple).hasMatch())
        return QStringLiteral("#");
    QString key;
    key.reserve(simple.size());
    bool inNumber = false;
    for (const QChar c : simple.toCaseFolded()) {
        if (c.isDigit()) {
            if (!inNumber)
                key += QLatin1Char('#');
            inNumber = true;
            continue;
        }
        inNumber = false;
        key += c;
    }
    return key;
}

// The indexes of the first and last non-blank lines of a page that may be heads or feet.
QList<qsizetype> pdfFurnitureZone(const QStringList &lines)
{
    QList<qsizetype> zone;
    for (qsizetype i = 0, found = 0; i < lines.size() && found < pdfFurnitureLines; ++i) {
        if (!lines[i].trimmed().isEmpty()) {
            zone.append(i);
            ++found;
        }
    }
    for (qsizetype i = lines.size() - 1, found = 0; i >= 0 && found < pdfFurnitureLines; --i) {
        if (!lines[i].trimmed().isEmpty()) {
            if (!zone.contains(i))
                zone.append(i);
            ++found;
        }
    }
    return zone;
}

// The letters at the end of `line` before a final hyphen ("… the cur-" gives "cur"); empty when
// the line does not end in a hyphenated word piece.
QString pdfHyphenatedStart(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.size() < 3)
        return {};
    const QChar last = trimmed.back();
    if (last != QLatin1Char('-') && last != QChar(0x00AD) && last != QChar(0x2010))
        return {};
    qsizetype start = trimmed.size() - 1;
    while (start > 0 && trimmed[start - 1].isLetter())
        --start;
    if (start == trimmed.size() - 1)
        return {};
    // "e-" after another hyphen ("pre- and post-") is a list of prefixes, not a broken word.
    if (start > 0 && (trimmed[start - 1] == QLatin1Char('-')))
        return {};
    return trimmed.mid(start, trimmed.size() - 1 - start);
}

// The lower-case letters a line starts with ("rent state" gives "rent").
QString pdfContinuation(const QString &line)
{
    qsizetype start = 0;
    while (start < line.size() && line[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < line.size() && line[end].isLetter())
        ++end;
    if (end == start || !line[start].isLower())
        return {};
    return line.mid(start, end - start);
}

// The pages without running heads and feet, with words broken at line ends joined.
QStringList pdfTidied(QStringList pages)
{
    // The lexicon is read only when a page has a hyphen at a line's end.
    auto isWord = [](const QString &word) { return LanguageTagger::shared()->isDictionaryWord(word); };
    return LocalParser::tidyPdfPages(std::move(pages), isWord);
}

// A PDF's pages read here, one after another; a text past the ceiling is refused whole.
QStringList pdfPagesHere(const QString &path, const std::shared_ptr<const TextRecognizer> &recognizer, qint64 recognitionPixels)
{
    DocumentReading::PdfPages pdf(path, recognizer, recognitionPixels);
    QStringList pages;
    qsizetype characters = 0;
    for (int index = 0; index < pdf.count(); ++index) {
        pages.append(pdf.page(index));
        characters += pages.back().size();
        if (characters > DocumentText::maxTextLength)
            throw ParseError::unreadable(DocumentReading::tooLargeSentence());
    }
    return pdfTidied(std::move(pages));
}

// The error of a file that cannot be opened, as its kind's reader gives it.
[[noreturn]] void refuseUnopened(const Files::FileError &error, DocumentReading::Kind kind, const QString &path)
{
    if (Files::isOtherThanRegularFile(path))
        throw ParseError::unreadable(error.description());
    switch (kind) {
    case DocumentReading::Kind::pdf:
        throw ParseError::unreadable(QStringLiteral("not a PDF, or it's locked"));
    case DocumentReading::Kind::plainText:
        throw error;
    case DocumentReading::Kind::picture:
        throw ParseError::unreadable(QStringLiteral("not a picture"));
    case DocumentReading::Kind::richDocument:
    case DocumentReading::Kind::unsupported:
        break;
    }
    throw ParseError::unreadable(error.description());
}

// The document open at `file`, read by a reader process of `pool`.
ParsedDocument readByPool(ReaderPool &pool, const Files::RegularFile &file, const QUrl &url)
{
    const QString extension = DocumentParsing::lowerExtension(url);
    const DocumentReading::Kind kind = DocumentReading::kindOf(extension);
    if (kind == DocumentReading::Kind::unsupported)
        throw ParseError::unsupported(extension);
    // A folder document is read by the text inside it, which is what the reader is given.
    const bool bundle = extension == QLatin1String("rtfd");
    const QString name = bundle ? QStringLiteral("TXT.rtf") : QFileInfo(file.path()).fileName();
    ReaderPool::Pages read = pool.read(file, bundle ? QStringLiteral("rtf") : extension, name);
    ParsedDocument document;
    document.title = DocumentParsing::title(url);
    document.pages = kind == DocumentReading::Kind::pdf ? pdfTidied(std::move(read.pages)) : std::move(read.pages);
    document.leftOutPages = std::move(read.leftOutPages);
    // A document whose only text lay on pages past their time took too long, rather than held none.
    if (!document.leftOutPages.isEmpty()) {
        try {
            DocumentParsing::requireText(document.pages);
        } catch (const ParseError &) {
            throw ParseError::unreadable(ReaderSentences::tooLong());
        }
    }
    DocumentParsing::requireText(document.pages);
    return document;
}

// The file at `url` opened here and read by `pool`.
ParsedDocument openAndReadByPool(ReaderPool &pool, const QUrl &url)
{
    const QString extension = DocumentParsing::lowerExtension(url);
    const DocumentReading::Kind kind = DocumentReading::kindOf(extension);
    if (kind == DocumentReading::Kind::unsupported)
        throw ParseError::unsupported(extension);
    QString path = url.toLocalFile();
    if (extension == QLatin1String("rtfd")) {
        if (!QFileInfo(path).isDir())
            throw ParseError::unreadable(QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format."));
        path = QDir(path).filePath(QStringLiteral("TXT.rtf"));
    }
    std::optional<Files::RegularFile> file;
    try {
        file.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &error) {
        refuseUnopened(error, kind, path);
    }
    return readByPool(pool, *file, url);
}

} // namespace

QStringList LocalParser::tidyPdfPages(QStringList pages, const std::function<bool(const QString &)> &isWord)
{
    QList<QStringList> lines;
    lines.reserve(pages.size());
    for (const QString &page : pages)
        lines.append(page.split(QLatin1Char('\n')));

    // Running heads and feet: lines at the top or bottom of a page that come back at the top or
    // bottom of other pages, numbers aside.
    if (pages.size() >= pdfFurnitureMinimumPages) {
        QHash<QString, int> pagesHolding;
        QList<QList<std::pair<qsizetype, QString>>> zones;
        for (const QStringList &page : lines) {
            QList<std::pair<qsizetype, QString>> zone;
            QSet<QString> seen;
            for (const qsizetype index : pdfFurnitureZone(page)) {
                QString key = pdfFurnitureKey(page[index]);
                if (!seen.contains(key)) {
                    seen.insert(key);
                    ++pagesHolding[key];
                }
                zone.append({index, std::move(key)});
            }
            zones.append(std::move(zone));
        }
        for (qsizetype p = 0; p < lines.size(); ++p) {
            QList<qsizetype> dropped;
            for (const auto &[index, key] : zones[p]) {
                if (pagesHolding.value(key) >= pdfFurnitureMinimumPages)
                    dropped.append(index);
            }
            // A page made only of lines that come back everywhere (a form, a generated page) is
            // content, not furniture.
            const auto written = std::count_if(lines[p].begin(), lines[p].end(),
                                               [](const QString &line) { return !line.trimmed().isEmpty(); });
            if (dropped.size() >= written)
                continue;
            std::sort(dropped.begin(), dropped.end(), std::greater<>());
            for (const qsizetype index : dropped)
                lines[p].removeAt(index);
        }
    }

    // Words hyphenated at a line's end, within a page and from one page's last line to the next
    // page's first.
    for (qsizetype p = 0; p < lines.size(); ++p) {
        QStringList &page = lines[p];
        for (qsizetype i = 0; i < page.size(); ++i) {
            const QString start = pdfHyphenatedStart(page[i]);
            if (start.isEmpty())
                continue;
            QString *next = nullptr;
            for (qsizetype j = i + 1; j < page.size() && !next; ++j)
                if (!page[j].trimmed().isEmpty())
                    next = &page[j];
            for (qsizetype q = p + 1; !next && q < lines.size(); ++q) {
                for (QString &line : lines[q]) {
                    if (!line.trimmed().isEmpty()) {
                        next = &line;
                        break;
                    }
                }
                if (!next && !lines[q].join(QString()).trimmed().isEmpty())
                    break;
            }
            if (!next)
                continue;
            const QString rest = pdfContinuation(*next);
            if (rest.isEmpty() || !isWord(start + rest))
                continue;
            // The line keeps the whole word; the next one starts after its second half.
            QString line = page[i];
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            line.chop(1);
            page[i] = line + rest;
            const qsizetype restAt = next->indexOf(rest);
            next->remove(0, restAt + rest.size());
            while (!next->isEmpty() && next->front() == QLatin1Char(' '))
                next->remove(0, 1);
        }
    }

    QStringList tidied;
    tidied.reserve(lines.size());
    for (const QStringList &page : lines)
        tidied.append(page.join(QLatin1Char('\n')));
    return tidied;
}

LocalParser::LocalParser() : LocalParser(ReaderPool::shared()) {}

LocalParser::LocalParser(std::shared_ptr<ReaderPool> pool) : m_pool(std::move(pool)) {}

LocalParser::LocalParser(std::shared_ptr<const TextRecognizer> recognizer, qint64 recognitionPixels)
    : m_recognizer(std::move(recognizer)), m_recognitionPixels(recognitionPixels)
{
}

bool LocalParser::canRead(const QUrl &url) const
{
    return DocumentReading::kindOf(DocumentParsing::lowerExtension(url)) != DocumentReading::Kind::unsupported;
}

qint64 LocalParser::maxFileSize(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
    switch (DocumentReading::kindOf(extension)) {
    case DocumentReading::Kind::plainText:
        return DocumentText::maxPlainTextFileSize;
    case DocumentReading::Kind::picture:
        return maxPictureFileSize;
    case DocumentReading::Kind::richDocument:
        if (extension == QLatin1String("rtf") || extension == QLatin1String("rtfd") || extension == QLatin1String("html")
            || extension == QLatin1String("htm"))
            return DocumentText::maxMarkupFileSize;
        return maxPagedFileSize;
    case DocumentReading::Kind::pdf:
        return maxPagedFileSize;
    case DocumentReading::Kind::unsupported:
        break;
    }
    return 0;
}

ParsedDocument LocalParser::parseNow(const QUrl &url) const
{
    if (m_pool)
        return openAndReadByPool(*m_pool, url);
    const QString extension = DocumentParsing::lowerExtension(url);
    const DocumentReading::Kind kind = DocumentReading::kindOf(extension);
    const QString path = url.toLocalFile();
    ParsedDocument document;
    document.title = DocumentParsing::title(url);
    // Each reader opens the file as a regular file itself and reads only what it opened and
    // checked; this first look gives the plain reason for a FIFO, a device or a folder (a missing
    // file is left to the reader's own sentence).
    if (extension != QLatin1String("rtfd")) {
        try {
            Files::RegularFile::open(path);
        } catch (const Files::FileError &error) {
            if (Files::isOtherThanRegularFile(path))
                throw ParseError::unreadable(error.description());
        }
    }
    if (kind == DocumentReading::Kind::pdf)
        document.pages = pdfPagesHere(path, m_recognizer, m_recognitionPixels);
    else
        document.pages = {DocumentReading::readWhole(path, extension, *m_recognizer)};
    DocumentParsing::requireText(document.pages);
    return document;
}

QCoro::Task<ParsedDocument> LocalParser::parse(const QUrl &url) const
{
    // The work holds its own copy of what it needs: the parser may go away while it runs.
    const LocalParser parser(*this);
    auto work = [parser, url] { return parser.parseNow(url); };
    ParsedDocument document = co_await Async::run(std::move(work));
    co_return document;
}

QCoro::Task<ParsedDocument> LocalParser::parseFile(std::shared_ptr<const Files::RegularFile> file, QUrl url) const
{
    // A folder document (.rtfd) is no single file: its text inside is opened by name.
    if (!m_pool || DocumentParsing::lowerExtension(url) == QLatin1String("rtfd")) {
        ParsedDocument document = co_await parse(url);
        co_return document;
    }
    const std::shared_ptr<ReaderPool> pool = m_pool;
    auto work = [pool, file, url] { return readByPool(*pool, *file, url); };
    ParsedDocument document = co_await Async::run(std::move(work));
    co_return document;
}

#include "VeskGraph/LocalParser.h"

#include "Base/Async.h"
#include "Base/RegularFile.h"
#include "Base/Text.h"
#include "Platform/DocumentText.h"
#include "Platform/LanguageTagger.h"
#include "Platform/PdfReader.h"
#include "Platform/ReadingBudget.h"
#include "Platform/TextRecognizer.h"
#include "VeskCore/FileKinds.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace {

const QSet<QString> &plainTextExtensions()
{
    static const QSet<QString> set = {QStringLiteral("txt"), QStringLiteral("md"),  QStringLiteral("markdown"),
                                      QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("json"),
                                      QStringLiteral("log")};
    return set;
}

const QSet<QString> &richDocumentExtensions()
{
    static const QSet<QString> set = {QStringLiteral("docx"), QStringLiteral("doc"),  QStringLiteral("rtf"),
                                      QStringLiteral("rtfd"), QStringLiteral("html"), QStringLiteral("htm"),
                                      QStringLiteral("odt")};
    return set;
}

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

// The characters read so far from one PDF and the pixels of its pages drawn for recognition, by
// every worker; reading stops once either passes its ceiling.
struct PdfBudget {
    std::atomic<qsizetype> characters{0};
    std::atomic<qint64> pixels{0};
    std::atomic<bool> recognitionSpent{false};
    qint64 maxPixels = LocalParser::maxRecognitionPixels;
    // The work of reading and drawing the pages, which stops a page that would never end.
    PdfReader::Work work;

    bool spent() const
    {
        return characters.load(std::memory_order_relaxed) > DocumentText::maxTextLength
            || recognitionSpent.load(std::memory_order_relaxed) || work.spent();
    }
    // Counts a page of `size` to be drawn; false once the document's pages pass the ceiling.
    bool takePixels(QSize size)
    {
        const qint64 more = qint64(size.width()) * size.height();
        if (pixels.fetch_add(more, std::memory_order_relaxed) + more <= maxPixels)
            return true;
        recognitionSpent.store(true, std::memory_order_relaxed);
        return false;
    }
};

// The share of the recognition budget for drawing and recognising an image of `pixels`: for each
// pixel the drawing in colour and in grey, then the engine's copy and the images it derives from
// it (a blank page of 8 million pixels peaked at 42 MB), and what the images drawn on it take
// decoded (`imageBytes`).
ReadingBudget::Share recognitionShare(qint64 pixels, qint64 imageBytes = 0)
{
    return ReadingBudget::recognition().take(4 * ReadingBudget::MiB + 6 * pixels + imageBytes);
}

// The text of pages [from, to) of an open PDF, as read; fewer pages once `budget` is spent.
QStringList pdfPageTexts(const PdfReader &pdf, int from, int to, const TextRecognizer &recognizer, PdfBudget &budget)
{
    QStringList pages;
    for (int index = from; index < to && !budget.spent(); ++index) {
        const std::optional<QString> text = pdf.pageText(index, &budget.work);
        if (budget.work.spent())
            break;
        if (!text) {
            pages.append(QString());
            continue;
        }
        if (Text::characterCount(Text::trimmedWhitespaceAndNewlines(*text)) > LocalParser::scanThreshold) {
            budget.characters.fetch_add(text->size(), std::memory_order_relaxed);
            pages.append(*text);
            continue;
        }
        // A scan, or a page with little more than a number: its own short text gives way to
        // what recognition reads on the drawn page, or to nothing.
        // The page is measured before it is drawn: past the document's ceiling nothing more is.
        const std::optional<QSize> size = pdf.renderPageSize(index);
        if (size && !budget.takePixels(*size))
            break;
        // So are the images it draws, by what they declare: one of a size no page needs (a JBIG2
        // page of 65536 pixels a side decodes to 512 MiB) stops the document before it is drawn.
        const qint64 imageBytes = size ? pdf.pageImageBytes(index) : 0;
        if (imageBytes > PdfReader::maxPageImageBytes) {
            budget.work.spend();
            break;
        }
        // Pages drawn on many workers, of this document and others, wait for one another rather
        // than add up.
        const ReadingBudget::Share share = recognitionShare(size ? qint64(size->width()) * size->height() : 0, imageBytes);
        QString recognised;
        if (const std::optional<QImage> image = size ? pdf.renderPage(index, &budget.work) : std::nullopt) {
            try {
                recognised = recognizer.recognize(*image);
            } catch (const std::exception &) {
                recognised.clear();
            }
        }
        if (budget.work.spent())
            break;
        budget.characters.fetch_add(recognised.size(), std::memory_order_relaxed);
        pages.append(recognised);
    }
    return pages;
}

// The pages without running heads and feet, with words broken at line ends joined.
QStringList pdfTidied(QStringList pages)
{
    // The lexicon is read only when a page has a hyphen at a line's end.
    auto isWord = [](const QString &word) { return LanguageTagger::shared()->isDictionaryWord(word); };
    return LocalParser::tidyPdfPages(std::move(pages), isWord);
}

// Pages per worker when a long PDF is read on several at once: each worker opens the file for
// itself, which pays off only over a good run of pages.
constexpr int pdfPagesPerWorker = 48;

QStringList pdfPages(const QString &path, const TextRecognizer &recognizer, qint64 maxRecognitionPixels)
{
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
    if (!pdf)
        throw ParseError::unreadable(QStringLiteral("not a PDF, or it's locked"));
    const int count = pdf->pageCount();
    const int workers = std::min(std::max(1, QThread::idealThreadCount()), count / pdfPagesPerWorker);
    // Each worker's reader holds the document's structures (a few times the file's size), and
    // the text may reach the ceiling, with the copies tidying makes of it.
    const qint64 fileSize = std::max<qint64>(0, QFileInfo(path).size());
    const ReadingBudget::Share share = ReadingBudget::documents().take(
        32 * ReadingBudget::MiB + qint64(std::max(1, workers)) * 4 * fileSize + 6 * qint64(DocumentText::maxTextLength));
    // A text past the ceiling is refused whole, never cut; reading stops as soon as it is passed.
    PdfBudget budget;
    budget.maxPixels = maxRecognitionPixels;
    const auto refuseIfSpent = [&budget] {
        if (budget.spent())
            throw ParseError::unreadable(QStringLiteral("The document is too large to be read."));
    };
    if (workers <= 1) {
        QStringList pages = pdfPageTexts(*pdf, 0, count, recognizer, budget);
        refuseIfSpent();
        return pdfTidied(std::move(pages));
    }
    // A long document (a manual of a thousand pages) would keep one core busy long after the
    // others are done: its pages are read in runs on several workers, each with its own reader
    // (a document may not be shared between threads), and put back in order.
    std::vector<std::pair<int, int>> runs;
    for (int w = 0; w < workers; ++w)
        runs.emplace_back(count * w / workers, count * (w + 1) / workers);
    const std::function<std::optional<QStringList>(const std::pair<int, int> &)> readRun =
        [&](const std::pair<int, int> &run) -> std::optional<QStringList> {
        if (run.first == 0)
            return pdfPageTexts(*pdf, run.first, run.second, recognizer, budget);
        const std::unique_ptr<PdfReader> own = PdfReader::open(path);
        if (!own || own->pageCount() != count)
            return std::nullopt; // read below with the first reader
        return pdfPageTexts(*own, run.first, run.second, recognizer, budget);
    };
    const QList<std::optional<QStringList>> parts = QtConcurrent::blockingMapped<QList<std::optional<QStringList>>>(runs, readRun);
    QStringList pages;
    pages.reserve(count);
    for (std::size_t i = 0; i < runs.size(); ++i)
        pages << (parts[qsizetype(i)] ? *parts[qsizetype(i)] : pdfPageTexts(*pdf, runs[i].first, runs[i].second, recognizer, budget));
    refuseIfSpent();
    return pdfTidied(std::move(pages));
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

LocalParser::LocalParser() : LocalParser(TesseractRecognizer::shared()) {}

LocalParser::LocalParser(std::shared_ptr<const TextRecognizer> recognizer, qint64 recognitionPixels)
    : m_recognizer(std::move(recognizer)), m_recognitionPixels(recognitionPixels)
{
}

bool LocalParser::canRead(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
    return extension == QLatin1String("pdf") || plainTextExtensions().contains(extension)
        || richDocumentExtensions().contains(extension) || FileKinds::isImage(url);
}

qint64 LocalParser::maxFileSize(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
    if (plainTextExtensions().contains(extension))
        return DocumentText::maxPlainTextFileSize;
    if (extension == QLatin1String("rtf") || extension == QLatin1String("rtfd") || extension == QLatin1String("html")
        || extension == QLatin1String("htm"))
        return DocumentText::maxMarkupFileSize;
    if (FileKinds::isImage(url))
        return maxPictureFileSize;
    return canRead(url) ? maxPagedFileSize : 0;
}

ParsedDocument LocalParser::parseNow(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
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
    if (extension == QLatin1String("pdf")) {
        document.pages = pdfPages(path, *m_recognizer, m_recognitionPixels);
    } else if (plainTextExtensions().contains(extension)) {
        // Read and decoding failures go out as they are.
        document.pages = {DocumentText::readUtf8File(path)};
    } else if (richDocumentExtensions().contains(extension)) {
        try {
            document.pages = {DocumentText::readRichDocument(path)};
        } catch (const DocumentReadError &error) {
            throw ParseError::unreadable(error.description());
        }
    } else if (FileKinds::isImage(url)) {
        // What the decoder holds of the picture, and the picture shrunk to a page's pixels.
        const ReadingBudget::Share share = ReadingBudget::documents().take(16 * ReadingBudget::MiB + Pictures::loadingBytes(path));
        QImage picture;
        try {
            picture = Pictures::load(path);
        } catch (const PictureLoadError &error) {
            throw ParseError::unreadable(error.description());
        }
        // A recognition failure goes out as it is.
        const ReadingBudget::Share recognition = recognitionShare(qint64(picture.width()) * picture.height());
        document.pages = {m_recognizer->recognize(picture)};
    } else {
        throw ParseError::unsupported(extension);
    }
    DocumentParsing::requireText(document.pages);
    return document;
}

QCoro::Task<ParsedDocument> LocalParser::parse(const QUrl &url) const
{
    // The work holds its own copy of what it needs: the parser may go away while it runs.
    const LocalParser parser(m_recognizer, m_recognitionPixels);
    auto work = [parser, url] { return parser.parseNow(url); };
    ParsedDocument document = co_await Async::run(std::move(work));
    co_return document;
}

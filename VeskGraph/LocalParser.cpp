#include "VeskGraph/LocalParser.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"
#include "VeskCore/FileKinds.h"

#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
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

// The text of pages [from, to) of an open PDF.
QStringList pdfPageTexts(const PdfReader &pdf, int from, int to, const TextRecognizer &recognizer)
{
    QStringList pages;
    for (int index = from; index < to; ++index) {
        const std::optional<QString> text = pdf.pageText(index);
        if (!text) {
            pages.append(QString());
            continue;
        }
        if (Text::characterCount(Text::trimmedWhitespaceAndNewlines(*text)) > LocalParser::scanThreshold) {
            pages.append(*text);
            continue;
        }
        // A scan, or a page with little more than a number: its own short text gives way to
        // what recognition reads on the drawn page, or to nothing.
        QString recognised;
        if (const std::optional<QImage> image = pdf.renderPage(index)) {
            try {
                recognised = recognizer.recognize(*image);
            } catch (const std::exception &) {
                recognised.clear();
            }
        }
        pages.append(recognised);
    }
    return pages;
}

// Pages per worker when a long PDF is read on several at once: each worker opens the file for
// itself, which pays off only over a good run of pages.
constexpr int pdfPagesPerWorker = 48;

QStringList pdfPages(const QString &path, const TextRecognizer &recognizer)
{
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
    if (!pdf)
        throw ParseError::unreadable(QStringLiteral("not a PDF, or it's locked"));
    const int count = pdf->pageCount();
    const int workers = std::min(std::max(1, QThread::idealThreadCount()), count / pdfPagesPerWorker);
    if (workers <= 1)
        return pdfPageTexts(*pdf, 0, count, recognizer);
    // A long document (a manual of a thousand pages) would keep one core busy long after the
    // others are done: its pages are read in runs on several workers, each with its own reader
    // (a document may not be shared between threads), and put back in order.
    std::vector<std::pair<int, int>> runs;
    for (int w = 0; w < workers; ++w)
        runs.emplace_back(count * w / workers, count * (w + 1) / workers);
    const std::function<std::optional<QStringList>(const std::pair<int, int> &)> readRun =
        [&](const std::pair<int, int> &run) -> std::optional<QStringList> {
        if (run.first == 0)
            return pdfPageTexts(*pdf, run.first, run.second, recognizer);
        const std::unique_ptr<PdfReader> own = PdfReader::open(path);
        if (!own || own->pageCount() != count)
            return std::nullopt; // read below with the first reader
        return pdfPageTexts(*own, run.first, run.second, recognizer);
    };
    const QList<std::optional<QStringList>> parts = QtConcurrent::blockingMapped<QList<std::optional<QStringList>>>(runs, readRun);
    QStringList pages;
    pages.reserve(count);
    for (std::size_t i = 0; i < runs.size(); ++i)
        pages << (parts[qsizetype(i)] ? *parts[qsizetype(i)] : pdfPageTexts(*pdf, runs[i].first, runs[i].second, recognizer));
    return pages;
}

} // namespace

LocalParser::LocalParser() : LocalParser(TesseractRecognizer::shared()) {}

LocalParser::LocalParser(std::shared_ptr<const TextRecognizer> recognizer) : m_recognizer(std::move(recognizer)) {}

bool LocalParser::canRead(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
    return extension == QLatin1String("pdf") || plainTextExtensions().contains(extension)
        || richDocumentExtensions().contains(extension) || FileKinds::isImage(url);
}

ParsedDocument LocalParser::parseNow(const QUrl &url) const
{
    const QString extension = DocumentParsing::lowerExtension(url);
    const QString path = url.toLocalFile();
    ParsedDocument document;
    document.title = DocumentParsing::title(url);
    if (extension == QLatin1String("pdf")) {
        document.pages = pdfPages(path, *m_recognizer);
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
        QImage picture;
        try {
            picture = Pictures::load(path);
        } catch (const PictureLoadError &error) {
            throw ParseError::unreadable(error.description());
        }
        // A recognition failure goes out as it is.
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
    const LocalParser parser(m_recognizer);
    auto work = [parser, url] { return parser.parseNow(url); };
    ParsedDocument document = co_await Async::run(std::move(work));
    co_return document;
}

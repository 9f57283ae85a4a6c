#include "VeskGraph/LocalParser.h"

#include "Base/Async.h"
#include "Base/Text.h"
#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"
#include "Platform/TextRecognizer.h"
#include "VeskCore/FileKinds.h"

#include <QSet>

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

QStringList pdfPages(const QString &path, const TextRecognizer &recognizer)
{
    const std::unique_ptr<PdfReader> pdf = PdfReader::open(path);
    if (!pdf)
        throw ParseError::unreadable(QStringLiteral("not a PDF, or it's locked"));
    QStringList pages;
    const int count = pdf->pageCount();
    for (int index = 0; index < count; ++index) {
        const std::optional<QString> text = pdf->pageText(index);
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
        if (const std::optional<QImage> image = pdf->renderPage(index)) {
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

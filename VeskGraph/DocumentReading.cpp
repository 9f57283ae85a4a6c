#include "VeskGraph/DocumentReading.h"

#include "Base/Text.h"
#include "Platform/DocumentText.h"
#include "Platform/PdfReader.h"
#include "Platform/ReadingBudget.h"
#include "Platform/TextRecognizer.h"
#include "VeskCore/FileKinds.h"
#include "VeskGraph/DocumentParser.h"

#include <QSet>
#include <QUrl>

namespace DocumentReading {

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

} // namespace

QString tooLargeSentence()
{
    return QStringLiteral("The document is too large to be read.");
}

Kind kindOf(const QString &extension)
{
    if (extension == QLatin1String("pdf"))
        return Kind::pdf;
    if (plainTextExtensions().contains(extension))
        return Kind::plainText;
    if (richDocumentExtensions().contains(extension))
        return Kind::richDocument;
    if (FileKinds::isImage(QUrl(QStringLiteral("file:///a.") + extension)))
        return Kind::picture;
    return Kind::unsupported;
}

PdfPages::PdfPages(const QString &path, std::shared_ptr<const TextRecognizer> recognizer, qint64 recognitionPixels)
    : m_pdf(PdfReader::open(path)), m_recognizer(std::move(recognizer)), m_pixelsLeft(recognitionPixels)
{
    if (!m_pdf)
        throw ParseError::unreadable(QStringLiteral("not a PDF, or it's locked"));
}

PdfPages::~PdfPages() = default;

int PdfPages::count() const
{
    return m_pdf->pageCount();
}

QString PdfPages::page(int index)
{
    const std::optional<QString> text = m_pdf->pageText(index);
    if (!text)
        return QString();
    if (Text::characterCount(Text::trimmedWhitespaceAndNewlines(*text)) > scanThreshold)
        return *text;
    // A page that draws nothing holds no scan: it is not drawn (a hundred thousand such pages
    // cost a few bytes each in the file and would cost a recognition each).
    if (m_pdf->drawsNothing(index))
        return *text;
    // A scan, or a page with little more than a number: its own short text gives way to what
    // recognition reads on the drawn page, or to nothing. The page is measured before it is
    // drawn: past the document's ceiling nothing more is.
    const std::optional<QSize> size = m_pdf->renderPageSize(index);
    if (!size)
        return QString();
    m_pixelsLeft -= qint64(size->width()) * size->height();
    if (m_pixelsLeft < 0)
        throw ParseError::unreadable(tooLargeSentence());
    const std::optional<QImage> image = m_pdf->renderPage(index);
    if (!image)
        return QString();
    try {
        return m_recognizer->recognize(*image);
    } catch (const std::exception &) {
        return QString();
    }
}

QString readWhole(const QString &path, const QString &extension, const TextRecognizer &recognizer)
{
    switch (kindOf(extension)) {
    case Kind::plainText:
        // Read and decoding failures go out as they are.
        return DocumentText::readUtf8File(path);
    case Kind::richDocument:
        try {
            return DocumentText::readRichDocument(path);
        } catch (const DocumentReadError &error) {
            throw ParseError::unreadable(error.description());
        }
    case Kind::picture: {
        QImage picture;
        try {
            picture = Pictures::load(path);
        } catch (const PictureLoadError &error) {
            throw ParseError::unreadable(error.description());
        }
        // A recognition failure goes out as it is.
        return recognizer.recognize(picture);
    }
    case Kind::pdf:
    case Kind::unsupported:
        break;
    }
    throw ParseError::unsupported(extension);
}

} // namespace DocumentReading

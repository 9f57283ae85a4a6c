#pragma once

// Small documents written by the tests themselves: PDFs drawn with QPdfWriter (text pages and
// pages that only hold a picture of text), zip-based office files, pictures.
// Header-only: the test programs that use it link QtGui and libzip.

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "CraftedPdf.h"
#include "TextPdf.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>

namespace Fixtures {

// One PDF page: lines of real text, or (when `pictureText` is set) only a picture of that text.
struct PdfPage {
    QStringList lines = {};
    QString pictureText = {};
};

// A white picture with `text` drawn large in black.
inline QImage pictureOfText(const QString &text, QSize size = QSize(600, 160))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!text.isEmpty()) {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(size.height() / 3);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    }
    return image;
}

// Pages of 300 by 200 points (600 by 400 pixels when drawn for recognition).
inline void writePdf(const QString &path, const QList<PdfPage> &pages, QSizeF points = QSizeF(300, 200))
{
    PdfPages pdf(path, points, 12);
    for (const PdfPage &page : pages) {
        QPainter &painter = pdf.nextPage();
        if (!page.pictureText.isEmpty()) {
            painter.drawImage(QRectF(0, 0, 300, 80), pictureOfText(page.pictureText));
            continue;
        }
        for (qsizetype line = 0; line < page.lines.size(); ++line)
            painter.drawText(QPointF(20, 30 + 20 * line), page.lines[line]);
    }
    ASSERT_TRUE(pdf.finish());
}

// A PDF written object by object: `objects` are the bodies of objects 1, 2, …, object 1 being
// the catalog; the cross-reference table and trailer are added.
inline QByteArray pdfOf(const QList<QByteArray> &objects)
{
    return CraftedPdf::pdfOf(objects);
}

// A zip archive holding the given parts, stored as they are given.
inline void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// A Word document whose body is `bodyXml` (paragraphs in the "w" namespace).
inline void writeDocx(const QString &path, const QByteArray &bodyXml)
{
    writeZip(path, {{"[Content_Types].xml",
                     "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
                    {"word/document.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                         + bodyXml + "</w:body></w:document>"}});
}

// An OpenDocument text whose body is `textXml` (paragraphs in the "text" namespace).
inline void writeOdt(const QString &path, const QByteArray &textXml)
{
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                     "<office:automatic-styles><style>not text</style></office:automatic-styles>"
                     "<office:body><office:text>"
                         + textXml + "</office:text></office:body></office:document-content>"}});
}

} // namespace Fixtures

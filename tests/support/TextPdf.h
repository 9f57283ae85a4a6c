#pragma once

// PDFs made by tests and benchmarks: pages whose painter units are points, drawn in DejaVu Sans.
// Free of the test framework, so that benchmarks can use it too.

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace Fixtures {

class PdfPages {
public:
    PdfPages(const QString &path, QSizeF points, int pixelSize) : m_writer(path)
    {
        m_writer.setResolution(72); // one unit of the painter is one point
        m_writer.setPageSize(QPageSize(points, QPageSize::Point));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter.begin(&m_writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        m_painter.setFont(font);
    }

    // The painter of the next page.
    QPainter &nextPage()
    {
        if (m_pages++ > 0)
            m_writer.newPage();
        return m_painter;
    }

    // Writes the file out; false when it could not be written.
    bool finish() { return m_painter.end(); }

private:
    QPdfWriter m_writer;
    QPainter m_painter;
    int m_pages = 0;
};

struct TextPdfLayout {
    QSizeF points{300, 200};
    int pixelSize = 12;
    int lineStep = 20; // points from one line to the next; the first sits 30 points down
};

// A PDF with one page per list of lines.
inline bool writeTextPdf(const QString &path, const QList<QStringList> &pages, const TextPdfLayout &layout = {})
{
    PdfPages pdf(path, layout.points, layout.pixelSize);
    for (const QStringList &lines : pages) {
        QPainter &painter = pdf.nextPage();
        for (qsizetype line = 0; line < lines.size(); ++line)
            painter.drawText(QPointF(20, 30 + layout.lineStep * line), lines[line]);
    }
    return pdf.finish();
}

} // namespace Fixtures

#include "File_Veskaroon/DocViewer/PdfDocumentView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "Platform/PdfReader.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QPaintEvent>
#include <QRegularExpression>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr size_t keptImages = 8;

// The drawing size, lowered to the same pixel budget as every other page drawing, so a crafted
// page size cannot make us allocate gigabytes; empty when nothing is left to draw.
QSize withinBudget(QSize pixels)
{
    const double width = pixels.width();
    const double height = pixels.height();
    if (!(width >= 1 && height >= 1))
        return {};
    double scale = 1.0;
    scale = std::min(scale, PdfReader::maxSide / width);
    scale = std::min(scale, PdfReader::maxSide / height);
    scale = std::min(scale, std::sqrt(PdfReader::maxPixels / width / height));
    const QSize out(int(std::trunc(width * scale)), int(std::trunc(height * scale)));
    return out.width() >= 1 && out.height() >= 1 ? out : QSize();
}

} // namespace

PdfDocumentView::PdfDocumentView(const DocumentRef &ref, QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pdfDocument"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Brand::background());
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);

    // Damaged files show as an empty view; poppler need not print about them.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });

    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(ref.path);
    if (!document || document->isLocked())
        return;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setPaperColor(Qt::white);
    const int count = std::max(0, document->numPages());
    m_pageSizes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        QSizeF size = page ? page->pageSizeF() : QSizeF();
        if (!(std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0))
            size = QSizeF(612, 792);
        m_pageSizes.push_back(size);
    }
    m_document = std::move(document);

    // The requested page, counted from 1; 0 or below opens at the first page.
    if (ref.page) {
        const int index = std::max(0, *ref.page - 1);
        if (index < count)
            m_anchorPage = index;
    }

    // A found passage decides over the page. The page's text is read once and the tries are
    // looked for in it; only a page that holds one is searched for the areas to mark. The page
    // asked for goes first.
    if (ref.passage) {
        const QStringList tries = DocumentPassage::searchTexts(*ref.passage);
        static const QRegularExpression space(QStringLiteral("\\s+"));
        std::vector<int> order;
        order.reserve(size_t(count));
        order.push_back(m_anchorPage);
        for (int i = 0; i < count; ++i)
            if (i != m_anchorPage)
                order.push_back(i);
        for (int i : order) {
            if (tries.isEmpty() || i >= count || m_selection)
                break;
            std::unique_ptr<Poppler::Page> page = m_document->page(i);
            if (!page)
                continue;
            const QString text = page->text(QRectF()).replace(space, QStringLiteral(" "));
            for (const QString &wanted : tries) {
                if (!text.contains(wanted, Qt::CaseInsensitive))
                    continue;
                // Matches may run over a line break; a match over two lines gives two areas, so
                // all the areas of the match are marked.
                const QList<QRectF> areas = page->search(wanted, Poppler::Page::IgnoreCase | Poppler::Page::AcrossLines);
                if (areas.isEmpty())
                    continue;
                m_selection = Selection{i, areas};
                m_anchorPage = i;
                m_anchorPoints = std::max<qreal>(0, areas.first().top() - 24);
                break;
            }
        }
    }
    relayout();
}

PdfDocumentView::~PdfDocumentView() = default;

void PdfDocumentView::relayout()
{
    m_tops.clear();
    m_images.clear();
    if (m_pageSizes.empty()) {
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    qreal widest = 0;
    for (const QSizeF &size : m_pageSizes)
        widest = std::max(widest, size.width());
    const int available = std::max(1, viewport()->width() - 2 * margin);
    m_scale = available / widest;
    int top = margin;
    for (const QSizeF &size : m_pageSizes) {
        m_tops.push_back(top);
        top += int(std::ceil(size.height() * m_scale)) + margin;
    }
    m_contentHeight = top;
    m_placing = true;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    m_placing = false;
    scrollToAnchor();
}

void PdfDocumentView::scrollToAnchor()
{
    if (m_tops.empty())
        return;
    m_placing = true;
    const int page = std::clamp(m_anchorPage, 0, int(m_tops.size()) - 1);
    verticalScrollBar()->setValue(m_tops[size_t(page)] + int(std::round(m_anchorPoints * m_scale)) - margin / 2);
    m_placing = false;
    viewport()->update();
}

void PdfDocumentView::goToPage(int page, qreal pointsFromTop)
{
    if (m_pageSizes.empty())
        return;
    m_anchorPage = std::clamp(page, 0, pageCount() - 1);
    m_anchorPoints = std::max<qreal>(0, pointsFromTop);
    scrollToAnchor();
}

int PdfDocumentView::currentPage() const
{
    if (m_tops.empty())
        return 0;
    const int y = verticalScrollBar()->value() + margin / 2;
    // The last page whose top is at or above the view's top edge.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max(0, int(after - m_tops.begin()) - 1);
}

QRect PdfDocumentView::pageRect(int page) const
{
    if (page < 0 || size_t(page) >= m_tops.size())
        return {};
    const QSizeF points = m_pageSizes[size_t(page)];
    const int width = int(std::round(points.width() * m_scale));
    const int height = int(std::ceil(points.height() * m_scale));
    const int left = (viewport()->width() - width) / 2;
    return QRect(left, m_tops[size_t(page)], width, height);
}

void PdfDocumentView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PdfDocumentView::scrollContentsBy(int, int)
{
    // The user scrolled: what is at the top edge now is what a resize keeps in sight.
    if (!m_placing && !m_tops.empty()) {
        const int page = currentPage();
        m_anchorPage = page;
        m_anchorPoints = std::max<qreal>(0, (verticalScrollBar()->value() + margin / 2 - m_tops[size_t(page)]) / m_scale);
    }
    viewport()->update();
}

QImage PdfDocumentView::pageImage(int page, QSize pixels)
{
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if (it->first == page && it->second.size() == pixels) {
            m_images.splice(m_images.begin(), m_images, it);
            return m_images.front().second;
        }
    }
    std::unique_ptr<Poppler::Page> source = m_document->page(page);
    if (!source)
        return {};
    const QSizeF points = m_pageSizes[size_t(page)];
    const double xres = 72.0 * pixels.width() / points.width();
    const double yres = 72.0 * pixels.height() / points.height();
    QImage image = source->renderToImage(xres, yres, 0, 0, pixels.width(), pixels.height());
    if (image.isNull())
        return {};
    m_images.emplace_front(page, image);
    while (m_images.size() > keptImages)
        m_images.pop_back();
    return image;
}

void PdfDocumentView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Brand::background());
    if (!m_document)
        return;
    const int offset = verticalScrollBar()->value();
    const QRect visible = event->rect().translated(0, offset);
    const qreal ratio = devicePixelRatioF();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < pageCount(); ++i) {
        const QRect area = pageRect(i);
        if (!area.intersects(visible))
            continue;
        const QRect onScreen = area.translated(0, -offset);
        const QSize pixels = withinBudget((QSizeF(area.size()) * ratio).toSize());
        const QImage image = pixels.isEmpty() ? QImage() : pageImage(i, pixels);
        if (image.isNull())
            painter.fillRect(onScreen, Qt::white);
        else
            painter.drawImage(onScreen, image);
        if (m_selection && m_selection->page == i) {
            // Multiplied, so the text stays dark under the mark.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            const QColor mark = Brand::yellow100;
            for (const QRectF &points : m_selection->areas) {
                const QRectF rect(onScreen.left() + points.left() * m_scale, onScreen.top() + points.top() * m_scale,
                                  points.width() * m_scale, points.height() * m_scale);
                painter.fillRect(rect, mark);
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

#include "File_Veskaroon/DocViewer/PdfDocumentView.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/DocViewer/DocumentViewer.h"
#include "Base/RegularFile.h"
#include "Platform/PdfReader.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QPaintEvent>
#include <QRegularExpression>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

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

// How many words of the passage are compared.
qsizetype pdfPassageWordCount(const QString &passage)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    qsizetype count = 0;
    for (const QString &word : passage.split(space, Qt::SkipEmptyParts))
        if (!DocumentPassage::comparable(word).isEmpty())
            ++count;
    return count;
}

// The marked areas of the words from the span's first to its last: one area a line.
QList<QRectF> pdfPassageAreas(const std::vector<std::unique_ptr<Poppler::TextBox>> &boxes, const DocumentPassage::Span &span)
{
    QList<QRectF> areas;
    QRectF line;
    for (qsizetype k = span.first; k <= span.last && k < qsizetype(boxes.size()); ++k) {
        const QRectF box = boxes[size_t(k)]->boundingBox();
        if (line.isNull()) {
            line = box;
            continue;
        }
        // The same line: the boxes overlap by more than half the lower one's height, left to right.
        const qreal overlap = std::min(line.bottom(), box.bottom()) - std::max(line.top(), box.top());
        if (overlap > std::min(line.height(), box.height()) / 2 && box.left() >= line.left()) {
            line = line.united(box);
        } else {
            areas << line;
            line = box;
        }
    }
    if (!line.isNull())
        areas << line;
    return areas;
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

    // Only a regular file, opened without blocking: a FIFO in a document's place must not hang
    // the window. Poppler reads the file opened and checked here.
    std::optional<Files::RegularFile> file;
    try {
        file.emplace(Files::RegularFile::open(ref.path));
    } catch (const Files::FileError &) {
        return;
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file->reopenPath());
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

    // A found passage decides over the page. The page asked for goes first; the search ends at
    // the first page that holds nearly all of the passage, else the page that holds most of it wins.
    if (ref.passage) {
        const qsizetype wanted = pdfPassageWordCount(*ref.passage);
        std::vector<int> order;
        order.reserve(size_t(count));
        order.push_back(m_anchorPage);
        for (int i = 0; i < count; ++i)
            if (i != m_anchorPage)
                order.push_back(i);
        qsizetype bestMatched = 0;
        for (int i : order) {
            if (wanted == 0 || i >= count)
                break;
            std::unique_ptr<Poppler::Page> page = m_document->page(i);
            if (!page)
                continue;
            // One box a word (a styled run, or a piece of a word hyphenated at a line end, is a box
            // of its own), in reading order.
            const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page->textList();
            QStringList words;
            words.reserve(qsizetype(boxes.size()));
            for (const auto &box : boxes)
                words << box->text();
            const std::optional<DocumentPassage::Span> span = DocumentPassage::find(words, *ref.passage);
            if (!span || span->matched <= bestMatched)
                continue;
            bestMatched = span->matched;
            m_selection = Selection{i, pdfPassageAreas(boxes, *span)};
            m_anchorPage = i;
            m_centreOnPassage = true;
            if (span->matched * 5 >= wanted * 4)
                break;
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
    if (m_centreOnPassage && m_selection && !m_selection->areas.isEmpty()) {
        QRectF passage;
        for (const QRectF &area : m_selection->areas)
            passage = passage.united(area);
        const int height = viewport()->height();
        const qreal top = m_tops[size_t(page)] + passage.top() * m_scale;
        const qreal bottom = m_tops[size_t(page)] + passage.bottom() * m_scale;
        // In the middle of the view; a passage taller than the view opens at its first line.
        const qreal target = bottom - top > height ? top - margin : (top + bottom - height) / 2;
        // The passage's page stays the one at the top edge: a passage near its page's top shows
        // under that top rather than under the end of the page before.
        verticalScrollBar()->setValue(int(std::round(std::max<qreal>(target, m_tops[size_t(page)] - margin / 2))));
    } else {
        verticalScrollBar()->setValue(m_tops[size_t(page)] + int(std::round(m_anchorPoints * m_scale)) - margin / 2);
    }
    m_placing = false;
    viewport()->update();
}

void PdfDocumentView::goToPage(int page, qreal pointsFromTop)
{
    if (m_pageSizes.empty())
        return;
    m_centreOnPassage = false;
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
        m_centreOnPassage = false;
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

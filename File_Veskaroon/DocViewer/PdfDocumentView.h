#pragma once

// A PDF shown as one continuous column of pages scaled to the width of the view, on the brand
// background. It opens at the reference's page (1-based; 0 or below means the first) and, when the
// reference carries a passage, finds the whole passage (however the page styles, breaks or
// hyphenates it) and marks it line by line, in the middle of the view where it opens. Pages are drawn as they come into view,
// a few kept at hand. A file that is not a readable PDF leaves the view empty.

#include "File_Veskaroon/DocViewer/DocumentRef.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Poppler {
class Document;
}

class PdfDocumentView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Space around and between the pages, in pixels.
    static constexpr int margin = 12;

    explicit PdfDocumentView(const DocumentRef &ref, QWidget *parent = nullptr);
    ~PdfDocumentView() override;

    bool isOpen() const { return m_document != nullptr; }
    int pageCount() const { return int(m_pageSizes.size()); }

    // The page (0-based) whose area holds the top edge of the view; 0 for an empty view.
    int currentPage() const;

    // The marked passage: its page and its areas on that page, in points from the top left.
    struct Selection {
        int page = 0;
        QList<QRectF> areas;
    };
    const std::optional<Selection> &selection() const { return m_selection; }

    // Shows `page` (0-based) with `pointsFromTop` of it above the view's top edge.
    void goToPage(int page, qreal pointsFromTop = 0);

    // Where a page sits in the current layout, in content pixels.
    QRect pageRect(int page) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void scrollToAnchor();
    QImage pageImage(int page, QSize pixels);

    std::unique_ptr<Poppler::Document> m_document;
    std::vector<QSizeF> m_pageSizes;
    std::optional<Selection> m_selection;
    // Pixels per point, and each page's top edge in content pixels.
    qreal m_scale = 1.0;
    std::vector<int> m_tops;
    int m_contentHeight = 0;
    // What the view keeps in sight through resizes: a page and how far down it, in points.
    int m_anchorPage = 0;
    qreal m_anchorPoints = 0;
    bool m_placing = false;
    // The found passage is kept in the middle of the view until the user scrolls.
    bool m_centreOnPassage = false;
    // Recently drawn pages, newest first.
    std::list<std::pair<int, QImage>> m_images;
};

/*
 * A layout that fills rows from left to right and wraps when the next item does not fit, and a
 * label that cuts its text to a number of lines. Both measuring and placing go through arrange():
 * heightForWidth() runs it without moving anything and setGeometry() runs it to place the items,
 * so the two follow the same rules. Items from index m_firstTrailing on form a group pushed to the
 * right end of their row. In the label, shownLines() likewise feeds both the height and the
 * painting.
 */
#include "File_Veskaroon/Results/WrapLayout.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

WrapLayout::WrapLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

WrapLayout::~WrapLayout()
{
    // Deletes the layout items only; the widgets belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addTrailing(QWidget *widget)
{
    // The boundary is recorded before the widget is appended, so it is the widget's own index.
    // Whatever is appended later falls in the trailing group as well.
    if (m_firstTrailing < 0)
        m_firstTrailing = int(m_items.size());
    addWidget(widget);
}

void WrapLayout::addItem(QLayoutItem *item) { m_items.append(item); }

void WrapLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    const int at = index < 0 || index > m_items.size() ? int(m_items.size()) : index;
    // Inserting at or before the boundary moves it along, so the new widget joins the leading
    // group: with the boundary at 2, an insert at 2 makes it 3.
    if (m_firstTrailing >= at)
        ++m_firstTrailing;
    m_items.insert(at, new QWidgetItem(widget));
    invalidate();
}

int WrapLayout::count() const { return int(m_items.size()); }

QLayoutItem *WrapLayout::itemAt(int index) const { return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr; }

QLayoutItem *WrapLayout::takeAt(int index)
{
    // The null result is what ends the destructor's loop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Keeps the boundary on the same item. When the first trailing item itself is taken, the next
    // one moves into its index, and only if none follows is the group dropped.
    if (m_firstTrailing > index)
        --m_firstTrailing;
    else if (m_firstTrailing == index && index == m_items.size() - 1)
        m_firstTrailing = -1;
    return m_items.takeAt(index);
}

Qt::Orientations WrapLayout::expandingDirections() const { return {}; }

bool WrapLayout::hasHeightForWidth() const { return true; }

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// Each item can have a row to itself, so the widest single minimum is enough. Hidden items count
// as empty and are skipped.
QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// The preferred size puts everything on one row: widths 50, 30 and 40 with a gap of 8 give 136.
QSize WrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width ? spacing() : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    // Lines of (item, size); each item gets its size hint, no wider than the line.
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    // Starts with one empty row so that last() is valid. If no item is visible it stays empty and
    // adds no height.
    QList<QList<Placed>> lines(1);
    int used = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // The width is settled before the height, because a label squeezed into a narrower row
        // needs more lines. An item never goes below its minimum, even if it then sticks out of
        // the row.
        size.setWidth(qMin(size.width(), qMax(area.width(), item->minimumSize().width())));
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        // In a width of 200 with a gap of 8, items of 120 and 60 use 188, so one of 50 starts a
        // new row. The first item of a row is accepted at any width, which avoids empty rows.
        if (!lines.last().isEmpty() && used + gap + size.width() > area.width()) {
            lines.append(QList<Placed>());
            used = 0;
        }
        used += (lines.last().isEmpty() ? 0 : gap) + size.width();
        lines.last().append({item, size});
    }
    int y = area.y();
    for (const QList<Placed> &line : lines) {
        if (line.isEmpty())
            continue;
        int lineHeight = 0;
        int leadingWidth = 0;
        int trailingWidth = 0;
        for (const Placed &placed : line) {
            lineHeight = qMax(lineHeight, placed.size.height());
            const bool trailing = m_firstTrailing >= 0 && m_items.indexOf(placed.item) >= m_firstTrailing;
            int &width = trailing ? trailingWidth : leadingWidth;
            width += (width ? gap : 0) + placed.size.width();
        }
        if (apply) {
            int x = area.x();
            // QRect::right() is the last pixel inside, hence the + 1. In a width of 200, trailing
            // items of 40 and 50 with a gap of 8 take 98, start at 102 and end at 200.
            int trailingX = area.right() + 1 - trailingWidth;
            for (const Placed &placed : line) {
                const bool trailing = m_firstTrailing >= 0 && m_items.indexOf(placed.item) >= m_firstTrailing;
                int &at = trailing ? trailingX : x;
                if (trailing)
                    at = qMax(at, x); // never over the leading group
                // Centres each item in its row: one 20 high in a row of 30 starts 5 lower.
                const int top = y + (lineHeight - placed.size.height()) / 2;
                placed.item->setGeometry(QRect(QPoint(at, top), placed.size));
                at += placed.size.width() + gap;
                if (trailing)
                    x = qMax(x, at);
            }
        }
        y += lineHeight + gap;
    }
    const QMargins margins = contentsMargins();
    // The loop adds a gap after each row, so the last one is taken off: two rows of 20 with a gap
    // of 8 advance y by 56 and give 48.
    return y - area.y() - (y > area.y() ? gap : 0) + margins.top() + margins.bottom();
}

// The tooltip is set only here, so a caller that changes the text later has to set the tooltip
// too.
FitLabel::FitLabel(const QString &text, int maxLines, QWidget *parent) : QLabel(parent), m_maxLines(qMax(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setToolTip(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

// Room for about six characters, whatever the text, so a long name cannot force its column wider.
QSize FitLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().averageCharWidth() * 6 + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

QSize FitLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int natural = fontMetrics().horizontalAdvance(text()) + 2 + margins.left() + margins.right();
    return QSize(natural, hasHeightForWidth() ? heightForWidth(natural) : minimumSizeHint().height());
}

bool FitLabel::hasHeightForWidth() const { return m_maxLines > 1; }

int FitLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int lines = qMax<qsizetype>(1, shownLines(width - margins.left() - margins.right()).size());
    // The last line needs its height but no spacing after it: two lines with height 16 and spacing
    // 18 take 34.
    return int(lines - 1) * fontMetrics().lineSpacing() + fontMetrics().height() + margins.top() + margins.bottom();
}

QStringList FitLabel::shownLines(int width) const
{
    const QString whole = text();
    if (width <= 0)
        return {whole};
    if (m_maxLines == 1)
        return {fontMetrics().elidedText(whole, Qt::ElideMiddle, width)};
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and ends in an ellipsis if that is
        // too wide; earlier lines keep what the text layout gave them.
        if (lines.size() + 1 == m_maxLines) {
            lines << fontMetrics().elidedText(whole.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

void FitLabel::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect();
    const QStringList lines = shownLines(area.width());
    // When the whole text fits on one line the label draws itself, selection and all.
    if (lines.size() == 1 && lines.first() == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    int y = area.y();
    for (const QString &line : lines) {
        // Trimmed because a wrapped line can still carry the space it was broken at.
        painter.drawText(QRect(area.x(), y, area.width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, line.trimmed());
        y += fontMetrics().lineSpacing();
    }
}

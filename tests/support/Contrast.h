#pragma once

// How well drawn text stands out from what is behind it, by the contrast ratio of relative
// luminances (1 for one colour, 21 for black on white; 4.5 is the usual floor for body text).

#include <QAbstractItemView>
#include <QColor>
#include <QHeaderView>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Contrast {

inline double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what is drawn in `area` of `image`: its most common colour is the background,
// the pixel that differs from it most is the ink.
inline double ofArea(const QImage &image, const QRect &area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(rgb.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[rgb.pixel(x, y)];
    if (counts.isEmpty())
        return 1.0;
    const QRgb background = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                                              [](const auto &a, const auto &b) { return a.second < b.second; })
                                ->first;
    double best = 1.0;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
        best = std::max(best, ratio(QColor(background), QColor(*it)));
    return best;
}

// The texts of `root`'s labels, as drawn now, whose contrast with what is behind them is below
// `floor`, each as "name 'text' (ratio)". Only the part of a label that is on screen counts; a
// label scrolled out of view, hidden behind another, or in another window is passed over.
inline QStringList unreadableLabels(QWidget &root, double floor = 4.5)
{
    const QImage drawn = root.grab().toImage();
    QStringList out;
    for (QLabel *label : root.findChildren<QLabel *>()) {
        // A label of another window (a dialog opened over `root`) is not in root's picture.
        if (label->text().trimmed().isEmpty() || !label->isVisibleTo(&root) || label->window() != root.window())
            continue;
        const QRect seen = label->visibleRegion().boundingRect();
        if (seen.height() < label->fontMetrics().height() || seen.width() < 8)
            continue;
        const double found = ofArea(drawn, seen.translated(label->mapTo(&root, QPoint(0, 0))));
        if (found < floor)
            out << QStringLiteral("%1 '%2' (%3)").arg(label->objectName(), label->text().left(60)).arg(found, 0, 'f', 2);
    }
    return out;
}

// The items of `root`'s lists, trees and tables, as drawn now, whose text stands out from its
// row by less than `floor`, each as "view 'text' (ratio)": what a view draws from its model
// (the item's foreground or the palette) is measured where it is drawn. A cell that holds a widget
// of its own is left to the label check; a symbol before the text is left out of the measure.
inline QStringList unreadableItems(QWidget &root, double floor = 4.5)
{
    const QImage drawn = root.grab().toImage();
    QStringList out;
    for (QAbstractItemView *view : root.findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QHeaderView *>(view) || !view->isVisibleTo(&root) || view->window() != root.window()
            || !view->model())
            continue;
        QWidget *viewport = view->viewport();
        const QRect shown = viewport->visibleRegion().boundingRect();
        const QAbstractItemModel *model = view->model();
        // Breadth first over what the view shows: the top rows and the children of open rows.
        QList<QModelIndex> parents{QModelIndex()};
        int measured = 0;
        while (!parents.isEmpty() && measured < 400) {
            const QModelIndex parent = parents.takeFirst();
            for (int row = 0; row < model->rowCount(parent) && measured < 400; ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    if (column == 0 && model->hasChildren(index))
                        parents << index;
                    const QString text = index.data(Qt::DisplayRole).toString().trimmed();
                    if (text.isEmpty() || view->indexWidget(index))
                        continue;
                    QRect cell = view->visualRect(index);
                    if (!index.data(Qt::DecorationRole).isNull())
                        cell.setLeft(cell.left() + view->iconSize().width() + 6);
                    cell = cell.intersected(shown);
                    if (cell.height() < view->fontMetrics().height() / 2 || cell.width() < 8)
                        continue;
                    ++measured;
                    const double found = ofArea(drawn, cell.translated(viewport->mapTo(&root, QPoint(0, 0))));
                    if (found < floor)
                        out << QStringLiteral("%1 '%2' (%3)").arg(view->objectName(), text.left(60)).arg(found, 0, 'f', 2);
                }
            }
        }
    }
    return out;
}

} // namespace Contrast

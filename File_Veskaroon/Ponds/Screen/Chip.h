#pragma once

// The small capsule label of the pond screens: a text shown verbatim, an optional symbol before
// it and a fill, outlined in ink. The brand kit's chip, taking the pond screens' fixed fills and
// their pale blue, which follows the appearance.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"

#include <QColor>
#include <QString>

#include <optional>

class Chip : public BrandChip {
    Q_OBJECT
public:
    Chip(const QString &text, std::optional<QString> symbol, QColor fill, QWidget *parent = nullptr);

    // The fill as drawn now.
    QColor fill() const { return chipFill().resolved(); }
    void setChip(const QString &text, std::optional<QString> symbol, QColor fill);

    // The palette's pale blue (the blue card colour of the appearance shown), whose label is
    // drawn in the adaptive ink.
    static QColor paleBlue() { return Brand::blueCard(); }
};

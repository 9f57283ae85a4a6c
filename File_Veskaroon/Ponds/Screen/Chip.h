#pragma once

// The small capsule label of the pond screens: a text shown verbatim, an optional symbol before
// it and a fill, outlined in ink.

#include "File_Veskaroon/Brand/Brand.h"

#include <QColor>
#include <QLabel>
#include <QString>

#include <optional>

class Chip : public QLabel {
    Q_OBJECT
public:
    Chip(const QString &text, std::optional<QString> symbol, QColor fill, QWidget *parent = nullptr);

    const std::optional<QString> &symbol() const { return m_symbol; }
    QColor fill() const { return m_fill; }
    void setChip(const QString &text, std::optional<QString> symbol, QColor fill);

    // The palette's pale blue, whose label is drawn in the adaptive ink.
    static QColor paleBlue() { return Brand::water50; }

private:
    std::optional<QString> m_symbol;
    QColor m_fill;
};

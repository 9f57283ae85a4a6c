#include "File_Veskaroon/Ponds/Screen/Chip.h"

namespace {

// The pale blue follows the appearance; every other fill is the fixed colour it names.
BrandFill pondChipFill(const QColor &fill)
{
    if (fill == Brand::color(Brand::Surface::blueCard, false) || fill == Brand::color(Brand::Surface::blueCard, true))
        return Brand::Surface::blueCard;
    return fill;
}

} // namespace

Chip::Chip(const QString &text, std::optional<QString> symbol, QColor fill, QWidget *parent)
    : BrandChip(text, std::move(symbol), pondChipFill(fill), parent)
{
}

void Chip::setChip(const QString &text, std::optional<QString> symbol, QColor fill)
{
    BrandChip::setChip(text, std::move(symbol), pondChipFill(fill));
}

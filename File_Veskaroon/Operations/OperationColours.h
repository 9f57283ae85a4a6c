#pragma once

// The colours the operation screens draw with, by their brand names: the fixed brand colours, and
// the surface and text colours that resolve in the appearance shown when they are read (so a
// screen that restyles itself on Brand::notifier()->changed follows the appearance).

#include "File_Veskaroon/Brand/Brand.h"

#include <QBrush>
#include <QColor>

namespace OperationColours {

// A surface or text colour of the appearance shown at the moment it is read.
struct Surface {
    Brand::Surface surface;
    operator QColor() const { return Brand::color(surface); }
    operator QBrush() const { return QBrush(Brand::color(surface)); }
};

inline constexpr Surface ink{Brand::Surface::ink};
inline constexpr Surface softInk{Brand::Surface::softInk};
inline constexpr Surface card{Brand::Surface::card};
inline constexpr Surface paleCard{Brand::Surface::paleCard};
inline constexpr Surface blueCard{Brand::Surface::blueCard};
inline constexpr Surface greenCard{Brand::Surface::greenCard};
inline constexpr Surface background{Brand::Surface::background};
inline const QColor &green50 = Brand::green50;
inline const QColor &green100 = Brand::green100;
inline const QColor &green300 = Brand::green300;
inline const QColor &yellow50 = Brand::yellow50;
inline const QColor &pink50 = Brand::pink50;
inline const QColor &pink200 = Brand::pink200;
inline const QColor &water300 = Brand::water300;
inline const QColor &outline = Brand::outline;

// "#rrggbb" for style sheets.
inline QString css(const QColor &c) { return c.name(QColor::HexRgb); }
} // namespace OperationColours

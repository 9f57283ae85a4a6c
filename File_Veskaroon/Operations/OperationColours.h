#pragma once

// The palette colours the operation screens draw with (light appearance). The application's brand
// palette replaces these once the screens follow the appearance.

#include <QColor>

namespace OperationColours {
inline const QColor ink{0x13, 0x40, 0x5E};
inline const QColor softInk{0x0E, 0x5E, 0x8B};
inline const QColor card{0xFF, 0xFF, 0xFF};
inline const QColor paleCard{0xEE, 0xFB, 0xFF};
inline const QColor blueCard{0xD3, 0xF3, 0xFD};
inline const QColor greenCard{0xC9, 0xF2, 0xA4};
inline const QColor background{0xEE, 0xFB, 0xFF};
inline const QColor green50{0xC9, 0xF2, 0xA4};
inline const QColor green100{0xA6, 0xE6, 0x6F};
inline const QColor green300{0x46, 0x93, 0x1B};
inline const QColor yellow50{0xFF, 0xE2, 0x7A};
inline const QColor pink50{0xFF, 0xD3, 0xE6};
inline const QColor pink200{0xFF, 0x7F, 0xB4};
inline const QColor water300{0x2F, 0xB6, 0xE8};
inline const QColor outline{0x0A, 0x2A, 0x40};

// "#rrggbb" for style sheets.
inline QString css(const QColor &c) { return c.name(QColor::HexRgb); }
} // namespace OperationColours

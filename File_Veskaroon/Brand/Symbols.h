#pragma once

// The symbols of the interface: one table from the symbol names the screens use ("lock.fill",
// "doc.on.doc", ...) to the lucide icons bundled under qrc:/brand/symbols/, drawn as crisp outlines
// in any colour.
//
// Screens name a symbol by setting the "symbol" property of a widget or an action; once
// installSymbolDrawing has run, every such object shows the symbol drawn:
// - a button or an action gets it as its icon;
// - a label without text, or holding only a one-character placeholder glyph, shows it as its
//   picture, as large as the label's fixed size or its font's line;
// - a label with text shows it before the text.
// The colour is the "symbolColor" property when set, else the object's own text colour, so the
// symbols follow the appearance. Containers that carry the name for their child leave it alone.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QObject;

namespace Symbols {

// The lucide icon (file name without ".svg") for a symbol name; empty when the table lacks it.
QString iconName(const QString &symbol);
// Every symbol name of the table.
QStringList knownSymbols();
// The symbol drawn in `color` into a square of `size` device-independent pixels at `ratio`
// device pixels each; a null pixmap for an unknown name.
QPixmap pixmap(const QString &symbol, int size, const QColor &color, qreal ratio = 1.0);
// The symbol as an icon in `color` (normal and disabled looks); a null icon for an unknown name.
QIcon icon(const QString &symbol, const QColor &color);
// The same, drawn in `selected` where a view shows it on its selection highlight (QIcon::Selected),
// so a chosen row keeps its symbol in sight.
QIcon icon(const QString &symbol, const QColor &color, const QColor &selected);

// Draws the symbol that `object`'s "symbol" property names, now (see above).
void draw(QObject *object);
// From now on every widget and action of the application draws the symbol its "symbol" property
// names, again whenever the name, the palette or the appearance changes. Main thread; idempotent.
void installSymbolDrawing();

} // namespace Symbols

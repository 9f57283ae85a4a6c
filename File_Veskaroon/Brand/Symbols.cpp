/*
 * Draws named symbols on actions, buttons, labels and cartoon tiles from SVG resources tinted to
 * the wanted colour. An object asks for one through its "symbol" property; an application-wide
 * event filter sees that change, or a new palette, style or font, and passes the object to
 * Symbols::draw(). That sets an icon or a picture, or reserves a margin beside a label's words,
 * and the filter then paints the symbol there after the label's own painting. What was drawn and
 * how much margin was added is kept in properties on the object itself. Rendered pictures go
 * through QPixmapCache.
 */
#include "File_Veskaroon/Brand/Symbols.h"

#include "File_Veskaroon/Brand/Brand.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

struct Entry {
    const char *symbol;
    const char *icon;
};

// Symbol name → lucide icon. Where lucide has no drawing of the same thing, the closest one is
// chosen here once (noted beside it); filled and outlined variants share one outline drawing.
constexpr Entry table[] = {
    {"arrow.clockwise", "rotate-cw"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.left.and.arrow.down.right", "maximize-2"},
    {"arrow.up.circle.fill", "circle-arrow-up"},
    {"arrow.up.forward.app", "square-arrow-out-up-right"},
    {"brain.head.profile", "brain"},
    {"bubble.left.and.bubble.right", "messages-square"},
    {"bubble.left.and.bubble.right.fill", "messages-square"},
    {"building.columns.fill", "landmark"},
    {"calendar", "calendar"},
    {"chart.bar.fill", "chart-column"},
    {"checklist", "list-checks"},
    {"checkmark", "check"},
    {"checkmark.circle.fill", "circle-check"},
    {"checkmark.icloud.fill", "cloud-check"},
    {"checkmark.seal", "badge-check"},
    {"checkmark.seal.fill", "badge-check"},
    {"checkmark.shield", "shield-check"},
    {"chevron.down", "chevron-down"},
    {"chevron.right", "chevron-right"},
    {"circle.dotted", "circle-dashed"},
    {"circle.hexagongrid", "shapes"},      // no hexagon grid: a cluster of shapes, for "things"
    {"circle.hexagongrid.fill", "shapes"}, // as above
    {"clock", "clock"},
    {"clock.arrow.circlepath", "history"},
    {"cloud", "cloud"},
    {"cloud.fill", "cloud"},
    {"curlybraces", "braces"},
    {"doc.fill", "file"},
    {"doc.on.doc", "copy"},
    {"doc.on.doc.fill", "files"},
    {"doc.questionmark", "file-question-mark"},
    {"doc.text", "file-text"},
    {"drop", "droplet"},
    {"drop.fill", "droplet"},
    {"ellipsis.circle", "circle-ellipsis"},
    {"equal.circle", "circle-equal"},
    {"equal.circle.fill", "circle-equal"},
    {"exclamationmark.bubble", "message-circle-warning"},
    {"exclamationmark.circle", "circle-alert"},
    {"exclamationmark.circle.fill", "circle-alert"},
    {"exclamationmark.triangle", "triangle-alert"},
    {"exclamationmark.triangle.fill", "triangle-alert"},
    {"eye.slash.fill", "eye-off"},
    {"eye.trianglebadge.exclamationmark", "scan-eye"}, // no eye with a warning badge: an eye in a frame
    {"film", "film"},
    {"film.stack", "film"},
    {"folder", "folder"},
    {"folder.badge.gearshape", "folder-cog"},
    {"folder.fill", "folder"},
    {"fork.knife", "utensils"},
    {"gearshape", "settings"},
    {"hand.point.left", "pointer"},         // no hand pointing left: the pointing hand
    {"hand.point.up.left", "pointer"},      // as above
    {"hand.point.up.left.fill", "pointer"}, // as above
    {"hand.raised.fill", "hand"},
    {"icloud", "cloud"},
    {"info.circle.fill", "info"},
    {"laptopcomputer", "laptop"},
    {"laptopcomputer.and.arrow.down", "hard-drive-download"}, // no laptop with an arrow: a download to disk
    {"line.3.horizontal.decrease.circle", "list-filter"},
    {"link", "link"},
    {"lock.fill", "lock"},
    {"lock.laptopcomputer", "laptop"}, // no laptop with a lock: the laptop
    {"lock.shield.fill", "shield"},    // no shield with a lock: the shield
    {"magnifyingglass", "search"},
    {"minus.circle", "circle-minus"},
    {"person.crop.circle", "circle-user"},
    {"plus", "plus"},
    {"plus.circle", "circle-plus"},
    {"plus.circle.fill", "circle-plus"},
    {"point.3.connected.trianglepath.dotted", "waypoints"},
    {"progress", "loader"},
    {"puzzlepiece.extension.fill", "puzzle"},
    {"questionmark", "circle-question-mark"},
    {"rectangle.fill.on.rectangle.fill", "square-stack"}, // no pair of filled bars: stacked squares
    {"scope", "crosshair"},
    {"shippingbox.fill", "package"},
    {"shuffle", "shuffle"},
    {"slider.horizontal.3", "sliders-horizontal"},
    {"square.and.arrow.up", "share"},
    {"square.and.pencil", "square-pen"},
    {"square.split.2x2", "layout-grid"},
    {"square.stack.3d.up", "layers"},
    {"stop.circle.fill", "circle-stop"},
    {"stop.fill", "square"},
    {"tablecells.fill", "table"},
    {"text.append", "text-quote"}, // no text with an appended line: quoted lines
    {"tray.and.arrow.down.fill", "inbox"},
    {"trash", "trash-2"},
    {"trophy.fill", "trophy"},
    {"wand.and.stars", "wand-sparkles"},
    {"water.waves", "waves"},
};

const QHash<QString, QString> &lookup()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Entry &e : table)
            m.insert(QString::fromLatin1(e.symbol), QString::fromLatin1(e.icon));
        return m;
    }();
    return map;
}

QByteArray svgSource(const QString &icon)
{
    static QHash<QString, QByteArray> cache;
    auto found = cache.constFind(icon);
    if (found != cache.constEnd())
        return *found;
    QFile file(QStringLiteral(":/brand/symbols/") + icon + QStringLiteral(".svg"));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    // A file that cannot be opened is remembered as empty data, so it is not tried again and
    // pixmap() returns a null picture for it.
    cache.insert(icon, data);
    return data;
}

// The first property is set by whoever wants a symbol, the other two by draw(). Setting those two
// raises property events as well, which the filter passes over because it reacts to "symbol" and
// "symbolColor" alone.
constexpr const char *symbolProperty = "symbol";
constexpr const char *drawnProperty = "_symbolDrawn";   // the name and colour drawn last
constexpr const char *marginProperty = "_symbolMargin"; // room added before a label's text

QColor colourFor(QObject *object)
{
    // The object's own colour wins if it is valid. Otherwise buttons use their button text colour
    // and other widgets their foreground role; an action has no palette and takes the brand's ink.
    const QVariant given = object->property("symbolColor");
    if (given.canConvert<QColor>() && given.value<QColor>().isValid())
        return given.value<QColor>();
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        if (qobject_cast<QAbstractButton *>(widget))
            return widget->palette().color(QPalette::ButtonText);
        return widget->palette().color(widget->foregroundRole());
    }
    return Brand::ink();
}

int labelSymbolSize(QLabel *label)
{
    const QSize fixed = label->minimumSize();
    // Equal minimum and maximum sizes mean a fixed label: its shorter side less 4 is used, so 28
    // by 32 gives 24, and 10 by 10 gives the floor of 8. Other labels follow their font height,
    // from 12 up.
    if (fixed == label->maximumSize() && fixed.width() > 0 && fixed.height() > 0)
        return std::max(8, std::min(fixed.width(), fixed.height()) - 4);
    return std::max(12, QFontMetrics(label->font()).height());
}

// A label holding nothing but a stand-in glyph (an emoji, "!", "⌕") until the symbol is drawn.
bool isPlaceholder(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Code points are counted, not UTF-16 units, because an emoji outside the basic plane takes
    // two units. A single letter counts as a placeholder too.
    return trimmed.isEmpty() || trimmed.toUcs4().size() <= 1;
}

class SymbolDrawer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DynamicPropertyChange:
            // The property is not checked for a value here, because removing the symbol must also
            // reach draw(), which then takes back the margin it gave a label.
            if (static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == symbolProperty ||
                static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "symbolColor")
                redraw(watched);
            break;
        case QEvent::Polish:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
            // These events can change the colour or the font height, and with it the room a label
            // needs.
            if (watched->property(symbolProperty).isValid())
                redraw(watched);
            break;
        case QEvent::Paint:
            // A label whose text replaced the drawn picture since gets room for the symbol now.
            if (auto *label = qobject_cast<QLabel *>(watched); label && label->property(marginProperty).toInt() == 0 &&
                                                             label->pixmap().isNull() &&
                                                             lookup().contains(label->property(symbolProperty).toString()))
                redraw(label);
            // A margin above 0 is set by draw() on labels alone, and the tile is known by its
            // class name, so both are widgets and the cast holds. This runs after the redraw
            // above, so a label that has just got its room shows its symbol in the same paint.
            if (watched->property(marginProperty).toInt() > 0 || watched->inherits("CartoonCard"))
                return paintOver(static_cast<QWidget *>(watched), event);
            break;
        default:
            break;
        }
        return false;
    }

    void redraw(QObject *object)
    {
        // Drawing sets properties, icons, text and margins, which raise events that come back
        // through this filter; the flag keeps them from starting a second drawing inside the
        // first.
        if (m_drawing)
            return;
        m_drawing = true;
        Symbols::draw(object);
        // QApplication::allWidgets() does not list actions, and they get no palette events, so
        // they are remembered here for a change of brand.
        if (auto *action = qobject_cast<QAction *>(object))
            m_actions.append(action);
        m_drawing = false;
    }

    void redrawActions()
    {
        // Actions deleted since have left null pointers behind. One listed twice costs only a
        // comparison, as draw() returns when name and colour are unchanged.
        m_actions.removeAll(nullptr);
        for (const QPointer<QAction> &action : std::as_const(m_actions))
            Symbols::draw(action);
    }

private:
    // Lets the widget paint itself, then draws its symbol: before a label's text, or in the middle
    // of a cartoon tile.
    bool paintOver(QWidget *widget, QEvent *event)
    {
        const QString symbol = widget->property(symbolProperty).toString();
        if (symbol.isEmpty() || !lookup().contains(symbol))
            return false;
        // Calling event() directly goes round the event filters, so this paint does not come back
        // here, and filters set on the widget itself do not see it. The cast is needed because
        // event() is protected in QWidget but public in QObject. Returning true below keeps Qt
        // from painting the widget again over the symbol.
        static_cast<QObject *>(widget)->event(event);
        QPainter painter(widget);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const int size = QFontMetrics(label->font()).height();
            const QRect inner = label->contentsRect();
            const int margin = label->property(marginProperty).toInt();
            const QPixmap pm = Symbols::pixmap(symbol, size, colourFor(label), widget->devicePixelRatioF());
            // contentsRect() begins after the reserved margin, so the symbol goes back into it.
            // With a font height of 16 the margin is 22: the symbol starts 2 in, and 4 are left
            // before the text.
            painter.drawPixmap(QPoint(inner.left() - margin + 2, inner.center().y() - size / 2), pm);
        } else {
            // A cartoon tile: its face is the rect above the shadow band.
            const int side = std::max(8, std::min(widget->width(), widget->height()) / 2);
            const QVariant shadow = widget->property("shadow");
            // A tile 60 wide and 63 high with a shadow of 3 has a face of 60 and a symbol of 30,
            // drawn at 15, 15.
            const int face = widget->height() - (shadow.isValid() ? shadow.toInt() : 3);
            const QColor colour = widget->property("symbolColor").isValid() ? colourFor(widget) : Brand::outline;
            const QPixmap pm = Symbols::pixmap(symbol, side, colour, widget->devicePixelRatioF());
            painter.drawPixmap(QPoint((widget->width() - side) / 2, (face - side) / 2), pm);
        }
        return true;
    }

    bool m_drawing = false;
    QList<QPointer<QAction>> m_actions;
};

SymbolDrawer *g_drawer = nullptr;

} // namespace

namespace Symbols {

QString iconName(const QString &symbol)
{
    return lookup().value(symbol);
}

QStringList knownSymbols()
{
    QStringList names = lookup().keys();
    names.sort();
    return names;
}

QPixmap pixmap(const QString &symbol, int size, const QColor &color, qreal ratio)
{
    const QString icon = iconName(symbol);
    if (icon.isEmpty() || size <= 0)
        return {};
    // The key holds the icon and not the symbol, so symbols that share a drawing share its
    // picture. Everything that changes the pixels has to be in it.
    const QString key = QStringLiteral("symbol:%1:%2:%3:%4").arg(icon).arg(size).arg(color.name(QColor::HexArgb)).arg(ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    QByteArray source = svgSource(icon);
    if (source.isEmpty())
        return {};
    // The replacement works on this call's copy and leaves the cached source as it was. The colour
    // goes in without its alpha, which the painter's opacity adds below.
    source.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return {};
    // size is in logical pixels: 16 at a ratio of 1.5 makes a 24 pixel picture. With the ratio set
    // before painting, the render below can keep to logical coordinates.
    pm = QPixmap(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    {
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        if (color.alphaF() < 1.0)
            painter.setOpacity(color.alphaF());
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon icon(const QString &symbol, const QColor &color)
{
    if (iconName(symbol).isEmpty())
        return {};
    QIcon result;
    QColor faded = color;
    faded.setAlphaF(0.45);
    for (int size : {16, 20, 24, 32, 48}) {
        result.addPixmap(pixmap(symbol, size, color), QIcon::Normal);
        result.addPixmap(pixmap(symbol, size, faded), QIcon::Disabled);
    }
    return result;
}

QIcon icon(const QString &symbol, const QColor &color, const QColor &selected)
{
    QIcon result = icon(symbol, color);
    if (result.isNull())
        return result;
    for (int size : {16, 20, 24, 32, 48})
        result.addPixmap(pixmap(symbol, size, selected), QIcon::Selected);
    return result;
}

void draw(QObject *object)
{
    if (!object)
        return;
    const QString symbol = object->property(symbolProperty).toString();
    const QColor colour = colourFor(object);
    // An unknown name still gets a key, and its null icon then takes the old icon off a button or
    // an action.
    const QString drawn = symbol + QLatin1Char('|') + colour.name(QColor::HexArgb);
    // A label is looked at each time: its text may have come or gone since.
    if (!qobject_cast<QLabel *>(object) && object->property(drawnProperty).toString() == drawn)
        return;
    if (auto *action = qobject_cast<QAction *>(object)) {
        object->setProperty(drawnProperty, drawn);
        action->setIcon(icon(symbol, colour));
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(object)) {
        object->setProperty(drawnProperty, drawn);
        button->setIcon(icon(symbol, colour));
        return;
    }
    auto *label = qobject_cast<QLabel *>(object);
    if (!label)
        return; // a tile painted over, or a container whose child draws the symbol
    const int oldMargin = label->property(marginProperty).toInt();
    // No symbol to draw any more: only the part of the left margin added here is taken back, so
    // the label keeps the margin it was given by others.
    if (!lookup().contains(symbol)) {
        if (oldMargin > 0) {
            QMargins m = label->contentsMargins();
            label->setContentsMargins(m.left() - oldMargin, m.top(), m.right(), m.bottom());
            label->setProperty(marginProperty, 0);
        }
        return;
    }
    // A label without words shows the symbol as its picture. One that already has the margin stays
    // with the other way of drawing, even if its text becomes short or empty.
    if (oldMargin == 0 && (!label->pixmap().isNull() || isPlaceholder(label->text()))) {
        const int size = labelSymbolSize(label);
        if (!label->text().isEmpty())
            label->setText(QString());
        label->setPixmap(pixmap(symbol, size, colour, label->devicePixelRatioF()));
        return;
    }
    // A label with words: room for the symbol before them, drawn after the label paints.
    const int room = QFontMetrics(label->font()).height() + 6;
    // The old room is taken off before the new is added, so repeated calls do not pile up. With an
    // own margin of 4, a font height of 16 gives 26, and a later height of 20 gives 26 - 22 + 26 =
    // 30.
    if (oldMargin != room) {
        QMargins m = label->contentsMargins();
        label->setContentsMargins(m.left() - oldMargin + room, m.top(), m.right(), m.bottom());
        label->setProperty(marginProperty, room);
    }
    // Needed even when the room is unchanged, since the symbol or its colour may be new.
    label->update();
}

// Needs the application object and does its work once; later calls return at once. Call it before
// actions get their symbols: the last loop catches up on widgets only, and an action is noticed
// through its property change.
void installSymbolDrawing()
{
    if (g_drawer || !qApp)
        return;
    g_drawer = new SymbolDrawer(qApp);
    qApp->installEventFilter(g_drawer);
    // Colours taken from the brand can change without any event reaching the object, so actions
    // and widgets are both gone through again.
    QObject::connect(Brand::notifier(), &BrandNotifier::changed, g_drawer, [] {
        g_drawer->redrawActions();
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->property(symbolProperty).isValid())
                Symbols::draw(widget);
        }
    });
    // Objects made before the drawing was installed.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->property(symbolProperty).isValid())
            Symbols::draw(widget);
    }
}

} // namespace Symbols

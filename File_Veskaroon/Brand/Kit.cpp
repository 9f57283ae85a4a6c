/*
 * Dresses Qt widgets in the brand's fonts and colours and paints the controls that the stock
 * widgets do not draw. A colour given through setInk, setFill or setProgressFill is kept as a
 * dynamic property on the widget and also written to its palette; a single connection to the
 * brand's notifier reads the properties back after a switch of appearance and writes the palettes
 * again. Panels and button faces made of style sheets hand Brand::setStyle colour names instead of
 * values. The painted classes look their colours up in each paint event. The Kit setters accept a
 * null widget and do nothing.
 */
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/KitLabel.h"

#include "File_Veskaroon/Brand/Symbols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTreeView>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolTip>

#include <cmath>

namespace {

// Names of the dynamic properties in which a widget remembers its fills, so the appearance switch
// needs no list of widgets and nothing has to be removed when one is deleted.
const char *const kitInkProperty = "_kitInk";
const char *const kitFillProperty = "_kitFill";
const char *const kitBarProperty = "_kitBar";

// A fill kept on a widget: a surface as its number, a fixed colour as the colour.
QVariant kitStoreFill(const BrandFill &fill)
{
    // The variant's type is the tag that kitLoadFill goes by: an int is a surface, to be resolved
    // anew in each appearance, and a QColor is a fixed colour.
    if (fill.surface())
        return QVariant(int(*fill.surface()));
    return QVariant(fill.resolved());
}

// Undoes kitStoreFill. The callers test isValid first, because a property that was never set would
// come out of here as an invalid colour.
BrandFill kitLoadFill(const QVariant &value)
{
    if (value.typeId() == QMetaType::Int)
        return BrandFill(static_cast<Brand::Surface>(value.toInt()));
    return BrandFill(value.value<QColor>());
}

// Sets the three roles in which labels, text views and buttons draw their text. The disabled group
// gets the same colour, so this palette does not grey a disabled widget. Starting from the
// widget's present palette keeps the background roles that kitPaintFill may have set.
void kitPaintInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

// Window is the background of plain widgets and Base that of views and edits, so one call serves
// both kinds. Without the auto fill a plain child widget would leave its Window colour unpainted
// and show its parent through.
void kitPaintFill(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, color);
        palette.setColor(group, QPalette::Base, color);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The filled part is drawn from Highlight and the groove from Base and Window. Only the chunk's
// colour is kept as a property; the groove is looked up again in each call and so follows the
// appearance too.
void kitPaintBar(QProgressBar *bar, const QColor &chunk)
{
    QPalette palette = bar->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, chunk);
        palette.setColor(group, QPalette::Base, Brand::blueCard());
        palette.setColor(group, QPalette::Window, Brand::blueCard());
    }
    bar->setPalette(palette);
}

// Every colour the kit gave a widget is taken again in the appearance now shown; painted widgets
// look their colours up as they paint and only need the repaint.
void kitFollowAppearance()
{
    // One connection serves the whole process, however many widgets are given a colour. Without
    // the flag each setInk or setFill would add another walk over all widgets to every switch.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    // The connection has no context object, so it lasts as long as the notifier. It goes through
    // the widgets alive at the moment of the switch, which includes those in hidden windows.
    QObject::connect(Brand::notifier(), &BrandNotifier::changed, [] {
        for (QWidget *widget : QApplication::allWidgets()) {
            const QVariant ink = widget->property(kitInkProperty);
            if (ink.isValid())
                kitPaintInk(widget, kitLoadFill(ink).resolved());
            const QVariant fill = widget->property(kitFillProperty);
            if (fill.isValid())
                kitPaintFill(widget, kitLoadFill(fill).resolved());
            const QVariant bar = widget->property(kitBarProperty);
            if (bar.isValid()) {
                // The cast guards kitPaintBar, which needs a real progress bar, against a property
                // found on some other widget.
                if (auto *progress = qobject_cast<QProgressBar *>(widget))
                    kitPaintBar(progress, kitLoadFill(bar).resolved());
            }
            widget->update();
        }
    });
}

} // namespace

// ---- the kit's label ---------------------------------------------------------------------------

KitLabel::KitLabel(QWidget *parent) : QLabel(parent) {}

// Says whether the label may be cut at all. The format has to be set to PlainText explicitly:
// under QLabel's default of AutoText the answer is no, even for a text without markup. Labels that
// wrap, hold a pixmap or contain a line break keep QLabel's own painting and minimum size.
bool KitLabel::elidable() const
{
    return !wordWrap() && textFormat() == Qt::PlainText && pixmap().isNull() && !text().contains(QLatin1Char('\n'));
}

// Margins count on both sides: in a contents rectangle 104 pixels wide with a margin of 3 there
// are 98 left, so a text 100 pixels wide is cut.
bool KitLabel::elided() const
{
    return elidable() && fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

// Lets a layout squeeze a cuttable label below the width of its text; without this the label would
// never become narrow enough for paintEvent to cut it.
QSize KitLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    if (!elidable())
        return whole;
    // A few letters and the ellipsis: a long line never holds its window wider than the screen.
    const QMargins margins = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Wwww…")) + margins.left() + margins.right() + 2 * margin();
    // The smaller width wins, so a label whose whole text is shorter than the sample does not
    // demand the sample's width. The height stays QLabel's.
    return {std::min(whole.width(), least), whole.height()};
}

void KitLabel::paintEvent(QPaintEvent *event)
{
    // This also covers the texts that may not be cut, since elided() is false for them.
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The frame (and a style sheet's panel behind), as QLabel draws it.
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The cut text exists only in this paint: text() keeps the whole line, which the tooltip and
    // the width test in elided() depend on.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // Cut at the end, the line starts where its whole text would.
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    style()->drawItemText(&painter, room, int(vertical | Qt::AlignLeft), palette(), isEnabled(), shown, foregroundRole());
}

bool KitLabel::event(QEvent *event)
{
    // A line cut short shows the whole of it when the pointer rests on it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

namespace Kit {

// body and secondary share 13 points; what tells them apart is the ink that defaultInk gives. The
// starting value also serves a style that the switch does not name.
qreal pointSize(TextStyle style)
{
    qreal points = 13;
    switch (style) {
    case TextStyle::display:
        points = 26;
        break;
    case TextStyle::title:
        points = 20;
        break;
    case TextStyle::heading:
        points = 16;
        break;
    case TextStyle::body:
    case TextStyle::secondary:
        points = 13;
        break;
    case TextStyle::caption:
        points = 11;
        break;
    }
    return points;
}

// A weight passed in wins over the style's own: heading gives 16 points in DemiBold, and heading
// with QFont::Bold gives 16 points in Bold.
QFont font(TextStyle style, std::optional<QFont::Weight> weight)
{
    QFont::Weight own = QFont::Normal;
    switch (style) {
    case TextStyle::display:
    case TextStyle::title:
        own = QFont::Bold;
        break;
    case TextStyle::heading:
        own = QFont::DemiBold;
        break;
    case TextStyle::body:
    case TextStyle::caption:
    case TextStyle::secondary:
        break;
    }
    return Brand::brandFont(pointSize(style), weight.value_or(own));
}

// Returns a surface and not a colour, so that a text in its default ink is resolved again when the
// appearance changes.
BrandFill defaultInk(TextStyle style)
{
    switch (style) {
    case TextStyle::caption:
    case TextStyle::secondary:
        return Brand::Surface::softInk;
    default:
        return Brand::Surface::ink;
    }
}

void setTextStyle(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight)
{
    if (!widget)
        return;
    widget->setFont(font(style, weight));
    // Only a label without an ink gets the default one, so a colour chosen earlier survives a
    // change of style. The default counts as chosen once it is set: a label styled as body and
    // later as caption keeps the body's ink until setInk is called.
    if (qobject_cast<QLabel *>(widget) && !inkOf(widget))
        setInk(widget, defaultInk(style));
}

void setInk(QWidget *widget, BrandFill ink)
{
    if (!widget)
        return;
    kitFollowAppearance();
    // The property serves the next switch of appearance and the palette serves now; with the
    // palette alone the widget would keep this colour after a switch.
    widget->setProperty(kitInkProperty, kitStoreFill(ink));
    kitPaintInk(widget, ink.resolved());
}

// Empty for a null widget and for one that never went through setInk. A colour put into the
// palette or a style sheet by other means is not seen here.
std::optional<BrandFill> inkOf(const QWidget *widget)
{
    const QVariant ink = widget ? widget->property(kitInkProperty) : QVariant();
    if (!ink.isValid())
        return std::nullopt;
    return kitLoadFill(ink);
}

void setFill(QWidget *widget, BrandFill fill)
{
    if (!widget)
        return;
    kitFollowAppearance();
    widget->setProperty(kitFillProperty, kitStoreFill(fill));
    kitPaintFill(widget, fill.resolved());
}

void setProgressFill(QProgressBar *bar, BrandFill fill)
{
    if (!bar)
        return;
    kitFollowAppearance();
    bar->setProperty(kitBarProperty, kitStoreFill(fill));
    kitPaintBar(bar, fill.resolved());
}

// Scroll areas and item views derive from QFrame and lose their border here; another kind of
// widget only gets the background.
void setFlat(QWidget *view)
{
    if (auto *frame = qobject_cast<QFrame *>(view))
        frame->setFrameShape(QFrame::NoFrame);
    setFill(view, Brand::Surface::background);
}

QLabel *label(const QString &text, TextStyle style, QWidget *parent, bool wrap)
{
    return label(text, style, defaultInk(style), parent, wrap);
}

// Plain text shows markup as it was typed, and together with wrap off it makes the label one that
// KitLabel may cut. The parent owns the new label; with a null parent the caller does.
QLabel *label(const QString &text, TextStyle style, BrandFill ink, QWidget *parent, bool wrap,
              std::optional<QFont::Weight> weight)
{
    auto *made = new KitLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wrap);
    made->setText(text);
    made->setFont(font(style, weight));
    setInk(made, ink);
    return made;
}

// Wrapping is on, so a long caption takes more lines and is not cut with an ellipsis.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    return label(text, TextStyle::caption, parent, true);
}

namespace {

// A fill as the style sheet's colour: a surface by its brand name (resolved again after every
// switch), a fixed colour as it is.
QString kitSheetColour(const BrandFill &fill)
{
    // Indexed by the surface's number, so the order must be that of the enumerators of
    // Brand::Surface. A surface added there needs its name at the same place here; one past the
    // end of the table would be read out of bounds.
    static const char *const names[] = {"background", "paleCard", "card",    "blueCard", "greenCard",
                                        "pinkCard",   "ink",      "softInk", "accent", "warning",
                                        "success",    "caution"};
    if (fill.surface())
        return QLatin1Char('@') + QLatin1String(names[int(*fill.surface())]);
    const QColor c = fill.resolved();
    // The alpha is written on the same 0 to 255 scale as the channels: opaque white becomes
    // rgba(255, 255, 255, 255).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Style sheets list the sides as top, right, bottom, left, while QMargins is built as left, top,
// right, bottom. QMargins(8, 2, 6, 4) therefore becomes 2px 6px 4px 8px. Margins of zero on all
// sides write no rule.
QString kitSheetPadding(QMargins padding)
{
    if (padding.isNull())
        return {};
    return QStringLiteral(" padding: %1px %2px %3px %4px;").arg(padding.top()).arg(padding.right()).arg(padding.bottom()).arg(padding.left());
}

// Qt 6 numbers its weights on the scale that style sheets use, so DemiBold is written as 600
// without conversion.
QString kitSheetWeight(std::optional<QFont::Weight> weight)
{
    return weight ? QStringLiteral(" font-weight: %1;").arg(int(*weight)) : QString();
}

} // namespace

void setPanel(QWidget *widget, BrandFill fill, int radius, int outline, int padding)
{
    setPanel(widget, fill, radius, outline, QMargins(padding, padding, padding, padding));
}

// The rule selects the widget by its object name, so the children inside do not take on the
// background and border. A name of one's own has to be set before this call: renamed afterwards,
// the widget no longer matches its rule. An unnamed widget with the card surface, radius 10,
// outline 2 and padding 8 gets a rule for #kitPanel with background @card, a 10px radius, a 2px
// border in @outline and 8px of padding on each side.
void setPanel(QWidget *widget, BrandFill fill, int radius, int outline, QMargins padding, std::optional<QFont::Weight> weight)
{
    if (!widget)
        return;
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("kitPanel"));
    // A plain QWidget subclass draws the background of its style sheet only with this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    QString sheet = QStringLiteral("#%1 { background: %2; border-radius: %3px;")
                        .arg(widget->objectName(), kitSheetColour(fill))
                        .arg(radius);
    if (outline > 0)
        sheet += QStringLiteral(" border: %1px solid @outline;").arg(outline);
    sheet += kitSheetPadding(padding) + kitSheetWeight(weight) + QStringLiteral(" }");
    Brand::setStyle(widget, sheet);
}

namespace {

// The look of one panel style, as KitPanelPainter reads it at each paint.
struct KitPanelLook {
    std::optional<BrandFill> fill; // none: the caller's
    qreal radius;                  // below 0: a capsule
    int outline;
    qreal opacity;
    bool washed = false; // the opacity mixes the fill with white, so dark text reads on it in both appearances
};

// Each row reads fill, radius, outline width and opacity. The badge and the two chips leave the
// fill to the caller. The switch has no default label, so a compiler can warn of a style that has
// no row; the plain square card at the end is for a value outside the enumerators.
KitPanelLook kitPanelLook(PanelStyle style)
{
    using S = Brand::Surface;
    switch (style) {
    case PanelStyle::helpBox:
        return {BrandFill(S::blueCard), 10, 0, 1};
    case PanelStyle::commandBlock:
        return {BrandFill(S::card), 8, 0, 1};
    case PanelStyle::softRow:
        return {BrandFill(S::blueCard), 12, 0, 0.5};
    case PanelStyle::passageCard:
        return {BrandFill(S::card), 14, 2, 1};
    case PanelStyle::graphArea:
        return {BrandFill(S::background), 22, 3, 1};
    case PanelStyle::graphOverlay:
        return {BrandFill(S::background), 19, 0, 1};
    case PanelStyle::badge:
        return {std::nullopt, -1, 2, 1};
    case PanelStyle::linkChip:
        return {std::nullopt, 12, 2, 1};
    case PanelStyle::looseChip:
        return {std::nullopt, 12, 1, 0.45, true};
    case PanelStyle::notice:
        return {BrandFill(S::pinkCard), 12, 2, 1};
    }
    return {BrandFill(S::card), 0, 0, 1};
}

// Paints a panel look under its widget's own painting, in the colours of the moment.
class KitPanelPainter : public QObject {
public:
    // Being the widget's child, the painter is deleted along with it and needs no owner elsewhere.
    KitPanelPainter(QWidget *widget, PanelStyle style, std::optional<BrandFill> fill)
        : QObject(widget), m_style(style), m_fill(std::move(fill))
    {
        // The class has no Q_OBJECT and shares QObject's meta object, so findChild cannot tell it
        // from other children by type. This name does.
        setObjectName(QStringLiteral("kitPanelPainter"));
        widget->installEventFilter(this);
    }

    PanelStyle style() const { return m_style; }

    // Runs ahead of the widget's own paintEvent. Returning false lets that event go on, so text
    // and children land on top of the panel. The QPainter in paint() is a local and has ended by
    // then, which matters because a widget can have only one active painter at a time.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent())
            paint(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void paint(QWidget *widget) const
    {
        const KitPanelLook look = kitPanelLook(m_style);
        // The style's own fill comes first, then the caller's, then the card. A fill passed along
        // with a style that has its own, such as notice, has no effect.
        QColor fill = look.fill ? look.fill->resolved() : m_fill.value_or(BrandFill(Brand::Surface::card)).resolved();
        if (look.washed) {
            // Mixes a channel with white and leaves the result opaque: at an opacity of 0.45 a
            // channel of 100 becomes 45 + 140.25, rounded to 185.
            auto wash = [&](int channel) { return int(std::lround(channel * look.opacity + 255 * (1 - look.opacity))); };
            fill = QColor(wash(fill.red()), wash(fill.green()), wash(fill.blue()));
        } else {
            // Here the opacity stays a real one: softRow, at 0.5, lets what lies behind the widget
            // show through its fill.
            fill.setAlphaF(float(fill.alphaF() * look.opacity));
        }
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the face is drawn in by half the outline. With a width
        // of 3 that is 1.5 pixels a side, and the stroke ends at the widget's edge instead of
        // being clipped.
        const qreal half = look.outline / 2.0;
        const QRectF face = QRectF(widget->rect()).adjusted(half, half, -half, -half);
        // A radius below 0 asks for a capsule, whose ends are half circles of the face's height.
        const qreal radius = look.radius < 0 ? face.height() / 2 : look.radius;
        painter.setPen(look.outline > 0 ? QPen(Brand::outline, look.outline) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        painter.drawRoundedRect(face, radius, radius);
    }

    PanelStyle m_style;
    std::optional<BrandFill> m_fill;
};

KitPanelPainter *kitPanelPainterOf(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Direct children only: a panel nested inside this widget has a painter of its own, which must
    // not be taken for this one's.
    return widget->findChild<KitPanelPainter *>(QStringLiteral("kitPanelPainter"), Qt::FindDirectChildrenOnly);
}

} // namespace

void setPanel(QWidget *widget, PanelStyle style, std::optional<BrandFill> fill)
{
    if (!widget)
        return;
    // The earlier painter goes first, so a widget has one look at a time. Left in place, its
    // filter would paint the old panel as well. Deleting null, when there was none, does nothing.
    delete kitPanelPainterOf(widget);
    new KitPanelPainter(widget, style, std::move(fill));
    if (style == PanelStyle::badge) {
        // The wider side margins keep the text off the capsule's round ends. The ink is the fixed
        // colour of the border, so it stays the same in both appearances.
        widget->setContentsMargins(9, 3, 9, 3);
        setInk(widget, Brand::outline);
    }
    // Styles painted by a style sheet would cover the look.
    widget->setAttribute(Qt::WA_StyledBackground, false);
    widget->update();
}

// Knows only the looks given by a PanelStyle; a panel made by the style sheet overloads of
// setPanel gives none.
std::optional<PanelStyle> panelOf(const QWidget *widget)
{
    if (const KitPanelPainter *painter = kitPanelPainterOf(widget))
        return painter->style();
    return std::nullopt;
}

void setButtonFace(QAbstractButton *button, BrandFill fill, BrandFill ink, int radius, int outline, int padding)
{
    setButtonFace(button, fill, ink, radius, outline, QMargins(padding, padding, padding, padding));
}

// The ink is written into the sheet, not through setInk, so inkOf does not report it. The selector
// is the button's class, so unlike setPanel this needs no object name and leaves the present one
// alone.
void setButtonFace(QAbstractButton *button, BrandFill fill, BrandFill ink, int radius, int outline, QMargins padding,
                   std::optional<QFont::Weight> weight)
{
    if (!button)
        return;
    QString sheet = QStringLiteral("QAbstractButton { background: %1; color: %2; border-radius: %3px;")
                        .arg(kitSheetColour(fill), kitSheetColour(ink))
                        .arg(radius);
    if (outline > 0)
        sheet += QStringLiteral(" border: %1px solid @outline;").arg(outline);
    sheet += kitSheetPadding(padding) + kitSheetWeight(weight) + QStringLiteral(" }");
    Brand::setStyle(button, sheet);
}

void setTextOnly(QPushButton *button, BrandFill ink, TextStyle style, std::optional<QFont::Weight> weight)
{
    if (!button)
        return;
    button->setFlat(true);
    button->setFont(font(style, weight));
    setInk(button, ink);
    // The accent surface marks a link and earns the hand cursor. A fixed colour has no surface and
    // leaves the cursor as it is, even if it looks the same as the accent.
    if (ink.surface() == Brand::Surface::accent)
        button->setCursor(Qt::PointingHandCursor);
}

void setDestructive(QAbstractButton *button)
{
    if (!button)
        return;
    button->setProperty("destructive", true);
    setInk(button, Brand::Surface::warning);
}

namespace {

// Draws an item's itemInkRole ink in the appearance shown at the moment it paints, and its
// itemNoteRole note on a line of its own under the item's text.
class KitItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The stock height covers the item's own line; the wrapped note is added to it. An item
        // without a note keeps the stock size.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString note = index.data(itemNoteRole).toString();
        if (!note.isEmpty()) {
            QStyleOptionViewItem item = option;
            initStyleOption(&item, index);
            // The option's rectangle need not be the cell's while sizes are being asked for, so
            // one as wide as the column is put in to wrap the note against.
            item.rect = QRect(0, 0, columnWidth(option, index), size.height());
            size.setHeight(size.height() + noteRect(note, noteRoomWidth(item)).height());
        }
        return size;
    }

    // An item without a note is painted the stock way. One with a note is painted in three layers:
    // the row's background and selection over the full height without text or icon, then the item
    // in the upper part without any state, then the note in the strip left below.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString note = index.data(itemNoteRole).toString();
        if (note.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The wash of a selected or hovered row is drawn once, over the item and its note.
        QStyleOptionViewItem wash = item;
        // Text and icon are emptied because the second layer draws them in their final place; left
        // in, they would appear twice, and centred in the taller row.
        wash.text.clear();
        wash.icon = QIcon();
        style->drawControl(QStyle::CE_ItemViewItem, &wash, painter, widget);

        const int noteHeight = noteRect(note, noteRoomWidth(item)).height();
        QStyleOptionViewItem top = item;
        // The item is laid out in what the note leaves: in a row 40 pixels high with a note of 15,
        // it gets the upper 25.
        top.rect.setBottom(option.rect.bottom() - noteHeight);
        top.backgroundBrush = Qt::NoBrush;
        const bool selected = item.state & QStyle::State_Selected;
        // The selected state is taken off just below, and the style would then use the ordinary
        // text colour on the highlight. Moving the highlighted colour into Text keeps the item
        // readable.
        if (selected)
            top.palette.setColor(QPalette::Text, top.palette.color(QPalette::HighlightedText));
        // With these states left on, the style would draw highlight, hover and focus a second
        // time, over the upper part alone.
        top.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
        style->drawControl(QStyle::CE_ItemViewItem, &top, painter, widget);

        // The painter belongs to the view and is used for the next items too, so font and pen are
        // put back afterwards.
        painter->save();
        painter->setFont(font(TextStyle::caption));
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : Brand::color(Brand::Surface::caution));
        const int left = textLeft(item);
        const QRect room(left, top.rect.bottom() + 1, noteRoomWidth(item), noteHeight);
        painter->drawText(room, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), note);
        painter->restore();
    }

protected:
    // The base class calls this in its own painting and sizing, so the ink reaches items without a
    // note as well. The role holds the number of a Brand::Surface, not a colour; turning it into
    // one here is what lets a mere repaint follow the appearance.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant ink = index.data(itemInkRole);
        if (ink.isValid())
            option->palette.setColor(QPalette::Text, Brand::color(static_cast<Brand::Surface>(ink.toInt())));
    }

private:
    static constexpr int noteInset = 4;

    // Where the item's text starts: the note is set under it.
    static int textLeft(const QStyleOptionViewItem &item)
    {
        // An option without a widget has no style of its own, so the application's is asked.
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).left();
    }
    static int noteRoomWidth(const QStyleOptionViewItem &item)
    {
        // From the text's left edge to 4 pixels short of the item's right edge: text starting at
        // 24 in an item ending at 300 leaves 272. The floor of 80 keeps a very narrow column from
        // breaking a note into a tall stack of fragments.
        return std::max(80, item.rect.right() - textLeft(item) - noteInset);
    }
    // The room the note takes, wrapped to `width`.
    static QRect noteRect(const QString &note, int width)
    {
        // The height of 10000 only gives the wrapping room to grow; the rectangle returned is that
        // of the text. The font must be the one paint uses for the note, or the measured lines
        // would break elsewhere than the drawn ones.
        return QFontMetrics(font(TextStyle::caption))
            .boundingRect(QRect(0, 0, width, 10000), int(Qt::AlignLeft | Qt::TextWordWrap), note);
    }
    // The width of the item's column in a table or tree (the width the option gives elsewhere).
    int columnWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        // This relies on the delegate's parent being the view, as followItemInks makes it. In
        // views other than a tree the width comes from the option, or is 240 when the option has
        // none.
        if (const auto *tree = qobject_cast<const QTreeView *>(parent()))
            return tree->header()->sectionSize(index.column());
        return option.rect.width() > 0 ? option.rect.width() : 240;
    }
};

} // namespace

void followItemInks(QAbstractItemView *view)
{
    if (!view)
        return;
    // A second call keeps the delegate already there, while a delegate of another type is
    // replaced. The cast is a dynamic_cast because the class has no Q_OBJECT for qobject_cast to
    // go by.
    if (!dynamic_cast<KitItemDelegate *>(view->itemDelegate()))
        view->setItemDelegate(new KitItemDelegate(view));
    // The delegate stores no colours, so repainting the viewport is enough. UniqueConnection keeps
    // repeated calls from adding further repaints; it works with a member function as the target
    // but not with a lambda.
    QObject::connect(Brand::notifier(), &BrandNotifier::changed, view->viewport(), qOverload<>(&QWidget::update),
                     Qt::UniqueConnection);
}

void followItemNotes(QTreeView *view)
{
    if (!view)
        return;
    followItemInks(view);
    // With uniform heights the tree would take one row's height for all of them, and rows with a
    // note are taller than those without.
    view->setUniformRowHeights(false);
    // A column that changes width wraps its notes anew, so the rows are laid out again.
    QObject::connect(view->header(), &QHeaderView::sectionResized, view, [view] { view->doItemsLayout(); });
}

} // namespace Kit

// Unlike KitLabel, which cuts while painting, this label puts the cut text into the QLabel and
// keeps the whole one in m_full. So text() may return the shortened form, and a new value has to
// come in through setFullText. The font is set before the text because the cut is measured with
// it.
ElidedLabel::ElidedLabel(const QString &text, TextStyle style, QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFont(Kit::font(style));
    Kit::setInk(this, Kit::defaultInk(style));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    // The size hints are computed from m_full, so the layout is told of the change here. If it
    // then resizes the label, resizeEvent cuts the text again for the new room.
    updateGeometry();
    elide();
}

// Measures the whole text and not the one shown. A hint taken from the cut text would ask for no
// more than the shrunken width, and the label could not grow back when room appears.
QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return QSize(metrics.horizontalAdvance(m_full) + 2 * margin() + m.left() + m.right() + 2,
                 metrics.height() + 2 * margin() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // A value shorter than the sample asks only for its own width, and at that minimum it still
    // shows whole.
    const int least = std::min(metrics.horizontalAdvance(m_full), metrics.horizontalAdvance(QStringLiteral("MMMM…MMMM")));
    return QSize(least + 2 * margin() + m.left() + m.right() + 2, metrics.height() + 2 * margin() + m.top() + m.bottom());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font changes the text's width without a resize, so the cut has to be made again.
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // Margins wider than the label would make the room negative; it stops at 0.
    const int room = std::max(contentsRect().width() - 2 * margin(), 0);
    const QFontMetrics metrics = fontMetrics();
    QString shown = metrics.elidedText(m_full, m_mode, room);
    // The face's kerning round the ellipsis can leave the cut text a few pixels wider than asked
    // for, and its last letter clipped: cut it for less room until it fits.
    for (int asked = room; shown != m_full && asked > 0 && metrics.horizontalAdvance(shown) > room;) {
        // Gives up as many pixels as the text overran: with a room of 100 and a cut text measuring
        // 103, the next try asks for 97. At least one pixel goes in each round, so the loop ends
        // when the text fits or when nothing is left to ask for.
        asked -= std::max(1, metrics.horizontalAdvance(shown) - room);
        shown = metrics.elidedText(m_full, m_mode, std::max(asked, 0));
    }
    // Only a changed text is set, since setText can make the layout resize the label, and that
    // leads back here through resizeEvent.
    if (QLabel::text() != shown)
        QLabel::setText(shown);
    // The whole value is always one hover away when it does not all show.
    setToolTip(shown == m_full ? QString() : m_full);
}

TextButton::TextButton(const QString &text, Kind kind, QWidget *parent, TextStyle style)
    : QPushButton(text, parent), m_kind(kind)
{
    setFlat(true);
    // A link is set in Medium; a plain button passes no weight and gets that of its text style.
    setFont(Kit::font(style, kind == Kind::link ? std::optional(QFont::Medium) : std::nullopt));
    if (kind == Kind::link)
        setCursor(Qt::PointingHandCursor);
    // The kind's colour is stored as an ordinary ink, so a later Kit::setInk replaces it and
    // paintEvent uses the new one.
    Kit::setInk(this, kind == Kind::link ? BrandFill(Brand::Surface::accent) : BrandFill(Brand::Surface::ink));
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // These numbers mirror paintEvent: 6 pixels at each side and 6 between icon and text. A text
    // 50 wide with an icon of 16 asks for 50 + 22 + 12 = 84. The height is at least 24, so small
    // type still leaves something to click.
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + 6;
    return QSize(metrics.horizontalAdvance(text()) + iconRoom + 12, std::max(metrics.height() + 8, 24));
}

// Draws the whole button without the base class, so neither the style's button face nor its focus
// frame appears; the wash below stands for focus, hover and press alike.
void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() || isDown() || underMouse()) {
        QColor wash = Brand::accent();
        wash.setAlphaF(isDown() ? 0.22f : 0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QColor ink = m_kind == Kind::link ? Brand::accent() : Brand::ink();
    // The kind's colour above is only the fallback for a button without a stored ink.
    if (const auto own = Kit::inkOf(this))
        ink = own->resolved();
    if (!isEnabled())
        ink.setAlphaF(0.6f);
    QRect area = rect().adjusted(6, 0, -6, 0);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&painter, QRect(QPoint(area.left(), (height() - size.height()) / 2), size));
        area.setLeft(area.left() + size.width() + 6);
    }
    painter.setFont(font());
    painter.setPen(ink);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (m_kind == Kind::link && underMouse()) {
        // The text is centred vertically, so its baseline lies about half the ascent below the
        // middle, and 2 more pixels put the line beneath it. With the middle at 12 and an ascent
        // of 14 it is drawn at 21. It is as long as the text shown, which may be the cut one.
        const int baseline = area.center().y() + fontMetrics().ascent() / 2 + 2;
        painter.drawLine(area.left(), baseline, area.left() + fontMetrics().horizontalAdvance(shown), baseline);
    }
}

BrandChip::BrandChip(const QString &text, std::optional<QString> symbol, BrandFill fill, QWidget *parent)
    : QLabel(parent), m_fill(fill)
{
    setTextFormat(Qt::PlainText);
    setFont(Kit::font(TextStyle::caption, QFont::DemiBold));
    setChip(text, std::move(symbol), fill);
}

// Picks an ink that stays readable when the appearance changes: a surface changes with it and so
// does Brand::ink(), while a fixed colour stays as it is and is paired with the fixed outline
// colour.
QColor BrandChip::textOn(const BrandFill &fill)
{
    if (fill.surface())
        return Brand::ink();
    return Brand::outline;
}

void BrandChip::setChip(const QString &text, std::optional<QString> symbol, BrandFill fill)
{
    m_symbol = std::move(symbol);
    m_fill = fill;
    // Drawn by the chip itself, so the application's symbol drawing leaves it alone.
    setProperty("chipSymbol", m_symbol.value_or(QString()));
    setText(text);
    // The symbol takes part in the size, and setText need not notice a change when only the symbol
    // or the fill is new. Hence the layout and the repaint are asked for explicitly.
    updateGeometry();
    update();
}

QSize BrandChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol ? metrics.height() + 4 : 0;
    // The 30 covers the 12 pixels that paintEvent keeps free at each end and 6 to spare. With a
    // line height of 14, a chip with a symbol is 18 + 30 pixels wider than its text and 24 high.
    return QSize(metrics.horizontalAdvance(text()) + symbol + 30, metrics.height() + 10);
}

void BrandChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in by half of the 2 pixel pen, so the stroke stays within the widget.
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = face.height() / 2;
    painter.setPen(QPen(Brand::outline, 2));
    painter.setBrush(m_fill.resolved());
    painter.drawRoundedRect(face, radius, radius);
    QRect area = rect().adjusted(12, 0, -12, 0);
    const QColor ink = textOn(m_fill);
    if (m_symbol) {
        // The symbol is a square as high as a line of text, and with the gap of 4 it takes the
        // room that sizeHint reserved for it.
        const int side = fontMetrics().height();
        const QIcon icon = Symbols::icon(*m_symbol, ink);
        icon.paint(&painter, QRect(area.left(), (height() - side) / 2, side, side));
        area.setLeft(area.left() + side + 4);
    }
    painter.setPen(ink);
    painter.setFont(font());
    // Cut in the middle, so that the beginning and the end of a long name both remain.
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

namespace {

// One choice of a segmented picker, drawn as its part of the row.
class KitSegment : public QPushButton {
public:
    // A picker with a single choice passes true for both first and last, and the segment is then
    // round at both ends.
    KitSegment(const QString &text, bool first, bool last, QWidget *parent)
        : QPushButton(text, parent), m_first(first), m_last(last)
    {
        setCheckable(true);
        setFont(Kit::font(TextStyle::body, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Room for the text as it is drawn when chosen (bold, after its tick), and for the round end
        // of the row's first and last segment.
        QFont chosen = font();
        // Measured in bold whether chosen or not, so the row keeps its width while the choice
        // moves along it.
        chosen.setWeight(QFont::Bold);
        const QFontMetrics metrics(chosen);
        const int height = metrics.height() + 14;
        // Each round end takes half the height: with a bold line of 16 the segment is 30 high, and
        // its end adds 15.
        const int ends = (m_first ? height / 2 : 0) + (m_last ? height / 2 : 0);
        return QSize(metrics.horizontalAdvance(QStringLiteral("✓ ") + text()) + 28 + ends, height);
    }
    // The minimum equals the hint, so a layout that respects it does not squeeze a segment into
    // cutting its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The sides that meet a neighbour get no inset, so with the row's spacing of 0 the
        // segments touch and read as one bar.
        const QRectF face = QRectF(rect()).adjusted(m_first ? 1.5 : 0, 1.5, m_last ? -1.5 : 0, -1.5);
        const qreal r = face.height() / 2;
        QPainterPath shape;
        // Only the outer ends of the row are round.
        QRectF body = face;
        // The rectangle starts at the middle of the round end, and a circle completes it. In a
        // first segment 100 by 33 the face is 30 high from 1.5, so r is 15, the rectangle begins
        // at 16.5 and the circle spans 1.5 to 31.5.
        if (m_first)
            body.setLeft(face.left() + r);
        if (m_last)
            body.setRight(face.right() - r);
        shape.addRect(body);
        if (m_first)
            shape.addEllipse(QRectF(face.left(), face.top(), 2 * r, face.height()));
        if (m_last)
            shape.addEllipse(QRectF(face.right() - 2 * r, face.top(), 2 * r, face.height()));
        // The ends overlap the body: joined as one outline, not cut out of it.
        shape.setFillRule(Qt::WindingFill);
        shape = shape.simplified();
        const bool chosen = isChecked();
        QColor fill = chosen ? Brand::water500 : Brand::card();
        // Only a segment that is not chosen answers to the pointer; the chosen one keeps its fill.
        if (!chosen && (underMouse() || isDown()))
            fill = Brand::blueCard();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(shape);
        painter.setPen(QPen(Brand::outline, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        if (!m_last)
            painter.drawLine(QPointF(face.right(), face.top()), QPointF(face.right(), face.bottom()));
        QColor ink = chosen ? QColor(Qt::white) : Brand::ink();
        if (!isEnabled())
            ink.setAlphaF(0.6f);
        QFont face2 = font();
        face2.setWeight(chosen ? QFont::Bold : QFont::Medium);
        painter.setFont(face2);
        painter.setPen(ink);
        QString shown = text();
        if (chosen)
            shown = QStringLiteral("✓ ") + shown;
        // The text keeps clear of a round end by its radius and of a straight side by 4 pixels.
        const QRectF room = face.adjusted(m_first ? r : 4, 0, m_last ? -r : -4, 0);
        painter.drawText(room, Qt::AlignCenter, QFontMetrics(face2).elidedText(shown, Qt::ElideRight, int(room.width())));
        if (hasFocus()) {
            painter.setPen(QPen(Brand::accent(), 1, Qt::DotLine));
            painter.drawRoundedRect(face.adjusted(3, 3, -3, -3), r - 3, r - 3);
        }
    }

private:
    bool m_first;
    bool m_last;
};

} // namespace

SegmentedPicker::SegmentedPicker(const QStringList &choices, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    for (int i = 0; i < choices.size(); ++i) {
        auto *segment = new KitSegment(choices.at(i), i == 0, i == choices.size() - 1, this);
        segment->setObjectName(QStringLiteral("segment%1").arg(i));
        // The id is the choice's position, which lets current, setCurrent and button work with
        // indices into the list of choices.
        m_group->addButton(segment, i);
        m_row->addWidget(segment);
    }
    // idClicked comes from clicks and not from setChecked, so setCurrent moves the choice without
    // emitting chosen. A click on the segment already chosen does emit it again.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

int SegmentedPicker::current() const
{
    // The result is -1 until a segment is checked; the constructor checks none.
    return m_group->checkedId();
}

void SegmentedPicker::setCurrent(int index)
{
    // An index outside the choices finds no button and leaves the choice as it was.
    if (QAbstractButton *b = m_group->button(index))
        b->setChecked(true);
}

// Null for an index outside the choices.
QPushButton *SegmentedPicker::button(int index) const
{
    return qobject_cast<QPushButton *>(m_group->button(index));
}

int SegmentedPicker::count() const
{
    return int(m_group->buttons().size());
}

MenuButton::MenuButton(const QString &text, QMenu *menu, QWidget *parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A press opens the menu at once and the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    // QToolButton does not take ownership of the menu, so whoever made it has to keep it alive, by
    // a parent for instance.
    if (menu)
        setMenu(menu);
}

// The arrow's side, half a line, and 8 pixels around it: a line height of 16 gives an arrow of 8
// in a strip of 16. sizeHint, textRect and arrowRect all build on this number, so the label and
// the arrow do not overlap.
int MenuButton::arrowRoom() const
{
    return fontMetrics().height() / 2 + 8;
}

void MenuButton::initStyleOption(QStyleOptionToolButton *option) const
{
    QToolButton::initStyleOption(option);
    // The arrow is this button's own, beside the text.
    option->features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
}

QSize MenuButton::sizeHint() const
{
    // The base class asks initStyleOption, where the menu flags are taken off, so its hint holds
    // no room for the style's arrow and only this button's own is added.
    const QSize label = QToolButton::sizeHint();
    return QSize(label.width() + arrowRoom(), label.height());
}

QRect MenuButton::textRect() const
{
    return rect().adjusted(0, 0, -arrowRoom(), 0);
}

QRect MenuButton::arrowRect() const
{
    const int side = fontMetrics().height() / 2;
    // QRect's right() is the last pixel inside, hence the + 1. In a button 80 by 24 with a line
    // height of 16, the text ends at 63, the strip starts at 64 and the arrow is an 8 by 8 square
    // at 66, 8.
    const QRect room(textRect().right() + 1, 0, arrowRoom(), height());
    return QRect(room.left() + 2, room.center().y() - side / 2 + 1, side, side);
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The face over the whole button, then the label in its part and the arrow in its own.
    QStyleOptionToolButton face = option;
    face.text.clear();
    face.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, face);
    QStyleOptionToolButton label = option;
    label.rect = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    // With the menu flags off, the style may give the label the full width of the button, so its
    // right edge is held back from the arrow's strip.
    label.rect.setRight(std::min(label.rect.right(), textRect().right()));
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);
    // Copies only the base part of the option: state, palette and direction carry over, so the
    // arrow is greyed and tinted along with the button.
    QStyleOption arrow = option;
    arrow.rect = arrowRect();
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

SymbolToggle::SymbolToggle(const QString &symbol, const QString &title, QWidget *parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setCheckable(true);
    setToolTip(title);
    // The button has no text, so a screen reader needs the title given as its name.
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Nothing is kept in the palette; a repaint after the switch looks the colours up again.
    connect(Brand::notifier(), &BrandNotifier::changed, this, qOverload<>(&QWidget::update));
}

QSize SymbolToggle::sizeHint() const
{
    return QSize(40, 36);
}

void SymbolToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The inset of 1.5 holds half of the thickest pen, 2.5 / 2 = 1.25, so the border is not
    // clipped when the toggle is on and does not move when it goes off.
    const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // On is the green of a chosen operation, the same in both appearances; off is the card.
    QColor fill = on ? Brand::green100 : Brand::card();
    if (!on && (underMouse() || isDown()))
        fill = Brand::blueCard();
    painter.setPen(QPen(on ? Brand::outline : Brand::softInk(), on ? 2.5 : 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 9, 9);
    const QColor ink = on ? Brand::outline : Brand::ink();
    const int side = 20;
    // At the hinted size of 40 by 36 the middle is at 20, 18, and the symbol takes the 20 by 20
    // square from 10, 8.
    const QRect spot(int(face.center().x()) - side / 2, int(face.center().y()) - side / 2, side, side);
    const QIcon icon = Symbols::icon(m_symbol, ink);
    if (!icon.isNull()) {
        icon.paint(&painter, spot, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else {
        // A symbol the table lacks: the title's first letter says which toggle it is.
        painter.setPen(ink);
        painter.setFont(Kit::font(TextStyle::body, QFont::Bold));
        // The title is kept only as the tooltip, so a tooltip changed later changes this letter
        // too.
        painter.drawText(face, Qt::AlignCenter, toolTip().left(1));
    }
    if (hasFocus()) {
        painter.setPen(QPen(on ? Brand::outline : Brand::accent(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(face.adjusted(3, 3, -3, -3), 6, 6);
    }
}

// The height-for-width flag is what makes a layout call heightForWidth; without it the wrapped
// lines would be clipped to the height of the size hint.
WrapCheckBox::WrapCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width of the box and its gap to the text. Measuring and painting both use it, so the text
// wraps at the same place in each.
int WrapCheckBox::indicatorRoom() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
           + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QSize WrapCheckBox::sizeHint() const
{
    // Asks for the whole text on one line, with 4 spare pixels so that rounding does not push the
    // last word down.
    const int width = indicatorRoom() + fontMetrics().horizontalAdvance(text()) + 4;
    return QSize(width, heightForWidth(width));
}

QSize WrapCheckBox::minimumSizeHint() const
{
    // As narrow as a longish word; the text takes more lines below that.
    const int least = indicatorRoom() + std::min(fontMetrics().horizontalAdvance(text()) + 4,
                                                 fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")));
    return QSize(least, heightForWidth(least));
}

int WrapCheckBox::heightForWidth(int width) const
{
    // At least 1 pixel, so a width smaller than the box does not give a negative rectangle to wrap
    // in.
    const int room = std::max(1, width - indicatorRoom());
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, this->text());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The 4 are the 2 pixels that paintEvent leaves above and below. At a width of 200 with 22 for
    // the box, the text wraps in 178; three lines of 16 then make 48 + 4 = 52. A text lower than
    // the box gives way to the box's height.
    return std::max(text.height(), indicator) + 4;
}

// The whole widget takes clicks. The stock hit area follows QCheckBox's own layout of the label,
// which does not match the lines wrapped here.
bool WrapCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void WrapCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the box; it would set the label on its own terms, so paintEvent draws
    // the text itself below.
    option.text.clear();
    // The box is centred on the first line: a line of 18 and a box of 14 put its top at 2 + 2 = 4.
    // A box taller than the line starts at 2.
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const int lineHeight = fontMetrics().height();
    // The box stands beside the first line.
    option.rect = QRect(0, 2 + std::max(0, (lineHeight - indicatorHeight) / 2), indicatorRoom(), indicatorHeight);
    style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
    const QRect area(indicatorRoom(), 2, width() - indicatorRoom(), height() - 4);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Wrapped with the same flags and area as the text, so the focus frame hugs the lines
        // drawn and not the whole widget.
        focus.rect = fontMetrics().boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text()).adjusted(-2, 0, 2, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

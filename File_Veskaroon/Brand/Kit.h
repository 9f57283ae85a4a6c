#pragma once

// The brand kit every screen builds from: a small type scale, text colours named by role, and the
// widgets that carry them (labels, eliding labels, plain and link buttons, chips, a segmented
// picker). A colour is given as a role (a BrandFill) and taken again after every appearance
// switch, so one switch restyles every open window, sheet and panel. Main thread only.

#include "File_Veskaroon/Brand/Brand.h"

#include <QCheckBox>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QToolButton>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QButtonGroup;
class QTreeView;
class QHBoxLayout;
class QProgressBar;

// The type scale, largest first. Every style is the brand face.
enum class TextStyle {
    display,   // 26 pt bold: the one big title of a screen
    title,     // 20 pt bold: a sheet's or a card's title
    heading,   // 16 pt semibold: a section heading
    body,      // 13 pt regular: running text
    caption,   // 11 pt regular: small notes, in the soft ink
    secondary, // 13 pt regular in the soft ink: the second line of a row
};

// The named looks of a surface. The kit paints them behind the widget's own content, looking
// the colours up as it paints, so they follow every appearance switch; no style text is involved.
enum class PanelStyle {
    helpBox,      // the blue card, corners 10: instructions set apart on a card
    commandBlock, // the card colour, corners 8: a command set into a help box
    softRow,      // the blue card at half strength, corners 12: a row set apart on a card
    passageCard,  // the card colour outlined 2, corners 14: a passage that opens its document
    graphArea,    // the page colour outlined 3, corners 22: the frame round the graph
    graphOverlay, // the page colour, corners 19: what covers the graph while it is drawn
    badge,        // a capsule in the given colour outlined 2, its text in the outline colour
    linkChip,     // the given colour outlined 2, corners 12: a connection the documents state
    looseChip,    // the given colour washed to 45 % with white, outlined 1, corners 12: things only
                  // mentioned together
    notice,       // the pink card outlined 2, corners 12: a word to the user across the top of a
                  // screen that stays until it is dismissed
};

namespace Kit {

// The brand face of `style`; `weight` replaces the style's own weight.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// The point size of `style`.
qreal pointSize(TextStyle style);
// The ink a style is drawn in unless told otherwise: the soft ink for caption and secondary,
// the ink for the rest.
BrandFill defaultInk(TextStyle style);

// Gives `widget` the face of `style` (and, for a label, the style's default ink).
void setTextStyle(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// Draws `widget`'s text (and a button's text) in `ink`, now and after every appearance switch.
void setInk(QWidget *widget, BrandFill ink);
// Fills `widget`'s background with `fill`, now and after every appearance switch.
void setFill(QWidget *widget, BrandFill fill);
// The colour the kit gave `widget` with setInk, if any.
std::optional<BrandFill> inkOf(const QWidget *widget);

// The chunk of a progress bar in `fill` on a track in the blue card colour.
void setProgressFill(QProgressBar *bar, BrandFill fill);
// A list, tree or table drawn without its frame on the window's own colour.
void setFlat(QWidget *view);

// A label of plain text (never read as markup) in `style`: names and figures stay as they are.
// `wrap` lets it take several lines.
QLabel *label(const QString &text, TextStyle style, QWidget *parent, bool wrap = false);
QLabel *label(const QString &text, TextStyle style, BrandFill ink, QWidget *parent, bool wrap = false,
              std::optional<QFont::Weight> weight = std::nullopt);
// A small wrapping note in the caption style.
QLabel *captionLabel(const QString &text, QWidget *parent);

// Draws `widget` on a rounded panel of `fill` with corners of `radius`, outlined `outline` wide in
// the outline colour when above 0, its content inset by `padding`. Follows the appearance.
void setPanel(QWidget *widget, BrandFill fill, int radius, int outline = 0, int padding = 0);
// The same with the content inset by `padding` side by side, and its text in `weight` when given.
void setPanel(QWidget *widget, BrandFill fill, int radius, int outline, QMargins padding,
              std::optional<QFont::Weight> weight = std::nullopt);
// Gives `widget` the look of `style`. The badge and the chips are drawn in `fill` (the card colour
// when none is given); the other styles keep their own fill and ignore it. A badge also takes its
// ink and the room round its text. Calling it again replaces the look.
void setPanel(QWidget *widget, PanelStyle style, std::optional<BrandFill> fill = std::nullopt);
// The look `widget` was given with setPanel(widget, style), if any.
std::optional<PanelStyle> panelOf(const QWidget *widget);

// A button face: `fill` with corners of `radius`, outlined `outline` wide, its text in `ink`.
// Follows the appearance.
void setButtonFace(QAbstractButton *button, BrandFill fill, BrandFill ink, int radius, int outline = 2, int padding = 6);
// The same with the text inset by `padding` side by side, and drawn in `weight` when given.
void setButtonFace(QAbstractButton *button, BrandFill fill, BrandFill ink, int radius, int outline, QMargins padding,
                   std::optional<QFont::Weight> weight = std::nullopt);
// A button drawn as text only in `ink`, without a frame.
void setTextOnly(QPushButton *button, BrandFill ink, TextStyle style = TextStyle::body,
                 std::optional<QFont::Weight> weight = std::nullopt);

// The button of an action that destroys or signs out: its text in the warning ink, a red that
// reads on the button face in both appearances. Follows the appearance.
void setDestructive(QAbstractButton *button);

// The data role under which an item of a list, tree or table names the ink of its text, as a
// Brand::Surface (an int). Unlike a colour put under Qt::ForegroundRole, it is looked up as the
// view paints, so the item follows every appearance switch.
inline constexpr int itemInkRole = Qt::UserRole + 0x4B17;
// The data role under which an item carries a note (a QString) drawn under its text, wrapped to
// its column, in the caption style and the caution ink: what the row's reader should know about
// it. An item with a note is that much taller.
inline constexpr int itemNoteRole = Qt::UserRole + 0x4B18;
// Lets `view` draw its items' itemInkRole inks and itemNoteRole notes (it takes a kit delegate
// in place of the plain one).
void followItemInks(QAbstractItemView *view);
// The same for a tree or table whose rows may carry notes: its rows may differ in height, and are
// laid out again when a column changes width.
void followItemNotes(QTreeView *view);

} // namespace Kit

// A one-line label that elides its text in the middle when it has too little room, and then shows
// the whole value in its tooltip. Plain text only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, TextStyle style = TextStyle::body, QWidget *parent = nullptr,
                         Qt::TextElideMode mode = Qt::ElideMiddle);

    // The whole value (QLabel::text() is what is drawn).
    const QString &fullText() const { return m_full; }
    void setFullText(const QString &text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
    Qt::TextElideMode m_mode;
};

// A button drawn as text only: `plain` in the ink, `link` in the accent with a hand cursor.
class TextButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { plain, link };
    TextButton(const QString &text, Kind kind = Kind::plain, QWidget *parent = nullptr,
               TextStyle style = TextStyle::body);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

// The small capsule label: an optional symbol, a text and a fill, outlined in the outline colour.
// The text is the ink on a surface fill and the outline colour on a fixed one, so it reads in both
// appearances.
class BrandChip : public QLabel {
    Q_OBJECT
public:
    BrandChip(const QString &text, std::optional<QString> symbol, BrandFill fill, QWidget *parent = nullptr);

    const std::optional<QString> &symbol() const { return m_symbol; }
    const BrandFill &chipFill() const { return m_fill; }
    void setChip(const QString &text, std::optional<QString> symbol, BrandFill fill);
    // The text colour on `fill`.
    static QColor textOn(const BrandFill &fill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_symbol;
    BrandFill m_fill;
};

// A row of choices of which exactly one is chosen: outlined capsules side by side, the chosen one
// filled with the tint and lettered in white, the others on the card colour in the ink.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QStringList &choices, QWidget *parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QPushButton *button(int index) const;
    int count() const;

signals:
    void chosen(int index);

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
};

// An icon-only on/off button: on, the green of a chosen operation with the symbol in the outline
// colour and a heavy outline; off, the card colour with the symbol in the ink and a thin soft
// outline. Either state reads in both appearances. The tooltip names what it turns on.
class SymbolToggle : public QToolButton {
    Q_OBJECT
public:
    SymbolToggle(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    const QString &symbolName() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

// A button that opens its menu when pressed: its text, then a small downward arrow in room of its
// own beside the text (the style's own arrow, which some styles draw over the text's end, is not
// drawn).
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(const QString &text, QMenu *menu = nullptr, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the text and the arrow are drawn, in the button's coordinates.
    QRect textRect() const;
    QRect arrowRect() const;

protected:
    void initStyleOption(QStyleOptionToolButton *option) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int arrowRoom() const;
};

// A check box whose text wraps onto further lines in a narrow column instead of widening it.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    int indicatorRoom() const;
};

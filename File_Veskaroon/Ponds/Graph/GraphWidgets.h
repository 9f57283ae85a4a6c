#pragma once

// Pieces the graph tabs share: the colour of a kind of thing, the badge that names a kind, a
// wrapping row layout, a clickable card that holds other widgets, the empty-state panel and a
// few text helpers. Texts that come from documents or entities are always shown as text.

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <map>
#include <memory>

#include <utility>
#include <vector>

// ---- kinds and their colours -------------------------------------------------------------------

// h = (h × 31 + scalar) mod 9973 over the Unicode scalars of the name; 0…9972.
int kindHash(const QString &kind);
// The colour of a kind on badges, chips and review cards (opaque sRGB).
QColor kindColour(const QString &kind);
// The colour of a kind in the graph payload: "#" and six lower-case hexadecimal digits.
QString entityColour(const QString &kind);

// The capsule that names a kind, exactly as stored.
class EntityBadge : public QLabel {
    Q_OBJECT
public:
    explicit EntityBadge(const QString &type, QWidget *parent = nullptr);
    const QString &type() const { return m_type; }

private:
    QString m_type;
};

// ---- widgets -----------------------------------------------------------------------------------

// A button whose face is whatever widgets its layout holds; styled through its style sheet.
class GraphCardButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GraphCardButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A passage in at most `lines` lines, the stretches of the terms (as `termRanges` finds them) in
// bold, in the widget's text colour; the rest is cut off. Always plain text. Its height for a
// width is laid out once for each width and kept while the text and font stay, so a column of
// hundreds of passages resizes, restyles and repaints without laying them out again and again.
class PassageText : public QWidget {
    Q_OBJECT
public:
    PassageText(const QString &text, const QStringList &terms, int lines, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    // The stretches shown in bold, in order of their start.
    QStringList boldStretches() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The laid-out lines for `width`, at most `m_lines` of them.
    QTextLayout &layoutFor(int width) const;
    void forgetIfFontChanged() const;

    QString m_text;
    QList<QTextLayout::FormatRange> m_bold;
    int m_lines;
    mutable std::map<int, int> m_heights;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable QString m_fontKey;
};

// The panel a pane shows when it has nothing: a symbol, a title and a line of text. Object name
// "emptyState"; the title label is "emptyTitle", the text label "emptyText".
QWidget *graphEmptyState(const QString &symbol, const QString &title, const QString &text, QWidget *parent = nullptr);
// A hidden notice card (plain text, wrapping) named `name`, in its margin `margins`, added to
// `layout`: why an edit of the pond has not been stored yet.
QLabel *graphNotice(const QString &name, QBoxLayout *layout, QMargins margins, QWidget *parent);


// A button's text with every "&" doubled, so that a name never turns into a shortcut mark.
QString buttonText(const QString &text);

// ---- text helpers ------------------------------------------------------------------------------

// A list joined for reading: "A", "A or B", "A, B, or C".
QString orList(const QStringList &items);

// The stretches [start, end) of `text` where a term occurs, ignoring case; each term is searched
// from the start, and again after the end of every occurrence. Empty terms are skipped; the
// stretches of several terms may overlap.
std::vector<std::pair<qsizetype, qsizetype>> termRanges(const QString &text, const QStringList &terms);

// Rich text for a label: `text` escaped (so nothing in it is ever read as markup), line breaks
// kept, the stretches of the terms in bold.
QString highlightedText(const QString &text, const QStringList &terms);

// Takes a widget off the screen and out of its parent at once and deletes it at the next turn
// of the event loop (one of its buttons may be delivering the click that replaced it).
void retireWidget(QWidget *widget);

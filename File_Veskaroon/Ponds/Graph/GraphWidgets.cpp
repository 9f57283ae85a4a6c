/*
 * Gives each kind of thing its colours and builds the small widgets and text pieces the graph
 * panes show. A kind is looked up in a fixed table first; one that is not there gets a palette
 * place from a hash of its name, so its colour is the same on every run with nothing stored. The
 * term search feeds two renderers, and both flatten its stretches into one flag per character: one
 * writes escaped rich text, the other fills format ranges for a text layout. The passage widget
 * lays out on demand and shares the kept result between measuring and painting.
 */
#include "File_Veskaroon/Ponds/Graph/GraphWidgets.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The badge colour is 0xRRGGBB without an alpha byte, the payload colour is ready text. Neither
// can be derived from the other: "Organization" is 0xFFE27A on a badge and "#ffd23f" in the
// payload.
struct NamedKind {
    const char *name;
    QRgb badge;
    const char *payload;
};

// Kinds with a colour of their own, compared exactly (case matters).
constexpr std::array<NamedKind, 10> namedKinds = {{
    {"Person", 0xFFADD0, "#ffadd0"},
    {"Organization", 0xFFE27A, "#ffd23f"},
    {"Company", 0xFFE27A, "#ffd23f"},
    {"Place", 0xA6E66F, "#a6e66f"},
    {"Location", 0xA6E66F, "#a6e66f"},
    {"Date", 0xA7E6FB, "#a7e6fb"},
    {"Amount", 0x9FD36B, "#9fd36b"},
    {"Money", 0x9FD36B, "#9fd36b"},
    {"Topic", 0xD3F3FD, "#d3f3fd"},
    {"Concept", 0xD3F3FD, "#d3f3fd"},
}};

// For kinds outside the table. Both palettes are indexed with `kindHash(kind) % 5`, so their
// length and that 5 must change together.
constexpr std::array<QRgb, 5> badgePalette = {0xFFD3E6, 0xFFD23F, 0xC9F2A4, 0x6CD2F5, 0x9FD36B};
constexpr std::array<const char *, 5> payloadPalette = {"#ffd3e6", "#ffe27a", "#c9f2a4", "#6cd2f5", "#9fd36b"};

// Null means that the kind has no colour of its own and the caller falls back to its palette.
// "person" is such a kind, since only "Person" is in the table.
const NamedKind *namedKind(const QString &kind)
{
    for (const NamedKind &named : namedKinds)
        if (kind == QLatin1String(named.name))
            return &named;
    return nullptr;
}

} // namespace

// Taking the remainder after every character keeps h small and never negative, however long the
// name is; an empty name gives 0. For "Ab", 65 becomes 65 * 31 + 98 = 2113, and 2113 % 5 = 3 picks
// the fourth palette colour.
int kindHash(const QString &kind)
{
    qint64 h = 0;
    for (char32_t scalar : kind.toUcs4())
        h = (h * 31 + qint64(scalar)) % 9973;
    return int(h);
}

QColor kindColour(const QString &kind)
{
    // `fromRgb` ignores the alpha byte and makes the colour opaque, which is why the tables can
    // leave it out.
    if (const NamedKind *named = namedKind(kind))
        return QColor::fromRgb(named->badge);
    return QColor::fromRgb(badgePalette[std::size_t(kindHash(kind) % 5)]);
}

QString entityColour(const QString &kind)
{
    if (const NamedKind *named = namedKind(kind))
        return QLatin1String(named->payload);
    return QLatin1String(payloadPalette[std::size_t(kindHash(kind) % 5)]);
}

EntityBadge::EntityBadge(const QString &type, QWidget *parent) : QLabel(parent), m_type(type)
{
    setObjectName(QStringLiteral("entityBadge"));
    // A label guesses its format by default, so a stored kind that looks like markup would be
    // rendered instead of shown as written.
    setTextFormat(Qt::PlainText);
    setText(type);
    setFont(Kit::font(TextStyle::caption, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Kit::setPanel(this, PanelStyle::badge, kindColour(type));
}

// ---- GraphCardButton ---------------------------------------------------------------------------

GraphCardButton::GraphCardButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
}

// QAbstractButton leaves painting to its subclasses. This draws just the background and border of
// the style sheet; the child widgets paint themselves on top.
void GraphCardButton::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// ---- small helpers -----------------------------------------------------------------------------

QWidget *graphEmptyState(const QString &symbol, const QString &title, const QString &text, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("emptyState"));
    panel->setProperty("symbol", symbol);
    auto *column = new QVBoxLayout(panel);
    // This stretch and the one at the end share the spare height, which keeps the column in the
    // middle.
    column->addStretch(1);
    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("emptySymbol"));
    icon->setFixedSize(48, 48);
    icon->setForegroundRole(QPalette::PlaceholderText);
    icon->setProperty("symbol", symbol);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *titleLabel = Kit::label(title, TextStyle::title, Kit::defaultInk(TextStyle::title), panel, false, QFont::DemiBold);
    titleLabel->setObjectName(QStringLiteral("emptyTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    QLabel *textLabel = Kit::label(text, TextStyle::body, Kit::defaultInk(TextStyle::body), panel, false, QFont::Normal);
    textLabel->setObjectName(QStringLiteral("emptyText"));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    Kit::setInk(textLabel, Brand::Surface::softInk);
    column->addWidget(titleLabel);
    column->addWidget(textLabel);
    column->addStretch(1);
    return panel;
}

// "R&D" becomes "R&&D", which a button draws as "R&D".
QString buttonText(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
    return doubled;
}

QString orList(const QStringList &items)
{
    // `value(0)` gives an empty string for an empty list, where `items[0]` would be out of range.
    if (items.size() <= 1)
        return items.value(0);
    if (items.size() == 2)
        return items[0] + QLatin1String(" or ") + items[1];
    return QStringList(items.begin(), items.end() - 1).join(QLatin1String(", ")) + QLatin1String(", or ") + items.back();
}

std::vector<std::pair<qsizetype, qsizetype>> termRanges(const QString &text, const QStringList &terms)
{
    // Filled term by term, so the stretches are not sorted by position across terms.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (const QString &term : terms) {
        // An empty term would match without moving `from` on, and the loop would never end.
        if (term.isEmpty())
            continue;
        qsizetype from = 0;
        while (from <= text.size()) {
            const qsizetype at = text.indexOf(term, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            ranges.emplace_back(at, at + term.size());
            // Occurrences of one term do not overlap: "ana" in "banana" gives [1, 4) alone,
            // because the search goes on at 4.
            from = at + term.size();
        }
    }
    return ranges;
}

QString highlightedText(const QString &text, const QStringList &terms)
{
    // One flag per character merges stretches that overlap or touch, so the tags below never nest
    // or cross.
    std::vector<bool> bold(std::size_t(text.size()), false);
    for (const auto &[start, end] : termRanges(text, terms))
        for (qsizetype i = start; i < end && i < text.size(); ++i)
            bold[std::size_t(i)] = true;

    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    qsizetype runStart = 0;
    // Goes one past the last character so that the last run is closed too. "a cat" with the term
    // "cat" closes "a " at 2 and "cat" in bold at 5; an empty text has no runs and gives an empty
    // span.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i < text.size() && bold[std::size_t(i)] == bold[std::size_t(runStart)])
            continue;
        // Escaped after the cut: the flags count characters of the raw text, and escaping first
        // would shift them.
        const QString run = text.mid(runStart, i - runStart).toHtmlEscaped();
        html += bold[std::size_t(runStart)] ? QLatin1String("<b>") + run + QLatin1String("</b>") : run;
        runStart = i;
    }
    html += QLatin1String("</span>");
    return html;
}

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    // Without a parent nothing else owns the widget, so `deleteLater` is what frees it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

// ---- passages ------------------------------------------------------------------------------------

namespace {

// Beyond this many characters a passage is cut before it is laid out: no pane shows more of it in
// its few lines, and shaping the rest would cost time for nothing.
constexpr qsizetype passageShownCharacters = 1200;

} // namespace

PassageText::PassageText(const QString &text, const QStringList &terms, int lines, QWidget *parent)
    : QWidget(parent), m_text(text.left(passageShownCharacters)), m_lines(std::max(lines, 1))
{
    // Line breaks of the passage are kept as breaks; the layout takes them as line separators.
    m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The flags are made from the cut text with its breaks replaced, so the positions fit the
    // string the layout gets.
    std::vector<bool> bold(std::size_t(m_text.size()), false);
    for (const auto &[start, end] : termRanges(m_text, terms))
        for (qsizetype i = start; i < end && i < m_text.size(); ++i)
            bold[std::size_t(i)] = true;
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    // Turns each run of flags into one format range: "abcd" with the terms "ab" and "bc" gives a
    // single range of length 3 from 0.
    for (qsizetype i = 0; i < m_text.size();) {
        if (!bold[std::size_t(i)]) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < m_text.size() && bold[std::size_t(end)])
            ++end;
        m_bold.append({int(i), int(end - i), strong});
        i = end;
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList PassageText::boldStretches() const
{
    QStringList out;
    for (const QTextLayout::FormatRange &range : m_bold)
        out << m_text.mid(range.start, range.length);
    return out;
}

// Called before any kept measure is used. The stale layout object may stay, since a width of -1
// makes `layoutFor` build a new one.
void PassageText::forgetIfFontChanged() const
{
    const QString fontKey = font().key();
    if (fontKey == m_fontKey)
        return;
    m_fontKey = fontKey;
    m_heights.clear();
    m_layoutWidth = -1;
}

// Keeps one layout, for the last width asked; the heights of other widths live on in `m_heights`.
// The reference holds until the next call with another width or font.
QTextLayout &PassageText::layoutFor(int width) const
{
    forgetIfFontChanged();
    if (m_layout && m_layoutWidth == width)
        return *m_layout;
    m_layout = std::make_unique<QTextLayout>(m_text, font());
    m_layout->setFormats(m_bold);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    qreal y = 0;
    const qreal leading = QFontMetricsF(font()).leading();
    for (int i = 0; i < m_lines; ++i) {
        QTextLine line = m_layout->createLine();
        // The text ran out before the allowed number of lines.
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    m_layout->endLayout();
    m_layoutWidth = width;
    return *m_layout;
}

int PassageText::heightForWidth(int width) const
{
    forgetIfFontChanged();
    const auto kept = m_heights.find(width);
    if (kept != m_heights.end())
        return kept->second;
    const QTextLayout &layout = layoutFor(width);
    int height = 0;
    if (layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        // The last line's bottom, without the leading after it: two lines of 15 with a leading of
        // 2 give 17 + 15 = 32. Rounded up so that a fraction does not cut the last line.
        height = int(std::ceil(last.position().y() + last.height()));
    }
    m_heights[width] = height;
    return height;
}

QSize PassageText::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 60;
    return {width, heightForWidth(width)};
}

QSize PassageText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()};
}

void PassageText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read at each paint, so a new palette needs no new layout.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(rect());
    layoutFor(width()).draw(&painter, QPointF(0, 0));
}

void PassageText::changeEvent(QEvent *event)
{
    // A restyle that ends in the same font asks for no new geometry. The kept heights are dropped
    // later, when the next measure notices the new key.
    if (event->type() == QEvent::FontChange && font().key() != m_fontKey)
        updateGeometry();
    QWidget::changeEvent(event);
}

QLabel *graphNotice(const QString &name, QBoxLayout *layout, QMargins margins, QWidget *parent)
{
    QLabel *notice = Kit::label(QString(), TextStyle::body, parent, true);
    notice->setObjectName(name);
    notice->setTextFormat(Qt::PlainText);
    notice->setContentsMargins(12, 8, 12, 8);
    Kit::setPanel(notice, PanelStyle::notice);
    notice->hide();
    // The label's own margins pad the text inside the panel; this row adds the space around the
    // panel.
    auto *margin = new QHBoxLayout;
    margin->setContentsMargins(margins);
    margin->addWidget(notice);
    layout->addLayout(margin);
    return notice;
}

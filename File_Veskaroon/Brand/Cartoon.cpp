#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <QPainterPath>

namespace {

// The least side padding of a cartoon button's label, in points.
constexpr qreal cartoonLeastPadding = 8;

} // namespace

CartoonCard::CartoonCard(BrandFill fill, qreal radius, qreal shadow, QWidget *parent)
    : QFrame(parent), m_fill(std::move(fill)), m_radius(radius), m_shadow(shadow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the outline inside and the shadow below.
    setContentsMargins(12, 12, 12, 12 + int(std::ceil(m_shadow)));
    connect(Brand::notifier(), &BrandNotifier::changed, this, qOverload<>(&QWidget::update));
}

void CartoonCard::setFill(BrandFill fill)
{
    if (fill == m_fill)
        return;
    m_fill = std::move(fill);
    update();
}

void CartoonCard::paintCard(QPainter &painter, const QRectF &rect, const QColor &fill, qreal radius, qreal shadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (shadow > 0) {
        painter.setBrush(Brand::withAlpha(Brand::outline, 0.35));
        painter.drawRoundedRect(rect.translated(0, shadow), radius, radius);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // The outline lies inside the edge.
    const qreal width = 3;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Brand::outline, width));
    const qreal half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(radius - half, 0),
                            std::max<qreal>(radius - half, 0));
    painter.restore();
}

void CartoonCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRectF face = QRectF(rect()).adjusted(0, 0, 0, -m_shadow);
    paintCard(painter, face, m_fill.resolved(), m_radius, m_shadow);
}

QFont CartoonButtonStyle::font() const
{
    return Brand::brandFont(large ? 17 : 14, QFont::DemiBold);
}

QColor CartoonButtonStyle::textColor() const
{
    if (fill == BrandFill(Brand::Surface::blueCard) || fill == BrandFill(Brand::Surface::card))
        return Brand::ink();
    return Brand::outline;
}

QMargins CartoonButtonStyle::padding() const
{
    return large ? QMargins(22, 11, 22, 11) : QMargins(14, 7, 14, 7);
}

QColor CartoonButtonStyle::faceColor(bool enabled) const
{
    return enabled ? fill.resolved() : Brand::blueCard();
}

CartoonButton::CartoonButton(const QString &text, CartoonButtonStyle style, QWidget *parent)
    : QPushButton(text, parent), m_style(std::move(style))
{
    setFont(m_style.font());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(Brand::notifier(), &BrandNotifier::changed, this, qOverload<>(&QWidget::update));
}

void CartoonButton::setCartoonStyle(CartoonButtonStyle style)
{
    m_style = std::move(style);
    setFont(m_style.font());
    updateGeometry();
    update();
}

QSize CartoonButton::minimumSizeHint() const
{
    // The side padding may shrink to its least before the text would be cut.
    const QSize wanted = sizeHint();
    const int give = std::max(0, m_style.padding().left() - int(cartoonLeastPadding));
    return QSize(wanted.width() - 2 * give, wanted.height());
}

QSize CartoonButton::sizeHint() const
{
    QFontMetrics metrics(m_style.font());
    QSize label(metrics.horizontalAdvance(text()), metrics.height());
    if (!icon().isNull() || !property("symbol").toString().isEmpty())
        label.rwidth() += iconSize().width() + 6;
    const QMargins pad = m_style.padding();
    // Three points below the face for its shadow.
    return QSize(label.width() + pad.left() + pad.right(), label.height() + pad.top() + pad.bottom() + 3);
}

bool CartoonButton::hitButton(const QPoint &pos) const
{
    QRectF face = QRectF(rect()).adjusted(0, 0, 0, -3);
    QPainterPath capsule;
    capsule.addRoundedRect(face, face.height() / 2, face.height() / 2);
    return capsule.contains(pos);
}

void CartoonButton::paintEvent(QPaintEvent *)
{
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_style.opacity(enabled));

    const QRectF rest = QRectF(rect()).adjusted(1.25, 0, -1.25, -3);
    const qreal radius = rest.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::withAlpha(Brand::outline, 0.35));
    painter.drawRoundedRect(rest.translated(0, m_style.shadowOffset(pressed)), radius, radius);

    const QRectF face = rest.translated(0, m_style.faceOffset(pressed));
    painter.setBrush(m_style.faceColor(enabled));
    painter.drawRoundedRect(face, radius, radius);
    const qreal width = 2.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Brand::outline, width));
    const QRectF inner = face.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);

    // The label keeps its full strength: faded with the face it would sink below 3:1 in the dark.
    painter.setOpacity(1.0);
    const QColor ink = m_style.textColor(enabled);
    painter.setPen(ink);
    painter.setFont(m_style.font());
    // Where the face is narrower than the button would like, the label takes from the side
    // padding first, so the text stays whole.
    QMarginsF pad(m_style.padding());
    const qreal iconRoom = (property("symbol").toString().isEmpty() && icon().isNull()) ? 0 : iconSize().width() + 6;
    const qreal wanted = QFontMetricsF(m_style.font()).horizontalAdvance(text()) + iconRoom + 1;
    const qreal spare = face.width() - pad.left() - pad.right() - wanted;
    if (spare < 0) {
        const qreal give = std::min(-spare / 2, pad.left() - cartoonLeastPadding);
        pad.setLeft(pad.left() - give);
        pad.setRight(pad.right() - give);
    }
    QRectF label = face.marginsRemoved(pad);
    // A named symbol is drawn in the label's colour; the symbol and the text are centred together.
    const QString symbol = property("symbol").toString();
    const QIcon shown = symbol.isEmpty() ? icon() : Symbols::icon(symbol, ink);
    Qt::Alignment align = Qt::AlignCenter;
    if (!shown.isNull()) {
        const QSize size = iconSize();
        const qreal textWidth = QFontMetricsF(m_style.font()).horizontalAdvance(text());
        const qreal left = std::max(label.left(), label.center().x() - (size.width() + 6 + textWidth) / 2);
        QRectF iconRect(left, label.center().y() - size.height() / 2.0, size.width(), size.height());
        shown.paint(&painter, iconRect.toRect());
        // The text runs from the symbol to the face's padding: a rectangle cut to the measured
        // width would clip the last letter wherever the drawn glyphs come out a little wider.
        label.setLeft(iconRect.right() + 6);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    }
    const QString fitted = QFontMetrics(m_style.font()).elidedText(text(), Qt::ElideRight, int(std::floor(label.width())) + 1);
    painter.drawText(label, align | Qt::TextDontClip, fitted);
}

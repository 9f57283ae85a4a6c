#pragma once

// The cartoon look: a card with a thick dark outline and a hard offset shadow, and a capsule
// button that sinks onto its shadow when pressed.

#include "File_Veskaroon/Brand/Brand.h"

#include <QFrame>
#include <QMargins>
#include <QPushButton>

class QPainter;

// A container whose children sit on a rounded card: `fill`, an inner outline 3 points wide in
// Brand::outline, and behind it the same shape in the outline colour at 35 % opacity moved down
// by `shadow` points. The card takes nothing from the children's room except the shadow band below.
class CartoonCard : public QFrame {
    Q_OBJECT
public:
    explicit CartoonCard(BrandFill fill = Brand::Surface::card, qreal radius = 18, qreal shadow = 4,
                         QWidget *parent = nullptr);

    const BrandFill &fill() const { return m_fill; }
    qreal radius() const { return m_radius; }
    qreal shadow() const { return m_shadow; }
    void setFill(BrandFill fill);

    // Draws the card into `rect` (the face; the shadow goes below it).
    static void paintCard(QPainter &painter, const QRectF &rect, const QColor &fill, qreal radius, qreal shadow);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrandFill m_fill;
    qreal m_radius;
    qreal m_shadow;
};

// What a cartoon button looks like for its fill and size.
struct CartoonButtonStyle {
    BrandFill fill = Brand::Surface::blueCard;
    bool large = false;

    // The brand face at 17 points when large, else 14, semibold.
    QFont font() const;
    // Brand::ink on the card and blue-card surfaces, Brand::outline on anything else.
    QColor textColor() const;
    // While enabled textColor(); while disabled the soft ink, drawn at full strength on the faded
    // face, so that a disabled button still reads as a control (3:1 and more) in both appearances.
    QColor textColor(bool enabled) const { return enabled ? textColor() : Brand::softInk(); }
    // 22 by 11 points when large, 14 by 7 otherwise (horizontal, vertical).
    QMargins padding() const;
    // The fill while enabled; Brand::blueCard while disabled.
    QColor faceColor(bool enabled) const;
    // 1 while enabled, 0.6 while disabled (the face, its outline and shadow; not the label).
    qreal opacity(bool enabled) const { return enabled ? 1.0 : 0.6; }
    // How far the face sits below its rest place: 3 points while pressed.
    qreal faceOffset(bool pressed) const { return pressed ? 3.0 : 0.0; }
    // How far the shadow sits below the face's rest place: 3 points unless pressed.
    qreal shadowOffset(bool pressed) const { return pressed ? 0.0 : 3.0; }
};

// A push button drawn in the cartoon style.
class CartoonButton : public QPushButton {
    Q_OBJECT
public:
    explicit CartoonButton(const QString &text, CartoonButtonStyle style = {}, QWidget *parent = nullptr);

    const CartoonButtonStyle &cartoonStyle() const { return m_style; }
    void setCartoonStyle(CartoonButtonStyle style);

    QSize sizeHint() const override;
    // Narrower than the size hint by the side padding the label may give up.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    CartoonButtonStyle m_style;
};

/*
 * Draws the animated water scenery and the eyed figures as plain widgets: a rippling pond, a pair
 * of eyes, the peeking and chomping figures built on them, and the rocking logo. A Motion clock
 * hands each widget a time in seconds; setTime stores it and asks for a repaint, and paintEvent
 * works the picture out from that time. The same time therefore gives the same frame, except in
 * the peeking figure, whose raise also depends on a running spring. The eyes are drawn by one
 * shared routine that the other figures call with their own rectangle.
 */
#include "File_Veskaroon/Brand/Decorations.h"

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Motion.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The letters' face: the brand font in bold at `size` pixels.
QFont letterFont(qreal size)
{
    // brandFont takes points, so the pixel size set next replaces them: the letters then measure
    // the same at every screen resolution. The size is rounded and kept at 1 or more, since Qt
    // refuses a pixel size of 0.
    QFont font = Brand::brandFont(size, QFont::Bold);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// The lily pads: place as a fraction of the canvas, radius, and phase of their bobbing.
struct Pad {
    // x and y scale with the canvas, but the radius is in pixels and stays the same at every size.
    // The phase is in radians.
    qreal x, y, radius, phase;
};
constexpr Pad pads[] = {{0.08, 0.82, 34, 0}, {0.92, 0.12, 26, 1.5}, {0.94, 0.88, 40, 3.0}, {0.05, 0.18, 22, 4.2}};

} // namespace

// ---------------------------------------------------------------------------------------------

std::vector<QRectF> PondBackground::padBoxes(const QSizeF &size, double time)
{
    std::vector<QRectF> boxes;
    for (const Pad &pad : pads) {
        // One bob takes 6 seconds and moves the pad 5 pixels up and down. On an 800 by 600 canvas
        // at 1.5 s the first pad has s = 1, so its centre is (64, 497) and its box starts at (30,
        // 463). paint repeats this formula; if the two differ, movingRegion misses part of a pad.
        const qreal s = std::sin(pad.phase + time * 2 * pi / 6);
        const QPointF centre(pad.x * size.width(), pad.y * size.height() + 5 * s);
        boxes.emplace_back(centre.x() - pad.radius, centre.y() - pad.radius, 2 * pad.radius, 2 * pad.radius);
    }
    return boxes;
}

PondBackground::PondBackground(bool lilyPads, QWidget *parent) : QWidget(parent), m_lilyPads(lilyPads)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // At most 30 frames a second.
    Motion::runClock(this, [this](double t) {
        // A tick less than a thirtieth of a second after the drawn one is dropped. Time 0 and a
        // time running backwards pass at once, so a restarted clock does not have to catch up with
        // the old time first.
        if (t == 0 || t - m_time >= 1.0 / 30 || t < m_time)
            setTime(t);
    });
}

void PondBackground::setTime(double time)
{
    if (time == m_time)
        return;
    // Only the rings and pads move over the still water: what they covered and what they cover
    // now is drawn again, so the card and texts over the pond are not repainted whole each frame.
    QRegion dirty = movingRegion(size(), m_time, m_lilyPads);
    // The region of the old time has to be taken before this assignment. Taken afterwards, the
    // places the shapes have left would not be repainted and would keep stale rings and pads.
    m_time = time;
    dirty += movingRegion(size(), m_time, m_lilyPads);
    update(dirty);
}

// Collects the bounding boxes of the shapes at `time`, rounded outward to whole pixels. The margin
// of 3 covers the widest pen in paint, 2.5 for the pads, so a thicker stroke there needs a larger
// margin here.
QRegion PondBackground::movingRegion(const QSizeF &size, double time, bool lilyPads)
{
    QRegion region;
    // The stroke's half width and a pixel of antialiasing round every shape.
    for (const Ripple &ripple : ripples(size, time))
        region += ripple.ellipse.adjusted(-3, -3, 3, 3).toAlignedRect();
    if (lilyPads) {
        for (const QRectF &pad : padBoxes(size, time))
            region += pad.adjusted(-3, -3, 3, 3).toAlignedRect();
    }
    return region;
}

std::vector<PondBackground::Ripple> PondBackground::ripples(const QSizeF &size, double time)
{
    struct Ring {
        // The phase here is in seconds, added to the time, unlike the radians of the pads.
        qreal cx, cy, phase;
    };
    static constexpr Ring rings[] = {{0.18, 0.25, 0}, {0.78, 0.20, 2}, {0.65, 0.78, 4}, {0.30, 0.70, 1.3}, {0.88, 0.55, 3.1}};
    std::vector<Ripple> out;
    for (const Ring &ring : rings) {
        // p runs from 0 to 1 over a ring's 6-second life. fmod keeps the sign of its input, so a
        // negative time is shifted back into that range.
        double p = std::fmod(time + ring.phase, 6.0) / 6.0;
        if (p < 0)
            p += 1;
        // The radius grows from 12 to 96 pixels while the opacity falls from 0.35 to 0, so a ring
        // has faded out when it starts again small. The second ring at time 1 has p = 0.5, radius
        // 54 and opacity 0.175.
        const qreal radius = (1.4 * p + 0.2) * 60;
        const QRectF ellipse(ring.cx * size.width() - radius, ring.cy * size.height() - 0.45 * radius, 2 * radius,
                             0.9 * radius);
        out.push_back({ellipse, (1 - p) * 0.35});
    }
    return out;
}

// Takes everything from its arguments and restores the painter's state at the end. The order
// matters: the opaque water covers the whole canvas, the rings lie on it and the pads cover the
// rings.
void PondBackground::paint(QPainter &painter, const QSizeF &size, double time, bool lilyPads)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient water(QPointF(0, 0), QPointF(0.3 * w, h));
    water.setColorAt(0, Brand::water400);
    water.setColorAt(0.5, Brand::water600);
    water.setColorAt(1, Brand::water700);
    painter.fillRect(QRectF(0, 0, w, h), water);

    painter.setBrush(Qt::NoBrush);
    for (const Ripple &ripple : ripples(size, time)) {
        painter.setPen(QPen(Brand::withAlpha(Qt::white, ripple.opacity), 2));
        painter.drawEllipse(ripple.ellipse);
    }

    if (lilyPads) {
        for (const Pad &pad : pads) {
            const qreal s = std::sin(pad.phase + time * 2 * pi / 6);
            const QPointF centre(pad.x * w, pad.y * h + 5 * s);
            const QRectF box(centre.x() - pad.radius, centre.y() - pad.radius, 2 * pad.radius, 2 * pad.radius);
            // A disc with a 30-degree notch facing right. Qt counts angles anticlockwise on screen,
            // so the notch spans -20 … +10 degrees the other way round; the sway keeps its sign.
            QPainterPath path(centre);
            // The path starts at the centre, so arcTo first draws a straight edge to the rim, and
            // closing the path draws the other edge. With s = 1 the arc starts at -24 and ends at
            // -354, which is +6: the notch stays 30 degrees wide and only swings.
            path.arcTo(box, -(20 + 4 * s), -330);
            path.closeSubpath();
            painter.setPen(QPen(Brand::withAlpha(Brand::outline, 0.6), 2.5));
            painter.setBrush(Brand::green200);
            painter.drawPath(path);
        }
    }
    painter.restore();
}

void PondBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), m_time, m_lilyPads);
}

// ---------------------------------------------------------------------------------------------

VeskEyes::VeskEyes(qreal width, QWidget *parent) : QWidget(parent), m_width(width)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

// The other widgets here start their clock in the constructor; the eyes stand still until this is
// called, at whatever time setTime gave them.
void VeskEyes::animate()
{
    Motion::runClock(this, [this](double t) { setTime(t); });
}

void VeskEyes::setTime(double time)
{
    m_time = time;
    update();
}

QSize VeskEyes::sizeHint() const
{
    // The size is rounded up to whole pixels, and paintEvent centres the exact canvas in it: a
    // width of 25 gives a 25 by 13 widget round a 25 by 12.5 drawing.
    return QSize(int(std::ceil(m_width)), int(std::ceil(m_width / 2)));
}

// Works out the eyes' measures relative to the canvas's top left corner, so paint must move the
// painter there first. The canvas is meant to be twice as wide as high.
VeskEyes::Geometry VeskEyes::geometry(const QSizeF &canvas, double time)
{
    Geometry g;
    const qreal w = canvas.width();
    const qreal h = canvas.height();
    g.left = QPointF(0.27 * w, 0.55 * h);
    g.right = QPointF(0.73 * w, 0.55 * h);
    g.bumpRadius = 0.42 * h;
    g.eyeRadius = 0.6 * g.bumpRadius;
    // The least widths keep the lines visible on small eyes. At 34 by 17 the bump radius is 7.14,
    // so its stroke would be 1.07 and becomes 1.5.
    g.bumpStroke = std::max<qreal>(0.15 * g.bumpRadius, 1.5);
    g.whiteStroke = std::max<qreal>(0.1 * g.bumpRadius, 1);
    double phase = std::fmod(time, 5.0);
    if (phase < 0)
        phase += 5;
    // The eyes are shut for the first 0.14 s of every 5 s: 15.05 gives phase 0.05, shut, and 12.1
    // gives 2.1, open. Time 0 falls within a blink.
    g.blinking = phase < 0.14;
    // The gaze is a fraction of the eye radius. The pupil's radius is half the eye's, so these
    // small swings keep it inside the white.
    g.look = QPointF(std::sin(0.7 * time) * 0.25, std::sin(0.43 * time) * 0.15);
    return g;
}

void VeskEyes::paint(QPainter &painter, const QRectF &rect, double time)
{
    const Geometry g = geometry(rect.size(), time);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    const qreal r = g.bumpRadius;
    const qreal o = g.eyeRadius;
    for (const QPointF &c : {g.left, g.right}) {
        painter.setPen(QPen(Brand::veskDark, g.bumpStroke));
        painter.setBrush(Brand::veskGreen);
        painter.drawEllipse(c, r, r);

        // A blink keeps the top edge and shortens the ellipse to a slit, without a pupil.
        const qreal height = g.blinking ? 0.3 * o : 2 * o;
        painter.setPen(QPen(Brand::veskDark, g.whiteStroke));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(c.x() - o, c.y() - 1.05 * o, 2 * o, height));

        if (!g.blinking) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Brand::outline);
            const QPointF pupil(c.x() + g.look.x() * o, c.y() - 0.05 * o + g.look.y() * o);
            painter.drawEllipse(pupil, o / 2, o / 2);
        }
    }
    painter.restore();
}

void VeskEyes::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF canvas(m_width, m_width / 2);
    const QPointF origin((width() - canvas.width()) / 2, (height() - canvas.height()) / 2);
    paint(painter, QRectF(origin, canvas), m_time);
}

// ---------------------------------------------------------------------------------------------

PeekingVesk::PeekingVesk(qreal size, bool excited, QWidget *parent)
    : QWidget(parent), m_size(size), m_excited(excited), m_raise(excited ? 1 : 0)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    Motion::runClock(this, [this](double t) { setTime(t); });
}

void PeekingVesk::setExcited(bool excited)
{
    if (excited == m_excited)
        return;
    m_excited = excited;
    // Deleting the animation stops it before a new one starts, so two never write m_raise
    // together. m_raise keeps the value reached, and the new movement begins there without a jump:
    // turned back at 0.4, it goes from 0.4 to 0.
    delete m_raising;
    m_raising = nullptr;
    const qreal from = m_raise, to = excited ? 1 : 0;
    if (Motion::reduceMotion()) {
        m_raise = to;
        update();
        return;
    }
    // The eyes spring between their resting bob and the raised place.
    m_raising = new QVariantAnimation(this);
    // The animated value itself is not read; the animation serves as a timer whose current time,
    // in seconds, is put into the spring.
    m_raising->setStartValue(0.0);
    m_raising->setEndValue(1.0);
    m_raising->setDuration(Motion::excitedSpring.durationMs());
    connect(m_raising, &QVariantAnimation::valueChanged, this, [this, from, to] {
        const int now = m_raising->currentTime();
        // At the end the fraction is set to exactly 1, so the eyes land on the target whatever the
        // spring gives there.
        const qreal x = now >= m_raising->duration() ? 1.0 : Motion::excitedSpring.value(now / 1000.0);
        m_raise = from + (to - from) * x;
        update();
    });
    m_raising->start();
}

void PeekingVesk::setTime(double time)
{
    m_time = time;
    update();
}

QSize PeekingVesk::sizeHint() const
{
    return QSize(int(std::ceil(1.3 * m_size)), int(std::ceil(0.75 * m_size)));
}

qreal PeekingVesk::eyesOffset(qreal size, bool excited, double time)
{
    // Negative is up. At size 100 the raised eyes stay at -18, while the resting ones bob between
    // -7 and -1.
    return excited ? -0.18 * size : -0.04 * size + 3 * std::sin(1.2 * time);
}

void PeekingVesk::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal s = m_size;
    painter.setPen(Qt::NoPen);

    painter.setBrush(Brand::withAlpha(Brand::water100, 0.6));
    painter.drawEllipse(QPointF(centre.x(), centre.y() + 0.18 * s), 0.65 * s, 0.18 * s);

    const QSizeF eyes(0.8 * s, 0.4 * s);
    // Blends the two places by m_raise, so the bob fades out as the eyes rise. At size 100, time 0
    // and half raised, the offset is -11.
    const qreal offset = m_raise * eyesOffset(s, true, m_time) + (1 - m_raise) * eyesOffset(s, false, m_time);
    const QPointF eyesCentre(centre.x(), centre.y() + offset);
    VeskEyes::paint(painter, QRectF(eyesCentre - QPointF(eyes.width() / 2, eyes.height() / 2), eyes), m_time);

    painter.setPen(Qt::NoPen);
    // This translucent water is painted after the eyes, so resting eyes look dipped in it, while
    // fully raised ones end just above it.
    painter.setBrush(Brand::withAlpha(Brand::water200, 0.5));
    painter.drawEllipse(QPointF(centre.x(), centre.y() + 0.12 * s), 0.5 * s, 0.09 * s);
}

// ---------------------------------------------------------------------------------------------

VeskLogo::VeskLogo(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The letters are only painted, so assistive technology needs the name given here.
    setAccessibleName(QStringLiteral("File Veskaroon"));
    // The size is measured once, with the face available at this moment, so the brand font has to
    // be registered before the logo is built.
    setFixedSize(sizeHint());
    Motion::runClock(this, [this](double t) { setTime(t); });
}

void VeskLogo::setTime(double time)
{
    m_time = time;
    update();
}

const std::vector<VeskLogo::Word> &VeskLogo::words()
{
    static const std::vector<Word> list = {
        {QStringLiteral("File"), Brand::yellow50, {-6, 4, -3, 5}},
        {QStringLiteral("Veskaroon"), Brand::green100, {4, -5, 3, -2, 6, -4, 2, -5, 3}},
    };
    return list;
}

qreal VeskLogo::letterAngle(const Word &word, int index, double time)
{
    const qreal wave = std::sin(-0.75 * index + time * pi / 3);
    // The wave adds up to 3 degrees either way to the letter's own tilt. The tilts repeat if a
    // word has more letters than tilts, so the list must not be empty. The "F" at 1.5 s has wave 1
    // and stands at 3 - 6 = -3 degrees.
    return 3 * wave + word.tilts[size_t(index) % word.tilts.size()];
}

qreal VeskLogo::letterShift(qreal size, int index, double time)
{
    // Uses the same wave as letterAngle with the sign turned, so a letter rises as it turns
    // clockwise, by up to 4 pixels at size 50.
    return -0.08 * size * std::sin(-0.75 * index + time * pi / 3);
}

namespace {

// Room round the row for outlines, shadows, rocking and the eyes above the second word.
qreal logoMargin(qreal size)
{
    return 0.2 * size;
}

} // namespace

QSize VeskLogo::sizeHint() const
{
    const QFontMetricsF metrics(letterFont(m_size));
    qreal width = 0;
    const auto &list = words();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            width += 0.28 * m_size;
        // The gap between words, the margin and the top padding must match those in paintEvent, or
        // the row no longer fits the fixed size.
        width += metrics.horizontalAdvance(list[i].text);
    }
    const qreal margin = logoMargin(m_size);
    return QSize(int(std::ceil(width + 2 * margin)), int(std::ceil(topPadding(m_size) + metrics.height() + 2 * margin)));
}

void VeskLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = letterFont(m_size);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal margin = logoMargin(m_size);
    const qreal top = margin + topPadding(m_size);
    const qreal d = outlineWidth(m_size);
    qreal x = margin;
    for (const Word &word : words()) {
        const qreal wordLeft = x;
        for (int i = 0; i < word.text.size(); ++i) {
            const QString letter = word.text.mid(i, 1);
            const qreal advance = metrics.horizontalAdvance(letter);
            const QRectF cell(x, top, advance, metrics.height());
            painter.save();
            // Moving to the cell's centre before rotating turns each letter about its own middle
            // and keeps the shift vertical.
            painter.translate(cell.center() + QPointF(0, letterShift(m_size, i, m_time)));
            painter.rotate(letterAngle(word, i, m_time));
            const QRectF local(-advance / 2, -metrics.height() / 2, advance, metrics.height());
            painter.setPen(Brand::outline);
            // Twelve copies, 30 degrees apart on a circle of radius d, merge into an outline. The
            // shadow copy follows, and the coloured letter comes last so that it lies on top.
            for (int k = 0; k < 12; ++k) {
                const QPointF offset(std::cos(2 * pi * k / 12) * d, std::sin(2 * pi * k / 12) * d);
                painter.drawText(local.translated(offset), Qt::AlignCenter, letter);
            }
            painter.drawText(local.translated(0, shadowDepth(m_size)), Qt::AlignCenter, letter);
            painter.setPen(word.color);
            painter.drawText(local, Qt::AlignCenter, letter);
            painter.restore();
            x += advance;
        }
        // The eyes are tied to this exact text, so changing the word in words() without changing
        // it here would drop them.
        if (word.text == QStringLiteral("Veskaroon")) {
            const QRectF eyes(wordLeft + 0.05 * m_size, top - 0.62 * m_size, 0.95 * m_size, 0.475 * m_size);
            VeskEyes::paint(painter, eyes, m_time);
        }
        x += 0.28 * m_size;
    }
}

// ---------------------------------------------------------------------------------------------

ChompingVesk::ChompingVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chompingVesk"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(34, 22);
    // It shows work going on, so it chews for as long as it is shown.
    Motion::runClock(this, [this](double t) { setTime(t); }, Motion::ClockRest::never);
}

void ChompingVesk::setTime(double time)
{
    m_time = time;
    update();
}

qreal ChompingVesk::bounce(double time)
{
    // The absolute value makes the figure hop up from its rest place and never sink below it,
    // nearly two hops a second, each 4 pixels high.
    return 4 * std::abs(std::sin(6 * time));
}

void ChompingVesk::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF eyes(34, 17);
    // The rest place is 2.5 pixels down, so the top of a hop puts the canvas at -1.5. That fits
    // because the canvas has about 1.5 empty pixels above the bumps.
    const QPointF origin((width() - eyes.width()) / 2, (height() - eyes.height()) / 2 - bounce(m_time));
    VeskEyes::paint(painter, QRectF(origin, eyes), m_time);
}

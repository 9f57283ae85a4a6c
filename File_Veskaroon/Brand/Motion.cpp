/*
 * Plays short spring, shake and fade animations on widgets and drives the clocks behind moving
 * drawings, all under one reduced-motion switch. The spring and shake functions fetch the widget's
 * single MotionEffect, replace a running animation of the same kind, write the effect from the
 * animation's current time, and take it off once it is back at identity. Clocks follow their
 * widget's show and hide events, and share a set of resting clocks and an input serial number with
 * an application-wide event filter. The animated widget owns its animations and clocks; a fade
 * instead belongs to a picture placed in the widget's parent.
 */
#include "File_Veskaroon/Brand/Motion.h"

#include "Base/Settings.h"
#include "File_Veskaroon/Brand/DesktopPortal.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <set>
#include <utility>

namespace {

const QString reduceMotionKey = QStringLiteral("reduceMotion");

std::optional<bool> g_choice;
std::function<bool()> g_desktopProvider;

// The desktop portal's org.gnome.desktop.interface "enable-animations"; none when it does not say.
std::optional<bool> portalEnablesAnimations()
{
    const std::optional<QVariant> value =
        DesktopPortal::readSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    if (!value || value->typeId() != QMetaType::Bool)
        return std::nullopt;
    return value->toBool();
}

bool desktopAsksForReducedMotion()
{
    // The provider is asked at every call, while the portal's answer below is read once and kept
    // for the life of the process. No answer from the portal leaves motion on.
    if (g_desktopProvider)
        return g_desktopProvider();
    static const std::optional<bool> enabled = portalEnablesAnimations();
    return enabled.has_value() && !*enabled;
}

class ClockAnimation;

// The clocks standing still for want of input, and the count of input events seen so far. An
// application-wide filter counts every press, key, wheel turn and pointer move over a window
// of ours and sets the resting clocks going again.
std::set<ClockAnimation *> g_resting;
quint64 g_inputSerial = 0;

class InputWatch : public QObject {
public:
    static void ensure()
    {
        // The application owns the filter. The QPointer empties when that application goes, so a
        // later one gets a filter of its own.
        static QPointer<InputWatch> watch;
        if (!watch && QCoreApplication::instance()) {
            watch = new InputWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override;

private:
    using QObject::QObject;
};

// Runs while its widget is shown, reporting the time since it was shown. A clock that rests when
// idle stops `idleMotionMs` after the last input (so a window nobody uses repaints nothing) and
// goes on from the same moment at the next one.
class ClockAnimation : public QAbstractAnimation {
public:
    // The widget owns the clock as its parent. tick(0) gives the drawing a first picture before
    // any Show event, and a widget already on screen has had its Show, so its clock begins here.
    ClockAnimation(QWidget *widget, std::function<void(double)> tick, Motion::ClockRest rest)
        : QAbstractAnimation(widget), m_widget(widget), m_tick(std::move(tick)), m_rest(rest)
    {
        InputWatch::ensure();
        widget->installEventFilter(this);
        m_tick(0);
        if (widget->isVisible())
            begin();
    }
    ~ClockAnimation() override { g_resting.erase(this); }

    int duration() const override { return -1; }

    // Input came: a resting clock whose widget is on screen moves again.
    void wake()
    {
        g_resting.erase(this);
        if (!m_widget->isVisible() || m_widget->window()->isMinimized() || Motion::reduceMotion())
            return;
        // A new run counts its milliseconds from 0 again, so the run's marks are reset while
        // m_base keeps the seconds already shown: after a rest at 12 s, 500 ms into the new run
        // reports 12.5 s.
        m_lastTick = -frameMs;
        m_activeSince = 0;
        m_seenInput = g_inputSerial;
        start();
    }

protected:
    void updateCurrentTime(int ms) override
    {
        // The switch can turn on during a run, so each update looks again. The clock does not join
        // the resting set here, so input will not wake it; a later Show can start it again.
        if (Motion::reduceMotion()) {
            stop();
            m_base = 0;
            m_tick(0);
            return;
        }
        // Nothing to show while minimised: the clock waits for the window to be used again.
        if (m_widget->window()->isMinimized()) {
            rest(ms);
            return;
        }
        if (m_seenInput != g_inputSerial) {
            m_seenInput = g_inputSerial;
            m_activeSince = ms;
        }
        // Every tick repaints, and a window composited for its web view copies itself whole at
        // each repaint: idle motion gets 25 frames a second, for a while after the last input.
        if (m_rest == Motion::ClockRest::afterIdle && ms - m_activeSince >= Motion::idleMotionMs
            && clearOfBlink(m_base + ms / 1000.0)) {
            rest(ms);
            return;
        }
        // Updates closer than 40 ms are dropped: with one every 16 ms, those at 0 and 48 draw and
        // those at 16 and 32 do not. The second test lets a time that went backwards through,
        // which would otherwise wait for the old mark to be passed.
        if (ms - m_lastTick < frameMs && ms >= m_lastTick)
            return;
        m_lastTick = ms;
        m_tick(m_base + ms / 1000.0);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            // A Show counts the drawing's seconds from 0 again. Both events take the clock out of
            // the resting set, so input cannot start one whose widget is hidden.
            if (event->type() == QEvent::Show) {
                g_resting.erase(this);
                m_base = 0;
                begin();
            } else if (event->type() == QEvent::Hide) {
                g_resting.erase(this);
                stop();
            }
        }
        return false;
    }

private:
    void begin()
    {
        if (state() == QAbstractAnimation::Running)
            return;
        if (Motion::reduceMotion()) {
            m_tick(0);
            return;
        }
        m_lastTick = -frameMs;
        m_activeSince = 0;
        m_seenInput = g_inputSerial;
        start();
    }

    // Stops where it stands (the drawing keeps its last frame) until the next input.
    void rest(int ms)
    {
        m_base += ms / 1000.0;
        stop();
        g_resting.insert(this);
    }

    // The eyes blink for 0.14 s every 5 s; a clock comes to rest with them open.
    static bool clearOfBlink(double seconds)
    {
        const double phase = std::fmod(seconds, 5.0);
        return phase > 1.0 && phase < 4.0;
    }

    static constexpr int frameMs = 40;
    QWidget *m_widget;
    std::function<void(double)> m_tick;
    Motion::ClockRest m_rest;
    double m_base = 0;      // seconds shown before the current run of the clock
    int m_lastTick = -frameMs;
    int m_activeSince = 0;  // the run's time of the last input seen
    quint64 m_seenInput = 0;
};

bool InputWatch::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::WindowActivate:
        ++g_inputSerial;
        if (!g_resting.empty()) {
            // The loop walks a set moved out of g_resting, since wake() erases from g_resting and
            // would otherwise remove the element the loop stands on.
            const std::set<ClockAnimation *> resting = std::exchange(g_resting, {});
            for (ClockAnimation *clock : resting)
                clock->wake();
        }
        break;
    default:
        break;
    }
    return false;
}

// Starts the entrance at the widget's first show, then goes.
class EntranceOnShow : public QObject {
public:
    EntranceOnShow(QWidget *widget, int delayMs) : QObject(widget), m_delayMs(delayMs)
    {
        // The Show event comes before the first frame, so that frame is already the entrance's.
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *widget = static_cast<QWidget *>(watched);
            widget->removeEventFilter(this);
            Motion::popIn(widget, m_delayMs);
            deleteLater();
        }
        return false;
    }

private:
    int m_delayMs;
};

// One animation per widget and kind: a new one replaces the one still running.
QVariantAnimation *replaceAnimation(QWidget *widget, const char *kind)
{
    const QByteArray name = QByteArray("_motion_") + kind;
    if (auto *running = widget->findChild<QVariantAnimation *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
        // Stopping before the end does not emit finished, so the effect keeps its present values
        // and the next animation can start from them. The name is cleared because deleteLater
        // leaves the object findable until the event loop runs.
        running->stop();
        running->deleteLater();
        running->setObjectName(QString());
    }
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(QString::fromLatin1(name));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

// Takes the effect away once the widget rests in its plain state, so a still widget draws directly.
void dropEffectIfPlain(QWidget *widget)
{
    auto *effect = qobject_cast<Motion::MotionEffect *>(widget->graphicsEffect());
    if (!effect || effect->scale() != 1 || effect->angle() != 0 || effect->opacity() != 1)
        return;
    // A named animation still holds a bare pointer to the effect, and setGraphicsEffect(nullptr)
    // deletes the effect. Finished animations clear their name first so that they do not count
    // here.
    for (auto *animation : widget->findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (animation->objectName().startsWith(QLatin1String("_motion_")))
            return;
    }
    widget->setGraphicsEffect(nullptr);
}

} // namespace

namespace Motion {

bool reduceMotion()
{
    return g_choice.value_or(desktopAsksForReducedMotion());
}

std::optional<bool> reduceMotionChoice(const Settings &settings)
{
    const QString raw = settings.string(reduceMotionKey);
    if (raw == QLatin1String("true"))
        return true;
    if (raw == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void setReduceMotionChoice(Settings &settings, std::optional<bool> choice)
{
    settings.setString(reduceMotionKey, choice ? (*choice ? QStringLiteral("true") : QStringLiteral("false")) : QString());
    applyReduceMotion(choice);
}

void applyReduceMotion(std::optional<bool> choice)
{
    // Running clocks notice the change at their next update; a spring, shake or fade already
    // started plays on.
    g_choice = choice;
}

void setDesktopPreferenceProvider(std::function<bool()> reduce)
{
    g_desktopProvider = std::move(reduce);
}

// The step response of an underdamped spring: it starts at rest, passes 1 and swings around it
// while the swing dies away. For popInSpring omega is about 13.96 and omegaD about 11.66, so the
// first peak comes near 0.27 s at about 1.126. Response and damping must both be above 0.
qreal Spring::value(qreal seconds) const
{
    if (seconds <= 0)
        return 0;
    const qreal omega = 2 * std::numbers::pi / response;
    // At a damping of 1 omegaD would be 0 and the division below would break down, so the fraction
    // stops just short of it.
    const qreal zeta = std::min<qreal>(damping, 0.999);
    const qreal decay = zeta * omega;
    const qreal omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-decay * seconds) * (std::cos(omegaD * seconds) + decay / omegaD * std::sin(omegaD * seconds));
}

// The swing's envelope falls as exp(-decay * t) and reaches a thousandth at ln(1000) / decay. For
// popInSpring that is 6.908 / 7.679 s, rounded up to 900 ms.
int Spring::durationMs() const
{
    const qreal decay = damping * 2 * std::numbers::pi / response;
    return int(std::ceil(1000 * std::log(1000.0) / decay));
}

qreal wiggleAngle(qreal seconds)
{
    struct Key {
        qreal time, angle;
    };
    static constexpr Key keys[] = {{0, 0}, {0.08, -6}, {0.20, 6}, {0.30, -4}, {0.40, 3}, {0.50, 0}};
    if (seconds <= 0 || seconds >= 0.5)
        return 0;
    for (std::size_t i = 1; i < std::size(keys); ++i) {
        if (seconds <= keys[i].time) {
            // f is the share of the current stretch already covered. At 0.25 s the stretch goes
            // from 6 at 0.20 to -4 at 0.30, so f is 0.5 and the angle is 1.
            const qreal f = (seconds - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
            return keys[i - 1].angle + f * (keys[i].angle - keys[i - 1].angle);
        }
    }
    return 0;
}

MotionEffect::MotionEffect(QObject *parent) : QGraphicsEffect(parent) {}

void MotionEffect::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void MotionEffect::setAngle(qreal degrees)
{
    m_angle = degrees;
    update();
}

void MotionEffect::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QRectF MotionEffect::boundingRectFor(const QRectF &rect) const
{
    // Room for a little growth and the corners of a small rotation.
    const qreal dx = rect.width() * 0.08 + 6, dy = rect.height() * 0.08 + 6;
    // A 100 by 40 widget gets 14 more on the left and right and 9.2 above and below. Drawing
    // outside this rect may be cut off or left behind, so a stronger spring or a wider angle needs
    // more room here.
    return rect.adjusted(-dx, -dy, dx, dy);
}

void MotionEffect::draw(QPainter *painter)
{
    if (m_scale == 1 && m_angle == 0 && m_opacity == 1) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * m_opacity);
    // Points pass through these steps from the last to the first: the centre moves to the origin,
    // then scale, rotation and the way back, so the centre stays put.
    painter->translate(centre);
    painter->rotate(m_angle);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

// A widget holds one graphics effect, so installing this one deletes an effect of another type
// already there. The widget owns the result, and dropEffectIfPlain may delete it once the
// animations are over, so do not keep the pointer.
MotionEffect *effectOf(QWidget *widget)
{
    if (auto *effect = qobject_cast<MotionEffect *>(widget->graphicsEffect()))
        return effect;
    auto *effect = new MotionEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

QVariantAnimation *popIn(QWidget *widget, int delayMs)
{
    if (!widget)
        return nullptr;
    if (reduceMotion()) {
        if (auto *effect = qobject_cast<MotionEffect *>(widget->graphicsEffect())) {
            effect->setScale(1);
            effect->setOpacity(1);
        }
        dropEffectIfPlain(widget);
        return nullptr;
    }
    MotionEffect *effect = effectOf(widget);
    // Set before the animation starts, so the widget stays unseen through the delay instead of
    // flashing at full size.
    effect->setScale(0.6);
    effect->setOpacity(0);
    QVariantAnimation *animation = replaceAnimation(widget, "popIn");
    const int travel = popInSpring.durationMs();
    animation->setDuration(delayMs + travel);
    QPointer<QWidget> guarded(widget);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [animation, effect, delayMs, travel](const QVariant &) {
        const qreal seconds = std::max(0, animation->currentTime() - delayMs) / 1000.0;
        if (animation->currentTime() < delayMs)
            return;
        // With a delay of 100 ms the run lasts 1000 ms: at 100 ms the scale is 0.6, near 370 ms x
        // peaks at about 1.126 and the scale at 1.05, and the end gives exactly 1. Opacity is
        // clamped because x passes 1.
        const qreal x = animation->currentTime() >= delayMs + travel ? 1.0 : popInSpring.value(seconds);
        effect->setScale(0.6 + 0.4 * x);
        effect->setOpacity(std::clamp<qreal>(x, 0, 1));
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [guarded, effect, animation] {
        effect->setScale(1);
        effect->setOpacity(1);
        animation->setObjectName(QString());
        animation->deleteLater();
        // Queued, so the effect is deleted only after this signal has been handled; the widget is
        // checked again then, as it may be gone.
        if (guarded)
            QMetaObject::invokeMethod(guarded, [guarded] { if (guarded) dropEffectIfPlain(guarded); }, Qt::QueuedConnection);
    });
    animation->start();
    return animation;
}

void popInWhenShown(QWidget *widget, int delayMs)
{
    if (widget)
        new EntranceOnShow(widget, delayMs);
}

QVariantAnimation *wiggle(QWidget *widget)
{
    if (!widget || reduceMotion())
        return nullptr;
    MotionEffect *effect = effectOf(widget);
    QVariantAnimation *animation = replaceAnimation(widget, "wiggle");
    animation->setDuration(wiggleDurationMs);
    QPointer<QWidget> guarded(widget);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [animation, effect](const QVariant &) {
        effect->setAngle(wiggleAngle(animation->currentTime() / 1000.0));
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [guarded, effect, animation] {
        effect->setAngle(0);
        animation->setObjectName(QString());
        animation->deleteLater();
        if (guarded)
            QMetaObject::invokeMethod(guarded, [guarded] { if (guarded) dropEffectIfPlain(guarded); }, Qt::QueuedConnection);
    });
    animation->start();
    return animation;
}

QVariantAnimation *springScale(QWidget *widget, qreal scale, Spring spring)
{
    if (!widget)
        return nullptr;
    if (reduceMotion()) {
        if (scale != 1)
            effectOf(widget)->setScale(scale);
        else if (auto *effect = qobject_cast<MotionEffect *>(widget->graphicsEffect()))
            effect->setScale(1);
        // At a scale other than 1 the effect stays installed, since it is what holds the widget at
        // that size.
        dropEffectIfPlain(widget);
        return nullptr;
    }
    MotionEffect *effect = effectOf(widget);
    // Starting from the scale shown now keeps a change of target halfway from jumping, though the
    // new spring starts from rest.
    const qreal from = effect->scale();
    if (from == scale)
        return nullptr;
    QVariantAnimation *animation = replaceAnimation(widget, "scale");
    animation->setDuration(spring.durationMs());
    QPointer<QWidget> guarded(widget);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [animation, effect, from, scale, spring](const QVariant &) {
        const qreal x = animation->currentTime() >= animation->duration() ? 1.0 : spring.value(animation->currentTime() / 1000.0);
        effect->setScale(from + (scale - from) * x);
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [guarded, effect, animation, scale] {
        effect->setScale(scale);
        animation->setObjectName(QString());
        animation->deleteLater();
        if (guarded)
            QMetaObject::invokeMethod(guarded, [guarded] { if (guarded) dropEffectIfPlain(guarded); }, Qt::QueuedConnection);
    });
    animation->start();
    return animation;
}

namespace {

// The picture of a widget that has gone, fading out where it stood; clicks go through it.
class FadingPicture : public QWidget {
public:
    FadingPicture(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
    {
        setObjectName(QStringLiteral("fadingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

} // namespace

QVariantAnimation *fadeAway(QWidget *widget, int ms)
{
    if (!widget)
        return nullptr;
    QWidget *parent = widget->parentWidget();
    if (reduceMotion() || !widget->isVisible() || !parent || ms <= 0) {
        widget->hide();
        return nullptr;
    }
    // The picture is taken before hide() and goes into the same parent, so the widget's geometry
    // fits it unchanged. A widget without a parent took the plain hide above.
    auto *picture = new FadingPicture(widget->grab(), parent);
    picture->setGeometry(widget->geometry());
    widget->hide();
    picture->show();
    picture->raise();
    auto *animation = new QVariantAnimation(picture);
    animation->setDuration(ms);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, picture,
                     [picture](const QVariant &value) { picture->setOpacity(value.toReal()); });
    // Deleting the picture deletes its animation too, so the returned pointer must not be used
    // once the fade has ended.
    QObject::connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    animation->start();
    return animation;
}

void runClock(QWidget *widget, std::function<void(double)> tick, ClockRest rest)
{
    if (widget && tick)
        new ClockAnimation(widget, std::move(tick), rest);
}

} // namespace Motion

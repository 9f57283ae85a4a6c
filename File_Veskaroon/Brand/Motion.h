#pragma once

// The brand's motion: the springy entrance (PopIn), the short rotation shake (Wiggle), spring
// changes of scale, and the clock that moves the mascots (their idle motion rests while nobody
// uses the application). Every animation runs on Qt's animation timer (so a test can drive it with
// its own QAnimationDriver) and gives its end state at once while reduced motion is asked for: by
// the user's "reduceMotion" setting, or, without one, by the desktop's "enable-animations"
// preference.

#include <QGraphicsEffect>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class Settings;
class QWidget;

namespace Motion {

// Whether animations give their end state at once.
bool reduceMotion();
// The user's choice (stored under "reduceMotion"); none follows the desktop's preference.
std::optional<bool> reduceMotionChoice(const Settings &settings);
void setReduceMotionChoice(Settings &settings, std::optional<bool> choice);
// Makes the process follow `choice` (the launch applies the stored one); none follows the desktop.
void applyReduceMotion(std::optional<bool> choice);
// The desktop's answer: the portal's org.gnome.desktop.interface "enable-animations" set to false.
// A test can put its own answer in place (an empty function restores the default).
void setDesktopPreferenceProvider(std::function<bool()> reduce);

// A spring as the design gives it: the time of one undamped swing and the damping fraction.
struct Spring {
    qreal response;
    qreal damping;
    // The spring's position at `seconds` after release, moving from 0 towards 1.
    qreal value(qreal seconds) const;
    // How long until the spring is at rest (within a thousandth of its travel).
    int durationMs() const;
};

inline constexpr Spring popInSpring{0.45, 0.55};
inline constexpr Spring buttonSpring{0.18, 0.6};
inline constexpr Spring tileSpring{0.3, 0.5};
inline constexpr Spring hintSpring{0.3, 0.55};
inline constexpr Spring excitedSpring{0.35, 0.5};
inline constexpr Spring tabSpring{0.3, 0.6};

// The wiggle's angle in degrees at `seconds` into its 0.5 s: to -6 over 0.08 s, to +6 over 0.12 s,
// to -4 over 0.1 s, to +3 over 0.1 s, back to 0 over 0.1 s, each stretch linear.
qreal wiggleAngle(qreal seconds);
inline constexpr int wiggleDurationMs = 500;

// Draws a widget scaled and rotated about its centre and faded; the transform of every animation
// below. The identity leaves the widget as it is.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit MotionEffect(QObject *parent = nullptr);

    qreal scale() const { return m_scale; }
    qreal angle() const { return m_angle; }
    qreal opacity() const { return m_opacity; }
    void setScale(qreal scale);
    void setAngle(qreal degrees);
    void setOpacity(qreal opacity);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_scale = 1;
    qreal m_angle = 0;
    qreal m_opacity = 1;
};

// The effect that moves `widget`, made when first asked for.
MotionEffect *effectOf(QWidget *widget);

// The entrance: after `delayMs`, `widget` grows from 0.6 to full size and fades in on the entrance
// spring (response 0.45 s, damping 0.55). Returns the running animation, or none when reduced motion
// shows the end state at once.
QVariantAnimation *popIn(QWidget *widget, int delayMs = 0);
// Plays the entrance the first time `widget` is shown (a widget built before its window shows).
void popInWhenShown(QWidget *widget, int delayMs = 0);
// The shake of a refused action or a changed choice; none when reduced motion keeps it still.
QVariantAnimation *wiggle(QWidget *widget);
// Springs `widget`'s scale to `scale`; none (and the scale set at once) under reduced motion.
QVariantAnimation *springScale(QWidget *widget, qreal scale, Spring spring);

// The way out of a cover (a waiting overlay): `widget` is hidden at once, and a picture of it fades
// out in its place, ease-out over `ms`. Returns the running fade, or none when reduced motion
// asks for the end state or the widget was not on screen.
QVariantAnimation *fadeAway(QWidget *widget, int ms = 250);

// Whether a clock stands still while nobody uses the application.
enum class ClockRest {
    afterIdle, // idle motion (bobbing, blinking): stops `idleMotionMs` after the last input
    never,     // motion that shows work going on: runs for as long as it is shown
};
// How long idle motion plays after the widget shows or after the last input (a press, a key, a
// pointer move over a window of the application, a window coming to the front).
inline constexpr int idleMotionMs = 10000;

// A clock for drawings that move: calls `tick` with the seconds since the widget was shown, at
// most 25 times a second while it is visible and its window is not minimised. A clock that rests
// when idle stops where it stands (at a moment the eyes are open) and goes on from there at the
// next input; under reduced motion it calls `tick(0)` once and stands still.
void runClock(QWidget *widget, std::function<void(double)> tick, ClockRest rest = ClockRest::afterIdle);

} // namespace Motion

// The brand's motion on a clock the test drives: entrances, shakes and springs reach their end
// state, keep their timing, and reduced motion gives the end state at once; the mascots move
// with the clock and stand still under reduced motion.

#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Motion.h"

#include "Base/Settings.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Qt's animation timer on a clock of the test's: time moves only when the test says so.
class DrivenClock : public QAnimationDriver {
public:
    DrivenClock() { install(); }
    ~DrivenClock() override { uninstall(); }

    qint64 elapsed() const override { return m_now; }
    void advanceBy(int ms)
    {
        // Animations started since join the timer through the event loop.
        QCoreApplication::processEvents();
        // In frames of about 16 ms, as a display would.
        for (int step = 0; step < ms; step += 16) {
            m_now += std::min(16, ms - step);
            advance();
        }
    }

private:
    qint64 m_now = 0;
};

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { Motion::applyReduceMotion(false); }
    void TearDown() override
    {
        Motion::applyReduceMotion(std::nullopt);
        Motion::setDesktopPreferenceProvider({});
    }

    DrivenClock clock;
};

TEST_F(MotionTest, APopInGrowsAndFadesInOnItsSpringAndEndsPlain)
{
    QLabel widget(QStringLiteral("Hello"));
    QVariantAnimation *animation = Motion::popIn(&widget, 100);
    ASSERT_NE(animation, nullptr);
    auto *effect = qobject_cast<Motion::MotionEffect *>(widget.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->scale(), 0.6);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0);

    clock.advanceBy(96); // still in its delay
    EXPECT_DOUBLE_EQ(effect->scale(), 0.6);
    clock.advanceBy(150);
    EXPECT_GT(effect->scale(), 0.6);
    EXPECT_GT(effect->opacity(), 0);
    // The spring overshoots on its way (damping 0.55).
    qreal largest = 0;
    for (int i = 0; i < 20; ++i) {
        clock.advanceBy(16);
        largest = std::max(largest, effect->scale());
    }
    EXPECT_GT(largest, 1.0);

    clock.advanceBy(Motion::popInSpring.durationMs());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.graphicsEffect(), nullptr) << "the end state is the plain widget";
}

TEST_F(MotionTest, ReducedMotionGivesTheEndStateAtOnce)
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    Motion::setReduceMotionChoice(settings, true);
    EXPECT_EQ(Motion::reduceMotionChoice(settings), std::optional<bool>(true));
    QLabel widget(QStringLiteral("Hello"));
    EXPECT_EQ(Motion::popIn(&widget, 0), nullptr);
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
    EXPECT_EQ(Motion::wiggle(&widget), nullptr);
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
    EXPECT_EQ(Motion::springScale(&widget, 1.05, Motion::tabSpring), nullptr);
    auto *effect = qobject_cast<Motion::MotionEffect *>(widget.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->scale(), 1.05);

    // Without a choice of the user's, the desktop's preference decides.
    Motion::setReduceMotionChoice(settings, std::nullopt);
    Motion::setDesktopPreferenceProvider([] { return true; });
    EXPECT_TRUE(Motion::reduceMotion());
    Motion::setDesktopPreferenceProvider([] { return false; });
    EXPECT_FALSE(Motion::reduceMotion());
}

TEST_F(MotionTest, AWiggleFollowsItsKeyframesAndComesToRest)
{
    struct Case {
        qreal seconds, angle;
    };
    for (const Case &c : {Case{0, 0}, Case{0.04, -3}, Case{0.08, -6}, Case{0.14, 0}, Case{0.20, 6}, Case{0.30, -4},
                          Case{0.40, 3}, Case{0.45, 1.5}, Case{0.5, 0}})
        EXPECT_NEAR(Motion::wiggleAngle(c.seconds), c.angle, 1e-9) << c.seconds;

    QLabel widget(QStringLiteral("Locked"));
    ASSERT_NE(Motion::wiggle(&widget), nullptr);
    QPointer<Motion::MotionEffect> effect = qobject_cast<Motion::MotionEffect *>(widget.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // Frame by frame it swings out to both sides of its keyframes and comes back to rest, where
    // the widget draws plain again.
    qreal least = 0, most = 0;
    for (int frame = 0; frame < 50 && effect; ++frame) {
        least = std::min(least, effect->angle());
        most = std::max(most, effect->angle());
        clock.advanceBy(16);
    }
    EXPECT_NEAR(least, -6, 1.5);
    EXPECT_NEAR(most, 6, 1.5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!widget.graphicsEffect() || effect->angle() == 0);
}

TEST_F(MotionTest, SpringsSettleWhereTheyAreSent)
{
    for (Motion::Spring spring : {Motion::popInSpring, Motion::tabSpring, Motion::excitedSpring}) {
        EXPECT_DOUBLE_EQ(spring.value(0), 0);
        EXPECT_NEAR(spring.value(spring.durationMs() / 1000.0), 1, 2e-3);
    }
    QLabel tab(QStringLiteral("Chat"));
    Motion::springScale(&tab, 1.05, Motion::tabSpring);
    clock.advanceBy(16); // the first frame starts it
    clock.advanceBy(Motion::tabSpring.durationMs() + 32);
    QCoreApplication::processEvents();
    auto *effect = qobject_cast<Motion::MotionEffect *>(tab.graphicsEffect());
    ASSERT_NE(effect, nullptr) << "a scale other than 1 keeps its effect";
    EXPECT_DOUBLE_EQ(effect->scale(), 1.05);
}

TEST_F(MotionTest, TheMascotsMoveWithTheClockWhileShownAndStandStillWhenReduced)
{
    ChompingVesk chomping;
    chomping.show();
    EXPECT_EQ(chomping.time(), 0);
    clock.advanceBy(16); // the first frame starts it
    clock.advanceBy(400);
    EXPECT_NEAR(chomping.time(), 0.4, 0.04);
    EXPECT_GT(ChompingVesk::bounce(chomping.time()), 0);
    const QImage moving = chomping.grab().toImage();

    Motion::applyReduceMotion(true);
    clock.advanceBy(32);
    EXPECT_EQ(chomping.time(), 0) << "reduced motion holds the still pose";
    EXPECT_NE(chomping.grab().toImage(), moving);
    chomping.hide();

    // The peeking eyes spring up when excited, or jump there under reduced motion.
    PeekingVesk vesk(100, false);
    vesk.setExcited(true);
    const QImage raised = vesk.grab().toImage();
    PeekingVesk already(100, true);
    EXPECT_EQ(raised, already.grab().toImage());
}

} // namespace

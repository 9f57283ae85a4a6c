/*
 * Checks the numbers behind the brand drawings and then the drawing itself. Most tests pass a size
 * and a time to static functions and compare what comes back, so they need neither a clock nor a
 * shown window. The later ones render the widgets into an image, and step a shown pond through
 * time while an event filter measures how much of it is repainted.
 */
#include "File_Veskaroon/Brand/Decorations.h"

#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DecorationsTest, EyesOfWidth100HaveTheirProportions)
{
    VeskEyes eyes(100);
    EXPECT_EQ(eyes.sizeHint(), QSize(100, 50));
    // The time 2.0 lies outside a blink; at 0 the eyes would be closed. The two centres mirror
    // each other about the middle: 27 + 73 = 100.
    const VeskEyes::Geometry g = VeskEyes::geometry(QSizeF(100, 50), 2.0);
    EXPECT_DOUBLE_EQ(g.bumpRadius, 21);
    EXPECT_DOUBLE_EQ(g.left.x(), 27);
    EXPECT_DOUBLE_EQ(g.right.x(), 73);
    EXPECT_DOUBLE_EQ(g.left.y(), 27.5);
    EXPECT_NEAR(g.bumpStroke, 3.15, 1e-9);
    EXPECT_NEAR(g.whiteStroke, 2.1, 1e-9);
    EXPECT_FALSE(g.blinking);
}

TEST(DecorationsTest, TheStillPoseAtTimeZeroHasTheEyesClosed)
{
    EXPECT_TRUE(VeskEyes::geometry(QSizeF(100, 50), 0).blinking);
    EXPECT_TRUE(VeskEyes::geometry(QSizeF(100, 50), 5.1).blinking);
    EXPECT_FALSE(VeskEyes::geometry(QSizeF(100, 50), 5.2).blinking);
}

TEST(DecorationsTest, RipplesStandAtTheirPhaseSizesAtTimeZero)
{
    // The formula used below for the third ring also gives the first: at phase 0 the radius is 0.2
    // × 60 = 12, so the width is 24.
    const auto rings = PondBackground::ripples(QSizeF(600, 400), 0);
    ASSERT_EQ(rings.size(), 5u);
    EXPECT_DOUBLE_EQ(rings[0].ellipse.width(), 24) << "the first ring starts at 12 points";
    EXPECT_DOUBLE_EQ(rings[0].ellipse.center().x(), 0.18 * 600);
    EXPECT_DOUBLE_EQ(rings[0].opacity, 0.35);
    // The third ring is at phase 4: (1.4 × 4/6 + 0.2) × 60.
    EXPECT_NEAR(rings[2].ellipse.width() / 2, (1.4 * 4.0 / 6 + 0.2) * 60, 1e-9);
}

TEST(DecorationsTest, TheWordMarkRocksFromItsRestingTilts)
{
    const auto &words = VeskLogo::words();
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "File");
    EXPECT_EQ(words[1].text, "Veskaroon");
    EXPECT_DOUBLE_EQ(VeskLogo::letterAngle(words[0], 0, 0), -6);
    // Letter 2 lags by 2 × 0.75 = 1.5 in the sine and rests at -3; letter 4 lags by 3.0 and is
    // back at the first tilt, -6.
    EXPECT_DOUBLE_EQ(VeskLogo::letterAngle(words[0], 2, 0), 3 * std::sin(-1.5) - 3);
    // Tilts are reused from the start past the last one.
    EXPECT_DOUBLE_EQ(VeskLogo::letterAngle(words[0], 4, 0), 3 * std::sin(-3.0) - 6);
    EXPECT_DOUBLE_EQ(VeskLogo::outlineWidth(40), 3.6);
    EXPECT_NEAR(VeskLogo::shadowDepth(40), 5.76, 1e-9);
    EXPECT_DOUBLE_EQ(VeskLogo::topPadding(40), 20);
}

TEST(DecorationsTest, PeekingEyesRiseWhenExcited)
{
    // Up is negative, so -18 stands higher than -4.
    EXPECT_DOUBLE_EQ(PeekingVesk::eyesOffset(100, true, 0), -18);
    EXPECT_DOUBLE_EQ(PeekingVesk::eyesOffset(100, false, 0), -4);
    EXPECT_DOUBLE_EQ(PeekingVesk::eyesOffset(100, true, 1.3), -18) << "no bob while excited";
}

TEST(DecorationsTest, EveryDecorationDraws)
{
    PondBackground pond(true);
    pond.resize(300, 200);
    VeskLogo logo(40);
    PeekingVesk peeking(80, false);
    for (QWidget *w : std::initializer_list<QWidget *>{&pond, &logo, &peeking}) {
        QImage image(w->size(), QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels; without this fill, leftover alpha could pass
        // for something drawn.
        image.fill(Qt::transparent);
        w->render(&image);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << w->metaObject()->className();
    }
}

} // namespace

namespace {

// Adds up the area of the paint events a widget gets.
class PaintedArea : public QObject {
public:
    qint64 pixels = 0;
    int events = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            // The rectangles of the region are summed, not its bounding box, which would also
            // count the untouched water between two patches.
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        // False lets the event go on to the pond, which must still paint.
        return false;
    }
};

} // namespace

// Each frame of the moving pond repaints what its rings and pads covered and cover now, not the
// whole window: the card and texts above the water are not drawn again thirty times a second.
TEST(DecorationsTest, AFrameOfThePondRepaintsOnlyWhatMoved)
{
    QWidget window;
    window.resize(1100, 720);
    auto *pond = new PondBackground(true, &window);
    pond->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the first, full paint finish before the filter is installed, or it would count as a
    // frame.
    QCoreApplication::processEvents();
    PaintedArea painted;
    pond->installEventFilter(&painted);
    const int frames = 30;
    for (int frame = 1; frame <= frames; ++frame) {
        pond->setTime(100 + frame / 30.0);
        QCoreApplication::processEvents();
    }
    // Paints may be merged, so half the frames is enough. The check also keeps the division below
    // from meeting zero events.
    ASSERT_GE(painted.events, frames / 2);
    const double share = double(painted.pixels) / (double(painted.events) * 1100 * 720);
    EXPECT_LT(share, 0.25) << "each frame painted " << share * 100 << " % of the pond";
    // What moved is covered: the rings and pads of both moments lie inside the repainted region.
    const QRegion region = PondBackground::movingRegion(QSizeF(1100, 720), 100, true);
    // Nothing left after subtracting the region means the shape lies wholly inside it.
    for (const PondBackground::Ripple &ripple : PondBackground::ripples(QSizeF(1100, 720), 100))
        EXPECT_TRUE((QRegion(ripple.ellipse.toAlignedRect()) - region).isEmpty());
    for (const QRectF &pad : PondBackground::padBoxes(QSizeF(1100, 720), 100))
        EXPECT_TRUE((QRegion(pad.toAlignedRect()) - region).isEmpty());
}

// The kit's named surface looks as drawn: each style's fill and outline, taken again after a live
// appearance switch, and a badge whose text reads on its colour.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"

#include "Contrast.h"

#include <QApplication>
#include <QLabel>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// `fill` at `opacity` over `under`, as the painter blends it.
QColor panelBlend(const QColor &fill, qreal opacity, const QColor &under)
{
    // Each channel is weighted by the opacity and rounded. The loose chip's colour (255, 173, 208)
    // at 0.45 over white gives 255, then 77.85 + 140.25 = 218, then 93.6 + 140.25 = 234.
    auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(fill.red(), under.red()), mix(fill.green(), under.green()), mix(fill.blue(), under.blue()));
}

// Allows two steps per channel, since the painter may round a blend differently from panelBlend().
bool panelNear(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// The appearance outlives a test, so it is put back to light even after one that ended in dark.
class BrandPanelStyles : public ::testing::Test {
protected:
    void TearDown() override { Brand::showAppearance(Brand::Appearance::light); }
};

TEST_F(BrandPanelStyles, EachStyleDrawsItsFillAndOutlineAndFollowsALiveSwitch)
{
    using S = Brand::Surface;
    // What goes in is kept apart from what should come out: `given` is the fill handed to
    // setPanel(), while `fill`, `opacity` and `outlined` describe the look expected. In the last
    // case the two fills differ, and the given one must be ignored.
    struct Case {
        const char *name;
        PanelStyle style;
        std::optional<BrandFill> given;
        BrandFill fill;
        qreal opacity;
        bool outlined;
        bool washed = false; // mixed with white rather than with what is behind
    };
    const QColor kind(0xFF, 0xAD, 0xD0);
    const std::vector<Case> cases = {
        {"help box", PanelStyle::helpBox, std::nullopt, S::blueCard, 1, false},
        {"command block", PanelStyle::commandBlock, std::nullopt, S::card, 1, false},
        {"soft row", PanelStyle::softRow, std::nullopt, S::blueCard, 0.5, false},
        {"passage card", PanelStyle::passageCard, std::nullopt, S::card, 1, true},
        {"graph area", PanelStyle::graphArea, std::nullopt, S::background, 1, true},
        {"graph overlay", PanelStyle::graphOverlay, std::nullopt, S::background, 1, false},
        {"badge", PanelStyle::badge, kind, kind, 1, true},
        {"link chip", PanelStyle::linkChip, kind, kind, 1, true},
        {"loose chip", PanelStyle::looseChip, kind, kind, 0.45, true, true},
        {"notice", PanelStyle::notice, std::nullopt, S::pinkCard, 1, true},
        {"the style's own fill wins", PanelStyle::helpBox, BrandFill(kind), S::blueCard, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Brand::showAppearance(Brand::Appearance::light);
        QWidget panel;
        Kit::setPanel(&panel, c.style, c.given);
        EXPECT_EQ(Kit::panelOf(&panel), c.style);
        panel.resize(160, 60);
        panel.show();
        // Built in light, then shown in dark and in light again.
        for (bool dark : {false, true, false}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            QApplication::processEvents();
            const QImage drawn = panel.grab().toImage();
            const QColor under = c.washed ? QColor(Qt::white) : Brand::color(S::background, dark);
            // A fill that names a surface is looked up for the appearance now shown, so its
            // expected colour changes with the switch. One without a surface, such as `kind`,
            // keeps its resolved colour in both.
            const QColor expected = panelBlend(c.fill.surface() ? Brand::color(*c.fill.surface(), dark) : c.fill.resolved(),
                                               c.opacity, under);
            EXPECT_TRUE(panelNear(drawn.pixelColor(80, 30), expected))
                << (dark ? "dark " : "light ") << drawn.pixelColor(80, 30).name().toStdString() << " for "
                << expected.name().toStdString();
            // The middle of the top edge, well away from the corners, where rounding could leave
            // the outline out of the pixel.
            const QColor edge = drawn.pixelColor(80, 0);
            // Tested in both directions: a style without an outline fails if the outline colour
            // appears at its edge.
            EXPECT_EQ(panelNear(edge, Brand::outline), c.outlined) << (dark ? "dark " : "light ") << edge.name().toStdString();
        }
    }
}

TEST_F(BrandPanelStyles, ABadgeReadsOnItsColourInBothAppearancesAndKeepsRoomForItsText)
{
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QWidget page;
        auto *badge = new QLabel(QStringLiteral("Organization"), &page);
        Kit::setPanel(badge, PanelStyle::badge, QColor(0xFF, 0xE2, 0x7A));
        // Comes after setPanel(), so that the size takes in whatever room the badge style adds
        // around the text.
        badge->adjustSize();
        badge->move(10, 10);
        page.resize(240, 60);
        page.show();
        QApplication::processEvents();
        // The badge must be at least 16 pixels wider than its text, which is 8 on each side when
        // the text is centred.
        EXPECT_GE(badge->width(), badge->fontMetrics().horizontalAdvance(badge->text()) + 16) << dark;
        EXPECT_EQ(Contrast::unreadableLabels(page).join(u'\n').toStdString(), "") << dark;
    }
}

} // namespace

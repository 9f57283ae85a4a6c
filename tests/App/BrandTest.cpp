/*
 * Checks the brand's colours, the switching of appearance, the font and the cartoon button. The
 * appearance and the provider of the system scheme are shared by the whole process, so tests
 * change them freely and the fixture puts them back afterwards. Results are read through the Brand
 * functions, through the application's palette and through the settings, where an applied
 * appearance is also stored. Settings live in a temporary folder of the running test.
 */
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"

#include "Base/Settings.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every test leaves the application in the light appearance with the desktop's own scheme.
class BrandTest : public ::testing::Test {
protected:
    // The provider goes first, so that the redraw for the light appearance no longer depends on a
    // lambda left by the test.
    void TearDown() override
    {
        Brand::setSystemSchemeProvider({});
        Brand::showAppearance(Brand::Appearance::light);
    }

    // GoogleTest builds a new fixture object for each test, so a choice stored by one test is not
    // seen by the next.
    QTemporaryDir dir;
};

TEST_F(BrandTest, FixedColoursHaveTheirSrgbValues)
{
    struct Case {
        const QColor &color;
        const char *hex;
    };
    const Case cases[] = {
        {Brand::water50, "#d3f3fd"}, {Brand::water500, "#0d76ac"}, {Brand::water800, "#0a2a40"},
        {Brand::green200, "#5fb827"}, {Brand::veskGreen, "#5a9e2b"}, {Brand::veskDark, "#244515"},
        {Brand::pink200, "#ff7fb4"},  {Brand::yellow50, "#ffe27a"},  {Brand::outline, "#0a2a40"},
        {Brand::night, "#0a2a40"},
    };
    for (const Case &c : cases) {
        // QColor::name() gives lower-case #rrggbb and leaves out the alpha, which is why the
        // opacity is checked on its own.
        EXPECT_EQ(c.color.name(), c.hex);
        EXPECT_EQ(c.color.alpha(), 255);
    }
}

TEST_F(BrandTest, SurfacesHaveALightAndADarkValue)
{
    struct Case {
        Brand::Surface surface;
        const char *light;
        const char *dark;
    };
    const Case cases[] = {
        {Brand::Surface::background, "#eefbff", "#0b2131"}, {Brand::Surface::card, "#ffffff", "#143a57"},
        {Brand::Surface::blueCard, "#d3f3fd", "#1d4c6e"},   {Brand::Surface::pinkCard, "#ffe4ef", "#4a1f33"},
        {Brand::Surface::ink, "#13405e", "#eefbff"},        {Brand::Surface::accent, "#0d76ac", "#6cd2f5"},
    };
    for (const Case &c : cases) {
        // The flag picks the value directly, false for light and true for dark, whatever
        // appearance is being shown.
        EXPECT_EQ(Brand::color(c.surface, false).name(), c.light);
        EXPECT_EQ(Brand::color(c.surface, true).name(), c.dark);
    }
}

TEST_F(BrandTest, AppearanceRawValuesAreExact)
{
    EXPECT_EQ(Brand::appearanceFromRawValue("light"), Brand::Appearance::light);
    EXPECT_EQ(Brand::appearanceFromRawValue("dark"), Brand::Appearance::dark);
    EXPECT_EQ(Brand::appearanceFromRawValue("system"), Brand::Appearance::system);
    // Matching is exact: an empty text, another case or a leading space gives no appearance rather
    // than a default. Falling back to light is left to storedAppearance.
    for (const char *other : {"", "Dark", " dark", "auto"})
        EXPECT_EQ(Brand::appearanceFromRawValue(other), std::nullopt) << other;
}

TEST_F(BrandTest, ApplyingAnAppearanceStoresItAndRedrawsTheApplication)
{
    Settings settings(dir.path());
    // Connected before the first change, so that the count at the end covers the whole sequence.
    QSignalSpy changed(Brand::notifier(), &BrandNotifier::changed);
    Brand::setSystemSchemeProvider([] { return true; });

    Brand::applyAppearance(Brand::Appearance::dark, settings);
    EXPECT_EQ(settings.string("appearance"), "dark");
    EXPECT_TRUE(Brand::isDark());
    EXPECT_EQ(Brand::card().name(), "#143a57");
    EXPECT_EQ(Brand::ink().name(), "#eefbff");
    // Widgets that draw from the palette have to follow too, so the window colour must equal the
    // dark background surface.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window).name(), "#0b2131");
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), Brand::water600);

    // The system choice follows the desktop, which prefers dark here.
    Brand::applyAppearance(Brand::Appearance::system, settings);
    EXPECT_EQ(settings.string("appearance"), "system");
    EXPECT_EQ(Brand::card().name(), "#143a57");
    EXPECT_EQ(Brand::ink().name(), "#eefbff");

    Brand::setSystemSchemeProvider([] { return false; });
    // The appearance is applied again after the provider was swapped, so that the new answer is
    // asked for; the card then turns from #143a57 to #ffffff.
    Brand::applyAppearance(Brand::Appearance::system, settings);
    EXPECT_EQ(Brand::card().name(), "#ffffff");

    Brand::applyAppearance(Brand::Appearance::light, settings);
    EXPECT_EQ(settings.string("appearance"), "light");
    EXPECT_FALSE(Brand::isDark());
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window).name(), "#eefbff");
    // This matches the four calls of applyAppearance, although the step from dark to system left
    // the colours as they were.
    EXPECT_EQ(changed.count(), 4);

    // The choice survives into the next run's settings.
    Settings again(dir.path());
    // The first Settings object is still alive here, so the stored value must be readable without
    // waiting for its destruction.
    EXPECT_EQ(Brand::storedAppearance(again), Brand::Appearance::light);
}

TEST_F(BrandTest, AMissingOrUnknownStoredChoiceMeansLight)
{
    Settings settings(dir.path());
    EXPECT_EQ(Brand::storedAppearance(settings), Brand::Appearance::light);
    // The settings take whatever text they are given; the check happens on reading, where an
    // unknown word counts as light.
    settings.setString("appearance", "sepia");
    EXPECT_EQ(Brand::storedAppearance(settings), Brand::Appearance::light);
    settings.setString("appearance", "dark");
    EXPECT_EQ(Brand::storedAppearance(settings), Brand::Appearance::dark);
}

TEST_F(BrandTest, WeightsMapToTheFontsWeightAxis)
{
    struct Case {
        QFont::Weight weight;
        int axis;
    };
    // The axis runs from 300 to 700. Lighter weights are raised to 300 and heavier ones lowered to
    // 700, while those between keep their number, such as DemiBold with 600.
    const Case cases[] = {
        {QFont::Thin, 300},     {QFont::ExtraLight, 300}, {QFont::Light, 300}, {QFont::Normal, 400},
        {QFont::Medium, 500},   {QFont::DemiBold, 600},   {QFont::Bold, 700},  {QFont::ExtraBold, 700},
        {QFont::Black, 700},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Brand::weightAxisValue(c.weight), c.axis) << int(c.weight);
}

TEST_F(BrandTest, WithoutTheFontFileTheFallbackKeepsSizeAndWeight)
{
    // A folder that does not exist is reported by the return value, and the test goes on to use a
    // font regardless.
    EXPECT_FALSE(Brand::registerBrandFont(dir.path() + "/no-such-folder"));
    // The application registers the bundled face at start; the fallback is then asked directly.
    QFont font = Brand::hasBrandFont() ? Brand::roundedFont(17, QFont::DemiBold) : Brand::brandFont(17, QFont::DemiBold);
    EXPECT_EQ(font.pointSizeF(), 17);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_FALSE(font.families().contains("Fredoka"));
}

TEST_F(BrandTest, CartoonButtonColoursFollowTheirFill)
{
    // Dark is chosen because it separates the two rules: text on the card and blue surfaces turns
    // light with the appearance, while text on the fixed yellow and on the green surface stays the
    // dark outline colour.
    Brand::showAppearance(Brand::Appearance::dark);
    EXPECT_EQ(CartoonButtonStyle{Brand::Surface::card}.textColor(), Brand::ink());
    EXPECT_EQ(CartoonButtonStyle{Brand::Surface::blueCard}.textColor().name(), "#eefbff");
    EXPECT_EQ(CartoonButtonStyle{Brand::yellow50}.textColor(), Brand::outline);
    EXPECT_EQ(CartoonButtonStyle{Brand::Surface::greenCard}.textColor(), Brand::outline);

    CartoonButtonStyle yellow{Brand::yellow50, true};
    EXPECT_EQ(yellow.faceColor(true), Brand::yellow50);
    // A disabled button gives up its own fill for the blue card surface, here in its dark value.
    EXPECT_EQ(yellow.faceColor(false).name(), "#1d4c6e");
    EXPECT_EQ(yellow.opacity(false), 0.6);
    // The second member of the style selects the larger padding, 22 by 11 instead of the default
    // 14 by 7.
    EXPECT_EQ(yellow.padding(), QMargins(22, 11, 22, 11));
    EXPECT_EQ(CartoonButtonStyle{}.padding(), QMargins(14, 7, 14, 7));
    EXPECT_EQ(yellow.font().pointSizeF(), 17);
}

TEST_F(BrandTest, ACartoonButtonTakesClicksInsideItsCapsuleOnly)
{
    CartoonButton button("Feed the Vesk", {Brand::yellow50, true});
    // No layout sizes this button. At its size hint it has its natural capsule shape, so the
    // corner point falls outside the rounded end and the centre falls inside.
    button.resize(button.sizeHint());
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // the corner, outside the capsule
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks, 1);
}

} // namespace

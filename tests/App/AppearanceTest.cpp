// The screens follow a switch of appearance: a sample of each screen's widgets is drawn in the
// light surface and text colours, then, after the switch, in the dark ones. The text colours read
// on their surfaces in both appearances.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Operations/DropHint.h"
#include "File_Veskaroon/Operations/FeedBar.h"
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/OperationPicker.h"
#include "File_Veskaroon/Ponds/Screen/PondTabs.h"

#include "Contrast.h"
#include "OperationsFixture.h"

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// How many pixels of `widget`, drawn now, have exactly `colour`.
int pixelsOf(QWidget *widget, const QColor &colour)
{
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    }
    return count;
}

class AppearanceTest : public OperationsFixture {
protected:
    void TearDown() override { Brand::showAppearance(Brand::Appearance::light); }

    struct Sample {
        const char *screen;
        std::function<QWidget *()> widget; // the part to look at, asked again after each switch
        Brand::Surface colour;             // the surface or text colour it draws with
        int atLeast;                       // pixels of that colour it shows
    };

    // Each sample shows its colour in the light appearance and, after a switch, the dark one.
    void expectFollows(const std::vector<Sample> &samples)
    {
        for (bool dark : {false, true, false}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            QCoreApplication::processEvents();
            for (const Sample &s : samples) {
                // (The light text colour of the dark appearance is the light page colour, so only
                // the colour expected now is counted.)
                const QColor now = Brand::color(s.colour, dark);
                EXPECT_GE(pixelsOf(s.widget(), now), s.atLeast) << s.screen << (dark ? " dark" : " light");
            }
        }
    }
};

TEST_F(AppearanceTest, TheOperationScreensFollowTheAppearance)
{
    batch->add({file("Quarterly report.pdf"), file("Notes.txt")});
    settle();

    DropHint hint;
    hint.resize(600, 500);
    OperationPicker picker(*batch, {Operation::extract, Operation::chunk, Operation::summarise});
    picker.resize(600, 120);
    FeedBar bar(*batch, [] { return noPause(); });
    bar.resize(700, 60);
    FileList list(*batch);
    list.resize(600, 400);
    settle();
    PondTabs tabs(PondTab::chat, 0);
    tabs.resize(900, 60);

    expectFollows({
        {"drop hint card", [&] { return &hint; }, Brand::Surface::paleCard, 2000},
        {"drop hint title", [&] { return static_cast<QWidget *>(hint.title()); }, Brand::Surface::ink, 20},
        {"operation tile", [&] { return static_cast<QWidget *>(picker.tile(Operation::chunk)); }, Brand::Surface::card, 300},
        {"feed bar count", [&] { return static_cast<QWidget *>(bar.findChild<QLabel *>("count")); }, Brand::Surface::softInk, 10},
        {"file card", [&] { return static_cast<QWidget *>(list.findChild<QFrame *>("fileCard")); }, Brand::Surface::card, 2000},
        {"pond tab", [&] { return static_cast<QWidget *>(tabs.findChild<QPushButton *>("graphTab")); }, Brand::Surface::card, 200},
    });
}

// Menus (a screen's menu and a context menu) draw on the appearance's surfaces, whether built
// before or after a live switch.
TEST_F(AppearanceTest, MenusFollowTheAppearance)
{
    // The colour most of the menu is drawn in.
    const auto backgroundOf = [](QMenu &menu) {
        const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        return QColor(std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; })
                          ->first);
    };
    for (bool builtDark : {false, true}) {
        Brand::showAppearance(builtDark ? Brand::Appearance::dark : Brand::Appearance::light);
        QWidget screen;
        screen.setObjectName(QStringLiteral("screen"));
        Brand::setStyle(&screen, QStringLiteral("#screen { background: @background; }"));
        screen.resize(300, 200);
        screen.show();
        QMenu pondMenu(&screen);
        pondMenu.addAction(QStringLiteral("Add Documents…"));
        pondMenu.addAction(QStringLiteral("Show Folder in Files"));
        QMenu context;
        context.addAction(QStringLiteral("Copy"));
        for (bool dark : {builtDark, !builtDark}) {
            Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
            QCoreApplication::processEvents();
            for (QMenu *menu : {&pondMenu, &context}) {
                menu->popup(QPoint(10, 10));
                QCoreApplication::processEvents();
                const double luminance = Contrast::luminance(backgroundOf(*menu));
                if (dark)
                    EXPECT_LT(luminance, 0.1) << "built " << (builtDark ? "dark" : "light") << ", shown dark";
                else
                    EXPECT_GT(luminance, 0.7) << "built " << (builtDark ? "dark" : "light") << ", shown light";
                menu->hide();
            }
        }
    }
}

TEST_F(AppearanceTest, TextReadsOnItsSurfaceInBothAppearances)
{
    using S = Brand::Surface;
    struct Pair {
        S text, surface;
    };
    const Pair pairs[] = {
        {S::ink, S::background},    {S::ink, S::paleCard},      {S::ink, S::card},         {S::ink, S::blueCard},
        {S::ink, S::greenCard},     {S::ink, S::pinkCard},      {S::softInk, S::background}, {S::softInk, S::paleCard},
        {S::softInk, S::card},      {S::softInk, S::blueCard},  {S::softInk, S::greenCard}, {S::softInk, S::pinkCard},
        {S::accent, S::background}, {S::accent, S::card},
    };
    for (bool dark : {false, true}) {
        for (const Pair &p : pairs)
            EXPECT_GE(Contrast::ratio(Brand::color(p.text, dark), Brand::color(p.surface, dark)), 4.5)
                << int(p.text) << " on " << int(p.surface) << (dark ? " dark" : " light");
    }
    // The outline colour on the fixed light fills (tiles, chips, the yellow and pink buttons).
    for (const QColor &fill : {Brand::yellow50, Brand::yellow100, Brand::green50, Brand::green100, Brand::pink50,
                               Brand::pink100, Brand::water100, Brand::water50})
        EXPECT_GE(Contrast::ratio(Brand::outline, fill), 4.5) << fill.name().toStdString();
    // The code of a sign-in on the night box.
    EXPECT_GE(Contrast::ratio(Brand::green50, Brand::night), 4.5);
}

} // namespace

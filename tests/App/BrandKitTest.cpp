// The brand kit as the user meets it: every screen's texts drawn in the brand face, colours that
// follow a live appearance switch, the desktop's colour scheme followed while it changes, and
// texts that elide with their whole value at hand.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"
#include "File_Veskaroon/Ponds/NewPondSheet.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondTab.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include "Base/Settings.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/PondLibrary.h"

#include "AppModelFixture.h"
#include "Contrast.h"

#include <QAbstractButton>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTabBar>
#include <QTabWidget>

namespace {

using appmodel_test::AppModelFixture;

// The visible texts under `root` (labels, buttons, tabs) whose face, as matched, is not the brand
// family, each as "name 'text' (family)". Monospaced texts (codes, links, commands) keep their face.
QStringList notInBrandFace(QWidget &root)
{
    QStringList out;
    // Blank texts and widgets hidden inside the root are skipped. isVisibleTo() asks whether the
    // widget would show if the root did, so a tab's unshown page does not count against the page
    // in view.
    auto check = [&](QWidget *widget, const QString &text) {
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(&root))
            return;
        // QFontInfo tells the face the request was matched to, while QFont only tells the one
        // asked for. A missing brand font therefore shows up here even though the widget still
        // names it.
        const QFontInfo info(widget->font());
        if (info.fixedPitch() || widget->font().fixedPitch())
            return;
        if (!info.family().startsWith(QStringLiteral("Fredoka")))
            out << QStringLiteral("%1 '%2' (%3)").arg(widget->objectName(), text.left(40), info.family());
    };
    check(&root, QString());
    // findChildren() searches the whole tree below the root, so nested labels are found as well as
    // direct children.
    for (QLabel *label : root.findChildren<QLabel *>())
        check(label, label->text());
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>())
        check(button, button->text());
    // The tabs of one bar share the bar's font, so the first tab's text stands for them. With no
    // tabs, tabText(0) is empty and the check passes over the bar.
    for (QTabWidget *tabs : root.findChildren<QTabWidget *>())
        check(tabs->tabBar(), tabs->tabText(0));
    return out;
}

// These tests change the appearance and the scheme provider, which Brand holds outside the
// fixture. Without the reset in TearDown, a test that ends dark, or stops early at a failed
// ASSERT, would hand its appearance on to the next.
class BrandKit : public AppModelFixture {
protected:
    void TearDown() override
    {
        Brand::setSystemSchemeProvider({});
        Brand::showAppearance(Brand::Appearance::light);
        AppModelFixture::TearDown();
    }
};

TEST_F(BrandKit, EveryScreenDrawsItsTextsInTheBrandFace)
{
    // Fatal on purpose: with no brand font registered, the checks below would only repeat that one
    // failure for each text on each screen.
    ASSERT_TRUE(Brand::hasBrandFont());
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    // The pond has to exist before the loop below, which opens its screen by this id.
    const PondInfo contracts = addFolderPond(QStringLiteral("Contracts"));

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    RootView *root = window.rootView();
    struct Screen {
        const char *name;
        RootView::Destination destination;
    };
    for (const Screen &screen : {Screen{"drop", RootView::Destination::pond()}, Screen{"history", RootView::Destination::history()},
                                 Screen{"videos", RootView::Destination::videos()},
                                 Screen{"all ponds", RootView::Destination::allPonds()},
                                 Screen{"pond", RootView::Destination::lake(contracts.id)}}) {
        root->setDestination(screen.destination);
        // Runs the event loop for a while, so that the screen just chosen can be built, laid out
        // and polished before its fonts are read.
        QTest::qWait(300);
        // The list is joined and compared with an empty string, so a failure prints the offending
        // widgets by name, text and family instead of just a count.
        EXPECT_EQ(notInBrandFace(window).join(u'\n').toStdString(), "") << screen.name;
    }

    SignInView signIn(*model);
    signIn.show();
    EXPECT_EQ(notInBrandFace(signIn).join(u'\n').toStdString(), "") << "sign-in";
    WelcomeSheet welcome([] {});
    welcome.show();
    EXPECT_EQ(notInBrandFace(welcome).join(u'\n').toStdString(), "") << "welcome";
    NewPondSheet newPond(*model->ponds(), [](const PondInfo &) {});
    newPond.show();
    EXPECT_EQ(notInBrandFace(newPond).join(u'\n').toStdString(), "") << "new pond";
    // With no settings window the block is skipped and the test still passes, so a pass alone does
    // not prove that the settings were looked at.
    if (QWidget *settings = window.settingsWindow()) {
        settings->show();
        EXPECT_EQ(notInBrandFace(*settings).join(u'\n').toStdString(), "") << "settings";
        settings->hide();
    }
}

TEST_F(BrandKit, ThePondsChatFieldAndGraphBarKeepTheBrandFaceThroughALiveSwitch)
{
    ASSERT_TRUE(Brand::hasBrandFont());
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    const PondInfo contracts = addFolderPond(QStringLiteral("Contracts"));
    // Everything is built in light, so the first pass of the loop below, which is dark, is a real
    // switch on living widgets, and the second pass switches them back.
    Brand::showAppearance(Brand::Appearance::light);
    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(contracts.id));
    QTest::qWait(300);
    // The cast gives null if the current screen is of another type, and the assertion then stops
    // the test before setTab() is called on it.
    auto *screen = qobject_cast<PondDetailView *>(window.rootView()->currentScreen());
    ASSERT_TRUE(screen);
    for (bool dark : {true, false}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        screen->setTab(PondTab::chat);
        QTest::qWait(200);
        // Looked up again on each pass, so that no pointer from before the switch or the change of
        // tab is used.
        auto *field = window.findChild<QPlainTextEdit *>(QStringLiteral("composerField"));
        ASSERT_TRUE(field);
        // The field needs a check of its own, because notInBrandFace() looks at labels, buttons
        // and tab bars but not at text edits.
        EXPECT_TRUE(QFontInfo(field->font()).family().startsWith(QStringLiteral("Fredoka")))
            << QFontInfo(field->font()).family().toStdString() << (dark ? " dark" : " light");
        EXPECT_EQ(notInBrandFace(window).join(u'\n').toStdString(), "") << (dark ? "chat, dark" : "chat, light");
        QWidget *chat = window.findChild<PondChatView *>();
        ASSERT_TRUE(chat);
        EXPECT_EQ(Contrast::unreadableLabels(*chat).join(u'\n').toStdString(), "") << (dark ? "chat, dark" : "chat, light");
        // The graph tab is checked in the same appearance as the chat before the loop switches, so
        // both tabs go through both directions of the switch.
        screen->setTab(PondTab::graph);
        QTest::qWait(300);
        EXPECT_EQ(notInBrandFace(window).join(u'\n').toStdString(), "") << (dark ? "graph, dark" : "graph, light");
    }
}

TEST_F(BrandKit, ALabelDrawsItsGlyphsFromTheBrandFaceNotAFallback)
{
    // The face a label names is one thing; the glyphs drawn are another (a face whose tables the
    // shaper cannot read measures as itself but draws in the fallback).
    auto drawn = [](const QFont &font) {
        // Text and size are the same for each call, so two images can differ only through the
        // font.
        QLabel label(QStringLiteral("File Veskaroon"));
        label.setFont(font);
        label.resize(400, 60);
        return label.grab().toImage();
    };
    for (const QFont &brand : {Kit::font(TextStyle::title), Kit::font(TextStyle::body), Kit::font(TextStyle::body, QFont::Medium)}) {
        SCOPED_TRACE(brand.toString().toStdString());
        // The face the text is matched to holds the plain letters itself (a subset of accented
        // letters under the same name would leave every plain letter to a fallback).
        const QRawFont matched = QRawFont::fromFont(brand);
        EXPECT_TRUE(matched.familyName().startsWith(QStringLiteral("Fredoka"))) << matched.familyName().toStdString();
        for (QChar c : QStringLiteral("Aaegz"))
            EXPECT_TRUE(matched.supportsCharacter(c)) << QString(c).toStdString();
        // The copy keeps the size and weight and changes only the family. Equal images would then
        // mean that the brand font's letters were really drawn from the system face.
        QFont fallback = brand;
        fallback.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
        EXPECT_NE(drawn(brand), drawn(fallback));
        // A second comparison, because the face that stands in for missing glyphs need not be the
        // desktop's general font.
        QFont dejaVu = fallback;
        dejaVu.setFamilies({QStringLiteral("DejaVu Sans")});
        EXPECT_NE(drawn(brand), drawn(dejaVu));
    }
}

TEST_F(BrandKit, KitTextsTakeTheirColoursAgainAfterALiveSwitch)
{
    Brand::showAppearance(Brand::Appearance::light);
    QWidget page;
    Kit::setFill(&page, Brand::Surface::background);
    QLabel *label = Kit::label(QStringLiteral("6 found"), TextStyle::body, &page);
    QLabel *soft = Kit::label(QStringLiteral("Sunk early"), TextStyle::secondary, &page);
    soft->move(0, 40);
    page.resize(300, 80);
    page.show();
    // The widgets were built in light, so each of the three passes changes the appearance: light
    // to dark, back to light, and to dark once more. The last pass catches colours that are
    // renewed only the first time.
    for (bool dark : {true, false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QApplication::processEvents();
        // The palette is read as well as the contrast, since a label could be readable and still
        // have kept the wrong text colour.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), Brand::color(Brand::Surface::ink, dark));
        EXPECT_EQ(soft->palette().color(QPalette::WindowText), Brand::color(Brand::Surface::softInk, dark));
        EXPECT_EQ(Contrast::unreadableLabels(page).join(u'\n').toStdString(), "") << (dark ? "dark" : "light");
    }
}

TEST_F(BrandKit, MatchSystemFollowsThePortalWhenTheDesktopChangesItsScheme)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The desktop's portal is another process: its news comes over a connection of its own.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("brandKitPortal"));
    ASSERT_TRUE(bus.isConnected());
    Brand::setSystemSchemeProvider({}); // the desktop portal's answer
    // Sends the portal's signal with its three arguments: namespace, key and value. The value is
    // wrapped in QDBusVariant so that it travels as a D-Bus variant and not as a bare number. A
    // failed ASSERT in here leaves only the lambda, and the test goes on.
    auto announce = [&](uint scheme) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        ASSERT_TRUE(bus.send(signal));
    };
    // Following the system has to be switched on before the first announcement, as a fixed
    // appearance ignores the desktop.
    Brand::showAppearance(Brand::Appearance::system);
    QLabel label(QStringLiteral("Ponds"));
    Kit::setInk(&label, Brand::Surface::ink);
    int switches = 0;
    QObject::connect(Brand::notifier(), &BrandNotifier::changed, &label, [&] { ++switches; });

    // In the portal's setting 1 asks for dark, 2 for light, and 0 states no preference.
    announce(1);
    // The signal passes through the bus and arrives later, so the test polls for up to five
    // seconds and goes on as soon as the scheme has changed.
    EXPECT_TRUE(QTest::qWaitFor([] { return Brand::isDark(); }, 5000));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), Brand::color(Brand::Surface::ink, true));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Brand::color(Brand::Surface::background, true));
    announce(2);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Brand::isDark(); }, 5000));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), Brand::color(Brand::Surface::ink, false));
    // A lower bound, because dark and light again make two changes but further notices are
    // allowed.
    EXPECT_GE(switches, 2);

    // A fixed choice stays put whatever the desktop says.
    Brand::showAppearance(Brand::Appearance::light);
    announce(1);
    // Nothing is expected to happen, so there is no condition to poll for; a fixed wait gives the
    // signal time to arrive and be ignored.
    QTest::qWait(200);
    EXPECT_FALSE(Brand::isDark());
    // The last scheme announced is then no preference instead of dark, with time for it to arrive
    // before the test ends.
    announce(0);
    QTest::qWait(200);
}

TEST_F(BrandKit, AnElidedLabelShowsItsWholeValueInItsTooltip)
{
    struct Case {
        QString text;
        int width;
        bool cut;
    };
    const QString link = QStringLiteral("https://vesk.example/s/0123456789abcdef0123456789abcdef");
    // The link has 55 characters. At 2000 pixels each has about 36 to itself and the link fits
    // whole; at 160 each would have less than 3, so it must be cut.
    for (const Case &c : {Case{link, 2000, false}, Case{link, 160, true}, Case{QStringLiteral("otter@pond.test"), 400, false}}) {
        ElidedLabel label(c.text);
        label.resize(c.width, label.sizeHint().height());
        label.show();
        QApplication::processEvents();
        EXPECT_EQ(label.fullText(), c.text);
        // Compares two truths, so it fails both when a long text is left uncut and when a text
        // that fits is shortened.
        EXPECT_EQ(label.text() != c.text, c.cut) << label.text().toStdString();
        EXPECT_EQ(label.toolTip(), c.cut ? c.text : QString());
        if (c.cut) {
            // Cut in the middle: both ends stay.
            EXPECT_TRUE(label.text().startsWith(QStringLiteral("http"))) << label.text().toStdString();
            EXPECT_TRUE(label.text().endsWith(QStringLiteral("def"))) << label.text().toStdString();
            EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), c.width);
        }
    }
}

TEST_F(BrandKit, ASegmentedPickerMarksItsChoiceInBothAppearances)
{
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        SegmentedPicker picker({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Match System")});
        picker.setCurrent(1);
        picker.resize(picker.sizeHint());
        picker.show();
        QApplication::processEvents();
        const QImage drawn = picker.grab().toImage();
        // Samples a point a third of the button's height below its centre, to miss the segment's
        // text. In a button 30 pixels high that is 10 below the centre, still inside the fill.
        auto centre = [&](int i) { return drawn.pixelColor(picker.button(i)->geometry().center() + QPoint(0, picker.button(i)->height() / 3)); };
        // The chosen segment is filled with the tint; the others are not, and the difference shows.
        EXPECT_EQ(centre(1), Brand::water500) << dark;
        EXPECT_GE(Contrast::ratio(centre(0), centre(1)), 1.5) << dark;
        EXPECT_EQ(picker.current(), 1);
        // Starts at a value no segment has, so a signal that never comes fails the check. It is
        // connected after setCurrent(1), so only the click below can set it.
        int chosen = -1;
        QObject::connect(&picker, &SegmentedPicker::chosen, [&](int i) { chosen = i; });
        QTest::mouseClick(picker.button(2), Qt::LeftButton);
        EXPECT_EQ(chosen, 2);
        EXPECT_EQ(picker.current(), 2);
    }
}

// A menu button draws its arrow in room of its own after its text, and the style's arrow (drawn
// over the text's end by some styles) not at all.
TEST_F(BrandKit, AMenuButtonDrawsItsArrowBesideItsText)
{
    // initStyleOption() is protected, so a subclass is needed to read the options that the button
    // hands to the style.
    struct Probe : MenuButton {
        using MenuButton::MenuButton;
        QStyleOptionToolButton option() const
        {
            QStyleOptionToolButton out;
            initStyleOption(&out);
            return out;
        }
    };
    QMenu menu;
    menu.addAction(QStringLiteral("Add Documents…"));
    for (const QString &text : {QStringLiteral("Pond"), QStringLiteral("Export"), QStringLiteral("Wider words here")}) {
        SCOPED_TRACE(text.toStdString());
        Probe button(text, &menu);
        button.setFont(Kit::font(TextStyle::body));
        button.resize(button.sizeHint());
        // A style draws its own menu arrow when this flag is set. It must be off although the
        // button still has its menu, which is checked further down.
        EXPECT_FALSE(button.option().features & QStyleOptionToolButton::HasMenu);
        const int textWidth = button.fontMetrics().horizontalAdvance(text);
        const QRect text_ = button.textRect();
        // The text is taken as centred in its rectangle, so it ends half its width right of the
        // centre, rounded up: a text 41 pixels wide reaches 21 past it. The arrow has to start
        // beyond that point.
        const int textRight = text_.center().x() + (textWidth + 1) / 2;
        EXPECT_GT(button.arrowRect().left(), textRight);
        EXPECT_TRUE(button.rect().contains(button.arrowRect()));
        EXPECT_GE(text_.width(), textWidth);
        EXPECT_EQ(button.menu(), &menu);
        EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    }
}

} // namespace

// The first screens a user meets, as drawn: the sign-in card, the welcome sheet, the tray's quick
// panel, the main window's sidebar and the options panel. Texts are whole or end in an ellipsis
// with the whole value in the tooltip, chosen states show in both appearances, and everything fits
// a 1024x700 screen.

#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Decorations.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Operations/OptionsView.h"
#include "File_Veskaroon/Results/PiiResultView.h"
#include "File_Veskaroon/Results/WrapLayout.h"
#include "File_Veskaroon/Settings/WordListEditor.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/SignInView.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"
#include "File_Veskaroon/Tray/TrayPanel.h"

#include "Base/Settings.h"
#include "VeskCore/HotFolders.h"
#include "VeskGraph/PondLibrary.h"

#include "AppModelFixture.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

using namespace appmodel_test;

// The visible labels under `root` that cannot show their whole text in the room they have, as
// "name 'text'". A wrapped label needs the height of all its lines; a one-line label the width of
// its text, unless it is one of the kit's labels that elide and keep the whole value as tooltip.
QStringList cutLabels(QWidget &root)
{
    QStringList out;
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&root) || label->text().trimmed().isEmpty())
            continue;
        if (qobject_cast<ElidedLabel *>(label) || dynamic_cast<FitLabel *>(label))
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        bool cut = false;
        if (label->wordWrap()) {
            cut = room.height() < label->heightForWidth(label->width()) - label->contentsMargins().top()
                                      - label->contentsMargins().bottom() - 1;
        } else {
            cut = room.width() + 1 < metrics.horizontalAdvance(label->text()) || room.height() + 1 < metrics.height();
        }
        if (cut)
            out << QStringLiteral("%1 '%2' %3x%4").arg(label->objectName(), label->text().left(40)).arg(room.width()).arg(room.height());
    }
    return out;
}

// The families of the faces `text` is drawn from in `font`, fallbacks included.
QStringList drawnFaces(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun &run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    faces.removeDuplicates();
    return faces;
}

// Whether `child` lies wholly inside `root`'s rectangle.
bool inside(QWidget *child, QWidget &root)
{
    const QRect where(child->mapTo(&root, QPoint(0, 0)), child->size());
    return root.rect().contains(where);
}

// How many pixels of `image` inside `area` differ clearly from `colour`.
int pixelsApartFrom(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                                 + std::abs(c.blue() - colour.blue());
            if (distance > 160)
                ++count;
        }
    return count;
}

class FirstScreensLook : public AppModelFixture {
protected:
    void TearDown() override
    {
        Brand::showAppearance(Brand::Appearance::light);
        AppModelFixture::TearDown();
    }
};

TEST_F(FirstScreensLook, EveryTextStyleDrawsItsGlyphsFromTheBrandFace)
{
    // A face can measure as the brand family and still draw its letters from a fallback; the
    // faces the shaped letters come from are what counts.
    for (TextStyle style : {TextStyle::display, TextStyle::title, TextStyle::heading, TextStyle::body, TextStyle::caption}) {
        for (QFont::Weight weight : {QFont::Light, QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            const QStringList faces = drawnFaces(Kit::font(style, weight), QStringLiteral("Redact, summarise and share"));
            EXPECT_TRUE(!faces.isEmpty() && std::all_of(faces.begin(), faces.end(), [](const QString &f) { return f.startsWith("Fredoka"); }))
                << int(style) << " weight " << int(weight) << ": " << faces.join(", ").toStdString();
        }
    }
}

TEST_F(FirstScreensLook, TheSignInCardShowsEveryTextWholeAndItsErrorLineShakesForNews)
{
    makeModel(std::nullopt);
    Async::syncWait(model->start());
    SignInView view(*model);
    view.resize(1024, 700);
    view.show();
    QTest::qWait(50);

    EXPECT_EQ(cutLabels(view).join(u'\n').toStdString(), "") << "signed out";
    QPushButton *button = view.signInButton();
    // The label, symbol and all, has its room inside the least padding of the face.
    EXPECT_GE(button->width() - 2 * 8 - button->iconSize().width() - 6,
              QFontMetrics(button->font()).horizontalAdvance(button->text()))
        << "the button's label has its room";
    const QLabel *blurb = view.signedOutContent()->findChild<QLabel *>("blurb");
    ASSERT_NE(blurb, nullptr);
    EXPECT_TRUE(QFontInfo(blurb->font()).family().startsWith("Fredoka")) << QFontInfo(blurb->font()).family().toStdString();

    // A refused sign-in: the line appears and shakes.
    tokenReplies.push_back(ScriptedReply::json(400, R"({"error":"expired_token"})"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, patience));
    QLabel *error = view.errorLine();
    ASSERT_FALSE(error->isHidden());
    EXPECT_NE(error->findChild<QVariantAnimation *>("_motion_wiggle"), nullptr) << "a new sentence shakes the line";
    EXPECT_EQ(cutLabels(view).join(u'\n').toStdString(), "") << "with the error line";

    // Signing in: the sentence keeps every line and the code every glyph, all inside the window.
    pollsWait = true;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsSigningIn(); }, patience));
    QTest::qWait(50);
    EXPECT_EQ(cutLabels(view).join(u'\n').toStdString(), "") << "signing in";
    QLabel *code = view.codeLabel();
    EXPECT_GE(code->contentsRect().height(), QFontMetrics(code->font()).height()) << "no glyph of the code is cut";
    for (QWidget *part : {static_cast<QWidget *>(code), static_cast<QWidget *>(view.cancelButton())})
        EXPECT_TRUE(inside(part, view)) << part->objectName().toStdString();
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signInRunning(); }, patience));
}

TEST_F(FirstScreensLook, TheWelcomeSheetFitsTheScreenWithItsButtonsInReach)
{
    // The room a 700-pixel screen leaves, less than that, and plenty.
    struct Case {
        int room;
        std::optional<bool> scrolls;
    };
    for (const Case &c : {Case{652, std::nullopt}, Case{460, true}, Case{2000, false}}) {
        WelcomeSheet sheet([] {});
        sheet.setAvailableHeight(c.room);
        sheet.show();
        QTest::qWait(50);
        EXPECT_LE(sheet.height(), c.room) << c.room;
        for (QPushButton *button : {sheet.lookAroundButton(), sheet.makePondButton()}) {
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(inside(button, sheet)) << c.room << " " << button->text().toStdString();
        }
        if (c.scrolls) {
            EXPECT_EQ(sheet.scrollArea()->verticalScrollBar()->maximum() > 0, *c.scrolls) << c.room;
        }
        EXPECT_FALSE(sheet.scrollArea()->horizontalScrollBar()->isVisible());
    }
}

TEST_F(FirstScreensLook, TheTrayPanelShowsItsWholeDropTextAndTogglesThatDifferOnAndOff)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    AnywhereSettings anywhere(std::make_shared<Settings>(dir.filePath("anywhere")));
    anywhere.setTrayOperations({Operation::piiRedact, Operation::summarise, Operation::piiDetect, Operation::share});
    QuickResult result;
    result.links = {QUrl("https://vesk.example/s/0123456789abcdef0123456789abcdef")};
    result.written = {QUrl::fromLocalFile(dir.filePath("Quarterly report_redacted.pdf"))};
    result.failures = {QStringLiteral("Board minutes.docx: the file could not be read.")};
    model->setLastQuickResult(result);
    TrayPanel panel(*model, anywhere, {});
    panel.show();
    panel.refresh();
    QTest::qWait(50);

    EXPECT_EQ(cutLabels(panel).join(u'\n').toStdString(), "")
        << panel.height() << " for " << panel.layout()->totalHeightForWidth(panel.width()) << " min " << panel.minimumHeight() << " max " << panel.maximumHeight() << " screen " << panel.screen()->availableGeometry().height();
    // The drop text sits below the mascot, not over it.
    auto *text = panel.dropZone()->findChild<QLabel *>("dropText");
    auto *vesk = panel.dropZone()->findChild<PeekingVesk *>();
    ASSERT_TRUE(text && vesk);
    EXPECT_GE(text->mapTo(&panel, QPoint(0, 0)).y(), vesk->mapTo(&panel, QPoint(0, vesk->height())).y());
    EXPECT_TRUE(panel.dropZone()->text().contains(" and ")) << panel.dropZone()->text().toStdString();
    // The bottom row's buttons read whole.
    for (const char *name : {"openApp", "quit"}) {
        auto *button = panel.findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    // The last run's rows carry their symbols.
    QStringList symbols;
    for (QWidget *widget : panel.findChild<QWidget *>("lastRun")->findChildren<QWidget *>())
        if (!widget->property("symbol").toString().isEmpty())
            symbols << widget->property("symbol").toString();
    for (const char *symbol : {"link", "doc.fill", "exclamationmark.circle"})
        EXPECT_TRUE(symbols.contains(symbol)) << symbol;

    // On and off are told apart by their fill in both appearances.
    auto *toggle = panel.findChild<QToolButton *>("toggle-share");
    ASSERT_NE(toggle, nullptr);
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        toggle->setChecked(true);
        const QImage on = toggle->grab().toImage();
        toggle->setChecked(false);
        const QImage off = toggle->grab().toImage();
        const QColor onFill = on.pixelColor(5, on.height() / 2);
        EXPECT_GT(pixelsApartFrom(off, QRect(4, 4, 6, off.height() - 8), onFill), 20) << (dark ? "dark" : "light");
    }
}

TEST_F(FirstScreensLook, TheSidebarDrawsInTheBrandFaceAndTheChosenRowKeepsItsSymbol)
{
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    RootView root(*model);
    root.resize(1024, 700);
    root.show();
    root.setDestination(RootView::Destination::history());
    QTest::qWait(50);
    QListWidget *sidebar = root.sidebar();
    EXPECT_TRUE(QFontInfo(sidebar->font()).family().startsWith("Fredoka")) << QFontInfo(sidebar->font()).family().toStdString();
    for (bool dark : {false, true}) {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QTest::qWait(20);
        const QListWidgetItem *chosen = sidebar->currentItem();
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(chosen->text(), "History");
        const QRect row = sidebar->visualItemRect(chosen);
        const QImage drawn = sidebar->viewport()->grab().toImage();
        const QColor highlight = sidebar->palette().color(QPalette::Highlight);
        // The symbol's strokes stand out of the highlight before the text begins.
        const QRect symbol(row.left() + 2, row.top() + 2, 26, row.height() - 4);
        EXPECT_GT(pixelsApartFrom(drawn, symbol, highlight), 12) << (dark ? "dark" : "light");
    }
}

TEST_F(FirstScreensLook, NarrowTextsEndInAnEllipsisOrWrapInsteadOfLosingTheirEnd)
{
    // A personal-data value without spaces keeps its end.
    const QString address = QStringLiteral("margaret.hamilton-lovelace@example.com");
    PiiEntity found;
    found.text = address;
    found.category = QStringLiteral("Email");
    found.length = address.size();
    PiiResultView pii({found}, std::nullopt);
    pii.resize(220, 300);
    pii.show();
    pii.findChild<QToolButton *>("group")->click();
    QTest::qWait(20);
    auto *entity = dynamic_cast<FitLabel *>(pii.findChild<QLabel *>("entity"));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->text(), address);
    EXPECT_GE(entity->height(), entity->heightForWidth(entity->width())) << "every line of the address has its room";
    EXPECT_GT(entity->heightForWidth(entity->width()), QFontMetrics(entity->font()).height()) << "it breaks inside itself";

    // A word list's chip in a narrow column elides and keeps the whole phrase in its tooltip.
    WordListEditor words(QStringLiteral("Always catch these words"));
    words.resize(200, 200);
    words.show();
    words.findChild<QLineEdit *>()->setText(QStringLiteral("the quarterly board of directors meeting minutes"));
    EXPECT_TRUE(words.addTyped());
    QTest::qWait(20);
    auto *chipText = words.findChild<ElidedLabel *>();
    ASSERT_NE(chipText, nullptr);
    EXPECT_TRUE(chipText->text().contains(QChar(0x2026)));
    EXPECT_EQ(chipText->toolTip(), "the quarterly board of directors meeting minutes");
    EXPECT_LE(chipText->mapTo(&words, QPoint(chipText->width(), 0)).x(), words.width());
}

} // namespace

/*
 * Checks when the welcome sheet appears, what its buttons do and whether its texts fit. The
 * decision tests feed shouldShow and showIfNeeded a Settings kept in a temporary folder, where the
 * stored welcomed flag carries state from one call to the next. The layout tests build the sheet
 * directly, without settings, and measure its labels. The text size test also changes the
 * application font, which the whole process shares, and puts it back at its end.
 */
#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include "Base/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WelcomeSheetTest : public ::testing::Test {
protected:
    // Must stay declared before settings, which is built from its path; in reverse order of
    // destruction the folder also outlives the settings.
    QTemporaryDir dir;
    Settings settings{dir.path()};
    QWidget window;
};

TEST_F(WelcomeSheetTest, ShowsOnceWhenAnAccountIsKnown)
{
    struct Case {
        bool accountKnown;
        std::optional<bool> welcomed;
        bool shows;
    };
    const Case cases[] = {
        {false, std::nullopt, false}, {true, std::nullopt, true}, {true, false, true},
        {true, true, false},          {false, false, false},
    };
    for (const Case &c : cases) {
        // A fresh folder for each row, so a flag stored by one row can't decide the next;
        // std::nullopt then really means that the key was never written.
        QTemporaryDir folder;
        Settings local(folder.path());
        if (c.welcomed)
            local.setBoolean(WelcomeSheet::welcomedKey, *c.welcomed);
        EXPECT_EQ(WelcomeSheet::shouldShow(local, c.accountKnown), c.shows)
            << c.accountKnown << " " << (c.welcomed ? int(*c.welcomed) : -1);
    }
    // A wrongly typed value reads as not welcomed.
    settings.setString(WelcomeSheet::welcomedKey, QStringLiteral("yes"));
    EXPECT_TRUE(WelcomeSheet::shouldShow(settings, true));
}

TEST_F(WelcomeSheetTest, RecordsTheFlagBeforeShowingAndNeverShowsAgain)
{
    EXPECT_EQ(WelcomeSheet::showIfNeeded(settings, false, &window, {}), nullptr);
    // Without a known account nothing is recorded, so the sheet can still appear once an account
    // exists.
    EXPECT_FALSE(settings.contains(WelcomeSheet::welcomedKey));

    QPointer<WelcomeSheet> sheet = WelcomeSheet::showIfNeeded(settings, true, &window, {});
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Read through a second Settings on the same folder while the sheet is still open: the flag
    // must not wait for a button.
    EXPECT_TRUE(Settings(dir.path()).boolean(WelcomeSheet::welcomedKey));
    sheet->lookAroundButton()->click();
    // Passes whether the click hid the sheet or destroyed it, since the QPointer turns null on
    // deletion.
    EXPECT_FALSE(sheet && sheet->isVisible());

    EXPECT_EQ(WelcomeSheet::showIfNeeded(settings, true, &window, {}), nullptr);
}

TEST_F(WelcomeSheetTest, ReturnMakesAFirstPondAfterTheSheetClosed)
{
    // Starts as true so that only a callback that ran and found the sheet hidden can make it
    // false.
    bool visibleWhenAsked = true;
    int asked = 0;
    WelcomeSheet *sheet = nullptr;
    // The callback captures sheet by reference and reads it when Return is pressed, after this
    // assignment; run any earlier it would dereference null.
    sheet = WelcomeSheet::showIfNeeded(settings, true, &window, [&] {
        ++asked;
        visibleWhenAsked = sheet->isVisible();
    });
    ASSERT_NE(sheet, nullptr);
    QPointer<WelcomeSheet> guard(sheet);
    EXPECT_TRUE(sheet->makePondButton()->isDefault());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(visibleWhenAsked);

    // "Look Around" only closes.
    int again = 0;
    WelcomeSheet other([&] { ++again; });
    other.show();
    other.lookAroundButton()->click();
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(again, 0);
}

TEST_F(WelcomeSheetTest, ShowsItsTextsAsPlainTextAndWrapsThem)
{
    WelcomeSheet sheet({});
    const auto titles = sheet.findChildren<QLabel *>(QStringLiteral("featureTitle"));
    const auto texts = sheet.findChildren<QLabel *>(QStringLiteral("featureText"));
    ASSERT_EQ(titles.size(), 3);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("Feed it from anywhere"));
    EXPECT_EQ(titles[1]->text(), QStringLiteral("Ponds: your documents, understood"));
    EXPECT_EQ(titles[2]->text(), QStringLiteral("Private by design"));
    for (const QLabel *text : texts) {
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_FALSE(text->text().contains(QStringLiteral("Mac")));
    }
    EXPECT_TRUE(texts[2]->text().startsWith(QStringLiteral("Ponds live on this computer.")));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("welcomeTitle"))->text(), QStringLiteral("Welcome to the pond"));
    sheet.adjustSize();
    EXPECT_EQ(sheet.width(), 580);
}

} // namespace

namespace {

// Every label of `root` shows all of its text: wrapped labels are as tall as their text needs at
// their width, one-line labels as wide, and each lies inside `root`.
void expectNothingCut(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        const QString name = label->objectName() + ": " + label->text();
        // A wrapped label is cut in height, a one-line label in width, so each is measured in its
        // own direction.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name.toStdString();
        else
            EXPECT_GE(label->width(), label->sizeHint().width()) << name.toStdString();
        // Labels may sit in nested widgets, so the position is mapped to root before the
        // rectangles are compared.
        const QRect shown(label->mapTo(root, QPoint(0, 0)), label->size());
        EXPECT_TRUE(root->rect().contains(shown)) << name.toStdString();
    }
}

} // namespace

TEST_F(WelcomeSheetTest, TextsWrapAndTheSheetGrowsToHoldThem)
{
    // A larger text size than the brand's, as a user's desktop may set.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.25);
    QApplication::setFont(larger);
    WelcomeSheet sheet({});
    // A screen with room for the whole sheet: it grows to hold its texts rather than scrolling.
    sheet.setAvailableHeight(2000);
    for (QLabel *label : sheet.findChildren<QLabel *>()) {
        QFont f = label->font();
        // pixelSize() is -1 for a font sized in points. In pixels the integer arithmetic rounds
        // down: 13 becomes 65 / 4 = 16.
        if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() * 5 / 4);
        else
            f.setPointSizeF(f.pointSizeF() * 1.25);
        label->setFont(f);
    }
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.width(), 580);
    expectNothingCut(&sheet);
    for (const char *name : {"welcomeTitle", "featureTitle", "featureText"})
        EXPECT_TRUE(sheet.findChild<QLabel *>(name)->wordWrap()) << name;
    // The buttons sit inside the sheet, under the texts.
    const QRect makePond(sheet.makePondButton()->mapTo(&sheet, QPoint(0, 0)), sheet.makePondButton()->size());
    EXPECT_TRUE(sheet.rect().contains(makePond));
    // Reached even when an EXPECT above fails; an ASSERT added before it would return early and
    // leave the larger font to later tests.
    QApplication::setFont(before);
}

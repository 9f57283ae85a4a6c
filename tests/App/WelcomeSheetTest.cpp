#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include "Base/Settings.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WelcomeSheetTest : public ::testing::Test {
protected:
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
    EXPECT_FALSE(settings.contains(WelcomeSheet::welcomedKey));

    QPointer<WelcomeSheet> sheet = WelcomeSheet::showIfNeeded(settings, true, &window, {});
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(Settings(dir.path()).boolean(WelcomeSheet::welcomedKey));
    sheet->lookAroundButton()->click();
    EXPECT_FALSE(sheet && sheet->isVisible());

    EXPECT_EQ(WelcomeSheet::showIfNeeded(settings, true, &window, {}), nullptr);
}

TEST_F(WelcomeSheetTest, ReturnMakesAFirstPondAfterTheSheetClosed)
{
    bool visibleWhenAsked = true;
    int asked = 0;
    WelcomeSheet *sheet = nullptr;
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

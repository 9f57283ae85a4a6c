// Screens built in one appearance and switched live to the other and back: every text, the
// items of lists and tables included, reads at 4.5:1 or better, the red of a destructive button
// too, and a disabled button still reads as a control (3:1 or better).

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Cartoon.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Results/PiiResultView.h"
#include "File_Veskaroon/Results/RedactedResult.h"
#include "File_Veskaroon/Results/ShareResult.h"
#include "File_Veskaroon/Screens/AccountView.h"
#include "File_Veskaroon/Screens/HistoryView.h"

#include "Base/Files.h"
#include "Base/Json.h"
#include "Contrast.h"
#include "FakeVeskService.h"
#include "VeskCore/History.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class LiveSwitchContrast : public ::testing::Test {
protected:
    void TearDown() override { Brand::showAppearance(Brand::Appearance::light); }

    static void show(bool dark)
    {
        Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
};

HistoryEntry historyEntry(const QString &filename, int minutesAgo)
{
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.date = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    e.filename = filename;
    e.source = QUrl::fromLocalFile("/in/" + filename);
    e.operations = {Operation::extract, Operation::piiRedact};
    return e;
}

TEST_F(LiveSwitchContrast, ResultCardsHistoryAndAccountReadAfterEverySwitch)
{
    Brand::showAppearance(Brand::Appearance::light);
    const QString historyPath = dir.filePath("history.json");
    Files::writeAtomically(historyPath, Json::encode(std::vector<HistoryEntry>{historyEntry("Quarterly report.pdf", 5),
                                                                               historyEntry("Board minutes.docx", 90)},
                                                     Json::KeyStyle::asIs));
    History history(historyPath);

    QWidget page;
    Kit::setFill(&page, Brand::Surface::background);
    auto *column = new QVBoxLayout(&page);
    auto *historyView = new HistoryView(history, std::make_shared<FakeVeskService>(), {}, &page);
    historyView->setMinimumHeight(160);
    column->addWidget(historyView);

    // The Redact and Share cards as a run leaves them, on the card colour.
    auto *card = new CartoonCard(Brand::Surface::card, 18, 4, &page);
    auto *cardColumn = new QVBoxLayout(card);
    OpResult::Redacted redacted;
    redacted.file = QUrl::fromLocalFile(dir.filePath("Quarterly report_redacted.pdf"));
    redacted.count = 0;
    cardColumn->addWidget(new RedactedResult(redacted, {}, card));
    const OpResult::Shared shared{QUrl("https://vesk.test/s/abc"), "doc-1", "share-1",
                                  QDateTime::currentDateTimeUtc().addDays(1), std::nullopt, ShareSource::original, true};
    cardColumn->addWidget(new ShareResult(shared, {}, card));
    PiiEntity phone;
    phone.text = QStringLiteral("+44 20 7946 0000");
    phone.category = QStringLiteral("PhoneNumber");
    cardColumn->addWidget(new PiiResultView({phone}, std::nullopt, card));
    column->addWidget(card);

    auto *account = new AccountView({}, {}, &page);
    Account signedIn;
    signedIn.email = QStringLiteral("ann@example.com");
    account->setState(signedIn, true);
    column->addWidget(account);

    // The chat's Ask button while there is nothing to ask, on the composer's card.
    auto *composer = new QWidget(&page);
    Kit::setFill(composer, Brand::Surface::card);
    auto *composerRow = new QHBoxLayout(composer);
    auto *ask = new CartoonButton(QStringLiteral("Ask"), {Brand::yellow50, false}, composer);
    ask->setProperty("symbol", QStringLiteral("arrow.up"));
    ask->setEnabled(false);
    auto *newChat = new CartoonButton(QStringLiteral("New"), {Brand::Surface::blueCard, false}, composer);
    composerRow->addWidget(ask);
    composerRow->addWidget(newChat);
    composerRow->addStretch(1);
    column->addWidget(composer);

    page.resize(900, 1000);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(historyView->table()->topLevelItemCount(), 2);

    for (bool dark : {true, false, true, false}) {
        show(dark);
        const char *shown = dark ? "dark" : "light";
        EXPECT_EQ(Contrast::unreadableLabels(page).join(u'\n').toStdString(), "") << shown;
        EXPECT_EQ(Contrast::unreadableItems(page).join(u'\n').toStdString(), "") << shown;

        // Sign Out's red on its button face.
        QPushButton *signOut = account->signOutButton();
        const double red = Contrast::ratio(signOut->palette().color(QPalette::ButtonText), signOut->palette().color(QPalette::Button));
        EXPECT_GE(red, 4.5) << shown;

        // The disabled Ask: its label, measured where it is drawn.
        const QImage drawn = page.grab().toImage();
        const QRect face(ask->mapTo(&page, QPoint(0, 0)), ask->size());
        const QRect label = face.adjusted(14, 8, -14, -10);
        EXPECT_GE(Contrast::ofArea(drawn, label), 3.0) << shown;
        // The new-chat button's face follows the appearance: dark at night, light by day.
        const QColor newChatFace = newChat->cartoonStyle().faceColor(true);
        EXPECT_EQ(Contrast::luminance(newChatFace) < 0.2, dark) << shown;
    }
}

} // namespace

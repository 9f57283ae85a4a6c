// A pond whose database is not open yet opens in the background: the screen says it is being
// opened, the window keeps answering, and the pond's screen follows once the database is ready.
// With VESK_SCREENSHOTS set, the state is also rendered at 1024x700 and 1280x800, light and dark.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"

#include "Base/Database.h"
#include "VeskGraph/PondLibrary.h"

#include "AppModelFixture.h"
#include "Contrast.h"
#include "HeldWriteLock.h"
#include "MainThreadGaps.h"

#include <QLabel>
#include <QLayout>
#include <QTreeWidget>


namespace {

using appmodel_test::AppModelFixture;

class PondOpeningTest : public AppModelFixture {
protected:
    PondInfo madeBefore(const QString &name)
    {
        PondLibrary library(support() + "/Ponds");
        return library.add(PondInfo::make(name, {}, PondInfo::Mode::local, "general"));
    }

    // With VESK_SCREENSHOTS set: `widget` at both sizes, light and dark, into that folder.
    void renderWhenAsked(QWidget &widget, const QString &name) { renderStatesWhenAsked(widget, name); }
};

TEST_F(PondOpeningTest, APondShowsItIsBeingOpenedUntilItsDatabaseIsReady)
{
    const PondInfo pond = madeBefore("Household letters");
    auto held = std::make_unique<HeldWriteLock>(support() + "/Ponds/" + pondIdText(pond.id) + ".vesk");
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start()); // signed in: the pond is watched, and its pass waits for the opening too
    PondLibrary *library = model->ponds()->library();
    ASSERT_FALSE(library->openedStore(pond.id));

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    auto *screen = window.findChild<PondDetailView *>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->openingView());
    EXPECT_TRUE(library->isOpening(pond.id));
    auto *state = screen->openingView()->findChild<EmptyStateView *>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->title(), QStringLiteral("Opening \u201cHousehold letters\u201d\u2026"));
    EXPECT_FALSE(screen->header()) << "nothing that reads the pond is built yet";
    // The window goes on answering while the opening waits.
    QTest::qWait(100);
    EXPECT_TRUE(screen->openingView());

    renderWhenAsked(window, "pond-opening");

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->openingView() && screen->header(); }, appmodel_test::patience));
    EXPECT_TRUE(library->openedStore(pond.id));
    EXPECT_FALSE(library->isOpening(pond.id));
}

TEST_F(PondOpeningTest, RunsThatCouldNotBeReadAreToldAboveTheHistory)
{
    std::vector<HistoryEntry> entries(3);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString names[] = {"Quarterly report 1.pdf", "Tenancy agreement.pdf", "Board minutes (March).docx"};
    for (int i = 0; i < 3; ++i) {
        entries[i].id = QUuid::createUuid();
        entries[i].date = now.addSecs(-3600 * (i + 1));
        entries[i].filename = names[i];
        entries[i].source = QUrl::fromLocalFile("/home/ada/Documents/" + names[i]);
        entries[i].operations = {Operation::extract, Operation::summarise};
    }
    entries[0].link = HistoryEntry::Link{QUrl("https://vesk.example/s/1"), "d", "s", now.addDays(1), false};
    QByteArray file = Json::encode(entries, Json::KeyStyle::asIs);
    file.chop(1);
    file += R"(,{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":"2024-03-05T10:20:30Z","filename":"x",)"
            R"("source":"file:///x","operations":["translate"],"failed":[],"outputs":[]}])";
    Files::writeAtomically(support() + "/history.json", file);
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::history());
    auto *history = window.findChild<HistoryView *>();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->table()->topLevelItemCount(), 3);
    ASSERT_TRUE(history->unreadNote()->isVisibleTo(&window));
    EXPECT_EQ(history->unreadNote()->text(),
              QStringLiteral("Some past runs couldn\u2019t be read, so they aren\u2019t listed; they\u2019re kept in \u201c%1\u201d.")
                  .arg(support() + "/history.json"));

    model->history()->markRevoked(entries[0].id); // a save: the runs now lie in the file set aside
    renderWhenAsked(window, "history-unread");
}

} // namespace

// The pond screen as the application builds it: every tab gets its view, and the Things and
// Timeline tabs open documents in the document window.

#include "File_Veskaroon/Shell/Screens.h"

#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Ponds/Graph/EntityDetailView.h"
#include "File_Veskaroon/Ponds/Graph/MergeReviewView.h"
#include "File_Veskaroon/Ponds/Graph/ThingsView.h"
#include "File_Veskaroon/Ponds/Graph/TimelineView.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Model/PondModelView.h"
#include "File_Veskaroon/Ponds/Chat/ChatCards.h"
#include "File_Veskaroon/Ponds/Chat/PondChatView.h"
#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Ponds/Screen/PondTabs.h"
#include "File_Veskaroon/Ponds/PondsModel.h"

#include "AppModelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QWebEngineView>

namespace {

using namespace appmodel_test;

// Holds the pond screen as a member rather than a local of each test, so that TearDown decides
// when it goes, also when a failed ASSERT leaves a test body early.
class PondTabFactoryTest : public AppModelFixture {
protected:
    void TearDown() override
    {
        // The screen is built on the model, so it is destroyed before the base fixture tears down.
        // The document windows go here too: one left open would still be listed in openWindows()
        // for a later test in the same process.
        screen.reset();
        for (DocumentWindow *window : DocumentWindow::openWindows())
            delete window;
        AppModelFixture::TearDown();
    }

    // Owned here alone, as the tests pass a null parent to Screens::pondScreen; each test resets
    // it once its data is stored.
    std::unique_ptr<QWidget> screen;
};

// Walks one pond through all its tabs, then follows one document out of two of them. A passage
// card must hand over the passage text, while a timeline entry names just the document.
TEST_F(PondTabFactoryTest, EveryTabHasItsViewAndThePassagesOpenTheDocumentWindow)
{
    makeModel(QStringLiteral("device-key"));
    PondsModel *ponds = model->ponds();
    const PondInfo pond = ponds->library()->add(PondInfo::make("Letters", {}, PondInfo::Mode::local, "general"));
    std::shared_ptr<PondStore> store = ponds->library()->store(pond);

    // One document whose passage names Ann and a date.
    QFile text(dir.filePath("letter.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The passage saved below repeats this sentence word for word, and the opened window's
    // reference is later compared with it.
    text.write("Ann wrote on 5 March 2024 about the otters.");
    text.close();
    PondDocument document;
    document.path = text.fileName();
    document.folder = dir.path();
    document.title = "letter";
    document.contentHash = QString(64, QLatin1Char('0'));
    document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
    document.status = "ready";
    const PondDocument stored = store->saveDocument(document, {{0, std::nullopt, "Ann wrote on 5 March 2024 about the otters.", 9, std::nullopt}});
    // The findings hang on a passage id, which exists only once the document is saved, so it is
    // read back from the store.
    const qint64 passage = store->chunkTexts(*stored.id).front().first;
    // Writes ready-made findings in place of an extraction run: two entities, and an empty second
    // list. The date is given in ISO form, though the sentence spells it out as 5 March 2024.
    store->storeFindings({{{"Ann", "Person"}, {"2024-03-05", "Date"}}, {}}, passage);
    store->markGraphed(*stored.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));

    screen.reset(Screens::pondScreen(*model, pond, nullptr));
    auto *detail = qobject_cast<PondDetailView *>(screen.get());
    ASSERT_TRUE(detail);
    detail->resize(1024, 700);
    detail->show();

    // The class names point into static meta-objects, so the raw pointers stay valid for the whole
    // loop.
    const std::vector<std::pair<PondTab, const char *>> views{
        {PondTab::chat, PondChatView::staticMetaObject.className()},
        {PondTab::graph, GraphCanvasView::staticMetaObject.className()},
        {PondTab::things, ThingsView::staticMetaObject.className()},
        {PondTab::timeline, TimelineView::staticMetaObject.className()},
        {PondTab::review, MergeReviewView::staticMetaObject.className()},
        {PondTab::documents, PondDocumentsTab::staticMetaObject.className()},
        {PondTab::model, PondModelView::staticMetaObject.className()},
    };
    for (const auto &[tab, className] : views) {
        detail->setTab(tab);
        ASSERT_TRUE(detail->tabView()) << className;
        // Compares the exact class name; a qobject_cast would also let a subclass through.
        EXPECT_STREQ(detail->tabView()->metaObject()->className(), className);
    }

    // Things: the passage card of Ann opens the letter at the passage.
    detail->showEntity(store->entities(QString("Person"), QString(), 10).front().id);
    // The loop above ended on the model tab, so this cast succeeds only if showEntity switched to
    // the things tab by itself.
    auto *things = qobject_cast<ThingsView *>(detail->tabView());
    ASSERT_TRUE(things && things->detail());
    // The card may appear only after the event loop has turned, so the test polls for it, for up
    // to 20 seconds, before clicking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return things->detail()->findChild<QAbstractButton *>("passageCard"); }, 20000));
    auto *card = things->detail()->findChild<QAbstractButton *>("passageCard");
    ASSERT_TRUE(card);
    const auto before = DocumentWindow::openWindows().size();
    card->click();
    ASSERT_EQ(DocumentWindow::openWindows().size(), before + 1);
    // front() is the oldest window and back(), used for the timeline below, the newest. Here
    // front() is the one just opened because no earlier window is left.
    EXPECT_EQ(DocumentWindow::openWindows().front()->ref(),
              (DocumentRef{text.fileName(), "letter", std::nullopt, QString("Ann wrote on 5 March 2024 about the otters.")}));

    // Timeline: a double click on the entry opens the letter without a page.
    detail->setTab(PondTab::timeline);
    auto *row = detail->tabView()->findChild<TimelineRow *>();
    ASSERT_TRUE(row);
    QTest::mouseDClick(row, Qt::LeftButton);
    ASSERT_EQ(DocumentWindow::openWindows().size(), before + 2);
    EXPECT_EQ(DocumentWindow::openWindows().back()->ref(), (DocumentRef{text.fileName(), "letter", std::nullopt, std::nullopt}));
}

// Counts web views anywhere below the screen, hidden ones included, so a graph view that is merely
// covered by another tab fails the test.
TEST_F(PondTabFactoryTest, TheGraphWebViewIsInTheWindowOnlyWhileTheGraphTabIsShown)
{
    makeModel(QStringLiteral("device-key"));
    const PondInfo pond = model->ponds()->library()->add(PondInfo::make("Letters", {}, PondInfo::Mode::local, "general"));
    screen.reset(Screens::pondScreen(*model, pond, nullptr));
    auto *detail = qobject_cast<PondDetailView *>(screen.get());
    ASSERT_TRUE(detail);
    detail->resize(1024, 700);
    detail->show();
    // Six tabs come before the graph, which shows that none of them brings a web view along;
    // returning to documents at the end shows that the graph's own one goes again. The expected
    // counts are six times 0, then 1, then 0.
    for (PondTab tab : {PondTab::documents, PondTab::things, PondTab::timeline, PondTab::review, PondTab::chat,
                        PondTab::model, PondTab::graph, PondTab::documents}) {
        detail->setTab(tab);
        // The view of the tab left goes once the event loop turns.
        const qsizetype expected = tab == PondTab::graph ? 1 : 0;
        // Waiting turns the event loop, which the removal of the old view needs; an immediate
        // count after setTab could still find it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return detail->findChildren<QWebEngineView *>().size() == expected; }, 60000))
            << PondTabInfo::caseName(tab).toStdString();
    }
}

// Answers two proposals in turn, first "different" and then a merge, and follows the badge from 2
// to 1 to empty and the header from 3 things to 2.
TEST_F(PondTabFactoryTest, AnAnswerOnTheReviewTabTakesTheBadgeDown)
{
    makeModel(QStringLiteral("device-key"));
    PondsModel *ponds = model->ponds();
    const PondInfo pond = ponds->library()->add(PondInfo::make("Letters", {}, PondInfo::Mode::local, "general"));
    std::shared_ptr<PondStore> store = ponds->library()->store(pond);
    PondDocument document;
    document.path = dir.filePath("smiths.txt");
    document.folder = dir.path();
    document.title = "smiths";
    document.contentHash = QString(64, QLatin1Char('0'));
    document.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    document.ingestedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
    document.status = "ready";
    const PondDocument stored = store->saveDocument(document, {{0, std::nullopt, "Jon Smith and John Smyth.", 6, std::nullopt},
                                                               {1, std::nullopt, "John Smith again.", 2, std::nullopt}});
    const auto passages = store->chunkTexts(*stored.id);
    // Two people come from the first passage and a third from the second. Three similar names form
    // three possible pairs, of which the store proposes two.
    store->storeFindings({{{"Jon Smith", "Person"}, {"John Smyth", "Person"}}, {}}, passages[0].first);
    store->storeFindings({{{"John Smith", "Person"}}, {}}, passages[1].first);
    store->markGraphed(*stored.id, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(store->openProposals().size(), 2u);

    screen.reset(Screens::pondScreen(*model, pond, nullptr));
    auto *detail = qobject_cast<PondDetailView *>(screen.get());
    ASSERT_TRUE(detail);
    detail->resize(1024, 700);
    detail->show();
    // The badge is right before the review tab is ever opened, so it can't depend on that tab's
    // view having been made.
    EXPECT_EQ(detail->tabs()->badgeText(), "2");
    detail->setTab(PondTab::review);
    auto *review = qobject_cast<MergeReviewView *>(detail->tabView());
    ASSERT_TRUE(review);
    QCoreApplication::processEvents();
    // The answers are areas within a card, not widgets of their own, so the click goes to the
    // list's viewport at the centre of the area the delegate reports.
    const QRect different = ProposalCardDelegate::answerRect(review->card(0), ProposalCardDelegate::Answer::different);
    QTest::mouseClick(review->list()->viewport(), Qt::LeftButton, {}, different.center());
    // The card leaves the list during the click itself, with no wait, ahead of the badge.
    EXPECT_EQ(review->count(), 1);
    // The answer is stored on a worker; the badge follows once it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !review->answering() && detail->tabs()->badgeText() == "1"; }, 60000))
        << detail->tabs()->badgeText().toStdString();

    // A merge takes a thing away: the header counts it at once, not at the next restart.
    const auto things = [&] { return detail->header()->chipTexts().filter(QStringLiteral(" things")).value(0); };
    // Still three: answering "different" settles a proposal but merges nothing.
    EXPECT_EQ(things(), "3 things");
    QCoreApplication::processEvents();
    // The answered card is gone, so the remaining proposal is now card 0 and its area has to be
    // computed afresh.
    const QRect keep = ProposalCardDelegate::answerRect(review->card(0), ProposalCardDelegate::Answer::keepA);
    QTest::mouseClick(review->list()->viewport(), Qt::LeftButton, {}, keep.center());
    EXPECT_EQ(review->count(), 0);
    // With no proposal left the badge text is empty, not "0".
    EXPECT_TRUE(QTest::qWaitFor([&] { return !review->answering() && detail->tabs()->badgeText() == ""; }, 60000))
        << detail->tabs()->badgeText().toStdString();
    // The header gets a wait of its own, as it need not change in the same turn of the event loop
    // as the badge.
    EXPECT_TRUE(QTest::qWaitFor([&] { return things() == "2 things"; }, 60000)) << things().toStdString();
}

} // namespace

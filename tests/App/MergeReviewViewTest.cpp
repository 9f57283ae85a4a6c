#include "GraphTabsFixture.h"

#include "File_Veskaroon/Graph/MergeReviewView.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class MergeReviewViewTest : public GraphTabsFixture {
protected:
    qint64 john = 0, smith = 0, adelaide = 0;

    // "Smith" arrives after "John Smith" and "Adelaide Smith": two proposals that share Smith.
    void fill()
    {
        const auto p = addDocument("Doc", {"John Smith and Adelaide Smith.", "Smith again."});
        found(p[0], {{"John Smith", "Person"}, {"Adelaide Smith", "Person"}});
        found(p[1], {{"Smith", "Person"}});
        mapAll();
        john = idOf("John Smith");
        smith = idOf("Smith");
        adelaide = idOf("Adelaide Smith");
        ASSERT_EQ(MergeReviewView::openCount(store), 2);
    }

    static QList<QFrame *> cards(MergeReviewView &view)
    {
        return view.findChildren<QFrame *>(QStringLiteral("proposalCard"));
    }
    // The card of the open proposal between John Smith and Smith.
    QFrame *johnsCard(MergeReviewView &view)
    {
        for (const Proposal &proposal : store->openProposals())
            if (proposal.a.id == john || proposal.b.id == john)
                for (QFrame *card : cards(view))
                    if (card->property("proposalId").toLongLong() == proposal.id)
                        return card;
        return nullptr;
    }
    static QPushButton *button(QFrame *card, const char *name)
    {
        return card->findChild<QPushButton *>(QLatin1String(name));
    }
};

TEST_F(MergeReviewViewTest, NothingOpenOrNoStoreShowsNothingToReview)
{
    MergeReviewView empty(store);
    MergeReviewView none(nullptr);
    for (MergeReviewView *view : {&empty, &none}) {
        EXPECT_EQ(emptyTitle(view), "Nothing to review");
        EXPECT_TRUE(cards(*view).isEmpty());
    }
    EXPECT_EQ(MergeReviewView::openCount(nullptr), 0);
    EXPECT_EQ(MergeReviewView::openCount(store), 0);

    // Answering without a store changes nothing but still reads the list again.
    QSignalSpy answered(&none, &MergeReviewView::answered);
    none.different(Proposal{});
    EXPECT_EQ(none.refreshCount(), 1);
    EXPECT_EQ(answered.count(), 1);
}

TEST_F(MergeReviewViewTest, ACardNamesBothThingsAndItsAnswers)
{
    fill();
    MergeReviewView view(store);
    // Cards in the store's order.
    QList<qint64> ids;
    for (QFrame *card : cards(view))
        ids << card->property("proposalId").toLongLong();
    QList<qint64> open;
    for (const Proposal &proposal : store->openProposals())
        open << proposal.id;
    EXPECT_EQ(ids, open);
    QFrame *first = johnsCard(view);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("question"))->text(), "Are these the same person?");
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("counts"))->text(), "1 and 1 mentions");
    QStringList chips;
    for (QLabel *chip : first->findChildren<QLabel *>(QStringLiteral("nameChip")))
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{"John Smith", "Smith"}));
    EXPECT_EQ(button(first, "keepA")->text(), QStringLiteral("Same: keep “John Smith”"));
    EXPECT_EQ(button(first, "keepB")->text(), QStringLiteral("Same: keep “Smith”"));
    EXPECT_EQ(button(first, "different")->text(), "Different");
}

TEST_F(MergeReviewViewTest, KeepingTheSecondNameMergesTheFirstIntoItAndSettlesTheSharedProposal)
{
    fill();
    MergeReviewView view(store);
    QSignalSpy answered(&view, &MergeReviewView::answered);
    QTest::mouseClick(button(johnsCard(view), "keepB"), Qt::LeftButton);

    EXPECT_EQ(answered.count(), 1);
    EXPECT_FALSE(store->entity(john));
    const auto kept = store->entity(smith);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->aliases.contains("John Smith"));
    EXPECT_EQ(kept->mentionCount, 2);
    // The other proposal names Smith and is still open; the badge counts one.
    EXPECT_EQ(MergeReviewView::openCount(store), 1);
    const auto left = cards(view);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(button(left[0], "keepA")->text(), QStringLiteral("Same: keep “Adelaide Smith”"));
    EXPECT_EQ(button(left[0], "keepB")->text(), QStringLiteral("Same: keep “Smith”"));

    QTest::mouseClick(button(left[0], "keepA"), Qt::LeftButton);
    EXPECT_FALSE(store->entity(smith));
    EXPECT_EQ(MergeReviewView::openCount(store), 0);
    EXPECT_EQ(emptyTitle(&view), "Nothing to review");
    EXPECT_EQ(view.refreshCount(), 2);
}

TEST_F(MergeReviewViewTest, DifferentKeepsBothThingsAndIsNotAskedAgain)
{
    fill();
    MergeReviewView view(store);
    QTest::mouseClick(button(johnsCard(view), "different"), Qt::LeftButton);
    EXPECT_TRUE(store->entity(john));
    EXPECT_TRUE(store->entity(smith));
    EXPECT_EQ(MergeReviewView::openCount(store), 1);

    const auto p = addDocument("Later", {"Smith and John Smith once more."});
    found(p[0], {{"Smith", "Person"}, {"John Smith", "Person"}});
    view.reload();
    EXPECT_EQ(cards(view).size(), 1);
    EXPECT_FALSE(johnsCard(view));
}

TEST_F(MergeReviewViewTest, AnAmpersandInANameIsNotAShortcut)
{
    const auto p = addDocument("Doc", {"Smith & Sons Ltd and Smith & Son."});
    found(p[0], {{"Smith & Sons", "Organization"}});
    found(p[0], {{"Smith & Son", "Organization"}});
    MergeReviewView view(store);
    ASSERT_FALSE(cards(view).isEmpty());
    QPushButton *keep = button(cards(view)[0], "keepA");
    EXPECT_TRUE(keep->text().contains("&&"));
    EXPECT_EQ(keep->property("answerText").toString().count('&'), 1);
}

} // namespace

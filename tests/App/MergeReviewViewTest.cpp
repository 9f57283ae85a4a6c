#include "GraphTabsFixture.h"

#include "File_Veskaroon/Ponds/Graph/MergeReviewView.h"
#include "File_Veskaroon/Ponds/Graph/OntologyEditor.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"

#include "HeldWriteLock.h"
#include "MainThreadGaps.h"

#include <QLineEdit>
#include <QPushButton>

#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace {

class MergeReviewViewTest : public GraphTabsFixture {
protected:
    qint64 jon = 0, smith = 0, smyth = 0;

    // "John Smith" arrives after "Jon Smith" and "John Smyth": two proposals that share John Smith.
    void fill()
    {
        const auto p = addDocument("Doc", {"Jon Smith and John Smyth.", "John Smith again."});
        found(p[0], {{"Jon Smith", "Person"}, {"John Smyth", "Person"}});
        found(p[1], {{"John Smith", "Person"}});
        mapAll();
        jon = idOf("Jon Smith");
        smith = idOf("John Smith");
        smyth = idOf("John Smyth");
        ASSERT_EQ(MergeReviewView::openCount(store), 2);
    }

    // The proposal ids of the cards, in list order; the view is laid out first.
    static QList<qint64> cards(MergeReviewView &view)
    {
        show(view);
        QList<qint64> ids;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            ids << view.model()->index(row).data(ProposalListModel::proposalIdRole).toLongLong();
        return ids;
    }
    static void show(MergeReviewView &view)
    {
        if (!view.isVisible()) {
            view.resize(900, 600);
            view.show();
        }
        QCoreApplication::processEvents();
    }
    // The row of the open proposal between Jon Smith and John Smith; -1 without one.
    int johnsCard(MergeReviewView &view)
    {
        const QList<qint64> shown = cards(view);
        for (const Proposal &proposal : store->openProposals())
            if (proposal.a.id == jon || proposal.b.id == jon)
                return int(shown.indexOf(proposal.id));
        return -1;
    }
    // Answers are written on a worker: waits until every one has been stored.
    static void stored(MergeReviewView &view)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.answering(); }, 60000));
        EXPECT_EQ(view.notice(), "");
    }
    // Clicks one of the answers of the card in `row`, where it is drawn.
    static void click(MergeReviewView &view, int row, ProposalCardDelegate::Answer answer)
    {
        ASSERT_GE(row, 0);
        show(view);
        view.list()->scrollTo(view.model()->index(row));
        const QRect rect = ProposalCardDelegate::answerRect(view.card(row), answer);
        ASSERT_TRUE(view.list()->viewport()->rect().contains(rect.center()));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(MergeReviewViewTest, NothingOpenOrNoStoreShowsNothingToReview)
{
    MergeReviewView empty(store);
    MergeReviewView none(nullptr);
    for (MergeReviewView *view : {&empty, &none}) {
        EXPECT_EQ(emptyTitle(view), "Nothing to review");
        EXPECT_TRUE(cards(*view).isEmpty());
        EXPECT_FALSE(view->list()->isVisibleTo(view));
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
    const QList<qint64> ids = cards(view);
    QList<qint64> open;
    for (const Proposal &proposal : store->openProposals())
        open << proposal.id;
    EXPECT_EQ(ids, open);
    const int first = johnsCard(view);
    ASSERT_GE(first, 0);
    const ProposalCardDelegate::Card card = view.card(first);
    EXPECT_EQ(card.questionText, "Are these the same person?");
    EXPECT_EQ(card.countsText, "1 and 1 mentions");
    EXPECT_EQ((QStringList{card.nameA, card.nameB}), (QStringList{"Jon Smith", "John Smith"}));
    EXPECT_EQ(card.keepAText, QStringLiteral("Same: keep “Jon Smith”"));
    EXPECT_EQ(card.keepBText, QStringLiteral("Same: keep “John Smith”"));
    EXPECT_EQ(card.differentText, "Different");
    // Nothing overlaps and everything lies inside the card.
    const QList<QRect> parts{card.question, card.chipA, card.equal, card.chipB, card.counts, card.keepA, card.keepB, card.different};
    for (const QRect &part : parts)
        EXPECT_TRUE(card.frame.contains(part)) << part.x() << "," << part.y();
    EXPECT_LT(card.chipA.right(), card.equal.left());
    EXPECT_LT(card.chipB.right(), card.counts.left());
    EXPECT_LT(card.keepA.right(), card.keepB.left());
    EXPECT_LT(card.keepB.right(), card.different.left());

    // Long names at the width of a small window are cut in the middle, and still fit the card.
    const Proposal longNames{1, {1, "Person", QString("Alexandra ") + QString(60, 'x') + " Montgomery-Smythe", {}, 3},
                             {2, "Person", QString("Alexandra ") + QString(60, 'y') + " Montgomery", {}, 4}, {}};
    const auto narrow = ProposalCardDelegate::layout(longNames, QRect(0, 0, 700, 140), view.list()->font());
    EXPECT_TRUE(narrow.nameA.contains(QChar(0x2026)));
    EXPECT_TRUE(narrow.nameA.endsWith("Smythe"));
    EXPECT_TRUE(narrow.keepBText.contains(QChar(0x2026)));
    EXPECT_TRUE(narrow.keepBText.endsWith("ery”")) << "the end of the name stays";
    EXPECT_LE(narrow.different.right(), narrow.frame.right());
    EXPECT_LE(narrow.counts.right(), narrow.frame.right());
}

TEST_F(MergeReviewViewTest, KeepingTheSecondNameMergesTheFirstIntoItAndSettlesTheSharedProposal)
{
    fill();
    MergeReviewView view(store);
    QSignalSpy answered(&view, &MergeReviewView::answered);
    click(view, johnsCard(view), ProposalCardDelegate::Answer::keepB);
    stored(view);

    EXPECT_EQ(answered.count(), 1);
    EXPECT_FALSE(store->entity(jon));
    const auto kept = store->entity(smith);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->aliases.contains("Jon Smith"));
    EXPECT_EQ(kept->mentionCount, 2);
    // The other proposal names John Smith and is still open; the badge counts one.
    EXPECT_EQ(MergeReviewView::openCount(store), 1);
    const auto left = cards(view);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(view.card(0).keepAText, QStringLiteral("Same: keep “John Smyth”"));
    EXPECT_EQ(view.card(0).keepBText, QStringLiteral("Same: keep “John Smith”"));

    click(view, 0, ProposalCardDelegate::Answer::keepA);
    stored(view);
    EXPECT_FALSE(store->entity(smith));
    EXPECT_EQ(MergeReviewView::openCount(store), 0);
    EXPECT_EQ(emptyTitle(&view), "Nothing to review");
    EXPECT_EQ(view.refreshCount(), 2);
}

TEST_F(MergeReviewViewTest, DifferentKeepsBothThingsAndIsNotAskedAgain)
{
    fill();
    MergeReviewView view(store);
    click(view, johnsCard(view), ProposalCardDelegate::Answer::different);
    stored(view);
    EXPECT_TRUE(store->entity(jon));
    EXPECT_TRUE(store->entity(smith));
    EXPECT_EQ(MergeReviewView::openCount(store), 1);

    const auto p = addDocument("Later", {"John Smith and Jon Smith once more."});
    found(p[0], {{"John Smith", "Person"}, {"Jon Smith", "Person"}});
    view.reload();
    EXPECT_EQ(cards(view).size(), 1);
    EXPECT_EQ(johnsCard(view), -1);
}

TEST_F(MergeReviewViewTest, AnAmpersandInANameIsNotAShortcut)
{
    const auto p = addDocument("Doc", {"Smith & Sons Ltd and Smith & Son."});
    found(p[0], {{"Smith & Sons", "Organization"}});
    found(p[0], {{"Smith & Son", "Organization"}});
    MergeReviewView view(store);
    ASSERT_FALSE(cards(view).isEmpty());
    // Drawn as text: the "&" stays one character and marks nothing.
    EXPECT_EQ(view.card(0).keepAText.count('&'), 1);
    EXPECT_EQ(view.card(0).nameA.count('&'), 1);
}

TEST_F(MergeReviewViewTest, TenThousandProposalsAreRowsNotWidgetsAndAnAnswerTouchesOnlyItsRow)
{
    std::vector<Proposal> many;
    for (qint64 id = 1; id <= 10000; ++id)
        many.push_back({id, {2 * id, "Person", QString("Name %1").arg(id), {}, 1}, {2 * id + 1, "Person", QString("Other %1").arg(id), {}, 2}, {}});
    ProposalListModel model;
    QListView list;
    ProposalCardDelegate delegate;
    list.setUniformItemSizes(true);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    list.resize(900, 600);
    list.show();
    model.sync(many);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_TRUE(list.viewport()->findChildren<QWidget *>().isEmpty()) << "cards are drawn, not built";

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // One answered: one row goes.
    std::vector<Proposal> next = many;
    next.erase(next.begin() + 4999);
    model.sync(next);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 4999);
    EXPECT_EQ(removed[0][2].toInt(), 4999);
    EXPECT_EQ(changed.count(), 0);

    // A merge that renamed a thing of another proposal redraws that row only; a new proposal is
    // inserted in its place.
    next[10].b.aliases << "Name 1";
    next[10].b.mentionCount = 3;
    next.push_back({20000, {1, "Person", "A", {}, 1}, {3, "Person", "B", {}, 1}, {}});
    model.sync(next);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 10);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 9999);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 10000);

    // Clicking "Different" on a drawn card asks for that row.
    QSignalSpy answers(&delegate, &ProposalCardDelegate::answer);
    const QRect row = list.visualRect(model.index(0));
    const auto card = ProposalCardDelegate::layout(model.proposal(0), row, list.font());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, card.different.center());
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers[0][0].toInt(), 0);
    EXPECT_EQ(answers[0][1].value<ProposalCardDelegate::Answer>(), ProposalCardDelegate::Answer::different);
    // A click beside the buttons answers nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, card.question.center());
    EXPECT_EQ(answers.count(), 1);
}

// While another program holds the pond's write lock, the kinds saved in the editor and an answer
// given in the review wait on a worker: the window goes on answering, both say the pond is busy,
// the editor stays open with the edits and the card stays gone; once the lock ends both are
// stored, the editor closes and the review reads the proposals left.
TEST_F(MergeReviewViewTest, WhileAnotherProgramHoldsThePondEditsAreToldKeptAndStoredOnceItFrees)
{
    fill();
    const Ontology before = store->ontology();
    OntologyEditor editor(store);
    QSignalSpy changed(&editor, &OntologyEditor::changed);
    editor.resize(520, 600);
    editor.show();
    editor.addEntry(OntologyEditor::Section::kinds);
    const QList<QWidget *> rows = editor.findChildren<QWidget *>(QStringLiteral("kindRow"));
    QTest::keyClicks(rows.last()->findChild<QLineEdit *>(QStringLiteral("name")), "Vehicle");
    MergeReviewView view(store);
    QSignalSpy answered(&view, &MergeReviewView::answered);
    ASSERT_EQ(cards(view).size(), 2);

    const int johns = johnsCard(view); // read now: the test's own reads would wait for the writes

    auto held = std::make_unique<HeldWriteLock>(dir.filePath(QStringLiteral("pond.vesk")));
    MainThreadGaps gaps;
    editor.saveButton()->click();
    click(view, johns, ProposalCardDelegate::Answer::keepB);
    EXPECT_EQ(view.count(), 1) << "the answered card goes at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.notice() == StoreWrite::busyText && view.notice() == StoreWrite::busyText; },
                                60000));
    EXPECT_TRUE(editor.isVisible()) << "the editor stays open with its edits";
    EXPECT_TRUE(editor.saving());
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(editor.ontology().entityTypes.back().name, "Vehicle");
    EXPECT_TRUE(view.answering());
    EXPECT_EQ(view.count(), 1);
    EXPECT_EQ(answered.count(), 0);
    const qint64 longest = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(longest));
    if (waitsAreTimed()) {
        EXPECT_LT(longest, 100) << "the window waited on the database";
    }
    renderStatesWhenAsked(editor, QStringLiteral("kinds-busy"));
    renderStatesWhenAsked(view, QStringLiteral("review-busy"));

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.saving() && !view.answering() && answered.count() == 1; }, 60000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.notice(), "");
    EXPECT_EQ(view.notice(), "");
    Ontology expected = before;
    expected.entityTypes.push_back({"Vehicle", ""});
    EXPECT_EQ(store->ontology(), expected);
    EXPECT_FALSE(store->entity(jon)) << "merged into John Smith";
    ASSERT_TRUE(store->entity(smith));
    EXPECT_TRUE(store->entity(smith)->aliases.contains("Jon Smith"));
    EXPECT_EQ(MergeReviewView::openCount(store), 1);
    EXPECT_EQ(view.count(), 1);
}

// A save or an answer that fails for another reason than a busy pond says why: the editor stays
// open with its edits and Save works again, the card comes back; nothing is tried again by itself.
TEST_F(MergeReviewViewTest, AnEditTheStoreRefusesIsToldAndKeptNotDropped)
{
    fill();
    const auto rename = [&](const char *sql) { store->db->write([&](Db::Connection &db) { db.executeScript(sql); }); };
    OntologyEditor editor(store);
    QSignalSpy changed(&editor, &OntologyEditor::changed);
    editor.addEntry(OntologyEditor::Section::kinds);
    QTest::keyClicks(editor.findChildren<QWidget *>(QStringLiteral("kindRow")).last()->findChild<QLineEdit *>(QStringLiteral("name")),
                     "Vehicle");
    MergeReviewView view(store);
    ASSERT_EQ(cards(view).size(), 2);

    rename("ALTER TABLE entity_types RENAME TO entity_types_gone; ALTER TABLE proposals RENAME TO proposals_gone");
    editor.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.saving(); }, 60000));
    EXPECT_TRUE(editor.notice().startsWith("The kinds of thing couldn't be saved. ")) << editor.notice().toStdString();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.ontology().entityTypes.back().name, "Vehicle");

    view.different(view.model()->proposal(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.answering(); }, 60000));
    EXPECT_TRUE(view.notice().startsWith("The answer couldn't be saved. ")) << view.notice().toStdString();

    rename("ALTER TABLE entity_types_gone RENAME TO entity_types; ALTER TABLE proposals_gone RENAME TO proposals");
    view.reload();
    EXPECT_EQ(cards(view).size(), 2) << "the card is back";
    editor.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.saving(); }, 60000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.notice(), "");
    EXPECT_EQ(store->ontology().entityTypes.back().name, "Vehicle");
}

} // namespace

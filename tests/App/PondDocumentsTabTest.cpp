/*
 * Checks a pond's documents tab against small files ingested into a pond. A test writes the files,
 * ingests them, builds the tab over the fixture's model, then picks documents with setSelection
 * and follows that choice into the table, the title, the batch, the item cards and the run. Picks
 * go by the document's id in the store, while the batch goes by files, so the fixture's helpers
 * translate between titles, ids and file names. What a test needs to change in the store or the
 * model, it changes before it builds the tab.
 */
#include "File_Veskaroon/Ponds/Documents/PondDocumentsTab.h"

#include "File_Veskaroon/Brand/Kit.h"
#include "VeskGraph/PondStore.h"

#include "File_Veskaroon/Operations/FeedBar.h"
#include "File_Veskaroon/Operations/FileRow.h"
#include "File_Veskaroon/Operations/OperationPicker.h"
#include "File_Veskaroon/Results/ResultCard.h"
#include "File_Veskaroon/Settings/SettingsView.h"

#include "PondPagesFixture.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Adds a batch factory to the pond pages fixture, and helpers that read the tab the way a user
// would: by title, by row and by file name.
class PondDocumentsTabTest : public PondPagesFixture {
protected:
    // The base set-up comes first, because the lines after it use the model, the service and the
    // folder it provides.
    void SetUp() override
    {
        PondPagesFixture::SetUp();
        // The tab gets its batch from this factory, so it has to be in place before a tab is
        // built. Outputs go under the test's own folder. The lambda holds the fixture by pointer
        // and makes a new batch on each call.
        model->setMakeBatch([this] {
            return std::make_unique<Batch>(service, QUrl::fromLocalFile(dir.filePath("Outputs")),
                                           VideoJobRunner::standard(service), Batch::Measure());
        });
    }

    // A pond whose folder holds readable text files and a PDF that cannot be read, ingested once.
    PondInfo ingestedPond(const QStringList &names)
    {
        // One text file is written per name, and the name is part of its text, so files with
        // different names have different bytes. With {"Alpha"} the folder holds Alpha.txt and
        // Broken.pdf, and the store ends up with two documents.
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QString &name : names)
            files.emplace_back(name + ".txt", "The otter " + name.toUtf8() + " swims in the pond and eats fish.\n");
        // The bytes start like a PDF but have none of its structure, so reading fails and the
        // document is stored with the status "failed". Every pond made here has this one, and
        // expected tables leave it out.
        files.emplace_back("Broken.pdf", "%PDF-1.7 this is not a PDF at all");
        const PondInfo pond = addPond("Letters", {folderWith("Docs", files)});
        ingest(pond);
        return pond;
    }

    // Finds a document by exact title among those the tab lists, so a failed document cannot be
    // found this way. The function returns a value, which rules out the ASSERT macros; it records
    // a failure and returns -1, and the test runs on.
    qint64 idOf(const PondDocumentsTab &tab, const QString &title)
    {
        for (const PondDocument &document : tab.documents()) {
            if (document.title == title)
                return *document.id;
        }
        ADD_FAILURE() << "no document " << title.toStdString();
        return -1;
    }

    // Reads the first column of the widget itself and not tab.documents(), so both the text of the
    // rows and their order are checked.
    QStringList tableTitles(const PondDocumentsTab &tab)
    {
        QStringList out;
        for (int i = 0; i < tab.table()->topLevelItemCount(); ++i)
            out << tab.table()->topLevelItem(i)->text(0);
        return out;
    }

    // Batch items carry file names with the extension: the document titled "Alpha" is the item
    // "Alpha.txt".
    QStringList itemNames(const Batch &batch)
    {
        QStringList out;
        for (const BatchItem &item : batch.items())
            out << item.file.filename;
        return out;
    }
};

TEST_F(PondDocumentsTabTest, ListsTheDocumentsThatWereReadAndLeavesTheFailedOnesOut)
{
    const PondInfo pond = ingestedPond({"Alpha"});
    // The store is checked first: it must hold both documents, so that the single row further down
    // proves the tab filters and not that the PDF was lost on the way.
    std::vector<PondDocument> stored = model->library()->store(pond)->documents();
    ASSERT_EQ(stored.size(), 2u);
    const auto failed = std::find_if(stored.begin(), stored.end(), [](const PondDocument &d) { return d.status == "failed"; });
    ASSERT_NE(failed, stored.end()) << "the broken PDF is a failed document";
    ASSERT_TRUE(failed->error && !failed->error->isEmpty()) << "with its reason";

    PondDocumentsTab tab(*model, pond);
    EXPECT_EQ(tableTitles(tab), QStringList{"Alpha"}) << "failed documents and their reasons are not this tab's";
    EXPECT_EQ(tab.table()->headerItem()->text(0), "Document");
    EXPECT_EQ(tab.table()->headerItem()->text(1), "Summary");
    const QTreeWidgetItem *row = tab.table()->topLevelItem(0);
    // A summary is optional. Without one the cell shows a dash, but the tooltip stays empty, so
    // hovering does not repeat the dash.
    const std::optional<QString> summary = tab.documents().front().summary;
    EXPECT_EQ(row->text(1), summary.value_or("—"));
    EXPECT_EQ(row->toolTip(1), summary.value_or(""));

    // Nothing picked and an empty batch: the hint card alone.
    EXPECT_FALSE(tab.hintCard()->isHidden());
    EXPECT_TRUE(tab.workArea()->isHidden());
    EXPECT_EQ(tab.hintCard()->findChild<QLabel *>("hintTitle")->text(), "Pick documents to work on");

    // Chat is never offered, and the run bar has no chat button.
    EXPECT_FALSE(tab.picker()->tile(Operation::chat));
    // The picker must have a tile for each operation the tab says it offers; a new operation on
    // that list without a tile fails here.
    for (Operation op : PondDocumentsTab::offeredOperations())
        EXPECT_TRUE(tab.picker()->tile(op));
    EXPECT_TRUE(tab.feedBar()->chatButton()->isHidden());
}

// A document whose reader left pages out says so on its row, on a line of its own under the title,
// and its row is that line taller; the others are as they were.
TEST_F(PondDocumentsTabTest, ADocumentWithPagesLeftOutSaysWhichOnItsRow)
{
    // Bravo is the control: it is left as ingested, so its row shows what a document without a
    // note looks like.
    const PondInfo pond = ingestedPond({"Alpha", "Bravo"});
    std::shared_ptr<PondStore> store = model->library()->store(pond);
    std::optional<PondDocument> alpha = store->document(dir.filePath("Docs/Alpha.txt"));
    ASSERT_TRUE(alpha && alpha->id);
    // The pages are written straight into the stored record. Alpha is a plain text file, so the
    // tab must go by this field alone and not by the kind of file.
    alpha->leftOutPages = {3, 7};
    store->saveDocument(*alpha, {PondChunk{0, std::nullopt, QStringLiteral("The otter Alpha swims."), 5, std::nullopt}});

    PondDocumentsTab tab(*model, pond);
    // Row heights are measured below, which needs a table that has been given a size and laid out.
    tab.resize(900, 500);
    tab.show();
    ASSERT_EQ(tableTitles(tab), (QStringList{"Alpha", "Bravo"}));
    QTreeWidget *table = tab.table();
    const QString note = QStringLiteral("Pages 3 and 7 were left out: they took too long to read.");
    EXPECT_EQ(table->topLevelItem(0)->data(0, Kit::itemNoteRole).toString(), note);
    EXPECT_EQ(table->topLevelItem(0)->toolTip(0), note);
    // The role must be unset, not just an empty string: the value has to be invalid for a row
    // without a note.
    EXPECT_FALSE(table->topLevelItem(1)->data(0, Kit::itemNoteRole).isValid());
    EXPECT_EQ(table->topLevelItem(1)->toolTip(0), QString());
    const int tall = table->visualItemRect(table->topLevelItem(0)).height();
    const int plain = table->visualItemRect(table->topLevelItem(1)).height();
    // The row must grow by at least one caption line. A bound is used instead of an exact height
    // because spacing may add to it.
    EXPECT_GE(tall, plain + QFontMetrics(Kit::font(TextStyle::caption)).height());

    // The sentence for every count of pages.
    const std::vector<std::pair<QList<int>, QString>> sentences = {
        {{}, {}},
        {{4}, "Page 4 was left out: it took too long to read."},
        {{3, 7}, note},
        {{3, 4}, "Pages 3 and 4 were left out: they took too long to read."},
        {{2, 5, 9}, "Pages 2, 5 and 9 were left out: they took too long to read."},
        {{4, 5, 6, 7, 8, 9}, "Pages 4–9 were left out: they took too long to read."},
        {{1, 3, 4, 5, 12}, "Pages 1, 3–5 and 12 were left out: they took too long to read."},
        {{1, 3, 5, 7, 9, 11, 13, 15}, "Pages 1, 3, 5, 7, 9 and 3 more were left out: they took too long to read."},
    };
    // Neighbouring pages fold into a range from three on: 3 and 4 stay apart, while 3, 4, 5 become
    // 3–5. Of eight separate pages the first five are named and the other three, 11, 13 and 15,
    // are counted as "3 more". A single page takes "it", more take "they".
    for (const auto &[pages, sentence] : sentences)
        EXPECT_EQ(PondDocumentsTab::leftOutNote(pages), sentence);
}

TEST_F(PondDocumentsTabTest, AStoreThatCannotBeReadGivesAnEmptyTableAndNoPaneWithoutABatch)
{
    // With an empty factory no batch can be made, and without a batch the tab builds no pane.
    model->setMakeBatch({});
    PondInfo pond = addPond("Nowhere", {folderWith("Docs", {})});
    pond.id = QUuid::createUuid(); // not in the library; its store opens empty
    // The path is made from the pond's new id, so this has to follow the line that changes it. The
    // QFile only carries the path; it is not opened.
    QFile blocker(dir.filePath("support/Ponds/" + pondIdText(pond.id) + ".vesk"));
    ASSERT_TRUE(QDir().mkpath(blocker.fileName())); // a folder where the database should be
    PondDocumentsTab tab(*model, pond);
    EXPECT_EQ(tab.table()->topLevelItemCount(), 0);
    EXPECT_FALSE(tab.pane());
}

TEST_F(PondDocumentsTabTest, PickingStagesTheBatchAndTitlesThePane)
{
    const PondInfo pond = ingestedPond({"Alpha", "Bravo", "Charlie"});
    PondDocumentsTab tab(*model, pond);
    ASSERT_EQ(tableTitles(tab), (QStringList{"Alpha", "Bravo", "Charlie"}));
    // The same batch is watched through the whole test: picking changes its items and must not
    // swap it for another.
    Batch &batch = *tab.batch();
    const qint64 a = idOf(tab, "Alpha"), b = idOf(tab, "Bravo"), c = idOf(tab, "Charlie");

    // The picks are sets, so {c, a} carries no order of its own; the items still have to come out
    // as the table lists them, Alpha before Charlie.
    const struct {
        std::set<qint64> pick;
        QString title;
        QStringList items;
    } cases[] = {
        {{a}, "1 document picked", {"Alpha.txt"}},
        {{a, b, c}, "3 documents picked", {"Alpha.txt", "Bravo.txt", "Charlie.txt"}},
        {{c, a}, "2 documents picked", {"Alpha.txt", "Charlie.txt"}},
    };
    // The steps share one tab, so each starts from the pick before: one document grows to three,
    // then shrinks to two. The batch is left with Alpha and Charlie for what follows.
    for (const auto &step : cases) {
        tab.setSelection(step.pick);
        EXPECT_EQ(tab.title()->text(), step.title);
        EXPECT_EQ(itemNames(batch), step.items);
        EXPECT_TRUE(tab.hintCard()->isHidden());
    }

    // A finished run on A and C: picking A and B drops C, keeps A's results and adds B afresh.
    const QUuid alpha = batch.items().front().id;
    // An entry in ops is what marks an item as having a result, so a default state is enough to
    // stand for a finished run.
    batch.updateItem(alpha, [](BatchItem &item) { item.ops[Operation::summarise] = OpState{}; });
    tab.setSelection({a, b});
    EXPECT_EQ(itemNames(batch), (QStringList{"Alpha.txt", "Bravo.txt"}));
    // The id shows that this is the same item and not a new one made for the same file, which
    // would have lost its results.
    EXPECT_EQ(batch.items().front().id, alpha);
    EXPECT_EQ(batch.items().front().ops.size(), 1u);
    EXPECT_TRUE(batch.items().back().ops.empty());

    // Nothing picked: the batch keeps its items under "Last run"; "Clear" brings the hint back.
    tab.setSelection({});
    EXPECT_EQ(tab.title()->text(), "Last run");
    EXPECT_EQ(batch.items().size(), 2u);
    ASSERT_EQ(tab.itemCards().size(), 2u);
    tab.feedBar()->clearButton()->click();
    EXPECT_FALSE(tab.hintCard()->isHidden());

    // While a run is going on, picking changes the title but not the batch.
    tab.setSelection({a});
    // The flag is raised by hand, with no job behind it, and has to be lowered by hand below.
    // While it is up the batch keeps Alpha alone, though three documents are picked.
    batch.setRunning(true);
    tab.setSelection({a, b, c});
    EXPECT_EQ(tab.title()->text(), "3 documents picked");
    EXPECT_EQ(itemNames(batch), QStringList{"Alpha.txt"});
    batch.setRunning(false);
}

TEST_F(PondDocumentsTabTest, AtAWideWindowThePickedFilesAndTheListShowWholeNames)
{
    // The names differ only in the two digits in their middle, which is just what a label that
    // cuts out the middle would hide.
    const QStringList names = {"async-chapter-12-revised-notes", "async-chapter-24-revised-notes"};
    const PondInfo pond = ingestedPond(names);
    PondDocumentsTab tab(*model, pond);
    tab.resize(1070, 640); // what the pond screen gives the tab in a window 1280 wide
    tab.show();
    tab.setSelection({idOf(tab, names[0]), idOf(tab, names[1])});
    // Lets the pending layout and resize events run, so that the widths read below are the final
    // ones.
    QCoreApplication::processEvents();
    ASSERT_EQ(tab.itemCards().size(), 2u);

    // The list's names fit their column, so names that share their start and end stay apart.
    const QFontMetrics metrics(tab.table()->font());
    // The column must be at least 40 pixels wider than the name drawn in the table's font; a
    // column that just equals the text width fails.
    for (const QString &name : names)
        EXPECT_GE(tab.table()->columnWidth(0), metrics.horizontalAdvance(name) + 40) << name.toStdString();
    // The cards of the picked files show the names whole.
    for (PondItemCard *card : tab.itemCards()) {
        auto *name = card->findChild<MiddleElidedLabel *>(QStringLiteral("name"));
        ASSERT_TRUE(name);
        // The label keeps the full name beside the text it shows; the two are equal only when
        // nothing was cut.
        EXPECT_EQ(name->text().toStdString(), name->fullText().toStdString());
    }
}

TEST_F(PondDocumentsTabTest, PickedFilesThatAreGoneStayOutOfTheBatch)
{
    const PondInfo pond = ingestedPond({"Alpha"});
    PondDocumentsTab tab(*model, pond);
    // The file goes after the tab has listed it, so its row can still be picked. The title counts
    // picks and says 1, while the batch takes only files that exist and stays empty, which leaves
    // nothing to run.
    ASSERT_TRUE(QFile::remove(dir.filePath("Docs/Alpha.txt")));
    tab.setSelection({idOf(tab, "Alpha")});
    EXPECT_EQ(tab.title()->text(), "1 document picked");
    EXPECT_TRUE(tab.batch()->items().empty());
    EXPECT_FALSE(tab.feedBar()->runButton()->isEnabled());
}

TEST_F(PondDocumentsTabTest, TheMenuOpensShowsAndRevealsTheRowsItActsOn)
{
    const PondInfo pond = ingestedPond({"Alpha", "Bravo", "Charlie"});
    std::vector<DocumentRef> opened;
    QList<QUrl> defaultApp;
    std::vector<QList<QUrl>> revealed;
    // The actions write into the locals above. Those are declared before the tab and so outlive
    // it, which keeps the captured references valid.
    DocumentsTabActions actions;
    actions.openDocument = [&](const DocumentRef &ref) { opened.push_back(ref); };
    actions.openFile = [&](const QUrl &file) { defaultApp << file; };
    actions.revealFiles = [&](const QList<QUrl> &files) { revealed.push_back(files); };
    PondDocumentsTab tab(*model, pond, actions);
    const qint64 a = idOf(tab, "Alpha"), c = idOf(tab, "Charlie");

    // The caller owns the returned menu. Charlie is passed first on purpose: the actions must
    // still reach the files in table order, Alpha first.
    std::unique_ptr<QMenu> menu(tab.contextMenuFor({c, a}));
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Open", "Open in Default App", "Show in Files"}));
    // Triggering the actions directly runs them in menu order without opening the menu on screen.
    for (QAction *action : menu->actions())
        action->trigger();

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (DocumentRef{dir.filePath("Docs/Alpha.txt"), "Alpha", std::nullopt, std::nullopt}));
    EXPECT_EQ(opened[1].title, "Charlie");
    EXPECT_EQ(defaultApp, (QList<QUrl>{QUrl::fromLocalFile(dir.filePath("Docs/Alpha.txt")),
                                       QUrl::fromLocalFile(dir.filePath("Docs/Charlie.txt"))}));
    ASSERT_EQ(revealed.size(), 1u) << "one call for all the files";
    EXPECT_EQ(revealed[0], defaultApp);

    // Over empty space the menu acts on nothing.
    opened.clear();
    // The menu still has its actions when there are no rows; "Open", the first one, must then call
    // nothing.
    std::unique_ptr<QMenu> empty(tab.contextMenuFor({}));
    empty->actions().at(0)->trigger();
    EXPECT_TRUE(opened.empty());
}

TEST_F(PondDocumentsTabTest, ExpandingACardFoldsTheOtherAndShowsItsResults)
{
    const PondInfo pond = ingestedPond({"Alpha", "Bravo"});
    PondDocumentsTab tab(*model, pond);
    tab.setSelection({idOf(tab, "Alpha"), idOf(tab, "Bravo")});
    Batch &batch = *tab.batch();
    // The loop runs over a copy of the items, because updateItem changes the batch while the loop
    // is going on.
    for (const BatchItem &item : std::vector<BatchItem>(batch.items()))
        batch.updateItem(item.id, [](BatchItem &changed) {
            // Summarise is entered before extract, yet the card is expected to show extract first,
            // so the order of entry must not decide the order of results.
            changed.ops[Operation::summarise] = OpState{};
            changed.ops[Operation::extract] = OpState{};
        });
    ASSERT_EQ(tab.itemCards().size(), 2u);
    PondItemCard *first = tab.itemCards()[0];
    PondItemCard *second = tab.itemCards()[1];
    EXPECT_EQ(first->row()->chips().size(), 2u) << "the card's row follows the item";

    first->toggle()->click();
    EXPECT_TRUE(first->expanded());
    ASSERT_EQ(first->resultCards().size(), 2u);
    EXPECT_EQ(first->resultCards()[0]->operation(), Operation::extract) << "in operation order";
    EXPECT_EQ(first->chevron()->property("symbol").toString(), "chevron.down");

    // Opening the second card has to close the first, since the tab keeps a single expanded item.
    // Pressing the same toggle again closes that one too, and none is left.
    second->toggle()->click();
    EXPECT_FALSE(first->expanded());
    EXPECT_TRUE(second->expanded());
    second->toggle()->click();
    EXPECT_FALSE(second->expanded());
    EXPECT_FALSE(tab.expandedItem());
}

TEST_F(PondDocumentsTabTest, TheRunStagesThePickedDocumentsRunsAfreshAndRefreshesTheAccount)
{
    const PondInfo pond = ingestedPond({"Alpha", "Bravo"});
    int refreshed = 0;
    DocumentsTabActions actions;
    // The outer lambda is a plain function that counts at the call; the inner one is the
    // coroutine. It captures nothing, so it does not matter that the lambda object is gone before
    // the task is awaited.
    actions.refreshAccount = [&refreshed]() -> QCoro::Task<void> {
        ++refreshed;
        return []() -> QCoro::Task<void> { co_return; }();
    };
    PondDocumentsTab tab(*model, pond, actions);
    Batch &batch = *tab.batch();
    tab.setSelection({idOf(tab, "Alpha")});
    // Empties the batch behind the tab's back while the pick stays. The run must therefore stage
    // the picked documents again, or it would have nothing to work on.
    batch.updateItems([](std::vector<BatchItem> &items) { items.clear(); }); // "Clear" while picked
    EXPECT_EQ(tab.title()->text(), "1 document picked");

    // Waits for the whole run, so the results, the lowered running flag and the refreshed account
    // can be checked without further waiting. The test does not touch the picker, so the operation
    // is the one a new tab starts with.
    Async::syncWait(tab.runPicked());
    EXPECT_EQ(itemNames(batch), QStringList{"Alpha.txt"}) << "staged first";
    ASSERT_TRUE(batch.items().front().state(Operation::summarise)) << "the selected operation ran";
    EXPECT_FALSE(batch.running());
    EXPECT_EQ(refreshed, 1);
}

} // namespace

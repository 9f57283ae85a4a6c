#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Operations/FileRow.h"

#include "OperationsFixture.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>

namespace {

class FileListTest : public OperationsFixture {
protected:
    std::vector<QUuid> shownIds(const FileList &list) const
    {
        std::vector<QUuid> ids;
        for (FileRow *row : list.rows())
            ids.push_back(row->itemId());
        return ids;
    }

    static QStringList chipTitles(const FileRow *row)
    {
        QStringList titles;
        for (OpChip *chip : row->chips())
            titles << chip->title()->text();
        return titles;
    }
};

TEST_F(FileListTest, RowsShowTheFileAndItsStatesInOperationOrder)
{
    FileList list(*batch);
    batch->add({file("report.pdf", QByteArray(2000, 'x'))});
    ASSERT_EQ(list.rows().size(), 1u);
    FileRow *row = list.rows()[0];
    EXPECT_EQ(row->name()->fullText(), "report.pdf");
    EXPECT_EQ(row->size()->text(), "2 KB");
    EXPECT_TRUE(row->chips().empty());
    EXPECT_FALSE(row->note()->isVisibleTo(row));
    EXPECT_FALSE(row->icon()->pixmap().isNull());

    // States written redact first still show in operation order.
    const QUuid id = idAt(0);
    setState(id, Operation::piiRedact, OpState(Status::running, QString("Uploading… 40%")));
    setState(id, Operation::extract, OpState(Status::skipped, QString("The vesk can't chew this file type")));
    EXPECT_EQ(chipTitles(row), QStringList({"Extract", "Redact"}));
    const std::vector<OpChip *> chips = row->chips();
    EXPECT_EQ(OpChip::markSymbol(chips[0]->status()), "minus.circle");
    EXPECT_EQ(OpChip::fill(chips[0]->status()), OpChip::fill(Status::queued));
    EXPECT_EQ(chips[0]->toolTip(), "The vesk can't chew this file type");
    EXPECT_EQ(chips[1]->status(), Status::running);
    EXPECT_EQ(chips[1]->toolTip(), "Uploading… 40%");
    EXPECT_TRUE(row->note()->isVisibleTo(row));
    EXPECT_EQ(row->note()->text(), "Uploading… 40%");

    // Done: the chip stays the same widget, the running note goes, the tooltip falls back to the title.
    setState(id, Operation::piiRedact, OpState(Status::done));
    EXPECT_EQ(row->chips()[1], chips[1]);
    EXPECT_EQ(chips[1]->status(), Status::done);
    EXPECT_EQ(chips[1]->toolTip(), "Redact");
    EXPECT_FALSE(row->note()->isVisibleTo(row));
}

TEST_F(FileListTest, AChangeOfOneItemRedrawsOnlyItsRow)
{
    FileList list(*batch);
    batch->add({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    settle();
    const std::vector<FileRow *> rows = list.rows();
    ASSERT_EQ(rows.size(), 3u);
    auto redraws = [&] {
        std::vector<int> counts;
        for (FileRow *row : rows)
            counts.push_back(row->redraws());
        return counts;
    };
    const std::vector<int> before = redraws();

    setState(idAt(1), Operation::extract, OpState(Status::running));
    settle();
    EXPECT_EQ(list.rows(), rows);
    EXPECT_EQ(redraws(), std::vector<int>({before[0], before[1] + 1, before[2]}));

    // A whole new list with one changed item: reconciled once, again redrawing only that row.
    std::vector<BatchItem> items = batch->items();
    items[2].ops[Operation::extract] = OpState(Status::error, QString("Too big"));
    batch->setItems(items);
    settle();
    EXPECT_EQ(list.rows(), rows);
    EXPECT_EQ(redraws(), std::vector<int>({before[0], before[1] + 1, before[2] + 1}));

    // Setting the same state again redraws nothing.
    setState(idAt(2), Operation::extract, OpState(Status::error, QString("Too big")));
    settle();
    EXPECT_EQ(redraws(), std::vector<int>({before[0], before[1] + 1, before[2] + 1}));
}

TEST_F(FileListTest, CardsFollowAddsRemovalsAndReordering)
{
    FileList list(*batch);
    batch->add({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    const QUuid a = idAt(0), b = idAt(1), c = idAt(2);
    batch->remove(b);
    EXPECT_EQ(shownIds(list), std::vector<QUuid>({a, c}));
    batch->add({file("d.pdf")});
    const QUuid d = idAt(2);
    EXPECT_EQ(shownIds(list), std::vector<QUuid>({a, c, d}));

    std::vector<BatchItem> reversed(batch->items().rbegin(), batch->items().rend());
    batch->setItems(reversed);
    settle();
    EXPECT_EQ(shownIds(list), std::vector<QUuid>({d, c, a}));

    batch->clear();
    settle();
    EXPECT_TRUE(list.rows().empty());

    // A list made over a batch that already holds files shows them.
    batch->add({file("e.pdf"), file("f.pdf")});
    FileList second(*batch);
    EXPECT_EQ(shownIds(second), std::vector<QUuid>({idAt(0), idAt(1)}));
}

TEST_F(FileListTest, ClicksSelectAndDeleteRemovesTheSelectedFileUnlessRunning)
{
    FileList list(*batch);
    list.resize(500, 400);
    list.show();
    batch->add({file("a.pdf"), file("b.pdf")});
    const QUuid a = idAt(0), b = idAt(1);
    QSignalSpy changed(&list, &FileList::selectionChanged);

    QTest::mouseClick(list.card(a), Qt::LeftButton);
    EXPECT_EQ(list.selection(), a);
    QTest::mouseClick(list.card(b), Qt::LeftButton);
    EXPECT_EQ(list.selection(), b);
    QTest::mouseClick(list.card(b), Qt::LeftButton);
    EXPECT_EQ(list.selection(), std::nullopt);
    EXPECT_EQ(changed.count(), 3);

    // While running: the menu's remove is disabled and Delete removes nothing.
    QTest::mouseClick(list.card(b), Qt::LeftButton);
    batch->setRunning(true);
    std::unique_ptr<QMenu> menu(list.menuFor(b, nullptr));
    QAction *remove = menu->findChild<QAction *>("remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "Remove from Pond");
    EXPECT_FALSE(remove->isEnabled());
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(batch->items().size(), 2u);
    EXPECT_EQ(list.selection(), b);

    batch->setRunning(false);
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(batch->items().size(), 1u);
    EXPECT_EQ(idAt(0), a);
    EXPECT_EQ(list.selection(), std::nullopt);

    // The menu removes without touching the selection.
    list.setSelection(a);
    menu.reset(list.menuFor(a, nullptr));
    menu->findChild<QAction *>("remove")->trigger();
    EXPECT_TRUE(batch->items().empty());
    EXPECT_EQ(list.selection(), a);
    settle();
    EXPECT_TRUE(list.rows().empty());
}

TEST_F(FileListTest, FilesTheSelectedOperationsCannotChewShowAsSkippedBeforeTheRun)
{
    FileList list(*batch);
    batch->setSelected({Operation::extract, Operation::piiRedact, Operation::share});
    batch->add({file("logs.gz"), file("a.pdf")});
    const std::vector<FileRow *> rows = list.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(chipTitles(rows[0]), (QStringList{"Extract", "Redact"}));
    for (OpChip *chip : rows[0]->chips()) {
        EXPECT_EQ(chip->status(), Status::skipped);
        EXPECT_EQ(chip->toolTip(), "The vesk can't chew this file type");
    }
    EXPECT_TRUE(rows[1]->chips().empty());

    // The marks follow the picked operations.
    batch->setSelected({Operation::share});
    EXPECT_TRUE(list.rows()[0]->chips().empty());
    batch->setSelected({Operation::summarise});
    EXPECT_EQ(chipTitles(list.rows()[0]), QStringList{"Summarise"});
    // The batch itself is unchanged until it runs.
    EXPECT_TRUE(batch->items()[0].ops.empty());
}

TEST_F(FileListTest, ShowInFilesRevealsTheDroppedFileAndTheAddTileAsksForFiles)
{
    FileList list(*batch);
    const QUrl dropped = file("a.pdf");
    batch->add({dropped});
    std::vector<QUrl> revealed;
    list.setReveal([&](const QUrl &url) { revealed.push_back(url); });
    std::unique_ptr<QMenu> menu(list.menuFor(idAt(0), nullptr));
    QAction *reveal = menu->findChild<QAction *>("reveal");
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->text(), "Show in Files");
    reveal->trigger();
    EXPECT_EQ(revealed, std::vector<QUrl>({dropped}));

    QSignalSpy asked(&list, &FileList::chooseFilesRequested);
    EXPECT_EQ(list.addTile()->findChild<QLabel *>("title")->text(), "Drop more files in the pond");
    EXPECT_EQ(list.addTile()->findChild<QLabel *>("subtitle")->text(), "or click to choose them");
    list.addTile()->click();
    EXPECT_EQ(asked.count(), 1);
}

} // namespace

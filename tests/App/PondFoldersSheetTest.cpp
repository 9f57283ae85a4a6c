#include "PondScreenFixture.h"

#include "File_Veskaroon/Ponds/Screen/PondFoldersSheet.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "VeskGraph/PondLibrary.h"

#include <QPushButton>

namespace {

class PondFoldersSheetTest : public PondScreenFixture {};

TEST_F(PondFoldersSheetTest, AddsAndRemovesFoldersButNeverTheLast)
{
    const QUrl first = folderWith("Case");
    const QUrl second = folderWith("Notes");
    const PondInfo pond = addPond("Research", {first});
    PondFoldersSheet sheet(*model, pond, actions);
    EXPECT_EQ(sheet.windowTitle(), "Research's folders");

    // One folder: "Remove" is not offered.
    ASSERT_EQ(sheet.folders(), std::vector<QUrl>{first});
    EXPECT_FALSE(sheet.removeButton(0)->isEnabled());
    EXPECT_EQ(sheet.removeButton(0)->toolTip(), PondFoldersSheet::lastFolderHelp);

    // Cancelling the chooser changes nothing; a chosen folder is added at the end.
    sheet.addFolder();
    EXPECT_EQ(prompts, QStringList{"Add to Pond"});
    EXPECT_EQ(model->currentPond(pond).folders.size(), 1u);
    nextFolder = second;
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    ASSERT_EQ(sheet.folders(), (std::vector<QUrl>{first, second}));
    EXPECT_TRUE(sheet.removeButton(0)->isEnabled());
    EXPECT_TRUE(sheet.removeButton(1)->isEnabled());
    EXPECT_EQ(sheet.removeButton(1)->toolTip(), PondFoldersSheet::removeHelp);

    // The same folder again changes nothing and shows no alert.
    sheet.addFolder();
    EXPECT_EQ(sheet.folders().size(), 2u);
    EXPECT_TRUE(errors.isEmpty());

    // "Show in Files" opens the row's folder.
    QTest::mouseClick(sheet.showButton(1), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{second});

    // Removing the first leaves the second, which then cannot be removed; its files stay.
    QTest::mouseClick(sheet.removeButton(0), Qt::LeftButton);
    ASSERT_EQ(sheet.folders(), std::vector<QUrl>{second});
    EXPECT_EQ(model->library()->folders(model->currentPond(pond)), std::vector<QUrl>{second});
    EXPECT_FALSE(sheet.removeButton(0)->isEnabled());
    sheet.removeButton(0)->click(); // a disabled button ignores the press
    EXPECT_EQ(model->library()->folders(model->currentPond(pond)).size(), 1u);
    EXPECT_TRUE(QDir(first.toLocalFile()).exists());

    // "Done" closes the sheet.
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    settle();
}

TEST_F(PondFoldersSheetTest, TheHeadersFolderChipOpensOneFolderOrTheSheet)
{
    const QUrl first = folderWith("Case");
    const PondInfo pond = addPond("Research", {first});
    int sheets = 0;
    PondHeader header(*model, pond, nullptr, [&] { ++sheets; }, actions);
    EXPECT_EQ(header.chipTexts().at(1), "Case");
    EXPECT_EQ(header.foldersHelp(), "Watching " + PondFiles::displayPath(first) + ". Click to open.");
    header.foldersButton()->click();
    EXPECT_EQ(opened, std::vector<QUrl>{first});
    EXPECT_EQ(sheets, 0);

    model->addFolder(folderWith("Notes"), pond);
    EXPECT_EQ(header.chipTexts().at(1), "2 folders");
    header.foldersButton()->click();
    EXPECT_EQ(sheets, 1);
    settle();
    EXPECT_EQ(PondHeader::pausedText(1), "Mapping paused: 1 document not mapped yet.");
    EXPECT_EQ(PondHeader::pausedText(2), "Mapping paused: 2 documents not mapped yet.");
}

// The count comes from the pass's own progress alone: mapping 457 documents, the whole stays 457
// from the first document to the last, and failed documents are left to map.
TEST_F(PondFoldersSheetTest, TheMappingCountKeepsItsWholeThroughThePass)
{
    struct Case {
        const char *name;
        int total, done, failed;
        std::pair<int, int> shown; // "mapped of whole"
    };
    const std::vector<Case> cases{
        {"at the start", 457, 0, 0, {0, 457}},
        {"four mapped", 457, 4, 0, {4, 457}},
        {"two of them failed", 457, 147, 2, {145, 457}},
        {"the last one", 457, 457, 2, {455, 457}},
        // Documents stored while the pass runs join its total, and the count with it.
        {"more documents arrived", 470, 8, 0, {8, 470}},
        {"nothing to map", 0, 0, 0, {0, 0}},
    };
    for (const Case &c : cases) {
        IngestProgress progress;
        progress.total = c.total;
        progress.done = c.done;
        for (int i = 0; i < c.failed; ++i)
            progress.failed[QStringLiteral("doc %1").arg(i)] = "unreadable";
        EXPECT_EQ(PondHeader::mappingCount(progress), c.shown) << c.name;
    }
}

} // namespace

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

TEST_F(PondFoldersSheetTest, TheMappingLineAndThePausedLineCountAlike)
{
    struct Case {
        const char *name;
        int total, done, failed, pending;
        std::pair<int, int> shown; // "mapped of whole"
    };
    const std::vector<Case> cases{
        {"at the start", 131, 0, 0, 131, {0, 131}},
        {"eight mapped", 131, 8, 0, 123, {8, 131}},
        // Failed documents stay to map, so the whole is what is mapped plus what is left.
        {"two of them failed", 131, 8, 2, 125, {6, 131}},
        // Documents added while the pass runs join the whole at once.
        {"more documents arrived", 131, 8, 0, 140, {8, 148}},
        {"a forgotten document left the pass", 131, 8, 0, 107, {8, 115}},
    };
    for (const Case &c : cases) {
        IngestProgress progress;
        progress.total = c.total;
        progress.done = c.done;
        for (int i = 0; i < c.failed; ++i)
            progress.failed[QStringLiteral("doc %1").arg(i)] = "unreadable";
        const auto shown = PondHeader::mappingCount(progress, c.pending);
        EXPECT_EQ(shown, c.shown) << c.name;
        // What the paused line would say is what the mapping line has left.
        EXPECT_EQ(shown.second - shown.first, c.pending) << c.name;
    }
}

} // namespace

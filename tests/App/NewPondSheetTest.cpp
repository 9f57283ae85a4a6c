#include "File_Veskaroon/Ponds/NewPondSheet.h"

#include "PondPagesFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <deque>

namespace {

class NewPondSheetTest : public PondPagesFixture {
protected:
    // A sheet whose folder dialog answers from `answers` (nothing: cancelled).
    std::unique_ptr<NewPondSheet> makeSheet()
    {
        return std::make_unique<NewPondSheet>(
            *model, [this](const PondInfo &pond) { created.push_back(pond); },
            [this](const QString &prompt) -> std::optional<QUrl> {
                // Recorded before an answer is looked for, so a cancelled dialog leaves its prompt
                // behind too.
                prompts << prompt;
                if (answers.empty())
                    return std::nullopt;
                const std::optional<QUrl> answer = answers.front();
                answers.pop_front();
                return answer;
            });
    }

    // Clicks "Make Pond" and waits until the pond's database, made on a worker, is there or failed.
    static void make(NewPondSheet &sheet)
    {
        sheet.makeButton()->click();
        // A failed ASSERT leaves only this helper. The calling test goes on and checks a sheet
        // that may still be working.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.making(); }, 60000));
    }

    std::deque<std::optional<QUrl>> answers;
    QStringList prompts;
    std::vector<PondInfo> created;
};

TEST_F(NewPondSheetTest, MakePondNeedsANameAndAFolder)
{
    const QUrl folder = folderWith("Contracts", {});
    const struct {
        QString name;
        bool folder;
        bool enabled;
    } cases[] = {
        {"", true, false},      {"   ", true, false}, {"\t \u00A0", true, false},
        {"Deals", false, false}, {"  Deals\t", true, true}, {"\nDeals", true, true},
    };
    for (const auto &c : cases) {
        auto sheet = makeSheet();
        // Each case queues one folder and uses it up at once, so no answer is left over for the
        // next case's sheet.
        if (c.folder) {
            answers.push_back(folder);
            sheet->addFolder();
        }
        // The name is set after the folder because adding a folder fills an empty name. The other
        // way round, the first case would end up named "Contracts" and the button would be
        // enabled.
        sheet->nameField()->setText(c.name);
        EXPECT_EQ(sheet->makeButton()->isEnabled(), c.enabled) << c.name.toStdString();
        if (!c.enabled)
            sheet->makeButton()->click(); // does nothing while disabled
    }
    EXPECT_TRUE(model->library()->ponds().empty());
}

TEST_F(NewPondSheetTest, FoldersFillAnEmptyNameAndAreRemovedByValue)
{
    const QUrl contracts = folderWith("Contracts", {});
    const QUrl invoices = folderWith("Invoices", {});
    auto sheet = makeSheet();

    sheet->addFolder(); // cancelled
    EXPECT_TRUE(sheet->folders().empty());
    EXPECT_EQ(prompts, QStringList{"Add to Pond"});

    // `contracts` is queued twice on purpose: the sheet keeps both as rows, and removal has to
    // deal with the pair.
    answers = {contracts, invoices, contracts};
    sheet->addFolder();
    EXPECT_EQ(sheet->name(), "Contracts");
    sheet->addFolder();
    sheet->addFolder();
    EXPECT_EQ(sheet->name(), "Contracts") << "a name is filled only while it is empty";
    EXPECT_EQ(sheet->folders(), (std::vector<QUrl>{contracts, invoices, contracts}));
    ASSERT_EQ(sheet->removeButtons().size(), 3u);

    // The last row is the second `contracts`. Removal goes by the folder and not by the row, so
    // rows 0 and 2 go and only `invoices` is left.
    sheet->removeButtons().back()->click();
    EXPECT_EQ(sheet->folders(), std::vector<QUrl>{invoices}) << "both rows of the folder go";

    // One space is not an empty name here, so the folder does not replace it, although the make
    // button treats such a name as missing.
    auto spaced = makeSheet();
    spaced->nameField()->setText(" ");
    answers = {contracts};
    spaced->addFolder();
    EXPECT_EQ(spaced->name(), " ");
}

TEST_F(NewPondSheetTest, CaptionsFollowTheChoices)
{
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->kindPicker()->currentText(), "General");
    EXPECT_EQ(sheet->kindCaption()->text(), "People, organisations, places, dates and topics");
    EXPECT_EQ(sheet->modeCaptionLabel()->text(),
              "Free and private: nothing leaves this computer. Scanned and complex documents are read less well.");
    sheet->cloudChoice()->setChecked(true);
    EXPECT_EQ(sheet->modeCaptionLabel()->text(),
              "Read and summarised by File Veskaroon's own GPUs, never stored there or used for training. The pond "
              "is still kept only on this computer.");
    sheet->kindPicker()->setCurrentIndex(4);
    EXPECT_EQ(sheet->templateName(), "hr");
    EXPECT_EQ(sheet->kindCaption()->text(), "People, roles, teams and reviews");
    QStringList masking;
    for (int i = 0; i < sheet->maskingPicker()->count(); ++i)
        masking << sheet->maskingPicker()->itemText(i);
    EXPECT_EQ(masking, (QStringList{"No", "Contact details and ID numbers", "Those, and people's names"}));
}

TEST_F(NewPondSheetTest, MakePondRecordsWatchesAndReportsThePond)
{
    const QUrl folder = folderWith("Legal", {{"Lease.txt", "The tenant pays the rent monthly.\n"}});
    // Both rounds add to the same library: the new pond is the last one each time, and two are
    // listed at the end. Only `created` starts afresh.
    for (const bool locked : {false, true}) {
        created.clear();
        auto sheet = makeSheet();
        QSignalSpy reported(sheet.get(), &NewPondSheet::pondCreated);
        answers = {folder};
        sheet->addFolder();
        sheet->nameField()->setText("  Leases ");
        sheet->cloudChoice()->setChecked(true);
        sheet->kindPicker()->setCurrentIndex(1);
        // Index 2 is the strongest masking and is recorded as detailsAndNames. Index 0 is "No" and
        // leaves the pond's masking absent.
        sheet->maskingPicker()->setCurrentIndex(locked ? 2 : 0);
        sheet->lockSwitch()->setChecked(locked);
        // Clicked directly and not through make(), which would return only after the state checked
        // next had passed.
        sheet->makeButton()->click();
        // The database is made on a worker: meanwhile the sheet says so and stays, whatever is pressed.
        EXPECT_TRUE(sheet->making());
        EXPECT_EQ(sheet->makeButton()->text(), NewPondSheet::makingText);
        EXPECT_FALSE(sheet->makeButton()->isEnabled());
        EXPECT_FALSE(sheet->cancelButton()->isEnabled());
        // The dialog must not close on this: its result is still expected to be Accepted once the
        // database is there.
        sheet->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->making(); }, 60000));

        ASSERT_EQ(created.size(), 1u);
        const PondInfo pond = created.front();
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        ASSERT_EQ(reported.count(), 1);
        EXPECT_EQ(reported.at(0).at(0).value<QUuid>(), pond.id);
        EXPECT_EQ(model->library()->ponds().back(), pond);
        EXPECT_EQ(pond.name, "Leases");
        EXPECT_EQ(pond.folders, std::vector<QByteArray>{FolderBookmarks::bookmark(folder)});
        EXPECT_EQ(pond.mode, PondInfo::Mode::cloud);
        EXPECT_EQ(pond.templateName, "legal");
        EXPECT_EQ(pond.masking, locked ? std::optional(PondInfo::Masking::detailsAndNames) : std::nullopt);
        EXPECT_EQ(pond.locked, locked ? std::optional(true) : std::nullopt) << "off is left absent";
        EXPECT_EQ(model->unlocked().contains(pond.id), locked);
        EXPECT_TRUE(model->watchers().contains(pond.id)) << "its folders are watched";
        settle();
    }
    EXPECT_EQ(model->library()->ponds().size(), 2u);
}

TEST_F(NewPondSheetTest, AFolderThatCannotBeRememberedRecordsNothing)
{
    const QUrl folder = folderWith("Gone", {});
    auto sheet = makeSheet();
    answers = {folder};
    sheet->addFolder();
    sheet->lockSwitch()->setChecked(true);
    // The folder goes after the sheet has taken it, so the failure comes when the pond is made and
    // not when the folder is added.
    ASSERT_TRUE(QDir(folder.toLocalFile()).removeRecursively());

    sheet->makeButton()->click();
    // Read without waiting: this failure is expected as soon as the click returns, before any
    // database is begun.
    EXPECT_TRUE(sheet->error().has_value());
    EXPECT_FALSE(sheet->errorLabel()->isHidden());
    EXPECT_EQ(sheet->errorLabel()->text(), *sheet->error());
    EXPECT_FALSE(sheet->error()->isEmpty());
    EXPECT_TRUE(model->library()->ponds().empty());
    // The lock was switched on, so an entry here would belong to a pond that was never recorded.
    EXPECT_TRUE(model->unlocked().empty());
    EXPECT_TRUE(created.empty());
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->name(), "Gone") << "every choice stays";
    EXPECT_TRUE(sheet->lockSwitch()->isChecked());
}

TEST_F(NewPondSheetTest, APondWhoseDatabaseCannotBeOpenedStaysListedButIsNeitherWatchedNorReported)
{
    const QUrl folder = folderWith("Docs", {});
    // A file where the Ponds folder should be: no database can be made.
    QFile blocker(dir.filePath("support/Ponds"));
    // Opening for writing creates the file, and closing it at once leaves it in place, empty, for
    // the whole test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto sheet = makeSheet();
    answers = {folder};
    sheet->addFolder();
    make(*sheet);
    ASSERT_TRUE(sheet->error());
    EXPECT_EQ(model->library()->ponds().size(), 1u) << "the record stays listed";
    EXPECT_FALSE(sheet->errorLabel()->isHidden());
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(model->watchers().empty());
}

} // namespace

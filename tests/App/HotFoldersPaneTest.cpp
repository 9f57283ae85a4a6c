#include "File_Veskaroon/Settings/AnywhereValues.h"
#include "File_Veskaroon/Settings/HotFoldersView.h"
#include "File_Veskaroon/Settings/RunOptionsSection.h"
#include "File_Veskaroon/Settings/WordListEditor.h"

#include "Base/Files.h"
#include "Base/Settings.h"
#include "VeskCore/HotFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// An upper bound only: qWaitFor returns as soon as its condition holds, so the full time is spent
// only when a test fails.
constexpr int paneWait = 30000; // ms

struct Runs {
    int count = 0;
};

// Takes its arguments by value so that the coroutine frame owns them. The list must not be empty,
// because first() is called on it. The one skipped entry carries the bare file name:
// Scans/note.xyz gives "note.xyz: The vesk can't chew this file type", which later shows up in the
// status line.
QCoro::Task<QuickResult> recordingRun(std::shared_ptr<Runs> runs, QList<QUrl> files)
{
    ++runs->count;
    QuickResult result;
    result.skipped.push_back(QFileInfo(files.first().toLocalFile()).fileName() + ": The vesk can't chew this file type");
    co_return result;
}

class HotFoldersPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scans/Inner lies within Scans for the refused output folder. "Gone" is left uncreated on
        // purpose, as the folder that cannot be remembered.
        for (const char *name : {"Scans", "Clean", "Scans/Inner"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        settings = std::make_unique<Settings>(dir.filePath("config"));
        // The lambda copies this shared pointer instead of capturing the fixture, so a run that is
        // still going holds its own reference to the counter.
        auto runs = this->runs;
        HotFolders::Run run = [runs](OperationSet, QList<QUrl> files, RunOptions, QUrl) {
            return recordingRun(runs, std::move(files));
        };
        hot = std::make_unique<HotFolders>(dir.filePath("hot-folders.json"), run, 10ms);
        view = std::make_unique<HotFoldersView>(*hot, *settings);
        // Each question takes one answer from the front of the list, so the watched folder must
        // come first and the output folder second. An empty list stands for the user cancelling.
        view->setFolderChooser([this](const QString &prompt) -> std::optional<QUrl> {
            prompts << prompt;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
    }

    // The view goes first because it was built on the other two. The tasks are then told to stop
    // and given event loop time until none is left, and only after that is the object that started
    // them destroyed.
    void TearDown() override
    {
        view.reset();
        hot->stopAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, paneWait));
        hot.reset();
    }

    QUrl folder(const QString &name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    // "Add Hot Folder…" with the two folders given to the chooser.
    void add(const QString &watched, const QString &output)
    {
        // Assigning replaces the whole list, so an answer left over from an earlier question
        // cannot slip into this one.
        answers = {folder(watched), folder(output)};
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
    }

    // Finds a widget by type and object name inside the rule's row. It gives nullptr when the row
    // or the child is absent, which tests use to show that something is not displayed. Look it up
    // again after each change instead of keeping the pointer, since the row's widgets may have
    // been replaced.
    template <typename T>
    T *in(const QUuid &id, const char *name) const
    {
        QWidget *row = view->row(id);
        return row ? row->findChild<T *>(name) : nullptr;
    }

    // Must stay above dir, which is initialised from its path. Members are destroyed in reverse
    // order, so the folder is deleted after everything declared below it.
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    std::shared_ptr<Runs> runs = std::make_shared<Runs>();
    std::unique_ptr<Settings> settings;
    std::unique_ptr<HotFolders> hot;
    std::unique_ptr<HotFoldersView> view;
    QStringList prompts;
    QList<QUrl> answers;
};

} // namespace

TEST_F(HotFoldersPaneTest, ANewRuleTakesTheFoldersAndTheAnywhereOptionsAndOpensTheEditor)
{
    EXPECT_FALSE(view->emptyState()->isHidden());
    EXPECT_EQ(view->emptyState()->text(), HotFoldersView::emptyText);

    AnywhereValues anywhere;
    anywhere.options.faces = true;
    anywhere.options.keepWords = {"Paris"};
    // Written before the rule is added, as the new rule is expected to start with the options
    // stored at that moment.
    anywhere.write(*settings);

    add("Scans", "Clean");
    EXPECT_EQ(prompts, QStringList({"Watch This Folder", "Save Results Here"}));
    ASSERT_EQ(hot->rules().size(), 1u);
    // A copy, not a reference, so that it still holds the rule as built when it is compared after
    // the editor is cancelled.
    const HotFolderRule rule = hot->rules().front();
    EXPECT_EQ(rule.name, "Scans → Clean");
    EXPECT_EQ(rule.operations, OperationSet{Operation::piiRedact});
    EXPECT_EQ(rule.options, anywhere.options);
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(*HotFolders::resolveBookmark(rule.watchBookmark), folder("Scans"));
    EXPECT_TRUE(QFile::exists(dir.filePath("hot-folders.json")));

    EXPECT_TRUE(view->emptyState()->isHidden());
    ASSERT_NE(in<QLabel>(rule.id, "description"), nullptr);
    EXPECT_EQ(in<QLabel>(rule.id, "name")->text(), "Scans → Clean");
    EXPECT_EQ(in<QLabel>(rule.id, "description")->text(), "Redact: Scans → Clean");
    EXPECT_EQ(in<QLabel>(rule.id, "status"), nullptr);

    // The editor is open on the new rule; cancelling it keeps the rule as built.
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->rule(), rule);
    // Gives the cancel something to discard; without an edit the final comparison would prove
    // nothing.
    view->editor()->nameField()->setText("Changed");
    QTest::mouseClick(view->editor()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->editor() == nullptr; }, paneWait));
    EXPECT_EQ(hot->rules().front(), rule);
}

TEST_F(HotFoldersPaneTest, AddingEndsQuietlyOnCancelOrAFolderThatCannotBeRememberedAndShowsARefusal)
{
    answers = {folder("Scans")}; // the second question is cancelled
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    // The chooser does answer here, but with a folder that does not exist. This ends as silently
    // as a cancel: no rule, no editor, no notice.
    add("Scans", "Gone");
    EXPECT_TRUE(hot->rules().empty());
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_TRUE(view->notice()->isHidden());

    // Results saved in Scans/Inner would land inside the watched folder, so this case is refused
    // with a visible reason.
    add("Scans", "Scans/Inner");
    EXPECT_TRUE(hot->rules().empty());
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_FALSE(view->notice()->isHidden());
    EXPECT_EQ(view->notice()->text(), HotFolders::outputInsideWatched);

    // A successful add also has to clear the refusal left by the previous attempt.
    add("Scans", "Clean");
    EXPECT_EQ(hot->rules().size(), 1u);
    EXPECT_TRUE(view->notice()->isHidden());
}

TEST_F(HotFoldersPaneTest, TheEditorSavesNameOperationsAndOptionsOfTheSameRule)
{
    add("Scans", "Clean");
    ASSERT_NE(view->editor(), nullptr);
    HotFolderEditor *editor = view->editor();
    const QUuid id = hot->rules().front().id;

    EXPECT_FALSE(editor->sharesOriginalShown());
    // The rule starts with Redact alone. Ticking Share gives both, unticking Redact leaves Share
    // alone and the hint appears, and ticking Redact again hides it.
    editor->operationSwitch(Operation::share)->click();
    editor->operationSwitch(Operation::piiRedact)->click();
    EXPECT_TRUE(editor->sharesOriginalShown());
    editor->operationSwitch(Operation::piiRedact)->click();
    EXPECT_FALSE(editor->sharesOriginalShown());
    EXPECT_EQ(editor->operationSwitch(Operation::chat), nullptr);

    // Both operations are on at this point, so these two clicks leave none, and an empty set
    // cannot be saved.
    editor->operationSwitch(Operation::piiRedact)->click();
    editor->operationSwitch(Operation::share)->click();
    EXPECT_FALSE(editor->saveButton()->isEnabled()); // nothing ticked

    // Clicked in the opposite order to the one expected in the description, "Extract and
    // Summarise", so the text does not depend on click order.
    editor->operationSwitch(Operation::summarise)->click();
    editor->operationSwitch(Operation::extract)->click();
    editor->nameField()->setText("Meeting notes");
    editor->options()->summaryLength()->setCurrentIndex(2);
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    ASSERT_EQ(hot->rules().size(), 1u);
    const HotFolderRule &saved = hot->rules().front();
    EXPECT_EQ(saved.id, id);
    EXPECT_EQ(saved.name, "Meeting notes");
    EXPECT_EQ(saved.operations, (OperationSet{Operation::extract, Operation::summarise}));
    EXPECT_EQ(saved.options.summaryLength, SummaryLength::long_);
    EXPECT_EQ(in<QLabel>(id, "description")->text(),
              QString("Extract and Summarise: Scans → Clean"));
}

// Return in a word field of the editor adds the word and nothing more: the editor stays open
// and saves nothing until Save is pressed.
TEST_F(HotFoldersPaneTest, ReturnInAWordFieldAddsTheWordOnly)
{
    add("Scans", "Clean");
    HotFolderEditor *editor = view->editor();
    ASSERT_NE(editor, nullptr);
    // Focus and key presses need a window that is really on screen, hence the wait for exposure.
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    const HotFolderRule before = hot->rules().front();
    // The word fields show with Redact ticked.
    if (!editor->operationSwitch(Operation::piiRedact)->isChecked())
        editor->operationSwitch(Operation::piiRedact)->click();
    for (WordListEditor *words : {editor->options()->includeWords(), editor->options()->keepWords()}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            words->field()->setFocus();
            // The key code makes the words differ, so each list ends up with two entries, one from
            // Return and one from Enter, as the sizes checked after saving require.
            const QString word = QStringLiteral("Acme %1").arg(int(key));
            QTest::keyClicks(words->field(), word);
            QTest::keyClick(words->field(), key);
            EXPECT_TRUE(words->words().contains(word));
            EXPECT_TRUE(words->field()->text().isEmpty());
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(editor->result(), 0);
            EXPECT_EQ(hot->rules().front(), before);
        }
    }
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(hot->rules().front().options.includeWords.size(), 2u);
    EXPECT_EQ(hot->rules().front().options.keepWords.size(), 2u);
}

TEST_F(HotFoldersPaneTest, TheSwitchAndRemoveActAtOnceAndTheStatusLineFollowsTheRuns)
{
    add("Scans", "Clean");
    view->editor()->close();
    const QUuid id = hot->rules().front().id;
    // One enabled rule means one live task. Waiting for it ensures that the watch is running
    // before the file is written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 1; }, paneWait));

    // A settled new file is run, and its status line shows under the rule.
    Files::writeAtomically(dir.filePath("Scans/note.xyz"), "text");
    EXPECT_TRUE(QTest::qWaitFor([&] { return in<QLabel>(id, "status") != nullptr; }, paneWait));
    EXPECT_EQ(in<QLabel>(id, "status")->text(), hot->lastActivity().at(id));
    // Only the end is compared here; the whole text was matched with lastActivity() just before.
    EXPECT_TRUE(in<QLabel>(id, "status")->text().endsWith(": 1 file, note.xyz: The vesk can't chew this file type"));

    in<QCheckBox>(id, "enabled")->click();
    EXPECT_FALSE(hot->rules().front().enabled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, paneWait));
    ASSERT_NE(in<QCheckBox>(id, "enabled"), nullptr);
    EXPECT_FALSE(in<QCheckBox>(id, "enabled")->isChecked());

    QTest::mouseClick(in<QPushButton>(id, "remove"), Qt::LeftButton);
    EXPECT_TRUE(hot->rules().empty());
    EXPECT_EQ(view->row(id), nullptr);
    EXPECT_FALSE(view->emptyState()->isHidden());
}

TEST_F(HotFoldersPaneTest, AFolderThatNoLongerResolvesShowsAsAQuestionMark)
{
    // Added straight to HotFolders, because the pane itself builds rules only from folders that
    // resolve. The bytes given for the watched folder are no bookmark, so its name becomes "?"
    // while Clean still resolves.
    HotFolderRule rule = HotFolderRule::make("Old", QByteArray("not a bookmark"), HotFolders::bookmark(folder("Clean")),
                                             {Operation::piiRedact, Operation::share}, {});
    // Disabled before it is added, so the rule does not ask for a watch on a folder that cannot be
    // found.
    rule.enabled = false;
    ASSERT_TRUE(hot->add(rule));
    EXPECT_EQ(HotFoldersView::description(rule), QString("Redact and Share: ? → Clean"));
    EXPECT_EQ(in<QLabel>(rule.id, "description")->text(), HotFoldersView::description(rule));
}

/*
 * Checks choosing a folder through the real modal dialog, and turning a choice into a folder with
 * a bookmark. The dialog blocks its caller, so the first two tests start a polling timer
 * beforehand, and it acts on the dialog from inside the dialog's own event loop. The bookmark test
 * replaces the dialog with a function that returns a fixed answer.
 */
#include "File_Veskaroon/Settings/FolderPicker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Waits for the modal folder dialog, then hands it to `act` (which must close it).
void whenDialogOpens(std::function<void(QFileDialog *)> act)
{
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that no later tick acts twice. The timer is deleted later,
            // not at once, because this code is still running from its signal.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        } else if (++*tries > 3000) { // 30 s
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no folder dialog opened";
        }
    });
    poll->start(10);
}

} // namespace

TEST(FolderPicker, TheDialogAsksForOneFolderWithThePromptAndCancelGivesNothing)
{
    QString title, accept;
    bool foldersOnly = false;
    // Capturing locals by reference works because chooseFolder() returns only after the dialog has
    // closed.
    whenDialogOpens([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        accept = dialog->labelText(QFileDialog::Accept);
        foldersOnly = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->reject();
    });
    EXPECT_EQ(FolderPicker::chooseFolder("Watch This Folder"), std::nullopt);
    EXPECT_EQ(title, "Watch This Folder");
    EXPECT_EQ(accept, "Watch This Folder");
    EXPECT_TRUE(foldersOnly);
}

TEST(FolderPicker, TheDialogGivesTheConfirmedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Scans"));
    const QString scans = QDir(dir.path()).filePath("Scans");
    whenDialogOpens([&](QFileDialog *dialog) {
        // Opening the folder itself confirms it; a selection in the list would wait on the
        // file system model's background listing.
        dialog->setDirectory(scans);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    const auto chosen = FolderPicker::chooseFolder("Choose");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QDir::cleanPath(chosen->toLocalFile()), scans);
}

TEST(FolderPicker, ABookmarkedChoiceNeedsAFolderThatCanBeRemembered)
{
    QTemporaryDir dir;
    const QString path = dir.path();
    const auto choose = [](std::optional<QUrl> answer) {
        return FolderPicker::Chooser([answer](const QString &) { return answer; });
    };

    const auto made = FolderPicker::chooseBookmarked(choose(QUrl::fromLocalFile(path)), "Choose");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->folder, QUrl::fromLocalFile(path));
    EXPECT_EQ(made->bookmark, path.toUtf8());

    // Nothing comes back for a cancelled choice, a folder that doesn't exist or an address that
    // isn't a local file.
    EXPECT_EQ(FolderPicker::chooseBookmarked(choose(std::nullopt), "Choose"), std::nullopt);
    EXPECT_EQ(FolderPicker::chooseBookmarked(choose(QUrl::fromLocalFile(path + "/gone")), "Choose"), std::nullopt);
    EXPECT_EQ(FolderPicker::chooseBookmarked(choose(QUrl("https://example.com/folder")), "Choose"), std::nullopt);
}

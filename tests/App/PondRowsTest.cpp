// The pond rows of the main window's sidebar: their context menu, the deletion alert and the ingest
// spinner, over a real pond folder and its database.

#include "File_Veskaroon/Shell/RootView.h"

#include "Base/Files.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/McpPolicy.h"

#include "AppModelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

using namespace appmodel_test;

class PondRowsTest : public AppModelFixture {
protected:
    PondInfo storePond(const QString &name, const QString &folder)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(folder));
        QFile file(dir.filePath(folder + "/otters.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Otters hold hands while they sleep.");
        file.close();
        PondLibrary writer(support() + "/Ponds");
        return writer.add(PondInfo::make(name, {FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath(folder)))},
                                         PondInfo::Mode::local, "general"));
    }

    bool idle() const
    {
        for (const auto &[id, ingestor] : model->ponds()->ingestors()) {
            if (ingestor->running())
                return false;
        }
        return true;
    }

    // Answers the next modal alert with the button of that text, and reports what it said.
    void answerAlertWith(const QString &button, QString *said)
    {
        QTimer::singleShot(0, [button, said] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            *said = box->text() + "\n" + box->informativeText();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            box->reject();
        });
    }

    QStringList menuTexts(QMenu *menu) const
    {
        QStringList out;
        for (QAction *action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }

    QAction *menuItem(QMenu *menu, const QString &text) const
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    void TearDown() override
    {
        root.reset();
        if (model) {
            model->ponds()->stopAllWatchers();
            EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, patience));
        }
        AppModelFixture::TearDown();
    }

    std::unique_ptr<RootView> root;
};

TEST_F(PondRowsTest, UpdateNowRunsAPassWithTheRowsSpinnerAndDeletingTakesThePondAway)
{
    const PondInfo otters = storePond("Otters & Voles", "otter-docs");
    const PondInfo kept = storePond("Kept", "kept-docs");
    makeModel(QStringLiteral("device-key"));
    model->ponds()->setShareWithAITools(true);
    Async::syncWait(model->start());
    ASSERT_TRUE(signedIn());
    PondsModel *ponds = model->ponds();
    root = std::make_unique<RootView>(*model);
    root->resize(1024, 700);
    root->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponds->ingestors().size() == 2 && idle(); }, patience));
    EXPECT_FALSE(root->showsSpinner(otters.id));

    std::unique_ptr<QMenu> menu(root->pondMenu(otters.id, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(menu.get()), (QStringList{"Update Now", "—", "Delete Pond…"}));

    // "Update Now": a pass over the folder, with the spinner in the row while it runs.
    {
        QFile more(dir.filePath("otter-docs/voles.txt"));
        ASSERT_TRUE(more.open(QIODevice::WriteOnly));
        more.write("Voles dig tunnels under the snow.");
    }
    bool spun = false;
    QMetaObject::Connection seen = QObject::connect(ponds->ingestors().at(otters.id), &PondIngestor::runningChanged, root.get(),
                                           [&] { spun = spun || root->showsSpinner(otters.id); });
    menuItem(menu.get(), "Update Now")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponds->library()->store(otters)->documents().size() == 2 && idle(); }, patience));
    QObject::disconnect(seen);
    EXPECT_TRUE(spun) << "the row showed its spinner while the pass ran";
    EXPECT_FALSE(root->showsSpinner(otters.id)) << "and not after";

    // The selected pond; the alert cancelled changes nothing.
    root->setDestination(RootView::Destination::lake(otters.id));
    ponds->publishAIToolsPolicy();
    Files::writeAtomically(ponds->chatArchivePath(otters), "[]");
    const QString database = ponds->library()->databasePath(otters.id);
    ASSERT_TRUE(QFileInfo::exists(database));
    QString said;
    answerAlertWith("Cancel", &said);
    menuItem(menu.get(), "Delete Pond…")->trigger();
    EXPECT_EQ(said, "Delete the Otters & Voles pond?\nIts search index and summaries are deleted from this computer. "
                    "The documents in its folders are not touched.");
    EXPECT_EQ(ponds->library()->ponds().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(root->destination(), RootView::Destination::lake(otters.id));

    // Confirmed: the database with its journal files, the chat archive and the policy entry go; the
    // user's documents stay, and the window moves to "Pond".
    answerAlertWith("Delete Pond", &said);
    menuItem(menu.get(), "Delete Pond…")->trigger();
    EXPECT_EQ(ponds->library()->ponds(), std::vector<PondInfo>{ponds->currentPond(kept)});
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(database + suffix)) << suffix;
    EXPECT_FALSE(QFileInfo::exists(ponds->chatArchivePath(otters)));
    EXPECT_EQ(MCPPolicy::read(ponds->library()->folder()).ponds, std::vector<QUuid>{kept.id});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("otter-docs/otters.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("otter-docs/voles.txt")));
    EXPECT_EQ(root->destination(), RootView::Destination::pond());
    EXPECT_TRUE(root->sidebar()->findItems("Otters & Voles", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(root->pondMenu(otters.id, nullptr), nullptr);

    // Deleting a pond that is not shown leaves the selection alone.
    root->setDestination(RootView::Destination::history());
    answerAlertWith("Delete Pond", &said);
    root->confirmDeletePond(ponds->currentPond(kept));
    EXPECT_TRUE(ponds->library()->ponds().empty());
    EXPECT_EQ(root->destination(), RootView::Destination::history());
}

} // namespace

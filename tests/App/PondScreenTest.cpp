#include "PondScreenFixture.h"
#include "EncoderModelFiles.h"

#include "Base/Async.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Ponds/Screen/EmptyPondCard.h"
#include "File_Veskaroon/Ponds/Screen/LockedPondView.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondFoldersSheet.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Ponds/Screen/PondTabs.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/SearchModel.h"

#include <QToolButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QFileInfo>
#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <set>

namespace {

using Tab = PondDetailView::Tab;

class PondScreenTest : public PondScreenFixture {
protected:
    // A factory that records what it was asked for and builds a labelled page.
    PondDetailView::TabFactory recordingFactory()
    {
        return [this](Tab tab, const PondInfo &pond, QWidget *parent) -> QWidget * {
            asked << PondTabInfo::caseName(tab);
            EXPECT_EQ(pond.id, askedFor);
            if (tab == Tab::model)
                return nullptr;
            auto *page = new QLabel(PondTabInfo::title(tab), parent);
            page->setObjectName(QStringLiteral("page"));
            return page;
        };
    }

    // Drops `urls` on the screen as a drag from outside would; returns whether it was accepted.
    static bool drop(PondDetailView &view, const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_TRUE(view.dropping());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &dropped);
        EXPECT_FALSE(view.dropping());
        return dropped.isAccepted();
    }

    QStringList asked;
    QUuid askedFor;
};

// The pond's menu button is the kit's: its arrow sits after "Pond", not over its "d", and the
// button gets the room for both.
TEST_F(PondScreenTest, ThePondMenuButtonKeepsItsArrowBesideItsText)
{
    const PondInfo pond = addPond("Research", {folderWith("Research")});
    askedFor = pond.id;
    PondDetailView view(*model, pond, recordingFactory(), actions);
    view.resize(1024, 700);
    view.show();
    settle();
    auto *button = qobject_cast<MenuButton *>(view.findChild<QToolButton *>(QStringLiteral("pondMenuButton")));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Pond"));
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_GT(button->arrowRect().left(),
              button->textRect().center().x() + button->fontMetrics().horizontalAdvance(QStringLiteral("Pond")) / 2);
}

TEST_F(PondScreenTest, TabsAreBuiltWhenShownAndAfreshWhenTheirIdentityChanges)
{
    const PondInfo pond = addPond("Research", {folderWith("Research")});
    askedFor = pond.id;
    PondDetailView view(*model, pond, recordingFactory(), actions);

    // A new screen opens on Chat with nothing selected.
    EXPECT_EQ(view.tab(), Tab::chat);
    EXPECT_FALSE(view.entity());
    EXPECT_EQ(asked, QStringList{"chat"});
    EXPECT_EQ(view.tabIdentity(), "chat");
    QStringList titles;
    for (Tab tab : PondTabInfo::allCases)
        titles << view.tabs()->button(tab)->text();
    EXPECT_EQ(titles, (QStringList{"Chat", "Graph", "Things", "Timeline", "Review", "Documents", "Model"}));

    // Pressing a tab builds its view; pressing it again changes nothing.
    QTest::mouseClick(view.tabs()->button(Tab::graph), Qt::LeftButton);
    EXPECT_EQ(view.tab(), Tab::graph);
    EXPECT_EQ(view.tabIdentity(), "graph-0");
    QTest::mouseClick(view.tabs()->button(Tab::graph), Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{"chat", "graph"}));

    // Rebuilding the graph reloads the graph tab at once and again once the pass has ended.
    view.rebuildGraph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.refresh() == 2; }, patience));
    EXPECT_EQ(view.tabIdentity(), "graph-2");
    EXPECT_EQ(asked, (QStringList{"chat", "graph", "graph", "graph"}));

    // The chat tab keeps its view however the screen is redrawn.
    QTest::mouseClick(view.tabs()->button(Tab::chat), Qt::LeftButton);
    QWidget *chatView = view.tabView();
    model->setMappingPaused(true, pond);
    view.rebuildGraph();
    settle();
    EXPECT_EQ(view.tabView(), chatView);
    EXPECT_EQ(asked.count("chat"), 2);

    // A thing clicked in the graph opens on Things with that thing selected.
    QTest::mouseClick(view.tabs()->button(Tab::graph), Qt::LeftButton);
    PondDetailView *screen = PondDetailView::containing(view.tabView());
    ASSERT_EQ(screen, &view);
    screen->showEntity(42);
    EXPECT_EQ(view.tab(), Tab::things);
    EXPECT_EQ(view.entity(), 42);
    EXPECT_EQ(view.tabs()->selection(), Tab::things);
    EXPECT_EQ(asked.last(), "things");

    // A tab the factory builds nothing for shows an empty page.
    QTest::mouseClick(view.tabs()->button(Tab::model), Qt::LeftButton);
    ASSERT_NE(view.tabView(), nullptr);
    EXPECT_EQ(view.tabView()->objectName(), "emptyTabPage");
}

// A page that follows the graph and counts how often it was asked to.
class FollowingPage : public QLabel, public GraphFollower {
public:
    using QLabel::QLabel;
    void followGraph() override { ++follows; }
    int follows = 0;
};

TEST_F(PondScreenTest, ATabThatFollowsTheGraphIsKeptAndFollowsWhileMappingGrowsIt)
{
    std::vector<std::pair<QString, QByteArray>> notes;
    for (int i = 0; i < 12; ++i)
        notes.push_back({QStringLiteral("note%1.txt").arg(i), QStringLiteral("Ann Lee met Bob Stone in Leeds on %1 March 2024.").arg(i + 1).toUtf8()});
    const PondInfo pond = addPond("Notes", {folderWith("Notes", notes)});
    askedFor = pond.id;
    QList<QPointer<FollowingPage>> built;
    PondDetailView view(*model, pond,
                        [&](Tab tab, const PondInfo &, QWidget *parent) -> QWidget * {
                            asked << PondTabInfo::caseName(tab);
                            auto *page = new FollowingPage(PondTabInfo::title(tab), parent);
                            built << page;
                            return page;
                        },
                        actions);
    view.setTab(Tab::things);
    ASSERT_EQ(asked.last(), "things");
    const qsizetype builtBefore = built.size();
    ingest(pond);
    PondIngestor *ingestor = model->ingestor(pond);
    ASSERT_TRUE(ingestor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ingestor->mapping() && ingestor->graphProgress().done > 0; }, patience));
    settle();
    // Every mapped document used to build the tab anew; now the one page stays and follows.
    EXPECT_EQ(built.size(), builtBefore) << asked.join(",").toStdString();
    ASSERT_TRUE(built.last());
    EXPECT_EQ(view.tabView(), built.last().data());
    EXPECT_GE(built.last()->follows, 1);
    EXPECT_LE(built.last()->follows, ingestor->graphProgress().done);
}

// A search model that can't serve is said in the header of an idle pond, in one short line that
// sends the reader to the Model tab for the why.
TEST_F(PondScreenTest, TheHeaderSaysTheSearchModelCannotServe)
{
    const PondInfo pond = addPond("Research", {folderWith("Research")});
    askedFor = pond.id;
    PondDetailView view(*model, pond, recordingFactory(), actions);
    ASSERT_TRUE(view.header());
    EXPECT_EQ(view.header()->statusText(), QString());

    // A model folder named in the settings that holds no model.
    ASSERT_TRUE(QDir(dir.path()).mkpath("EmptyModel"));
    settings->setString(SearchModel::folderKey, dir.filePath("EmptyModel"));
    Async::syncWait(model->searchModel()->prepare());
    ASSERT_FALSE(model->searchModel()->error().isEmpty());
    EXPECT_EQ(view.header()->statusText(), "Search model unavailable \u2014 details in Model");
}

// When a new search model arrives the pond's passages are embedded again; the header counts them
// and goes quiet when the new vectors have taken over.
TEST_F(PondScreenTest, TheHeaderCountsTheRefillForANewSearchModel)
{
    const PondInfo pond = addPond("Research", {folderWith("Research", {{"otters.txt", "Otters swim in the river."},
                                                                         {"tax.txt", "The tax rate on a loan."}})});
    askedFor = pond.id;
    ingest(pond);
    PondDetailView view(*model, pond, recordingFactory(), actions);
    view.resize(1024, 700);
    view.show();
    QCoreApplication::processEvents();
    PondIngestor *ingestor = model->ingestor(pond);
    ASSERT_TRUE(ingestor);
    QStringList lines;
    // Where the tabs begin, in the window: the header's height once laid out.
    const auto tabsTop = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return view.header()->height();
    };
    std::set<int> heights{tabsTop()};
    QObject::connect(ingestor, &PondIngestor::refillProgressChanged, &view, [&] {
        if (ingestor->refillProgress().current) {
            lines << view.header()->statusText() + QLatin1Char('|') +
                         view.header()->findChild<QLabel *>("progressCount")->text();
            heights.insert(tabsTop());
        }
    });

    ASSERT_TRUE(EncoderModelFiles::write(dir.filePath("TinyModel")));
    settings->setString(SearchModel::folderKey, dir.filePath("TinyModel"));
    Async::syncWait(model->searchModel()->prepare());
    ASSERT_TRUE(model->searchModel()->error().isEmpty()) << model->searchModel()->error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ingestor->vectorModel() == model->searchModel()->identifier(); },
                                patience));
    settle();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Updating search by meaning for the new model|0 of 2 passages");
    EXPECT_EQ(lines.last(), "Updating search by meaning for the new model|2 of 2 passages");
    EXPECT_EQ(view.header()->statusText(), QString());
    // The line keeps its room when it has nothing to say: the tabs below never move.
    heights.insert(tabsTop());
    EXPECT_EQ(heights.size(), 1u) << *heights.begin() << " to " << *heights.rbegin();
}

TEST_F(PondScreenTest, TheReviewBadgeShowsOnlyForOpenProposals)
{
    for (const auto &[reviews, badge] : std::vector<std::pair<int, QString>>{{0, ""}, {1, "1"}, {3, "3"}}) {
        PondTabs tabs(Tab::chat, reviews);
        EXPECT_EQ(tabs.badgeText(), badge) << reviews;
    }
}

// The badge sits inside the review tab, clear of its outline, after the tab's title.
TEST_F(PondScreenTest, TheReviewBadgeSitsInsideItsTab)
{
    for (int reviews : {1, 42, 1234}) {
        PondTabs tabs(Tab::chat, reviews);
        tabs.resize(1000, 60);
        tabs.show();
        QCoreApplication::processEvents();
        QPushButton *tab = tabs.button(Tab::review);
        auto *badge = tab->findChild<QLabel *>(QStringLiteral("reviewBadge"));
        ASSERT_TRUE(badge && badge->isVisible());
        const int outline = 2;
        const QRect clear = tab->rect().adjusted(outline + 2, outline + 1, -(outline + 2), -(outline + 1));
        EXPECT_TRUE(clear.contains(badge->geometry())) << reviews << ": badge " << badge->geometry().x() << ","
                                                       << badge->geometry().y() << " " << badge->width() << "x"
                                                       << badge->height() << " in " << tab->width() << "x" << tab->height();
        const int titleEnd = outline + 12 + (tab->icon().isNull() ? 0 : tab->iconSize().width() + 4) +
                             QFontMetrics(tab->font()).horizontalAdvance(tab->text());
        EXPECT_LE(titleEnd, badge->x()) << reviews;
    }
}

TEST_F(PondScreenTest, TheEmptyCardShowsForAnEmptyPondAndGoesAfterAnIngest)
{
    const QUrl folder = folderWith("Case", {{"notes.txt", "The harbour opens at dawn."}});
    const PondInfo pond = addPond("Research", {folder});
    PondDetailView view(*model, pond, {}, actions);
    ASSERT_TRUE(view.showsEmptyCard());
    EXPECT_EQ(view.emptyCard()->text(),
              "It reads whatever is in Case (" + PondFiles::displayPath(QUrl::fromLocalFile(dir.path()))
                  + "). Add documents here, drop files on this window, or put them in that folder in Files.");
    EXPECT_EQ(view.header()->chipTexts(), (QStringList{"On this computer only", "Case", "0 documents", "0 things"}));

    Async::syncWait(model->ingest(pond));
    settle();
    EXPECT_FALSE(view.showsEmptyCard());
    EXPECT_EQ(view.header()->chipTexts().at(2), "1 document");
}

TEST_F(PondScreenTest, ADropOfFilesCopiesThemIntoThePondsFolderAndSaysSo)
{
    const QUrl folder = folderWith("Case", {{"inside.txt", "Already here."}});
    const QUrl outside = folderWith("Elsewhere", {{"letter.txt", "Dear harbour master."}, {"memo.txt", "Tide tables."}});
    const PondInfo pond = addPond("Research", {folder});
    PondDetailView view(*model, pond, {}, actions);

    // A web link is refused and nothing happens.
    EXPECT_FALSE(drop(view, {QUrl("https://example.com/page")}));
    EXPECT_FALSE(view.notice());

    const QString inside = folder.toLocalFile() + "/inside.txt";
    EXPECT_TRUE(drop(view, {QUrl::fromLocalFile(outside.toLocalFile() + "/letter.txt"), QUrl::fromLocalFile(inside),
                            QUrl("https://example.com/page")}));
    EXPECT_TRUE(QFileInfo::exists(folder.toLocalFile() + "/letter.txt"));
    EXPECT_TRUE(QFileInfo::exists(outside.toLocalFile() + "/letter.txt")); // the original stays
    EXPECT_EQ(view.notice(), "Added 1 document to Research. 1 was already in it.");
    EXPECT_TRUE(errors.isEmpty());
    settle();

    // The open dialog goes the same way; cancelling it does nothing.
    int asked = 0;
    actions.chooseDocuments = [&](const QString &prompt, const QString &message, QWidget *) -> std::optional<std::vector<QUrl>> {
        ++asked;
        EXPECT_EQ(prompt, "Add to Research");
        EXPECT_EQ(message, PondDetailView::pickMessage);
        if (asked == 1)
            return std::nullopt;
        return std::vector<QUrl>{QUrl::fromLocalFile(outside.toLocalFile() + "/memo.txt")};
    };
    PondDetailView again(*model, pond, {}, actions);
    again.menuAction("Add Documents…")->trigger();
    EXPECT_FALSE(again.notice());
    again.menuAction("Add Documents…")->trigger();
    EXPECT_EQ(again.notice(), "Added 1 document to Research.");
    EXPECT_TRUE(QFileInfo::exists(folder.toLocalFile() + "/memo.txt"));
}

TEST_F(PondScreenTest, TheOpenDialogTakesFilesAndFoldersSeveralAtATime)
{
    const QUrl folder = folderWith("Case", {{"inside.txt", "Already here."}});
    const QUrl outside = folderWith("Elsewhere", {{"letter.txt", "Dear harbour master."}});
    folderWith("Elsewhere/Minutes", {{"june.txt", "The June minutes."}, {"july.txt", "The July minutes."}});
    const PondInfo pond = addPond("Research", {folder});
    PondScreenActions desktop = actions;
    desktop.chooseDocuments = nullptr; // the dialog itself
    PondDetailView view(*model, pond, {}, desktop);

    // The user picks a file and a folder in the dialog's list and presses "Add to Research".
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answered = true;
        auto *list = dialog->findChild<QListView *>("listView");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        dialog->setDirectory(outside.toLocalFile());
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText("\"letter.txt\" \"Minutes\"");
        auto *box = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(box, nullptr);
        QPushButton *add = box->button(QDialogButtonBox::Open);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), "Add to Research");
        EXPECT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, patience)) << "a file counts as a choice";
        add->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    view.menuAction("Add Documents…")->trigger();
    EXPECT_TRUE(answered);
    EXPECT_EQ(view.notice(), "Added 3 documents to Research.");
    EXPECT_TRUE(QFileInfo::exists(folder.toLocalFile() + "/letter.txt"));
    EXPECT_TRUE(errors.isEmpty());
}

// A path typed into the dialog's name field and Return: the file or folder is added, or the
// dialog stays and says why nothing was added; never a silent close.
TEST_F(PondScreenTest, APathTypedIntoTheOpenDialogIsAddedOrRefusedWithASentence)
{
    const QUrl outside = folderWith("Elsewhere", {{"letter.txt", "Dear harbour master."}});
    folderWith("Elsewhere/Minutes", {{"june.txt", "The June minutes."}, {"july.txt", "The July minutes."}});
    const QString missing = dir.filePath("Elsewhere/Nowhere");
    struct Case {
        QString typed;
        QString notice;  // after the dialog closed; empty: none
        QString refusal; // shown in the dialog; empty: none
    };
    const std::vector<Case> cases{
        {outside.toLocalFile() + "/Minutes", "Added 2 documents to Research.", ""},
        {outside.toLocalFile() + "/letter.txt", "Added 1 document to Research.", ""},
        {missing, "", "Nothing was added: there is no file or folder at “" + missing + "”."},
    };
    for (const Case &c : cases) {
        const QUrl folder = folderWith("Case-" + QString::number(&c - cases.data()));
        const PondInfo pond = addPond("Research", {folder});
        PondScreenActions desktop = actions;
        desktop.chooseDocuments = nullptr; // the dialog itself
        auto view = std::make_unique<PondDetailView>(*model, pond, PondDetailView::TabFactory{}, desktop);
        QString refusal;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            QTest::keyClick(name, Qt::Key_Return);
            QCoreApplication::processEvents();
            if (dialog->isVisible()) {
                auto *said = dialog->findChild<QLabel *>("refusal");
                refusal = said && said->isVisible() ? said->text() : QString();
                dialog->reject();
            }
        });
        view->menuAction("Add Documents…")->trigger();
        EXPECT_EQ(view->notice().value_or(QString()).toStdString(), c.notice.toStdString()) << c.typed.toStdString();
        EXPECT_EQ(refusal.toStdString(), c.refusal.toStdString()) << c.typed.toStdString();
        EXPECT_TRUE(errors.isEmpty());
        settle();
        view.reset();
        model->library()->remove(pond.id);
    }
}

TEST_F(PondScreenTest, AddingToAPondWithoutAFolderShowsTheErrorAndNoNotice)
{
    const QUrl outside = folderWith("Elsewhere", {{"letter.txt", "Dear harbour master."}});
    const PondInfo pond = addPond("Research", {});
    PondDetailView view(*model, pond, {}, actions);
    EXPECT_EQ(view.emptyCard()->text(), "Its folder can't be found. Add a folder for it to watch.");
    EXPECT_TRUE(view.emptyCard()->showFolderButton()->isHidden());
    view.addFiles({QUrl::fromLocalFile(outside.toLocalFile() + "/letter.txt")});
    EXPECT_EQ(errors, QStringList{PondsModel::noFolderMessage});
    EXPECT_FALSE(view.notice());
}

TEST_F(PondScreenTest, TheNoticeCountsWhatWasAdded)
{
    auto urls = [](int n) {
        std::vector<QUrl> out;
        for (int i = 0; i < n; ++i)
            out.push_back(QUrl::fromLocalFile(QStringLiteral("/p/f%1").arg(i)));
        return out;
    };
    struct Case {
        int copied;
        int already;
        QStringList unreadable;
        QString text;
    };
    const std::vector<Case> cases{
        {1, 0, {}, "Added 1 document to Research."},
        {2, 1, {}, "Added 2 documents to Research. 1 was already in it."},
        {0, 2, {}, "Added 0 documents to Research. 2 were already in it."},
        {2, 0, {"Notes.ZIP"}, "Added 1 document to Research. Zip files can't be read: unzip them first."},
        {2, 0, {"a.xyz", "b.xyz"}, "Added 0 documents to Research. 2 files can't be read and will be skipped."},
        {2, 0, {"a.xyz"}, "Added 1 document to Research. 1 file can't be read and will be skipped."},
    };
    for (const Case &c : cases) {
        const PondFiles::Added added{urls(c.copied), c.already, c.unreadable};
        EXPECT_EQ(PondDetailView::addedMessage(added, "Research"), c.text);
    }
}

TEST_F(PondScreenTest, TheMenuFollowsThePondsRecordAndRunsItsCommands)
{
    const QUrl first = folderWith("Case");
    const QUrl second = folderWith("Notes");
    const PondInfo pond = addPond("Research", {first, second});
    PondDetailView view(*model, pond, {}, actions);

    QStringList items;
    for (QAction *action : view.pondMenu()->actions())
        items << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(items, (QStringList{"Add Documents…", "Show Folder in Files", "Folders…", "—", "Update Now", "Pause Mapping",
                                  "New Chat", "Kinds of Thing…", "Rebuild Graph", "Export"}));

    view.menuAction("Pause Mapping")->trigger();
    EXPECT_EQ(model->currentPond(pond).mappingPaused, true);
    ASSERT_NE(view.menuAction("Resume Mapping"), nullptr);
    view.menuAction("Resume Mapping")->trigger();
    EXPECT_FALSE(model->currentPond(pond).mappingPaused);
    settle();

    // Two folders are shown selected; the folders sheet opens from the menu.
    view.menuAction("Show Folder in Files")->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), (std::vector<QUrl>{first, second}));
    view.menuAction("Folders…")->trigger();
    ASSERT_NE(view.foldersSheet(), nullptr);
    view.foldersSheet()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.foldersSheet() == nullptr; }, patience));

    // Export writes into "<name> (<format>)" inside the chosen folder in the background, says so
    // when done and shows what it wrote.
    nextFolder = folderWith("Out");
    view.menuAction("JSON")->trigger();
    EXPECT_EQ(prompts.last(), "Export Here");
    EXPECT_EQ(view.notice(), QStringLiteral("Exporting the graph of Research…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2u; }, patience));
    EXPECT_EQ(shown.back(), (std::vector<QUrl>{QUrl::fromLocalFile(dir.filePath("Out/Research (json)"))}));
    EXPECT_TRUE(QFileInfo(dir.filePath("Out/Research (json)")).isDir());
    EXPECT_EQ(view.notice(), QStringLiteral("Exported the graph of Research to “Research (json)”."));
    EXPECT_TRUE(errors.isEmpty());

    // A vault is many files in several folders: the file manager is asked once, for the export
    // folder alone (one window, not one per item).
    view.menuAction("Obsidian Vault (Markdown)")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3u; }, patience));
    EXPECT_EQ(shown.back(), (std::vector<QUrl>{QUrl::fromLocalFile(dir.filePath("Out/Research (obsidian)"))}));
    EXPECT_TRUE(QFileInfo(dir.filePath("Out/Research (obsidian)")).isDir());

    // A folder that cannot be made: the failure is said, nothing is shown.
    const size_t before = shown.size();
    QFile blocker(dir.filePath("Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    nextFolder = QUrl::fromLocalFile(dir.filePath("Blocked"));
    view.menuAction("JSON")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, patience));
    EXPECT_TRUE(view.notice()->startsWith("The export failed: "));
    EXPECT_EQ(shown.size(), before);
    errors.clear();

    // Cancelling the chooser exports nothing.
    nextFolder.reset();
    view.menuAction("GraphML (Gephi, yEd, Neo4j)")->trigger();
    EXPECT_EQ(shown.size(), before);
}

TEST_F(PondScreenTest, ALockedPondShowsOnlyTheLockViewUntilUnlocked)
{
    const PondInfo open = addPond("Open", {folderWith("Open")}, false);
    const PondInfo locked = addPond("Taxes", {folderWith("Taxes")}, true);
    {
        PondDetailView view(*model, open, {}, actions);
        EXPECT_FALSE(view.gated());
        EXPECT_EQ(view.lockedView(), nullptr);
    }

    QStringList reasons;
    std::vector<std::pair<bool, std::optional<QString>>> replies{{false, QString("Authentication was cancelled.")},
                                                                 {false, std::nullopt},
                                                                 {true, std::nullopt}};
    actions.authenticate = [&](const QString &reason, QWidget *, PondScreenActions::AuthReply reply) {
        reasons << reason;
        const auto [success, error] = replies.at(size_t(reasons.size() - 1));
        reply(success, error);
    };
    int built = 0;
    PondDetailView view(*model, locked, [&](Tab, const PondInfo &, QWidget *) -> QWidget * {
        ++built;
        return nullptr;
    }, actions);
    EXPECT_TRUE(view.gated());
    ASSERT_NE(view.lockedView(), nullptr);
    EXPECT_EQ(view.header(), nullptr);
    EXPECT_EQ(view.pondMenu(), nullptr);
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(drop(view, {QUrl::fromLocalFile(dir.filePath("Open"))}));

    // Shown, it asks at once; a cancelled attempt shows its sentence in place of the hint.
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reasons.size() == 1; }, patience));
    EXPECT_EQ(reasons.front(), "open the Taxes pond");
    EXPECT_EQ(view.lockedView()->hintText(), "Authentication was cancelled.");
    EXPECT_TRUE(view.gated());

    // A refusal without a sentence changes nothing; a success opens the pond for the rest of the run.
    QTest::mouseClick(view.lockedView()->unlockButton(), Qt::LeftButton);
    EXPECT_EQ(view.lockedView()->hintText(), "Authentication was cancelled.");
    QTest::mouseClick(view.lockedView()->unlockButton(), Qt::LeftButton);
    EXPECT_TRUE(model->unlocked().contains(locked.id));
    EXPECT_FALSE(view.gated());
    EXPECT_EQ(view.lockedView(), nullptr);
    ASSERT_NE(view.header(), nullptr);
    EXPECT_EQ(built, 1);

    PondDetailView later(*model, locked, {}, actions);
    EXPECT_FALSE(later.gated());
    EXPECT_EQ(reasons.size(), 3);
}

} // namespace

// A pond whose database another program holds write-locked, one whose file is damaged and one a
// newer version made: the window never waits for them, each is told as what it is (never as an
// empty pond), a busy one comes back by itself once it frees, and neither of the others is
// written. Asking for a held pond's ingestor, making a pond and rebuilding a graph while the
// database is held wait on a worker too. With VESK_SCREENSHOTS set, the main window is also
// rendered in each state at 1024x700 and 1280x800, light and dark.

#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Ponds/PondsModel.h"
#include "File_Veskaroon/Ponds/Screen/PondDetailView.h"
#include "File_Veskaroon/Ponds/Screen/PondHeader.h"
#include "File_Veskaroon/Ponds/Search/PondSearchView.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"

#include "Base/Database.h"
#include "Base/Error.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "VeskCore/FolderBookmarks.h"
#include "VeskGraph/PondLibrary.h"

#include "AppModelFixture.h"
#include "Contrast.h"
#include "HeldWriteLock.h"
#include "MainThreadGaps.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace {

using appmodel_test::AppModelFixture;
using State = PondsModel::StoreState;

// How an addition of a pond through the library's worker path ended.
struct PondAddition {
    bool ended = false;
    std::optional<QString> failure;
};

QCoro::Task<void> addPondThroughWorker(QPointer<PondLibrary> library, PondInfo pond, std::shared_ptr<PondAddition> added)
{
    try {
        QCoro::Task<PondInfo> adding = library->addInBackground(pond);
        co_await std::move(adding);
    } catch (const std::exception &error) {
        added->failure = describeError(error);
    }
    added->ended = true;
}

QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(Files::readAll(path), QCryptographicHash::Sha256);
}

class PondDatabaseStatesTest : public AppModelFixture {
protected:
    // A pond made in an earlier run, holding `documents` documents.
    PondInfo madeBefore(const QString &name, int documents)
    {
        // Its folder holds the documents' files, so that its passes keep them.
        const QString folder = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        PondLibrary library(support() + "/Ponds");
        const PondInfo pond = library.add(
            PondInfo::make(name, {FolderBookmarks::bookmark(QUrl::fromLocalFile(folder))}, PondInfo::Mode::local, "general"));
        std::shared_ptr<PondStore> store = library.store(pond);
        std::vector<std::pair<PondDocument, std::vector<PondChunk>>> batch;
        for (int i = 0; i < documents; ++i) {
            PondDocument document;
            document.path = QDir(folder).filePath(QStringLiteral("letter %1.txt").arg(i));
            Files::writeAtomically(document.path, QStringLiteral("Dear Ada, otters hold hands %1.").arg(i).toUtf8());
            document.folder = folder;
            document.title = QStringLiteral("letter %1").arg(i);
            document.contentHash = QString(64, QLatin1Char('0'));
            document.size = 100;
            document.modifiedAt = QDateTime::currentDateTimeUtc();
            document.ingestedAt = document.modifiedAt;
            document.status = QStringLiteral("ready");
            batch.push_back({document, {PondChunk{0, std::nullopt, QStringLiteral("Dear Ada, otters hold hands %1.").arg(i), 8, std::nullopt}}});
        }
        store->saveDocuments(batch);
        return pond;
    }
    QString databaseOf(const PondInfo &pond) const { return support() + "/Ponds/" + pondIdText(pond.id) + ".vesk"; }

    void damage(const PondInfo &pond)
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(databaseOf(pond) + QLatin1String(suffix));
        QFile file(databaseOf(pond));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16384, '\x5a'));
    }

    void makeNewer(const PondInfo &pond)
    {
        auto database = Db::Database::open(databaseOf(pond), {});
        database->write([](Db::Connection &db) { db.execute("INSERT INTO applied_migrations(name) VALUES (?)", QStringLiteral("v99")); });
    }

    // Every text the window shows.
    static QStringList shownTexts(QWidget &window)
    {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&window))
                texts << label->text();
        }
        return texts;
    }

    void renderWhenAsked(QWidget &widget, const QString &name) { renderStatesWhenAsked(widget, name); }
};

TEST_F(PondDatabaseStatesTest, APondHeldByAnotherProgramIsToldBusyWithoutWaitingAndComesBackByItself)
{
    const PondInfo pond = madeBefore("Household letters", 30);
    auto held = std::make_unique<HeldWriteLock>(databaseOf(pond));
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start()); // signed in: the pond is watched, and its pass opens the database too

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    MainThreadGaps gaps; // from the screen's first look on: opening, busy, tried again, opened
    auto *screen = window.findChild<PondDetailView *>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->problemView() != nullptr; }, appmodel_test::patience));
    const qint64 untilTold = gaps.longest();
    RecordProperty("longestWaitUntilToldMs", int(untilTold));
    if (waitsAreTimed())
        EXPECT_LT(untilTold, 250) << "the window waited on the database";
    gaps.restart();
    EXPECT_EQ(model->ponds()->storeState(pond.id), State::busy);
    EXPECT_EQ(screen->problemText(), PondsModel::busyText);
    const QStringList texts = shownTexts(window);
    for (const QString &empty : {QStringLiteral("0 documents"), QStringLiteral("This pond is empty"), QStringLiteral("0 things")})
        EXPECT_FALSE(texts.contains(empty)) << empty.toStdString();
    EXPECT_FALSE(screen->showsEmptyCard());
    EXPECT_EQ(screen->header()->chipTexts().filter("documents"), QStringList()) << "no count while it stays closed";
    EXPECT_FALSE(screen->header()->statusText().isEmpty());
    // It stays busy (tried again meanwhile) for as long as the lock is held.
    QTest::qWait(1500);
    EXPECT_EQ(model->ponds()->storeState(pond.id), State::busy);

    const qint64 whileBusy = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(whileBusy));
    if (waitsAreTimed())
        EXPECT_LT(whileBusy, 250) << "the window waited on the database";
    renderWhenAsked(window, "pond-busy");

    gaps.restart();
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->header()->chipTexts().contains("30 documents"); }, appmodel_test::patience));
    EXPECT_FALSE(screen->problemView());
    EXPECT_FALSE(screen->showsEmptyCard());
    RecordProperty("longestWaitAfterReleaseMs", int(gaps.longest()));
    if (waitsAreTimed())
        EXPECT_LT(gaps.longest(), 250) << "the window waited on the database once it freed";
}

TEST_F(PondDatabaseStatesTest, ADamagedOrNewerPondIsToldAsSuchAndLeftAsItIs)
{
    const PondInfo broken = madeBefore("Old tax papers", 2);
    const PondInfo future = madeBefore("Shared research", 2);
    damage(broken);
    makeNewer(future);
    const QByteArray brokenBefore = digest(databaseOf(broken));
    const QByteArray futureBefore = digest(databaseOf(future));
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());

    auto shownWindow = std::make_unique<MainWindow>(*model);
    MainWindow &window = *shownWindow;
    window.resize(1024, 700);
    window.show();
    const struct {
        PondInfo pond;
        State state;
        QString name;
    } cases[] = {{broken, State::damaged, "pond-damaged"}, {future, State::newer, "pond-newer"}};
    MainThreadGaps gaps;
    qint64 longest = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        window.rootView()->setDestination(RootView::Destination::lake(c.pond.id));
        gaps.restart();
        PondDetailView *screen = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                screen = nullptr;
                for (PondDetailView *shown : window.findChildren<PondDetailView *>()) {
                    if (shown->pond().id == c.pond.id)
                        screen = shown;
                }
                return screen && screen->problemView();
            },
            appmodel_test::patience));
        EXPECT_EQ(model->ponds()->storeState(c.pond.id), c.state);
        EXPECT_EQ(screen->problemText(), PondsModel::problemText(c.state));
        EXPECT_EQ(screen->problemText().contains("newer version of File Veskaroon"), c.state == State::newer);
        EXPECT_FALSE(shownTexts(window).contains("0 documents"));
        EXPECT_FALSE(screen->showsEmptyCard());
        longest = std::max(longest, gaps.longest());
        renderWhenAsked(window, c.name);
    }
    // The sidebar marks both rows, with why as their tooltip.
    QStringList tips;
    for (QListWidget *list : window.findChildren<QListWidget *>()) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() == "Old tax papers" || list->item(row)->text() == "Shared research")
                tips << list->item(row)->toolTip();
        }
    }
    EXPECT_EQ(tips, (QStringList{PondsModel::problemTitle(State::damaged), PondsModel::problemTitle(State::newer)}));

    // All Ponds counts and searches neither, and says so.
    window.rootView()->setDestination(RootView::Destination::allPonds());
    auto *search = window.findChild<PondSearchView *>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->startingText()->text(), PondSearchView::startingDescription(0));
    search->setQuery("otters");
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->statusLabel()->isVisibleTo(&window); }, appmodel_test::patience));
    EXPECT_TRUE(search->statusLabel()->text().contains("Not searched: Old tax papers (its database can't be read), "
                                                       "Shared research (made by a newer File Veskaroon)."))
        << search->statusLabel()->text().toStdString();
    EXPECT_TRUE(search->hits().empty());
    renderWhenAsked(window, "all-ponds-unreadable");

    RecordProperty("longestWaitMs", int(longest));
    if (waitsAreTimed())
        EXPECT_LT(longest, 250);
    shownWindow.reset();
    model.reset();
    EXPECT_EQ(digest(databaseOf(broken)), brokenBefore) << "never written, never made again";
    EXPECT_EQ(digest(databaseOf(future)), futureBefore) << "never written";
}

} // namespace

namespace {

// A list rebuilt while a pond's database is damaged keeps that pond: its sidebar row is there,
// marked, with why as its tooltip, and its file is left as it is.
TEST_F(PondDatabaseStatesTest, ARebuiltListKeepsADamagedPondMarked)
{
    const PondInfo kept = madeBefore("Letters", 1);
    const PondInfo broken = madeBefore("Old tax papers", 1);
    damage(broken);
    ASSERT_TRUE(QFile::remove(support() + "/Ponds/ponds.json"));
    const QByteArray before = digest(databaseOf(broken));
    makeModel(QStringLiteral("device-key"));
    Async::syncWait(model->start());
    ASSERT_EQ(model->ponds()->library()->ponds().size(), 2u);
    EXPECT_EQ(model->ponds()->storeState(broken.id), State::damaged);

    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    const QString name = "Pond " + pondIdText(broken.id).left(8);
    QString tip;
    bool listed = false;
    for (QListWidget *list : window.findChildren<QListWidget *>()) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() == name) {
                listed = true;
                tip = list->item(row)->toolTip();
            }
        }
    }
    EXPECT_TRUE(listed) << "the damaged pond has no row";
    EXPECT_EQ(tip, PondsModel::problemTitle(State::damaged));
    EXPECT_EQ(digest(databaseOf(broken)), before);
}

// While another program holds a pond's write lock, neither asking for its ingestor and chat nor
// making a pond whose database is held opens anything on the main thread: the window answers, the
// pond is told busy (the new one with the opening's sentence, and it stays listed), and once the
// lock ends each opens with all it held.
TEST_F(PondDatabaseStatesTest, WhileAnotherProgramHoldsAPondNoOpeningWaitsOnTheMainThread)
{
    const PondInfo pond = madeBefore("Household letters", 3);
    PondInfo made = PondInfo::make("Garden notes", {}, PondInfo::Mode::local, "general");
    {
        // A database under the new pond's name, as another program might have left it.
        ASSERT_TRUE(QDir().mkpath(support() + "/Ponds"));
        PondStore::open(databaseOf(made));
    }
    auto held = std::make_unique<HeldWriteLock>(databaseOf(pond));
    auto heldNew = std::make_unique<HeldWriteLock>(databaseOf(made));
    makeModel(QStringLiteral("device-key"));
    PondsModel *ponds = model->ponds();

    MainThreadGaps gaps;
    EXPECT_FALSE(ponds->ingestor(pond)) << "not before its database is open";
    EXPECT_FALSE(ponds->chat(pond));
    auto added = std::make_shared<PondAddition>();
    Async::detach(addPondThroughWorker(QPointer<PondLibrary>(ponds->library()), made, added));
    EXPECT_FALSE(added->ended) << "the new database is made on a worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponds->storeState(pond.id) == State::busy && added->ended; },
                                appmodel_test::patience));
    EXPECT_EQ(ponds->storeProblemText(pond.id), PondsModel::busyText);
    EXPECT_EQ(added->failure, PondStore::OpenError::sentence(PondStore::OpenError::Kind::busy));
    EXPECT_EQ(ponds->library()->ponds().back(), made) << "the new pond stays listed";
    EXPECT_FALSE(ponds->ingestor(pond));
    EXPECT_TRUE(ponds->ingestors().empty());
    const qint64 longest = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(longest));
    if (waitsAreTimed()) {
        EXPECT_LT(longest, 100) << "the window waited on the database";
    }

    held->release();
    heldNew->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponds->ingestor(pond) && ponds->chat(pond); }, appmodel_test::patience));
    EXPECT_EQ(ponds->library()->store(pond)->documents().size(), 3u);
    ponds->openStore(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponds->storeState(made.id) == State::open; }, appmodel_test::patience));
    std::shared_ptr<PondStore> store = ponds->storeOrNone(made);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->metaValue("name"), "Garden notes");
    EXPECT_FALSE(store->ontology().entityTypes.empty()) << "the template's kinds";
}

// Rebuilding the graph while another program holds the pond's write lock: the window answers,
// the screen says the pond is busy and keeps saying it while the reset waits, and once the lock
// ends the graph is emptied and mapped again.
TEST_F(PondDatabaseStatesTest, ARebuildOfTheGraphWaitsForAHeldPondOnAWorkerAndIsMadeOnceItFrees)
{
    const PondInfo pond = madeBefore("Field notes", 2);
    {
        std::shared_ptr<PondStore> store = PondStore::open(databaseOf(pond));
        const qint64 document = *store->documents().front().id;
        store->storeFindings(Findings{{{"Quagga Trust", "Organization"}}, {}}, store->chunkTexts(document).front().first);
    }
    makeModel(QStringLiteral("device-key"));
    MainWindow window(*model);
    window.resize(1024, 700);
    window.show();
    window.rootView()->setDestination(RootView::Destination::lake(pond.id));
    auto *screen = window.findChild<PondDetailView *>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->ponds()->storeState(pond.id) == State::open; }, appmodel_test::patience));
    const auto names = [&] {
        QStringList found;
        for (const GraphEntity &entity : model->ponds()->storeOrNone(pond)->entities(std::nullopt, QString(), 10))
            found << entity.name;
        return found;
    };
    ASSERT_TRUE(names().contains("Quagga Trust"));
    const int refreshed = screen->refresh();

    auto held = std::make_unique<HeldWriteLock>(databaseOf(pond));
    MainThreadGaps gaps;
    screen->rebuildGraph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->notice() == StoreWrite::busyText; }, appmodel_test::patience));
    EXPECT_EQ(screen->refresh(), refreshed) << "nothing is redrawn before the graph is emptied";
    const qint64 longest = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(longest));
    if (waitsAreTimed()) {
        EXPECT_LT(longest, 250) << "the window waited on the database";
    }
    renderWhenAsked(window, "rebuild-busy");
    EXPECT_EQ(screen->notice(), StoreWrite::busyText) << "told for as long as it waits";

    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->refresh() >= refreshed + 2; }, appmodel_test::patience));
    EXPECT_NE(screen->notice(), StoreWrite::busyText);
    EXPECT_FALSE(names().contains("Quagga Trust")) << "the graph was emptied (and mapped again from the text)";
}

} // namespace

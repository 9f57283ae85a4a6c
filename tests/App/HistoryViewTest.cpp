/*
 * Checks the history screen end to end: a HistoryView is built over a real History that keeps its
 * entries in a JSON file in a temporary folder, while a fake stands in for the service. Most tests
 * write the entries to the file first, then open the history on it and look up the row's widgets
 * by object name. Actions go through the view's own buttons and menu entries or through calls on
 * the history, and the table is then checked for following. Where saving matters, a test waits for
 * the pending writes and opens a second History on the same path, so that it reads the disk and
 * not the first one's memory.
 */
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Screens/HistoryView.h"
#include "File_Veskaroon/Results/CopyButton.h"

#include "Base/Files.h"
#include "FakeVeskService.h"
#include "VeskCore/History.h"
#include "ServiceClient/VeskError.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Link = HistoryEntry::Link;

// GoogleTest builds a new fixture for each test, so the folder, the fake service and the list of
// revealed files start out empty every time and no test sees another's history.
class HistoryViewTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("history.json"); }

    // The id is random, so two entries with the same name stay distinct, and a test that needs the
    // id later must keep the entry it made. The date is fixed. An entry has no link, no outputs
    // and nothing failed unless the caller says so.
    HistoryEntry entry(const QString &filename, std::vector<Operation> done, std::vector<Operation> failed = {},
                       std::optional<Link> link = std::nullopt, std::vector<QUrl> outputs = {})
    {
        HistoryEntry e;
        e.id = QUuid::createUuid();
        e.date = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
        e.filename = filename;
        e.source = QUrl::fromLocalFile("/in/" + filename);
        e.operations = std::move(done);
        e.failed = std::move(failed);
        e.outputs = std::move(outputs);
        e.link = std::move(link);
        return e;
    }

    // The sink test expects these ids joined as "doc-1/share-1" and the copy test expects this
    // address, so a change here has to be made there too.
    static Link link(QDateTime expires, bool revoked = false)
    {
        return Link{QUrl("https://vesk.example/s/abc"), "doc-1", "share-1", expires, revoked};
    }

    // A history on a file that holds `entries`, as the previous run left it.
    std::unique_ptr<History> historyWith(const std::vector<HistoryEntry> &entries)
    {
        // The file has to be complete before the History is built on it. A second call in the same
        // test replaces the file, so the new history starts from these entries alone.
        Files::writeAtomically(path(), Json::encode(entries, Json::KeyStyle::asIs));
        return std::make_unique<History>(path());
    }

    static QWidget *cell(HistoryView &view, int row, int column)
    {
        return view.table()->itemWidget(view.table()->topLevelItem(row), column);
    }
    // Null means either that the cell holds no widget or that the widget has no child of this type
    // and object name. Tests use it both to show that something is absent and, polled, to wait
    // until it appears.
    template <typename T>
    static T *find(HistoryView &view, int row, int column, const char *name)
    {
        QWidget *w = cell(view, row, column);
        return w ? w->findChild<T *>(name) : nullptr;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    QList<QList<QUrl>> revealed;
    // Stands in for opening the file manager: each call appends one list, so the size of
    // `revealed` counts the calls.
    RevealFiles recordReveal = [this](const QList<QUrl> &files) { revealed << files; };
};

TEST_F(HistoryViewTest, AnEmptyHistoryShowsTheEmptyStateUntilARunIsRecorded)
{
    // Nothing has been written at this path yet, so the history starts without a file.
    History history(path());
    HistoryView view(history, service, recordReveal);
    EXPECT_EQ(view.windowTitle(), "History");
    EXPECT_FALSE(view.showsTable());
    EXPECT_EQ(view.emptyState()->title(), "Nothing yet");
    EXPECT_EQ(view.emptyState()->symbol(), "clock");
    EXPECT_EQ(view.emptyState()->description(),
              "Files the vesk chews show up here, with their redacted copies and live links.");
    EXPECT_EQ(view.clearAction()->text(), "Clear History");
    EXPECT_FALSE(view.clearAction()->isEnabled());

    BatchItem item;
    item.id = QUuid::createUuid();
    item.file.filename = "notes.pdf";
    item.file.url = QUrl::fromLocalFile("/in/notes.pdf");
    OpState done;
    done.status = OpState::Status::done;
    done.result = OpResult(OpResult::Summarise{"short"});
    item.ops.emplace(Operation::summarise, done);
    // No event loop runs between this call and the checks below, so the view has to follow the
    // recorded run before `record` returns.
    history.record({item}, QDateTime::currentDateTimeUtc());

    EXPECT_TRUE(view.showsTable());
    EXPECT_TRUE(view.clearAction()->isEnabled());
    ASSERT_EQ(view.table()->topLevelItemCount(), 1);
    EXPECT_EQ(view.table()->topLevelItem(0)->text(HistoryView::fileColumn), "notes.pdf");
}

// While the file is read (a long history takes seconds) the list says it is reading, not that it
// is empty, and offers nothing to clear; the rows come once it is read.
TEST_F(HistoryViewTest, AHistoryBeingReadSaysSoUntilItsRowsCome)
{
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(entry(QString("Quarterly report %1.pdf").arg(i), {Operation::extract, Operation::summarise}));
    Files::writeAtomically(path(), Json::encode(entries, Json::KeyStyle::asIs));
    History history(path(), History::Reading::inBackground);
    HistoryView view(history, service, recordReveal);
    // Holds because nothing since the construction has waited for the reading to end.
    ASSERT_FALSE(history.isRead());
    EXPECT_FALSE(view.showsTable());
    // The view is never shown in this test, so `isVisible` would be false for all its children;
    // `isVisibleTo` asks whether the panel would show if the view did.
    EXPECT_TRUE(view.readingState()->isVisibleTo(&view));
    EXPECT_FALSE(view.emptyState()->isVisibleTo(&view)) << "a history being read is not empty";
    EXPECT_EQ(view.readingState()->title(), "Reading the history\u2026");
    EXPECT_FALSE(view.clearAction()->isEnabled());

    // Drawn over a history long enough to be still reading while the look is switched.
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOTS");
    // Skipped in an ordinary run. With VESK_SCREENSHOTS set to a folder, two sizes in two looks
    // give four pictures, such as history-reading-1024x700-dark.png.
    if (!folder.isEmpty()) {
        std::vector<HistoryEntry> many;
        for (int i = 0; i < 30000; ++i)
            many.push_back(entry(QString("Scan %1.pdf").arg(i), {Operation::extract}));
        const QString longFile = dir.filePath("long-history.json");
        Files::writeAtomically(longFile, Json::encode(many, Json::KeyStyle::asIs));
        // Declared before `page`, so the page and the view it owns are destroyed first and the
        // view never outlives the history it refers to.
        History longHistory(longFile, History::Reading::inBackground);
        // On the window's own page colour, as the main window shows its screens.
        QWidget page;
        Kit::setFill(&page, Brand::Surface::background);
        auto *pageLayout = new QVBoxLayout(&page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *shown = new HistoryView(longHistory, service, recordReveal, &page);
        pageLayout->addWidget(shown);
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            for (const bool dark : {false, true}) {
                Brand::showAppearance(dark ? Brand::Appearance::dark : Brand::Appearance::light);
                page.resize(size);
                page.show();
                QCoreApplication::processEvents();
                EXPECT_TRUE(page.grab().save(QDir(folder).filePath(
                    QString("history-reading-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
            }
        }
        // The look is switched for the application and not for this page alone, so it is put back
        // to light before other tests compare colours.
        Brand::showAppearance(Brand::Appearance::light);
    }

    // Waiting this way keeps the event loop running. The minute is an upper limit; the wait ends
    // as soon as the history is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.isRead(); }, 60000));
    EXPECT_TRUE(view.showsTable());
    // All 40 rows are expected without scrolling, which needs a page of at least 40 rows.
    EXPECT_EQ(view.table()->topLevelItemCount(), 40);
    EXPECT_TRUE(view.clearAction()->isEnabled());
}

TEST_F(HistoryViewTest, RowsShowWhatWasDoneWhatFailedAndTheLinkState)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto history = historyWith({
        entry("live.pdf", {Operation::extract, Operation::chunk, Operation::share}, {}, link(now.addDays(1))),
        entry("broken.pdf", {}, {Operation::summarise, Operation::piiRedact}),
        entry("sunk.pdf", {Operation::share}, {}, link(now.addDays(-1), true)),
        entry("expired.pdf", {Operation::share}, {Operation::extract}, link(now.addSecs(-5))),
    });
    HistoryView view(*history, service, recordReveal);
    QTreeWidget *table = view.table();
    ASSERT_EQ(table->topLevelItemCount(), 4);
    EXPECT_EQ(table->headerItem()->text(0), "File");
    EXPECT_EQ(table->headerItem()->text(1), "When");
    EXPECT_EQ(table->headerItem()->text(2), "Did");
    EXPECT_EQ(table->headerItem()->text(3), "Link");

    // The full text is compared because the shown text may be shortened to fit the column's width.
    EXPECT_EQ(find<ElidedLabel>(view, 0, HistoryView::didColumn, "did")->fullText(), QString("Extract, Chunk and Share"));
    EXPECT_EQ(find<QLabel>(view, 0, HistoryView::didColumn, "failed"), nullptr);
    EXPECT_NE(find<QToolButton>(view, 0, HistoryView::linkColumn, "sink"), nullptr);
    EXPECT_NE(find<CopyButton>(view, 0, HistoryView::linkColumn, "copy"), nullptr);

    EXPECT_EQ(find<ElidedLabel>(view, 1, HistoryView::didColumn, "did")->fullText(), "");
    QLabel *failed = find<QLabel>(view, 1, HistoryView::didColumn, "failed");
    EXPECT_EQ(failed->text(), " · 2 failed");
    EXPECT_EQ(failed->palette().color(failed->foregroundRole()), Brand::color(Brand::Surface::warning));
    // The cell must still hold a widget, only one without children: a missing widget would be a
    // null pointer here.
    EXPECT_EQ(cell(view, 1, HistoryView::linkColumn)->findChildren<QWidget *>().size(), 0) << "no link, empty cell";

    // This link is both revoked and a day past its expiry, so being sunk takes precedence over
    // being expired.
    EXPECT_EQ(find<QLabel>(view, 2, HistoryView::linkColumn, "state")->text(), "Sunk");
    EXPECT_EQ(find<QLabel>(view, 3, HistoryView::linkColumn, "state")->text(), "Expired");
    EXPECT_EQ(find<QLabel>(view, 3, HistoryView::didColumn, "failed")->text(), " · 1 failed");
}

TEST_F(HistoryViewTest, ANarrowDidColumnEndsInAnEllipsisWithTheWholeListInItsTooltip)
{
    auto history = historyWith({entry("report.pdf", {Operation::extract, Operation::chunk, Operation::summarise,
                                                     Operation::piiDetect, Operation::piiRedact, Operation::share},
                                      {Operation::chat})});
    HistoryView view(*history, service, recordReveal);
    // Shortening depends on the width the label really gets, so the view is made narrow, shown and
    // laid out before the text is read.
    view.resize(520, 200);
    view.show();
    QApplication::processEvents();
    auto *did = find<ElidedLabel>(view, 0, HistoryView::didColumn, "did");
    ASSERT_NE(did, nullptr);
    EXPECT_TRUE(did->text().endsWith(QChar(0x2026))) << did->text().toStdString();
    EXPECT_EQ(did->toolTip(), did->fullText());
    // What failed stays in sight after it.
    QLabel *failed = find<QLabel>(view, 0, HistoryView::didColumn, "failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_LE(failed->geometry().right(), cell(view, 0, HistoryView::didColumn)->width());
    // The label keeps at least its preferred width, so the list of operations gives up the space
    // and the failed count is not cut.
    EXPECT_GE(failed->width(), failed->sizeHint().width());
}

TEST_F(HistoryViewTest, CopyPutsTheLinkOnTheClipboard)
{
    auto history = historyWith({entry("live.pdf", {Operation::share}, {}, link(QDateTime::currentDateTimeUtc().addDays(1)))});
    HistoryView view(*history, service, recordReveal);
    CopyButton *copy = find<CopyButton>(view, 0, HistoryView::linkColumn, "copy");
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://vesk.example/s/abc");
    EXPECT_TRUE(copy->copied());
}

TEST_F(HistoryViewTest, SinkRevokesOnTheServiceAndMarksTheLinkSunkEvenWhenTheServiceFails)
{
    for (bool serviceFails : {false, true}) {
        SCOPED_TRACE(serviceFails);
        const HistoryEntry live = entry("live.pdf", {Operation::share}, {}, link(QDateTime::currentDateTimeUtc().addDays(1)));
        // Written afresh in each pass, so the second pass starts with a live link and not with the
        // one sunk in the first.
        auto history = historyWith({live});
        QStringList revoked;
        service->on_revokeShare = [&](QString documentId, QString shareId, std::stop_token) -> QCoro::Task<void> {
            // Noted before the throw, so both passes expect exactly one call.
            revoked << documentId + "/" + shareId;
            if (serviceFails)
                throw VeskError::offline();
            // Makes the lambda a coroutine, so the exception above is carried in the task to
            // whoever awaits it; without it the throw would leave the call itself.
            co_return;
        };
        HistoryView view(*history, service, recordReveal);
        find<QToolButton>(view, 0, HistoryView::linkColumn, "sink")->click();

        // The revoke is asynchronous, so the row is polled until its "state" label appears. It is
        // looked up again each time, as the row's widgets may be replaced.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>(view, 0, HistoryView::linkColumn, "state") != nullptr; }, 30000));
        QLabel *state = find<QLabel>(view, 0, HistoryView::linkColumn, "state");
        EXPECT_EQ(state->text(), "Sunk");
        EXPECT_EQ(revoked, QStringList{"doc-1/share-1"});
        history->waitForWrites();
        EXPECT_TRUE(History(path()).entries().at(0).link->revoked) << "the revoked flag is saved";
    }
}

TEST_F(HistoryViewTest, RowMenuRevealsExistingOutputsAndRemovesRows)
{
    QFile kept(dir.filePath("a_redacted.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QUrl keptUrl = QUrl::fromLocalFile(kept.fileName());
    const QUrl goneUrl = QUrl::fromLocalFile(dir.filePath("gone_redacted.pdf"));
    // The missing file comes first, so taking just the first output would not pass.
    const HistoryEntry withOutputs = entry("a.pdf", {Operation::piiRedact}, {}, std::nullopt, {goneUrl, keptUrl});
    const HistoryEntry outputsGone = entry("b.pdf", {Operation::piiRedact}, {}, std::nullopt, {goneUrl});
    auto history = historyWith({withOutputs, outputsGone});
    HistoryView view(*history, service, recordReveal);

    auto actions = [&](const QSet<QUuid> &ids) {
        // The menu owns its actions, so it is handed back together with the list; destroying it
        // here would leave the list with dangling pointers.
        std::unique_ptr<QMenu> menu(view.rowMenu(ids));
        QList<QAction *> list = menu->actions();
        EXPECT_EQ(list.size(), 2);
        EXPECT_EQ(list[0]->text(), "Show Outputs in Files");
        EXPECT_EQ(list[1]->text(), "Remove from History");
        return std::make_pair(std::move(menu), list);
    };

    {
        auto [menu, list] = actions({withOutputs.id});
        EXPECT_TRUE(list[0]->isEnabled());
        list[0]->trigger();
        ASSERT_EQ(revealed.size(), 1);
        EXPECT_EQ(revealed[0], QList<QUrl>{keptUrl}) << "files that are gone are left out";
    }
    {
        auto [menu, list] = actions({outputsGone.id});
        EXPECT_FALSE(list[0]->isEnabled());
        EXPECT_TRUE(list[1]->isEnabled());
    }
    {
        // Outside the rows: nothing to show, nothing removed.
        auto [menu, list] = actions({});
        EXPECT_FALSE(list[0]->isEnabled());
        list[1]->trigger();
        EXPECT_EQ(view.table()->topLevelItemCount(), 2);
    }
    {
        // Comes last, as the blocks before it count on both rows being there.
        auto [menu, list] = actions({withOutputs.id});
        list[1]->trigger();
        ASSERT_EQ(view.table()->topLevelItemCount(), 1);
        EXPECT_EQ(view.table()->topLevelItem(0)->text(HistoryView::fileColumn), "b.pdf");
        history->waitForWrites();
        EXPECT_EQ(History(path()).entries().size(), 1u);
    }
}

// A long history opens at once: its rows are made a page at a time, the next when the list is
// scrolled to its end, and a change keeps the rows made so far.
TEST_F(HistoryViewTest, ALongHistoryMakesItsRowsAPageAtATimeAsTheListIsScrolled)
{
    // Two and a half pages: with 100 rows a page this is 250 entries, and the table goes from 100
    // rows to 200 and then, with one entry removed, to 249.
    const int count = 5 * HistoryView::rowsPerPage / 2;
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(entry(QStringLiteral("scan-%1.pdf").arg(i), {Operation::extract}));
    auto history = historyWith(entries);
    HistoryView view(*history, service, recordReveal);
    view.resize(1024, 700);
    view.show();
    QApplication::processEvents();
    QTreeWidget *table = view.table();
    ASSERT_EQ(table->topLevelItemCount(), HistoryView::rowsPerPage);
    EXPECT_EQ(table->topLevelItem(0)->text(HistoryView::fileColumn), "scan-0.pdf");

    // Jumps to the end of the rows made so far and tells whether more were added within the time
    // limit.
    const auto scrollToTheEnd = [&] {
        const int before = table->topLevelItemCount();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        return QTest::qWaitFor([&] { return table->topLevelItemCount() > before; }, 30000);
    };
    ASSERT_TRUE(scrollToTheEnd());
    EXPECT_EQ(table->topLevelItemCount(), 2 * HistoryView::rowsPerPage);

    history->remove(entries[0].id);
    EXPECT_EQ(table->topLevelItemCount(), 2 * HistoryView::rowsPerPage) << "a change keeps the rows made";
    EXPECT_EQ(table->topLevelItem(0)->text(HistoryView::fileColumn), "scan-1.pdf");
    // The last row has its cell widgets too, not just its text.
    ASSERT_NE(find<ElidedLabel>(view, 2 * HistoryView::rowsPerPage - 1, HistoryView::didColumn, "did"), nullptr);

    ASSERT_TRUE(scrollToTheEnd());
    ASSERT_EQ(table->topLevelItemCount(), count - 1) << "the oldest run is reached";
    // Removing the first entry moved the others up by one, so with 250 entries row 248 holds
    // scan-249.pdf.
    EXPECT_EQ(table->topLevelItem(count - 2)->text(HistoryView::fileColumn), QStringLiteral("scan-%1.pdf").arg(count - 1));
}

TEST_F(HistoryViewTest, ClearHistoryEmptiesItAtOnce)
{
    auto history = historyWith({entry("a.pdf", {Operation::extract}), entry("b.pdf", {Operation::extract})});
    HistoryView view(*history, service, recordReveal);
    ASSERT_TRUE(view.clearAction()->isEnabled());
    view.clearAction()->trigger();
    EXPECT_FALSE(view.showsTable());
    EXPECT_FALSE(view.clearAction()->isEnabled());
    history->waitForWrites();
    EXPECT_TRUE(History(path()).entries().empty());
    // Neither entry has a link, and clearing them makes no call to the service.
    EXPECT_TRUE(service->calls.isEmpty());
}

} // namespace

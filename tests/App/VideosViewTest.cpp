/*
 * Tests of the screen that lists background video jobs, with its refreshes, downloads and cancels.
 * A test sets the handlers of a fake service, shows a view over the job list and runs the event
 * loop until the view, the fetch count or the recorded reveals reach the expected state. Handlers
 * that park their answer let a test look at a download halfway or bring answers in the wrong
 * order. The last test puts the same screen over the root model instead of the fake service's
 * list.
 */
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Screens/EmptyStateView.h"
#include "File_Veskaroon/Screens/VideoJobList.h"
#include "File_Veskaroon/Screens/VideosView.h"

#include "Base/Async.h"
#include "FakeVeskService.h"
#include "ServiceClient/VeskError.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace std::chrono_literals;

// The progress of 0.425 is shown as 43%, so it also covers rounding. A finished job gets one
// result part and a result name, such as a_redacted.mp4 for the id a, which a download uses.
VideoJob job(const QString &id, JobStatus status, const QString &kind = "video-redact")
{
    VideoJob j;
    j.id = id;
    j.kind = kind;
    j.status = status;
    j.filename = id + ".mp4";
    j.progress = 0.425;
    if (status == JobStatus::done) {
        j.resultParts = 1;
        j.resultName = id + "_redacted.mp4";
    }
    return j;
}

// Lets tasks that were cancelled (a closed screen's refresh loop) wind down.
void settle()
{
    // One turn may not be enough, as a task that wakes up can queue more work; twenty turns of up
    // to 5 ms each give a chain of such steps time to finish.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done` holds, for a generous while.
template <typename F>
bool waitUntil(F done)
{
    return QTest::qWaitFor(done, 30000);
}

// Members are destroyed in reverse order, so the job list goes before the service and the folder
// it was built with.
class VideosViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers with whatever served holds at that moment, so a test changes the next fetch by
        // assigning to it. A test that sets its own on_jobs also loses the counting.
        service->on_jobs = [this](std::stop_token) -> QCoro::Task<std::vector<VideoJob>> {
            ++fetches;
            co_return std::vector<VideoJob>(served); // a copy: co_return of a member would move from it
        };
    }

    // The refresh loop of a view that went away ends on the next turn of the event loop.
    void TearDown() override { settle(); }

    // Builds the list on first use and then returns the same one, so the view and the test's own
    // checks share it. After jobs.reset() the next call makes a new one.
    VideoJobList &list()
    {
        if (!jobs)
            jobs = std::make_unique<VideoJobList>(VideoJobRunner::standard(service), QUrl::fromLocalFile(dir.path()));
        return *jobs;
    }

    static QWidget *row(VideosView &view, int i) { return view.list()->itemWidget(view.list()->topLevelItem(i), 0); }
    // Looks up a row's child by its object name. The result is null when the row has no widget or
    // no such child.
    template <typename T>
    static T *find(VideosView &view, int i, const char *name)
    {
        QWidget *w = row(view, i);
        return w ? w->findChild<T *>(name) : nullptr;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    std::vector<VideoJob> served;
    int fetches = 0;
    std::unique_ptr<VideoJobList> jobs;
    QList<QList<QUrl>> revealed;
    RevealFiles recordReveal = [this](const QList<QUrl> &files) { revealed << files; };
};

TEST_F(VideosViewTest, ShowingTheScreenFetchesTheVideoJobsAndShowsOneRowEach)
{
    // Six jobs go in and five rows come out: the finetune job is not a video job, so it gets no
    // row.
    served = {job("a", JobStatus::running), job("tune", JobStatus::running, "finetune"), job("b", JobStatus::done),
              job("c", JobStatus::failed), job("d", JobStatus::queued), job("e", JobStatus::cancelled)};
    served[3].error = "The file was too long";
    VideosView view(list(), recordReveal);
    EXPECT_EQ(view.windowTitle(), "Videos");
    EXPECT_EQ(view.refreshAction()->text(), "Refresh");
    EXPECT_FALSE(view.showsList());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.list()->topLevelItemCount() == 5; }));
    EXPECT_TRUE(view.showsList());

    struct Expected {
        const char *filename;
        QString status;
        const char *button; // object name, or nothing
    };
    const Expected expected[] = {
        {"a.mp4", "Working on it… 43%", "cancel"}, {"b.mp4", "Ready", "download"},
        {"c.mp4", "The file was too long", nullptr}, {"d.mp4", "Next in the queue", "cancel"},
        {"e.mp4", "Cancelled", nullptr},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(find<QLabel>(view, i, "filename")->text(), expected[i].filename);
        EXPECT_EQ(find<QLabel>(view, i, "status")->text(), expected[i].status);
        const QList<QPushButton *> buttons = row(view, i)->findChildren<QPushButton *>();
        if (expected[i].button) {
            ASSERT_EQ(buttons.size(), 1);
            EXPECT_EQ(buttons[0]->objectName(), expected[i].button);
            EXPECT_EQ(buttons[0]->text(), QString(expected[i].button) == "cancel" ? "Cancel" : "Download");
        } else {
            EXPECT_TRUE(buttons.isEmpty());
        }
    }
    // A failed job shows its own error sentence as its status, in the warning colour.
    QLabel *failed = find<QLabel>(view, 2, "status");
    EXPECT_EQ(failed->palette().color(failed->foregroundRole()), Brand::color(Brand::Surface::warning));
}

TEST_F(VideosViewTest, WithoutJobsTheEmptyStateShowsAndTheListIsFetchedEveryMinute)
{
    VideosView view(list(), recordReveal);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return fetches == 1; }));
    EXPECT_FALSE(view.showsList());
    EXPECT_EQ(view.emptyState()->title(), "No videos");
    EXPECT_EQ(view.emptyState()->symbol(), "film.stack");
    EXPECT_EQ(view.emptyState()->description(),
              "Videos you redact are worked on in the background, and kept here for a day.");
    // The pause depends on whether a job is still moving: one uploading job next to a finished one
    // brings it down from 60 to 5 seconds, while done and failed jobs leave it at a minute.
    EXPECT_EQ(VideosView::refreshPause(list()), 60000ms);
    list().setJobs({job("a", JobStatus::done), job("b", JobStatus::uploading)});
    EXPECT_EQ(VideosView::refreshPause(list()), 5000ms);
    list().setJobs({job("a", JobStatus::done), job("b", JobStatus::failed)});
    EXPECT_EQ(VideosView::refreshPause(list()), 60000ms);
}

TEST_F(VideosViewTest, LeavingAndComingBackFetchesAtOnce)
{
    VideosView view(list(), recordReveal);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return fetches == 1; }));
    view.hide();
    view.show();
    // The wait gives up after 30 seconds and the pause without jobs is 60, so the second fetch
    // can't be the regular refresh; it has to come from showing the view again.
    EXPECT_TRUE(waitUntil([&] { return fetches == 2; }));
}

TEST_F(VideosViewTest, ADownloadWritesAFreeNameRevealsItAndBlocksOtherDownloads)
{
    served = {job("a", JobStatus::done), job("b", JobStatus::done), job("c", JobStatus::running)};
    // An empty file already holds the result's name, so the download must pick another: a_redacted
    // 2.mp4, with the number before the extension.
    QFile taken(QDir(dir.path()).filePath("a_redacted.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    std::optional<Async::Completion<QByteArray>> part;
    // The part stays unanswered until the test resolves it, which holds the download open while
    // the buttons are checked.
    service->on_jobResultPart = [&](QString, qint64, std::stop_token) -> QCoro::Task<QByteArray> {
        auto park = [&part](Async::Completion<QByteArray> done) { part = done; };
        co_return co_await Async::awaitCallback<QByteArray>(std::move(park));
    };
    VideosView view(list(), recordReveal);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.list()->topLevelItemCount() == 3; }));

    find<QPushButton>(view, 0, "download")->click();
    ASSERT_TRUE(waitUntil([&] { return part.has_value(); }));
    // busy() gives the id of the job being downloaded. That row's button changes its text, the
    // other download is merely disabled, and cancelling a running job stays possible.
    EXPECT_EQ(view.busy(), "a");
    EXPECT_EQ(find<QPushButton>(view, 0, "download")->text(), "Downloading…");
    EXPECT_FALSE(find<QPushButton>(view, 0, "download")->isEnabled());
    EXPECT_EQ(find<QPushButton>(view, 1, "download")->text(), "Download");
    EXPECT_FALSE(find<QPushButton>(view, 1, "download")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(view, 2, "cancel")->isEnabled());

    part->resolve(QByteArray("video bytes"));
    ASSERT_TRUE(waitUntil([&] { return !view.busy(); }));
    const QString written = QDir(dir.path()).filePath("a_redacted 2.mp4");
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], QList<QUrl>{QUrl::fromLocalFile(written)});
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "video bytes");
    EXPECT_TRUE(find<QPushButton>(view, 1, "download")->isEnabled());
    EXPECT_FALSE(view.error());
}

TEST_F(VideosViewTest, TheDownloadButtonShowsHowFarTheDownloadIs)
{
    VideoJob four = job("a", JobStatus::done);
    four.resultParts = 4;
    served = {four};
    // Each request for a part adds its own completion. The next part is asked for after the one
    // before has arrived, so the size tells how far the download has come.
    std::vector<Async::Completion<QByteArray>> parts;
    service->on_jobResultPart = [&](QString, qint64, std::stop_token) -> QCoro::Task<QByteArray> {
        auto park = [&parts](Async::Completion<QByteArray> done) { parts.push_back(done); };
        co_return co_await Async::awaitCallback<QByteArray>(std::move(park));
    };
    VideosView view(list(), recordReveal);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.list()->topLevelItemCount() == 1; }));
    find<QPushButton>(view, 0, "download")->click();
    ASSERT_TRUE(waitUntil([&] { return parts.size() == 1; }));
    EXPECT_EQ(find<QPushButton>(view, 0, "download")->text(), "Downloading…");
    parts[0].resolve(QByteArray("p0"));
    ASSERT_TRUE(waitUntil([&] { return parts.size() == 2; }));
    // One of four parts is 0.25. Before the first part arrives the button shows no percentage at
    // all.
    EXPECT_DOUBLE_EQ(view.downloadFraction(), 0.25);
    EXPECT_EQ(find<QPushButton>(view, 0, "download")->text(), "Downloading… 25%");
    parts[1].resolve(QByteArray("p1"));
    ASSERT_TRUE(waitUntil([&] { return parts.size() == 3; }));
    EXPECT_EQ(find<QPushButton>(view, 0, "download")->text(), "Downloading… 50%");
    parts[2].resolve(QByteArray("p2"));
    ASSERT_TRUE(waitUntil([&] { return parts.size() == 4; }));
    parts[3].resolve(QByteArray("p3"));
    ASSERT_TRUE(waitUntil([&] { return !view.busy(); }));
    EXPECT_EQ(find<QPushButton>(view, 0, "download")->text(), "Download");
    ASSERT_EQ(revealed.size(), 1);
}

TEST_F(VideosViewTest, AFailedDownloadShowsItsSentenceUntilTheNextDownloadStarts)
{
    served = {job("a", JobStatus::done)};
    bool fail = true;
    service->on_jobResultPart = [&](QString, qint64, std::stop_token) -> QCoro::Task<QByteArray> {
        if (fail)
            throw VeskError::http(404, "The result is gone.");
        co_return QByteArray("ok");
    };
    VideosView view(list(), recordReveal);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.list()->topLevelItemCount() == 1; }));
    find<QPushButton>(view, 0, "download")->click();
    ASSERT_TRUE(waitUntil([&] { return view.error().has_value(); }));
    EXPECT_EQ(*view.error(), VeskError::http(404, "The result is gone.").description());
    EXPECT_EQ(view.errorLabel()->text(), *view.error());
    EXPECT_FALSE(view.errorLabel()->isHidden());
    EXPECT_FALSE(view.busy());
    EXPECT_TRUE(revealed.isEmpty());

    view.refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return fetches >= 2; }));
    EXPECT_TRUE(view.error().has_value()) << "a refresh keeps the error";

    fail = false;
    find<QPushButton>(view, 0, "download")->click();
    ASSERT_TRUE(waitUntil([&] { return revealed.size() == 1; }));
    EXPECT_FALSE(view.error());
    EXPECT_TRUE(view.errorLabel()->isHidden());
}

TEST_F(VideosViewTest, CancelAsksTheServiceAndRefreshesEvenWhenItFails)
{
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        served = {job("a", JobStatus::running)};
        fetches = 0;
        QStringList cancelled;
        service->on_cancelJob = [&](QString id, std::stop_token) -> QCoro::Task<VideoJob> {
            cancelled << id;
            if (offline)
                throw VeskError::offline();
            served = {job("a", JobStatus::cancelled)};
            co_return VideoJob(served[0]);
        };
        // A new list for each round: the old one already holds job a, so the wait for one row
        // could pass before this round's fetch.
        jobs.reset();
        VideosView view(list(), recordReveal);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.list()->topLevelItemCount() == 1; }));
        find<QPushButton>(view, 0, "cancel")->click();
        // One fetch comes from showing the screen and one follows the cancel, also when the cancel
        // itself failed.
        ASSERT_TRUE(waitUntil([&] { return fetches == 2; }));
        EXPECT_EQ(cancelled, QStringList{"a"});
        EXPECT_EQ(find<QLabel>(view, 0, "status")->text(), offline ? "Working on it… 43%" : "Cancelled");
    }
}

TEST_F(VideosViewTest, TheListKeepsItsJobsOnAFailedFetchAndNeverTakesAnOlderAnswer)
{
    list().setJobs({job("kept", JobStatus::done)});
    service->on_jobs = [](std::stop_token) -> QCoro::Task<std::vector<VideoJob>> {
        // The co_return below is not reached, but it makes the lambda a coroutine, so the error
        // surfaces when the task is awaited rather than when the lambda is called.
        throw VeskError::offline();
        co_return {};
    };
    Async::syncWait(list().refresh());
    ASSERT_EQ(list().jobs().size(), 1u);
    EXPECT_EQ(list().jobs()[0].id, "kept");

    // Two fetches overlap; the first answers last and is dropped.
    std::deque<Async::Completion<std::vector<VideoJob>>> pending;
    service->on_jobs = [&](std::stop_token) -> QCoro::Task<std::vector<VideoJob>> {
        co_return co_await Async::awaitCallback<std::vector<VideoJob>>(
            [&](Async::Completion<std::vector<VideoJob>> done) { pending.push_back(done); });
    };
    Async::detach(list().refresh());
    Async::detach(list().refresh());
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 2; }));
    pending[1].resolve({job("new", JobStatus::running)});
    ASSERT_TRUE(waitUntil([&] { return list().jobs().at(0).id == "new"; }));
    pending[0].resolve({job("old", JobStatus::running)});
    // There is no state to wait for when an answer must be dropped, so these turns give it time to
    // arrive before the list is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(list().jobs().at(0).id, "new");

    // Signing out empties the list, and a fetch under way does not fill it again.
    pending.clear();
    // With pending emptied above, this fetch is again index 0. The list is cleared while the fetch
    // is open, so its answer arrives too late to count.
    Async::detach(list().refresh());
    ASSERT_TRUE(waitUntil([&] { return pending.size() == 1; }));
    list().clear();
    pending[0].resolve({job("late", JobStatus::running)});
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(list().jobs().empty());
}

} // namespace

// Over the root model the screen shows the model's list and refreshes it through the model.
#include "AppModelFixture.h"

namespace {

class VideosOverAppModel : public appmodel_test::AppModelFixture {
protected:
    void TearDown() override
    {
        // The screen's refresh loop has to wind down before the base class tears down its own
        // setup, so the order of these two calls matters.
        settle();
        AppModelFixture::TearDown();
    }
};

TEST_F(VideosOverAppModel, TheScreenFollowsTheRootModelsList)
{
    makeModel(QString("key"));
    // Built from the model instead of a runner and a folder, the list starts empty and fills when
    // the screen is shown.
    VideoJobList jobs(*model);
    EXPECT_TRUE(jobs.jobs().empty());
    VideosView view(jobs, [](const QList<QUrl> &) {});
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.list()->topLevelItemCount() == 2; }, appmodel_test::patience));
    EXPECT_EQ(requestsTo("GET /api/v1/jobs"), 1u);
    ASSERT_EQ(jobs.jobs().size(), 2u);
    EXPECT_EQ(jobs.jobs()[0].id, "v1");
    EXPECT_EQ(jobs.jobs()[1].id, "v2");
    EXPECT_EQ(jobs.outputs(), model->outputs());
    QWidget *row = view.list()->itemWidget(view.list()->topLevelItem(0), 0);
    ASSERT_NE(row->findChild<QPushButton *>("cancel"), nullptr);
}

} // namespace

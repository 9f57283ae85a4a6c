/*
 * Drives the runner against a scripted service and compares the calls, pauses and errors that come
 * out. Starting a job goes from creating it through uploading its parts to starting it, and a
 * failure or stop after creation must cancel it. Watching polls the job, passes each one received
 * to a callback and ends by status. The service handlers have to be in place before either begins.
 * The last tests check the status texts and the filter for active jobs without a service.
 */
#include "VeskCore/FinetuneRunner.h"

#include "RunnerFixture.h"

namespace {

class FinetuneRunnerTest : public RunnerFixture {
protected:
    // Polls are 15 seconds apart and a failing call gets three more tries, as the watch cases
    // show. Each call makes a new runner, but the recorded pauses belong to the fixture and carry
    // on.
    FinetuneRunner runner() { return FinetuneRunner(service, recordingSleep(), 15s, 3); }

    // The 3 and 4 fit the ten-byte training file: parts of four bytes give "0123", "4567" and
    // "89".
    static VideoJob finetune(QString id, JobStatus status, double progress = 0)
    {
        VideoJob j = job(std::move(id), status, 3, 4);
        j.kind = QStringLiteral("finetune");
        j.progress = progress;
        return j;
    }

    // Ten bytes long, which is the size the create handler expects.
    QUrl trainingSet() { return QUrl::fromLocalFile(writeFile(QStringLiteral("training-1.jsonl"), "0123456789")); }

    // Scripts creating, starting and cancelling; uploading is left to each test. Call it first,
    // since a test that wants another answer overwrites a handler afterwards.
    void scriptJob()
    {
        service->on_createFinetuneJob = [](QString name, qint64 size, qint64 chunks, qint64 characters, bool keep,
                                           std::stop_token) -> QCoro::Task<VideoJob> {
            // These have to be EXPECT checks: an ASSERT leaves with a plain return, which a
            // coroutine can't contain.
            EXPECT_EQ(name, "My pond");
            EXPECT_EQ(size, 10);
            EXPECT_EQ(chunks, 7);
            EXPECT_EQ(characters, 1234);
            EXPECT_TRUE(keep);
            co_return finetune("f1", JobStatus::uploading);
        };
        service->on_startJobNotifying = [](QString id, bool notify, std::stop_token) -> QCoro::Task<VideoJob> {
            EXPECT_TRUE(notify);
            co_return finetune(id, JobStatus::queued);
        };
        service->on_cancelJob = [](QString id, std::stop_token) -> QCoro::Task<VideoJob> {
            co_return finetune(id, JobStatus::cancelled);
        };
    }

    // The numbers and flags match what the create and start handlers check. The progress function
    // may be empty, and the default token never asks to stop.
    QCoro::Task<VideoJob> start(std::function<void(double)> progress, std::stop_token token = {})
    {
        return runner().start(trainingSet(), "My pond", 7, 1234, true, true, std::move(progress), token);
    }
};

TEST_F(FinetuneRunnerTest, StartUploadsWithRetriesAndStartsTheJob)
{
    scriptJob();
    auto sent = std::make_shared<QByteArrayList>();
    // Shared because the lambda isn't mutable: it couldn't change a plain bool captured by value.
    auto failOnce = std::make_shared<bool>(true);
    service->on_uploadJobPart = [sent, failOnce](QString id, qint64 index, QByteArray data, std::stop_token) -> QCoro::Task<void> {
        EXPECT_EQ(id, "f1");
        // The second part fails once, before it is noted as sent, so the list below holds accepted
        // parts only.
        if (index == 1 && *failOnce) {
            *failOnce = false;
            throw VeskError::http(502, "bad gateway");
        }
        sent->push_back(data);
        co_return;
    };
    std::vector<double> fractions;
    const VideoJob started = Async::syncWait(start([&fractions](double f) { fractions.push_back(f); }));

    EXPECT_EQ(started.status, JobStatus::queued);
    EXPECT_EQ(*sent, (QByteArrayList{"0123", "4567", "89"}));
    // One failure costs one pause of a second, after which the same part is sent again.
    EXPECT_EQ(recorded(), std::vector<std::chrono::milliseconds>{1s});
    // Three reports for four upload attempts: progress counts the parts that arrived, not the
    // tries.
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(fractions[2], 1.0);
    EXPECT_EQ(service->calls.last(), "startJobNotifying");
    EXPECT_FALSE(service->calls.contains("cancelJob"));
}

TEST_F(FinetuneRunnerTest, CancelBetweenStepsCreatesNoJobOrCancelsTheOneMade)
{
    scriptJob();
    service->on_uploadJobPart = [](QString, qint64, QByteArray, std::stop_token) -> QCoro::Task<void> { co_return; };

    std::stop_source early;
    early.request_stop();
    // Stopped before anything was created, so there is no job to cancel and no call may go out.
    EXPECT_THROW(Async::syncWait(start({}, early.get_token())), Async::Cancelled);
    EXPECT_TRUE(service->calls.isEmpty()) << service->calls.join(", ").toStdString();

    std::stop_source later;
    // Progress is reported after the first part has arrived, so the stop falls between two parts.
    // The second part isn't sent, and the job already made is cancelled.
    EXPECT_THROW(Async::syncWait(start([&later](double) { later.request_stop(); }, later.get_token())), Async::Cancelled);
    EXPECT_EQ(service->calls, (QStringList{"createFinetuneJob", "uploadJobPart", "cancelJob"}));

    // A missing file is refused before anything is sent.
    service->calls.clear();
    EXPECT_THROW(Async::syncWait(runner().start(QUrl::fromLocalFile(dir.filePath("gone.jsonl")), "x", 1, 1, false, false, {})),
                 Files::FileError);
    EXPECT_TRUE(service->calls.isEmpty());
}

TEST_F(FinetuneRunnerTest, AFailedStartCancelsTheJobAndThrowsTheFirstError)
{
    scriptJob();
    service->on_uploadJobPart = [](QString, qint64, QByteArray, std::stop_token) -> QCoro::Task<void> { co_return; };
    service->on_startJobNotifying = [](QString, bool, std::stop_token) -> QCoro::Task<VideoJob> {
        throw VeskError::http(409, "Already started");
    };
    // Cancelling fails too. The caller must still get the 409 that caused it, not this offline
    // error from the clean-up.
    service->on_cancelJob = [](QString, std::stop_token) -> QCoro::Task<VideoJob> { throw VeskError::offline(); };
    try {
        Async::syncWait(start({}));
        FAIL() << "no error";
    } catch (const VeskError &error) {
        EXPECT_EQ(error, VeskError::http(409, "Already started"));
    }
    EXPECT_EQ(service->calls.last(), "cancelJob");
}

TEST_F(FinetuneRunnerTest, WatchPollsOnScheduleAndEndsByStatus)
{
    struct Case {
        // One reply per poll, in order; an error is thrown instead of returned.
        std::vector<std::variant<VideoJob, VeskError>> replies;
        std::vector<std::chrono::milliseconds> pauses;
        QString outcome; // "done", "cancelled" or the error's description
        // Counts the jobs passed to the callback, the final one included. Failed polls don't
        // count.
        int updates;
    };
    VideoJob failedQuietly = finetune("f1", JobStatus::failed);
    VideoJob failedLoudly = finetune("f1", JobStatus::failed);
    failedLoudly.error = "Out of memory";
    // In the first case, queued and running are each followed by 15s, the offline error by a 1s
    // retry, and done ends the watch: three pauses, three updates. In the second, the waits double
    // from 1s to 4s and the fourth error is thrown. A 404 isn't retried at all.
    const Case cases[] = {
        {{finetune("f1", JobStatus::queued), finetune("f1", JobStatus::running, 0.5), VeskError::offline(),
          finetune("f1", JobStatus::done)},
         {15s, 15s, 1s},
         "done",
         3},
        {{VeskError::http(502, "a"), VeskError::http(502, "b"), VeskError::http(502, "c"), VeskError::http(502, "d")},
         {1s, 2s, 4s},
         "d",
         0},
        {{VeskError::http(404, "Job not found")}, {}, "Job not found", 0},
        {{finetune("f1", JobStatus::running), failedQuietly}, {15s}, "The model couldn't be trained.", 2},
        {{failedLoudly}, {}, "Out of memory", 1},
        {{finetune("f1", JobStatus::uploading), finetune("f1", JobStatus::cancelled)}, {15s}, "cancelled", 2},
    };
    for (const Case &c : cases) {
        // The recorded pauses would otherwise pile up from case to case.
        pauses->clear();
        auto next = std::make_shared<std::size_t>(0);
        const auto replies = c.replies;
        service->on_job = [replies, next](QString, std::stop_token) -> QCoro::Task<VideoJob> {
            // Using at() makes a poll beyond the scripted replies throw, so a watch that doesn't
            // stop in time fails the test.
            const auto reply = replies.at((*next)++);
            if (const auto *error = std::get_if<VeskError>(&reply))
                throw *error;
            co_return std::get<VideoJob>(reply);
        };
        auto seen = std::make_shared<std::vector<VideoJob>>();
        auto update = [seen](VideoJob job) {
            seen->push_back(job);
            return noTask();
        };
        QString outcome;
        try {
            // The question mark stands for a watch that returned normally without being done; it
            // matches no expected outcome.
            outcome = Async::syncWait(runner().watch("f1", update)).status == JobStatus::done ? "done" : "?";
        } catch (const Async::Cancelled &) {
            outcome = "cancelled";
        } catch (const Error &error) {
            outcome = error.description();
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(recorded(), c.pauses) << c.outcome.toStdString();
        EXPECT_EQ(int(seen->size()), c.updates) << c.outcome.toStdString();
    }
}

TEST(FinetuneRunner, StatusLines)
{
    const auto line = [](JobStatus status, double progress, std::optional<QString> error = std::nullopt) {
        VideoJob j;
        j.status = status;
        j.progress = progress;
        j.error = std::move(error);
        return FinetuneRunner::statusLine(j);
    };
    // Each text begins exactly at its lower bound: 0.2699 still gives the first line and 0.27 the
    // next.
    const std::pair<double, QString> running[] = {
        {0.0, "Writing questions from your documents…"},
        {0.2699, "Writing questions from your documents…"},
        {0.27, "Waiting for a GPU…"},
        {0.28, "Starting a GPU and loading the model…"},
        {0.29, "Starting a GPU and loading the model…"},
        {0.5, "Training your model…"},
        {0.8, "Testing it on questions it hasn't seen…"},
        {0.82, "Packaging your model…"},
        {0.85, "Saving your model…"},
        {0.9, "Scoring it against the original…"},
        {1.0, "Scoring it against the original…"},
    };
    for (const auto &[p, text] : running)
        EXPECT_EQ(line(JobStatus::running, p), text) << p;
    EXPECT_EQ(line(JobStatus::uploading, 0.5), "Uploading your pond's text…");
    // Progress matters only while running: a queued job at 0.95 still waits for its turn.
    EXPECT_EQ(line(JobStatus::queued, 0.95), "Waiting for a turn…");
    EXPECT_EQ(line(JobStatus::done, 1), "Ready");
    EXPECT_EQ(line(JobStatus::failed, 0), "The model couldn't be trained.");
    // The job's own error replaces the general sentence.
    EXPECT_EQ(line(JobStatus::failed, 0, QString("No GPU")), "No GPU");
    EXPECT_EQ(line(JobStatus::cancelled, 0.3), "Cancelled");
}

TEST(FinetuneRunner, ActiveJobsAreOtherFinetunesStillUnderWay)
{
    const auto make = [](QString id, QString kind, JobStatus status) {
        VideoJob j;
        j.id = std::move(id);
        j.kind = std::move(kind);
        j.status = status;
        return j;
    };
    // Each job left out has one reason: b and g are of another kind, as case counts, c is still
    // uploading, d is done and f is in the set to leave out. The rest keep their order.
    const std::vector<VideoJob> jobs = {
        make("a", "finetune", JobStatus::running),   make("b", "video-redact", JobStatus::running),
        make("c", "finetune", JobStatus::uploading), make("d", "finetune", JobStatus::done),
        make("e", "finetune", JobStatus::queued),    make("f", "finetune", JobStatus::running),
        make("g", "Finetune", JobStatus::running),
    };
    const auto active = FinetuneRunner::activeJobs(jobs, {"f"});
    QStringList ids;
    for (const auto &j : active)
        ids << j.id;
    EXPECT_EQ(ids, (QStringList{"a", "e"}));
}

} // namespace

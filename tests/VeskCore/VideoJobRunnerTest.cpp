#include "VeskCore/VideoJobRunner.h"

#include "RunnerFixture.h"

namespace {

class VideoJobRunnerTest : public RunnerFixture {
protected:
    VideoJobRunner runner() { return VideoJobRunner(service, recordingSleep(), {2s, 3s, 5s}, 3); }

    VideoJobRunner::Progress recordProgress()
    {
        auto texts = progressTexts;
        return [texts](const QString &text) { texts->push_back(text); };
    }

    FileUpload video(const QByteArray &bytes)
    {
        return FileUpload::make(QUrl::fromLocalFile(writeFile(QStringLiteral("clip.mp4"), bytes)));
    }

    // Parts sent, by index and content.
    void recordUploads()
    {
        auto sent = uploads;
        service->on_uploadJobPart = [sent](QString, qint64 index, QByteArray data, std::stop_token) -> QCoro::Task<void> {
            sent->push_back({index, data});
            co_return;
        };
    }

    std::shared_ptr<QStringList> progressTexts = std::make_shared<QStringList>();
    std::shared_ptr<std::vector<std::pair<qint64, QByteArray>>> uploads =
        std::make_shared<std::vector<std::pair<qint64, QByteArray>>>();
};

TEST_F(VideoJobRunnerTest, UploadSendsThePartsTheJobAsksFor)
{
    recordUploads();
    const QByteArray bytes = "0123456789"; // 2.5 parts of 4 bytes
    Async::syncWait(runner().upload(video(bytes), job("j1", JobStatus::uploading, 3, 4), recordProgress()));

    ASSERT_EQ(uploads->size(), 3u);
    EXPECT_EQ((*uploads)[0], std::make_pair(qint64(0), QByteArray("0123")));
    EXPECT_EQ((*uploads)[1], std::make_pair(qint64(1), QByteArray("4567")));
    EXPECT_EQ((*uploads)[2], std::make_pair(qint64(2), QByteArray("89")));
    EXPECT_EQ(*progressTexts, (QStringList{"Uploading… 33%", "Uploading… 67%", "Uploading… 100%"}));
    EXPECT_TRUE(recorded().empty());

    // No parts: nothing is sent. A part past the end of the file is sent empty.
    uploads->clear();
    Async::syncWait(runner().upload(video(bytes), job("j2", JobStatus::uploading, 0, 4), {}));
    EXPECT_TRUE(uploads->empty());
    Async::syncWait(runner().upload(video("ab"), job("j3", JobStatus::uploading, 2, 4), {}));
    ASSERT_EQ(uploads->size(), 2u);
    EXPECT_EQ((*uploads)[1].second, QByteArray());
}

TEST_F(VideoJobRunnerTest, AnImpossiblePartPlanIsRefusedBeforeReading)
{
    recordUploads();
    const std::pair<qint64, qint64> plans[] = {{-1, 4}, {2, 0}, {2, -5}, {2, maxPartBytes + 1}, {qint64(1) << 40, maxPartBytes}};
    for (const auto &[parts, size] : plans) {
        EXPECT_THROW(Async::syncWait(runner().upload(video("abc"), job("j", JobStatus::uploading, parts, size), {})),
                     VeskError)
            << parts << " × " << size;
    }
    EXPECT_TRUE(uploads->empty());
}

TEST_F(VideoJobRunnerTest, ServerErrorsAreRetriedWithGrowingPausesOthersAreNot)
{
    struct Case {
        VeskError error;
        int failures;
        std::vector<std::chrono::milliseconds> pauses;
        bool succeeds;
    } cases[] = {
        {VeskError::http(503, "busy"), 4, {1s, 2s, 4s}, false},
        {VeskError::http(503, "busy"), 3, {1s, 2s, 4s}, true},
        {VeskError::offline(), 1, {1s}, true},
        {VeskError::http(404, "gone"), 1, {}, false},
        {VeskError::http(499, "odd"), 1, {}, false},
        {VeskError::unauthorized(), 1, {}, false},
    };
    for (const Case &c : cases) {
        pauses->clear();
        service = std::make_shared<FakeVeskService>();
        auto left = std::make_shared<int>(c.failures);
        const VeskError error = c.error;
        service->on_createVideoJob = [](QString, qint64, double, VideoJobOptions, std::stop_token) -> QCoro::Task<VideoJob> {
            co_return job("j1", JobStatus::uploading, 1, 8);
        };
        service->on_uploadJobPart = [left, error](QString, qint64, QByteArray, std::stop_token) -> QCoro::Task<void> {
            if ((*left)-- > 0)
                throw error;
            co_return;
        };
        service->on_startJob = [](QString, std::stop_token) -> QCoro::Task<VideoJob> { throw VeskError::http(409, "stop here"); };
        // The cancel's own failure never replaces the first error.
        service->on_cancelJob = [](QString, std::stop_token) -> QCoro::Task<VideoJob> { throw VeskError::offline(); };

        const VeskError expected = c.succeeds ? VeskError::http(409, "stop here") : c.error;
        try {
            Async::syncWait(runner().run(video("abc"), 1.5, {}, QUrl::fromLocalFile(dir.filePath("out")), {}));
            ADD_FAILURE() << "no error";
        } catch (const VeskError &thrown) {
            EXPECT_EQ(thrown, expected) << c.error.description().toStdString();
        }
        EXPECT_EQ(recorded(), c.pauses) << c.error.description().toStdString();
        EXPECT_EQ(service->calls.count("uploadJobPart"), qsizetype(c.pauses.size() + 1));
        EXPECT_EQ(service->calls.last(), "cancelJob");
    }
}

TEST_F(VideoJobRunnerTest, WaitFollowsThePollIntervalsAndAPollRetryIsNoWait)
{
    // The third poll fails once: its retry pause does not use up the interval that was due.
    const std::vector<std::variant<JobStatus, VeskError>> replies = {
        JobStatus::queued, JobStatus::running, VeskError::offline(), JobStatus::running, JobStatus::running,
        JobStatus::running, JobStatus::done,
    };
    auto next = std::make_shared<std::size_t>(0);
    service->on_job = [replies, next](QString id, std::stop_token) -> QCoro::Task<VideoJob> {
        const auto reply = replies.at((*next)++);
        if (const auto *error = std::get_if<VeskError>(&reply))
            throw *error;
        VideoJob j = job(id, std::get<JobStatus>(reply));
        j.progress = 0.5;
        co_return j;
    };
    const VideoJob finished = Async::syncWait(runner().wait("j1", recordProgress()));

    EXPECT_EQ(finished.status, JobStatus::done);
    EXPECT_EQ(recorded(), (std::vector<std::chrono::milliseconds>{2s, 3s, 1s, 5s, 5s, 5s}));
    EXPECT_EQ(*progressTexts, (QStringList{"Next in the queue", "Working on it… 50%", "Working on it… 50%",
                                           "Working on it… 50%", "Working on it… 50%", "Ready"}));
}

TEST_F(VideoJobRunnerTest, ResultNamesStayInsideTheFolder)
{
    const auto named = [](std::optional<QString> resultName, QString filename) {
        VideoJob j = job("j", JobStatus::done);
        j.resultName = std::move(resultName);
        j.filename = std::move(filename);
        return j;
    };
    const struct Case {
        VideoJob job;
        std::optional<QString> local;
        QString expected;
    } cases[] = {
        {named("clip_redacted.mp4", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named("../evil.mp4", "x.mp4"), "clip.mp4", "evil.mp4"},
        {named("/etc/passwd", "x.mp4"), "clip.mp4", "passwd"},
        {named("", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named("..", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named("a/.", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named("dir/", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named(QString("a") + QChar(0) + "b.mp4", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named("a\nb.mp4", "x.mp4"), "clip.mp4", "clip_redacted.mp4"},
        {named(std::nullopt, "clip.mov"), std::nullopt, "clip_redacted.mov"},
        {named(std::nullopt, "../../up/clip.mov"), std::nullopt, "clip_redacted.mov"},
        {named(std::nullopt, ".."), "clip.mp4", "clip_redacted.mp4"},
        {named("..", ".."), std::nullopt, "video_redacted.mp4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VideoJobRunner::resultFileName(c.job, c.local), c.expected) << c.expected.toStdString();
}

TEST_F(VideoJobRunnerTest, DownloadWritesUnderAFreeNameInsideTheFolder)
{
    service->on_jobResultPart = [](QString, qint64 index, std::stop_token) -> QCoro::Task<QByteArray> {
        co_return QByteArray(index == 0 ? "first-" : "second");
    };
    const QString outputs = dir.filePath("deep/Outputs");
    VideoJob finished = job("j1", JobStatus::done);
    finished.resultParts = 2;
    finished.resultName = "../evil.mp4";

    const QUrl first = Async::syncWait(runner().download(finished, QUrl::fromLocalFile(outputs), recordProgress()));
    EXPECT_EQ(first.toLocalFile(), QDir(outputs).filePath("evil.mp4"));
    EXPECT_EQ(readFile(first.toLocalFile()), "first-second");
    EXPECT_EQ(*progressTexts, (QStringList{"Downloading… 50%", "Downloading… 100%"}));
    EXPECT_EQ(entries(dir.filePath("deep")), QStringList{"Outputs"});

    // Taken names get a number; nothing is overwritten; no result without parts is still a file.
    const QUrl second = Async::syncWait(runner().download(finished, QUrl::fromLocalFile(outputs), {}));
    finished.resultParts = 0;
    const QUrl third = Async::syncWait(runner().download(finished, QUrl::fromLocalFile(outputs), {}));
    EXPECT_EQ(QFileInfo(second.toLocalFile()).fileName(), "evil 2.mp4");
    EXPECT_EQ(QFileInfo(third.toLocalFile()).fileName(), "evil 3.mp4");
    EXPECT_EQ(readFile(first.toLocalFile()), "first-second");
    EXPECT_EQ(readFile(third.toLocalFile()), "");
    EXPECT_EQ(entries(outputs), (QStringList{"evil 2.mp4", "evil 3.mp4", "evil.mp4"}));
}

TEST_F(VideoJobRunnerTest, AFailedOrCancelledDownloadLeavesNoFile)
{
    const QString outputs = dir.filePath("Outputs");
    VideoJob finished = job("j1", JobStatus::done);
    finished.resultParts = 3;

    service->on_jobResultPart = [](QString, qint64 index, std::stop_token) -> QCoro::Task<QByteArray> {
        if (index == 1)
            throw VeskError::http(404, "expired");
        co_return QByteArray("part");
    };
    EXPECT_THROW(Async::syncWait(runner().download(finished, QUrl::fromLocalFile(outputs), {})), VeskError);
    EXPECT_TRUE(entries(outputs).isEmpty()) << entries(outputs).join(", ").toStdString();

    service->on_jobResultPart = [](QString, qint64, std::stop_token) -> QCoro::Task<QByteArray> { co_return QByteArray("part"); };
    std::stop_source stop;
    VideoJobRunner::Progress stopAfterFirst = [&stop](const QString &) { stop.request_stop(); };
    EXPECT_THROW(Async::syncWait(runner().download(finished, QUrl::fromLocalFile(outputs), stopAfterFirst, std::nullopt,
                                                   stop.get_token())),
                 Async::Cancelled);
    EXPECT_TRUE(entries(outputs).isEmpty()) << entries(outputs).join(", ").toStdString();
}

TEST_F(VideoJobRunnerTest, RunTakesAVideoThroughTheWholeRoad)
{
    recordUploads();
    service->on_createVideoJob = [](QString filename, qint64 size, double duration, VideoJobOptions,
                                    std::stop_token) -> QCoro::Task<VideoJob> {
        EXPECT_EQ(filename, "clip.mp4");
        EXPECT_EQ(size, 6);
        EXPECT_EQ(duration, 12.5);
        co_return job("j1", JobStatus::uploading, 2, 3);
    };
    service->on_startJob = [](QString id, std::stop_token) -> QCoro::Task<VideoJob> { co_return job(id, JobStatus::queued); };
    struct Ending {
        JobStatus status;
        std::optional<QString> error;
        bool captionsFail;
        QString outcome;
    } endings[] = {
        {JobStatus::done, std::nullopt, false, "captions"},
        {JobStatus::done, std::nullopt, true, "no captions"},
        {JobStatus::failed, QString("Faces could not be found"), false, "Faces could not be found"},
        {JobStatus::failed, std::nullopt, false, "The video could not be redacted."},
        {JobStatus::cancelled, std::nullopt, false, "The video could not be redacted."},
    };
    for (const Ending &e : endings) {
        service->on_job = [e](QString id, std::stop_token) -> QCoro::Task<VideoJob> {
            VideoJob j = job(id, e.status);
            j.error = e.error;
            j.resultParts = 1;
            j.hasCaptions = true;
            co_return j;
        };
        service->on_jobResultPart = [](QString, qint64, std::stop_token) -> QCoro::Task<QByteArray> { co_return QByteArray("video"); };
        service->on_jobCaptions = [e](QString, std::stop_token) -> QCoro::Task<QString> {
            if (e.captionsFail)
                throw VeskError::http(500, "no captions");
            co_return QStringLiteral("WEBVTT");
        };
        progressTexts->clear();
        QString outcome;
        try {
            const auto output = Async::syncWait(
                runner().run(video("abcdef"), 12.5, {}, QUrl::fromLocalFile(dir.filePath("out")), recordProgress()));
            EXPECT_EQ(readFile(output.file.toLocalFile()), "video");
            EXPECT_EQ(output.job.status, JobStatus::done);
            outcome = output.captions ? "captions" : "no captions";
            EXPECT_EQ(progressTexts->last(), "Downloading… 100%");
        } catch (const VideoJobRunner::Failure &failure) {
            outcome = failure.description();
        }
        EXPECT_EQ(outcome, e.outcome);
        EXPECT_EQ(progressTexts->mid(0, 2), (QStringList{"Uploading… 50%", "Uploading… 100%"}));
    }
    EXPECT_FALSE(service->calls.contains("cancelJob"));
}

} // namespace

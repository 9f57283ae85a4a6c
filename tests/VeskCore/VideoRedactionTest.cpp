/*
 * Runs a batch of video files against a fake service whose callbacks record each call and hand
 * back scripted answers. Control goes from creating a job through uploading its parts, starting
 * it, polling it and fetching the result parts, to a file under the Outputs folder. Tests steer
 * that path through shared fields such as finish, failStart and videoLength, set before the run,
 * and then compare the recorded calls with the state and result of the batch items. Job ids are
 * derived from file names, so tests that rerun the same file must reset what is stored by id.
 */
#include "BatchFixture.h"
#include "PhaseHelpers.h"
#include "PrivateCopies.h"

#include "ServiceClient/VeskError.h"
#include "VeskCore/FileKinds.h"

#include <QDir>
#include <QFileInfo>

namespace {

using PhaseHelpers::answer;
using PhaseHelpers::answerVoid;
using PhaseHelpers::failWith;

// Videos in a batch run, on the recording service: a job per video, two upload parts, one poll
// that is still running and one that is finished, two result parts.
class VideoRedactionTest : public BatchFixture {
protected:
    // The arguments of one createVideoJob call, kept so that a test can check them after the run.
    struct Created {
        QString filename;
        qint64 size = 0;
        double duration = 0;
        VideoJobOptions options;
    };
    std::vector<Created> created;
    std::vector<std::pair<QString, qint64>> uploadedParts;
    // Ids passed to cancelJob, noted even though that call is scripted to fail.
    std::vector<QString> cancelled;
    // Polls answered so far for each job id. A case that runs the same file again must clear this,
    // or its first poll would already report an ended job.
    std::map<QString, int> polls;
    // What a video's job ends as; the test changes it before the run.
    std::function<void(VideoJob &)> finish = [](VideoJob &) {};
    // Index of the upload part that is answered with 404; while it is empty, uploads succeed.
    std::optional<qint64> failUploadAt;
    bool failStart = false;
    bool failCaptions = false;
    // The redaction states of every item each time a job is created.
    std::vector<std::vector<OpState::Status>> statusesAtCreate;
    // The redaction messages the first item showed, in order.
    std::vector<std::optional<QString>> shown;

    void SetUp() override
    {
        videoLength = 12.5;
        batch->setSelected({Operation::piiRedact});
        fake->on_createVideoJob = [this](QString filename, qint64 size, double duration, VideoJobOptions options, std::stop_token) {
            created.push_back(Created{filename, size, duration, options});
            std::vector<OpState::Status> statuses;
            // Taken at the moment of the call, so it shows how far the other items were when this
            // job began.
            for (const BatchItem &i : batch->items()) {
                if (const OpState *state = i.state(Operation::piiRedact)) // items added during the run have none
                    statuses.push_back(state->status);
            }
            statusesAtCreate.push_back(statuses);
            return answer(job(filename, JobStatus::uploading));
        };
        fake->on_uploadJobPart = [this](QString jobId, qint64 index, QByteArray, std::stop_token) {
            uploadedParts.emplace_back(jobId, index);
            if (failUploadAt && *failUploadAt == index)
                return failWith<void>(std::make_exception_ptr(VeskError::http(404, "No such upload")));
            return answerVoid();
        };
        fake->on_startJob = [this](QString jobId, std::stop_token) {
            if (failStart)
                return failWith<VideoJob>(std::make_exception_ptr(VeskError::http(409, "Parts missing")));
            return answer(job(nameOf(jobId), JobStatus::queued));
        };
        fake->on_job = [this](QString jobId, std::stop_token) {
            // The increment comes after the comparison: the first poll of a job sees 0 and answers
            // running, the second sees 1 and goes on to the final answer.
            if (polls[jobId]++ == 0)
                return answer(job(nameOf(jobId), JobStatus::running));
            VideoJob done = job(nameOf(jobId), JobStatus::done);
            done.resultParts = 2;
            // Called last, so a test can override the status as well as set an error, a result
            // name or captions.
            finish(done);
            return answer(done);
        };
        fake->on_cancelJob = [this](QString jobId, std::stop_token) {
            cancelled.push_back(jobId);
            return failWith<VideoJob>(std::make_exception_ptr(VeskError::offline()));
        };
        fake->on_jobResultPart = [](QString, qint64 index, std::stop_token) {
            // The index is part of the bytes, so two parts joined in order read "part0part1" and a
            // swapped or lost part would show.
            return answer(QByteArray("part") + QByteArray::number(index));
        };
        fake->on_jobCaptions = [this](QString, std::stop_token) {
            if (failCaptions)
                return failWith<QString>(std::make_exception_ptr(VeskError::http(500, "Captions lost")));
            return answer(QStringLiteral("WEBVTT\n"));
        };
    }

    static VideoJob job(const QString &filename, JobStatus status)
    {
        VideoJob j;
        j.id = "job-" + filename;
        j.kind = "video-redact";
        j.status = status;
        j.filename = filename;
        j.parts = 2;
        j.partSize = 8;
        return j;
    }
    // Undoes the id made by job(): dropping the four characters of "job-" turns "job-clip.mp4"
    // into "clip.mp4". The prefix and the number must change together.
    static QString nameOf(const QString &jobId) { return jobId.mid(4); }

    QString outputs() const { return dir.filePath("Outputs"); }

    // Call this after adding files, since it reads items()[0], and before the run, or early
    // messages are missed. The connection belongs to the current batch and does not carry over to
    // a new one.
    void watchFirstItem()
    {
        const QUuid first = batch->items()[0].id;
        QObject::connect(batch.get(), &Batch::itemChanged, batch.get(), [this, first](const QUuid &changed) {
            const std::optional<OpState> state = stateOf(first, Operation::piiRedact);
            // Repeats in a row are stored once, because itemChanged may fire without a new
            // message. An empty message counts as a value too, which is how the cleared message at
            // the end gets recorded.
            if (changed == first && state && state->status != Status::queued && (shown.empty() || shown.back() != state->message))
                shown.push_back(state->message);
        });
    }

    // Null when the item is unknown, has no redaction state or has no result, so tests assert on
    // the pointer before reading through it.
    const OpResult::Redacted *redacted(const QUuid &id) const
    {
        const BatchItem *found = batch->item(id);
        const OpState *state = found ? found->state(Operation::piiRedact) : nullptr;
        return state && state->result ? state->result->as<OpResult::Redacted>() : nullptr;
    }

    // A file that cannot be opened gives a marker instead of empty bytes, so it cannot be mistaken
    // for an empty file.
    static QByteArray contents(const QUrl &url)
    {
        QFile f(url.toLocalFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
};

TEST_F(VideoRedactionTest, EveryVideoKindIsRedactedOneAfterAnother)
{
    batch->add({file("clip.mp4"), file("film.mov"), file("show.mkv"), file("loop.webm")});
    batch->setAudioMode(AudioMode::mute);
    batch->setFaces(true);
    batch->setImageStyle(ImageStyle::pixelate);
    batch->setPiiGroup(PiiGroup::financial);
    batch->setIncludeWords({"Owl"});
    batch->updateItem(batch->items()[3].id, [](BatchItem &i) { i.duration = 3.0; }); // measured before
    // Only one of the four jobs offers captions, which is why a single jobCaptions call is
    // expected below.
    finish = [](VideoJob &j) { j.hasCaptions = j.filename == "clip.mp4"; };
    watchFirstItem();

    Async::syncWait(batch->run(false));

    ASSERT_EQ(created.size(), 4u);
    const std::vector<QString> names{"clip.mp4", "film.mov", "show.mkv", "loop.webm"};
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_EQ(created[v].filename, names[v]);
        EXPECT_EQ(created[v].size, 16);
        EXPECT_EQ(created[v].duration, v == 3 ? 3.0 : 12.5);
        // The videos before this one are finished, the ones after it still wait.
        for (std::size_t other = 0; other < 4; ++other) {
            // For v = 1 the expected row is done, running, queued, queued.
            const OpState::Status expected = other < v ? Status::done : other == v ? Status::running : Status::queued;
            EXPECT_EQ(statusesAtCreate[v][other], expected) << v << " " << other;
        }
    }
    EXPECT_EQ(measured.size(), 3u) << "a known length is not measured again";
    const VideoJobOptions expectedOptions{AudioMode::mute, true, ImageStyle::pixelate, PiiGroup::financial,
                                          std::vector<QString>{"Owl"}, std::vector<QString>{}};
    EXPECT_EQ(created[0].options, expectedOptions);
    EXPECT_EQ(callsOf("jobCaptions"), 1);
    EXPECT_TRUE(cancelled.empty());

    for (std::size_t v = 0; v < 4; ++v) {
        const BatchItem &it = batch->items()[v];
        const OpResult::Redacted *made = redacted(it.id);
        ASSERT_TRUE(made) << v;
        EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), made->file, FileKinds::redactedName(names[v]))) << v;
        EXPECT_EQ(contents(made->file), "part0part1");
        // The count is absent for a video, which is different from a count of 0.
        EXPECT_EQ(made->count, std::nullopt);
        EXPECT_EQ(made->captions, v == 0 ? std::optional<QString>("WEBVTT\n") : std::nullopt);
        EXPECT_EQ(made->audio, AudioMode::mute);
        EXPECT_TRUE(made->isVideo);
        EXPECT_TRUE(made->facesCovered);
        EXPECT_EQ(it.duration, v == 3 ? 3.0 : 12.5);
    }

    // Rebuilt with the same fields as the polled answers, so the expected texts come from
    // statusText() and need not be spelled out here.
    VideoJob running = job("clip.mp4", JobStatus::running);
    VideoJob done = job("clip.mp4", JobStatus::done);
    done.resultParts = 2;
    done.hasCaptions = true;
    // Two parts make each transfer step 50%. The queued answer from startJob adds no entry of its
    // own, and the final empty value is the message being cleared when the item is done.
    const std::vector<std::optional<QString>> expectedShown{
        QString("Measuring the video…"), QString("Uploading… 50%"), QString("Uploading… 100%"), running.statusText(),
        done.statusText(), QString("Downloading… 50%"), QString("Downloading… 100%"), std::nullopt};
    EXPECT_EQ(shown, expectedShown);
}

// The length is needed to create a job, so a failed measurement ends the item before the service
// is asked for one.
TEST_F(VideoRedactionTest, NoLengthNoJob)
{
    videoLength = std::nullopt;
    batch->add({file("clip.mov")});
    Async::syncWait(batch->run(false));
    EXPECT_EQ(stateOf(batch->items()[0].id, Operation::piiRedact),
              OpState(Status::error, "The vesk couldn't read this video's length (MP4 works best)"));
    EXPECT_EQ(measured.size(), 1u);
    EXPECT_EQ(callsOf("createVideoJob"), 0);
}

TEST_F(VideoRedactionTest, FailedUploadOrStartCancelsTheJob)
{
    const struct {
        std::optional<qint64> uploadFailsAt;
        bool startFails;
        VeskError shown;
    } cases[] = {
        {1, false, VeskError::http(404, "No such upload")},
        {std::nullopt, true, VeskError::http(409, "Parts missing")},
    };
    for (const auto &c : cases) {
        // The selection made in SetUp belongs to the first batch, so each new batch has to select
        // redaction again.
        batch = makeBatch();
        batch->setSelected({Operation::piiRedact});
        cancelled.clear();
        failUploadAt = c.uploadFailsAt;
        failStart = c.startFails;
        batch->add({file("clip.mp4")});
        Async::syncWait(batch->run(false));
        // The cancel's own failure does not replace the first one.
        EXPECT_EQ(stateOf(batch->items()[0].id, Operation::piiRedact), OpState(Status::error, c.shown.description()));
        EXPECT_EQ(cancelled, std::vector<QString>{"job-clip.mp4"});
    }
    // The first case fails at part 1 and never reaches startJob; the second uploads both parts and
    // fails there. Neither gets as far as polling.
    EXPECT_EQ(callsOf("startJob"), 1);
    EXPECT_EQ(callsOf("job"), 0);
}

// The fallback text covers both an absent error and one that is present but a null string, as in
// the third case.
TEST_F(VideoRedactionTest, AJobThatEndsBadlyShowsItsErrorOrTheFallback)
{
    const struct {
        JobStatus status;
        std::optional<QString> error;
        QString shown;
    } cases[] = {
        {JobStatus::failed, QString("Too many faces"), "Too many faces"},
        {JobStatus::failed, std::nullopt, "The video could not be redacted."},
        {JobStatus::cancelled, QString(), "The video could not be redacted."},
    };
    for (const auto &c : cases) {
        batch = makeBatch();
        batch->setSelected({Operation::piiRedact});
        polls.clear();
        // The captured c refers to an element of cases, which outlives the runs in this test.
        finish = [&c](VideoJob &j) {
            j.status = c.status;
            j.error = c.error;
        };
        batch->add({file("clip.mp4")});
        Async::syncWait(batch->run(false));
        EXPECT_EQ(stateOf(batch->items()[0].id, Operation::piiRedact), OpState(Status::error, c.shown));
    }
    // The job has already ended on the service, so there is nothing to cancel, fetch or write.
    EXPECT_EQ(callsOf("jobResultPart"), 0);
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(PrivateCopies::namesUnder(outputs()), QStringList());
}

// Captions are an extra: when fetching them fails, the result keeps its video and has no captions,
// and they are asked for only once.
TEST_F(VideoRedactionTest, CaptionsThatFailLeaveADoneVideo)
{
    failCaptions = true;
    finish = [](VideoJob &j) { j.hasCaptions = true; };
    batch->add({file("clip.mp4")});
    Async::syncWait(batch->run(false));
    const OpResult::Redacted *made = redacted(batch->items()[0].id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->captions, std::nullopt);
    EXPECT_EQ(callsOf("jobCaptions"), 1);
}

TEST_F(VideoRedactionTest, FilesAddedAsAVideoStartsDoNotUpsetIt)
{
    // The size differs from the 16 bytes file() gives by default, so reading the wrong item after
    // the list grows would show in the recorded job.
    batch->add({file("clip.mp4", 24)});
    const QUuid clip = batch->items()[0].id;
    const QUrl more = file("notes.txt");
    // A view that adds files when the video starts: the list grows (and moves) under the path.
    QObject::connect(batch.get(), &Batch::itemChanged, batch.get(), [&](const QUuid &changed) {
        const std::optional<OpState> state = stateOf(clip, Operation::piiRedact);
        // The size check lets the handler add files once; another change signal with the same
        // message would otherwise add four more.
        if (changed == clip && state && state->message == QString("Measuring the video…") && batch->items().size() == 1)
            batch->add({more, more, more, more});
    });

    Async::syncWait(batch->run(false));

    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].filename, "clip.mp4");
    EXPECT_EQ(created[0].size, 24);
    // The same file added four times makes four items, next to the clip.
    ASSERT_EQ(batch->items().size(), 5u);
    EXPECT_TRUE(redacted(clip));
}

// Folder parts of the service's name are dropped and the last part is kept. A name that leaves
// nothing usable, or holds a line break, gives way to one built from the source file.
TEST_F(VideoRedactionTest, ResultNamesStayInsideTheOutputsFolder)
{
    const struct {
        QString resultName;
        QString written;
    } cases[] = {
        {"../evil.mp4", "evil.mp4"},
        {"/tmp/elsewhere/abs.mp4", "abs.mp4"},
        {"..", "clip_redacted.mp4"},
        {"bad\nname.mp4", "clip_redacted.mp4"},
    };
    for (const auto &c : cases) {
        batch = makeBatch();
        batch->setSelected({Operation::piiRedact});
        polls.clear();
        finish = [&c](VideoJob &j) { j.resultName = c.resultName; };
        batch->add({file("clip.mp4")});
        Async::syncWait(batch->run(false));
        const OpResult::Redacted *made = redacted(batch->items()[0].id);
        ASSERT_TRUE(made) << c.resultName.toStdString();
        EXPECT_TRUE(PrivateCopies::isCopyIn(outputs(), made->file, c.written)) << made->file.toString().toStdString();
        EXPECT_EQ(contents(made->file), "part0part1");
    }
    // This is where "../evil.mp4" would land if it were resolved from the Outputs folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.mp4")));
    // Two cases end in clip_redacted.mp4, yet four files remain, so the later result does not
    // overwrite the earlier one.
    EXPECT_EQ(PrivateCopies::namesUnder(outputs()).size(), 4);
}

} // namespace

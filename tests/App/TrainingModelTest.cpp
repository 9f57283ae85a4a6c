/*
 * Drives TrainingModel through whole training runs, downloads and Ollama imports, with a scripted
 * service, a local HTTP server in Ollama's place, and real settings and pond databases in a
 * temporary folder. A test scripts the service's answers, builds the model, starts an action and
 * then lets the event loop turn until the task's key is no longer running. Job states come from
 * the file-wide polls queue, which must be filled before a job is followed. Settings and files
 * outlast a model, so building a second one in the same test plays a new start of the application.
 */
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"
#include "File_Veskaroon/Screens/RevealFiles.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "ServiceClient/VeskError.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/PondStore.h"

#include "File_Veskaroon/Ponds/StoreWrite.h"

#include "FakeHttpServer.h"
#include "FakeVeskService.h"
#include "HeldWriteLock.h"
#include "MainThreadGaps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The wait ends as soon as its condition holds, so the long limit costs time only when a test
// fails.
constexpr int trainingWait = 60000; // ms; generous for loaded machines and sanitizers

// ---- scripted service answers (free coroutines: never capturing coroutine lambdas) -------------

QCoro::Task<VideoJob> createdJob(QString, qint64 sizeBytes, qint64, qint64, bool, std::stop_token)
{
    VideoJob job;
    job.id = QStringLiteral("job-1");
    job.kind = QStringLiteral("finetune");
    job.sizeBytes = sizeBytes;
    job.parts = 2;
    // Half the size rounded up, so two parts cover the file: 101 bytes give parts of 51 and 50.
    // The lower bound of 1 keeps the part size above zero for an empty file. Two parts are also
    // why the upload stages read 50% and 100%.
    job.partSize = std::max<qint64>(1, (sizeBytes + 1) / 2);
    co_return job;
}

QCoro::Task<void> acceptPart(QString, qint64, QByteArray, std::stop_token)
{
    // Like the other answers, this takes its arguments by value: they are kept in the coroutine's
    // own frame and stay valid while it is suspended, whereas a lambda's captures would die with
    // the lambda.
    co_return;
}

QCoro::Task<VideoJob> startedJob(QString jobId, bool, std::stop_token)
{
    VideoJob job;
    job.id = jobId;
    job.kind = QStringLiteral("finetune");
    job.status = JobStatus::queued;
    co_return job;
}

QCoro::Task<VideoJob> refuseCreate(QString, qint64, qint64, qint64, bool, std::stop_token)
{
    throw VeskError::http(402, QStringLiteral("Your plan doesn't include training."));
    // The co_return is what makes this function a coroutine. Without it the throw would leave the
    // call itself instead of reaching the caller through the awaited task.
    co_return VideoJob{};
}

QCoro::Task<VideoJob> cancelledJob(QString jobId, std::stop_token)
{
    VideoJob job;
    job.id = jobId;
    job.status = JobStatus::cancelled;
    co_return job;
}

// The polls a test plays, in order; the last one repeats.
std::deque<VideoJob> polls;

QCoro::Task<VideoJob> nextPoll(QString, std::stop_token token)
{
    co_await Async::sleep(1ms, token); // an answer takes a moment, as over the network
    VideoJob job = polls.front();
    // The last poll is kept, so {queued, running, done} answers done to every later call, and a
    // lone running poll describes a job that doesn't end. front() needs an entry, so a test that
    // uses this answer must fill the queue first.
    if (polls.size() > 1)
        polls.pop_front();
    co_return job;
}

QCoro::Task<VideoJob> unavailablePoll(QString, std::stop_token)
{
    throw VeskError::http(503, QStringLiteral("Busy"));
    co_return VideoJob{};
}

TrainedModel makeModel(const QString &id, const QString &name)
{
    TrainedModel model;
    model.id = id;
    model.name = name;
    model.baseModel = QStringLiteral("qwen");
    return model;
}

QCoro::Task<std::vector<TrainedModel>> oneModel(std::stop_token)
{
    co_return std::vector<TrainedModel>{makeModel(QStringLiteral("m1"), QStringLiteral("Contracts"))};
}

// The bytes of the model file the service serves, in two parts.
const QByteArray partA = QByteArrayLiteral("GGUF-first-half-");
const QByteArray partB = QByteArrayLiteral("second-half");

// A part arrives later, as over the network: never before the download has been started.
QCoro::Task<QByteArray> servePart(QString, TrainedModel::FileKind, qint64 index, std::stop_token token)
{
    co_await Async::sleep(std::chrono::milliseconds(1), token);
    // Index 0 is the first half; any other index gives the second, which is enough for a file
    // declared with two parts.
    co_return index == 0 ? partA : partB;
}

VideoJob pollOf(JobStatus status, double progress = 0, std::optional<QString> error = std::nullopt,
                std::optional<QString> resultModel = std::nullopt)
{
    VideoJob job;
    job.id = QStringLiteral("job-1");
    job.kind = QStringLiteral("finetune");
    job.status = status;
    job.progress = progress;
    job.error = std::move(error);
    // Options are set only for a result model, so a done poll without one stands for a job that
    // finished but produced no model.
    if (resultModel)
        job.options = VideoJob::JobOptions{std::nullopt, resultModel};
    return job;
}

// ---- fixture -----------------------------------------------------------------------------------

class TrainingModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The queue is shared by the whole file and would otherwise still hold the previous test's
        // polls.
        polls.clear();
        settings = std::make_shared<Settings>(dir.filePath("config"));
        library = std::make_unique<PondLibrary>(dir.filePath("Ponds"));
        // add() returns the stored pond, whose id is used for the task, the settings keys and the
        // database path, so the tests keep this value rather than the one passed in.
        pond = library->add(PondInfo::make("Contracts", {}, PondInfo::Mode::local, "general"));
        PondDocument d;
        d.path = dir.filePath("docs/lease.txt");
        d.folder = dir.filePath("docs");
        d.title = "Lease";
        d.contentHash = QString(64, QLatin1Char('a'));
        d.modifiedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        d.ingestedAt = d.modifiedAt;
        // A run exports the pond's text before it uploads anything, so the pond needs a document
        // with some passages.
        library->store(pond)->saveDocument(
            d, {PondChunk{0, std::nullopt, "The tenant pays rent monthly.", 6, std::nullopt},
                PondChunk{1, std::nullopt, "The lease ends in June.", 5, std::nullopt}});
    }

    void TearDown() override
    {
        // The model goes first, while the service, settings and library it uses still exist. The
        // event loop then gets one turn to deal with whatever the model left queued.
        model.reset();
        QTest::qWait(0);
    }

    // `recordReveal`: the download's "Show in Files" is recorded here, else it goes to the
    // application's one helper.
    void makeTrainingModel(bool recordReveal = true)
    {
        TrainingModel::Parts parts;
        parts.service = service;
        parts.settings = settings;
        // A plain pointer: the library must outlive the model, so a test that replaces the library
        // does so before building the model.
        parts.library = library.get();
        parts.scratch = dir.filePath("scratch");
        parts.ollama = std::make_shared<OllamaClient>(ollamaServer.url(), &network);
        // Every wait the model asks for becomes one millisecond, whatever its length. The stop
        // token is passed on so that a stopped task still wakes from its sleep.
        parts.sleep = [](std::chrono::milliseconds, std::stop_token token) { return Async::sleep(1ms, token); };
        // Reads the member at each call, so a test can "install" Ollama after the model has been
        // built.
        parts.findOllama = [this]() { return ollamaApp; };
        parts.launchOllama = [this](const QUrl &app) {
            launched << app;
            return true;
        };
        parts.openURL = [this](const QUrl &url) { opened << url; };
        if (recordReveal)
            parts.reveal = [this](const QUrl &file) { revealed << file; };
        // On a second call the new model is built before the old one is destroyed. Settings,
        // library and downloaded files are kept, so the new model finds what the old one saved.
        model = std::make_unique<TrainingModel>(std::move(parts));
        model->onFinished = [this](const QString &title, const QString &body) { finished << (title + " | " + body); };
    }

    void scriptStart()
    {
        // Scripts each service call that a run makes from creating the job to listing the models.
        // A test that wants a different answer must set it after this call, or it would be
        // overwritten here.
        service->on_createFinetuneJob = createdJob;
        service->on_uploadJobPart = acceptPart;
        service->on_startJobNotifying = startedJob;
        service->on_job = nextPoll;
        service->on_models = oneModel;
        service->on_cancelJob = cancelledJob;
    }

    bool waitUntil(const std::function<bool()> &condition)
    {
        // Turns the event loop between checks, which is what lets the model's coroutines move on
        // while the test waits.
        return QTest::qWaitFor(condition, trainingWait);
    }

    // True before a start as well as after the end, and after a failure as much as after success,
    // so tests wait for it only once a run has started and then look at the run itself.
    bool idle() const { return !model->isRunning(TrainingModel::taskKey(pond.id)); }

    // A folder that doesn't exist also gives an empty list, so this holds for a run that never
    // wrote anything.
    QStringList scratchFiles() const { return QDir(dir.filePath("scratch")).entryList(QDir::Files); }

    // Declared first and so destroyed last, after the settings and the pond databases that live
    // inside it.
    QTemporaryDir dir;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<PondLibrary> library;
    PondInfo pond;
    std::shared_ptr<FakeVeskService> service = std::make_shared<FakeVeskService>();
    FakeHttpServer ollamaServer;
    QNetworkAccessManager network;
    // Unset means no Ollama is found on this computer.
    std::optional<QUrl> ollamaApp;
    QList<QUrl> launched, opened, revealed;
    QStringList finished;
    // Declared last and so destroyed first: its callbacks capture the fixture and fill the lists
    // above.
    std::unique_ptr<TrainingModel> model;
};

// ---- runs --------------------------------------------------------------------------------------

TEST_F(TrainingModelTest, RunGoesFromExportThroughPollsToAModel)
{
    makeTrainingModel();
    scriptStart();
    polls = {pollOf(JobStatus::queued), pollOf(JobStatus::running, 0.5),
             pollOf(JobStatus::done, 1, std::nullopt, QStringLiteral("m1"))};
    QStringList stages;
    QObject::connect(model.get(), &TrainingModel::runsChanged, [&] {
        // runsChanged can fire several times in one stage, for instance on progress, so only a
        // stage that differs from the last one is kept. On the empty list value(-1) gives an empty
        // string, which lets the first stage in.
        if (auto it = model->runs().find(pond.id); it != model->runs().end() && stages.value(stages.size() - 1) != it->second.stage)
            stages << it->second.stage;
    });

    // A name made only of spaces does not stop the run.
    ASSERT_TRUE(model->startRun(pond, "  ", {}));
    EXPECT_FALSE(model->startRun(pond, "again", {})) << "a second start under the same key does nothing";
    // The event loop has not turned since the start, so this stage must have been set inside
    // startRun itself.
    EXPECT_EQ(model->runs().at(pond.id).stage, "Getting your pond's text ready…");
    ASSERT_TRUE(waitUntil([&] { return idle(); }));

    const TrainingModel::Run &run = model->runs().at(pond.id);
    EXPECT_EQ(run.jobId, "job-1");
    EXPECT_EQ(run.stage, "Ready");
    EXPECT_EQ(run.progress, 1);
    EXPECT_EQ(run.modelId, "m1");
    EXPECT_FALSE(run.error);
    EXPECT_EQ(stages, QStringList({"Getting your pond's text ready…", "Uploading your pond's text… 50%", "Uploading your pond's text… 100%",
                                   "Waiting for a turn…", "Training your model…", "Ready"}));
    // The stored job id exists so that an unfinished job can be followed again; once the job has
    // ended it is removed and the model's id is added to the pond's list instead.
    EXPECT_FALSE(settings->contains(TrainingModel::jobKey(pond.id)));
    EXPECT_EQ(settings->strings(TrainingModel::modelListKey(pond.id)), QStringList({"m1"}));
    EXPECT_EQ(model->models().size(), 1u);
    EXPECT_FALSE(model->modelsError());
    EXPECT_EQ(finished, QStringList({"Your model is ready | Contracts's model has finished training."}));
    EXPECT_TRUE(scratchFiles().isEmpty()) << "the exported training set is deleted once sent";
    EXPECT_EQ(model->trainedModelIDs(pond), QStringList({"m1"}));
}

// A run of a pond whose database is not open yet opens it on a worker: while another program
// holds its write lock the window answers, the run says why it waits and nothing is sent; once the
// lock ends it goes on to its model.
TEST_F(TrainingModelTest, ARunWaitsForAHeldPondOnAWorkerSaysSoAndGoesOnOnceItFrees)
{
    library = std::make_unique<PondLibrary>(dir.filePath("Ponds")); // as at a new start: nothing open
    ASSERT_FALSE(library->openedStore(pond.id));
    // Takes the database's write lock before the model exists, so the run meets it on its first
    // attempt to open the pond.
    auto held = std::make_unique<HeldWriteLock>(library->databasePath(pond.id));
    makeTrainingModel();
    scriptStart();
    polls = {pollOf(JobStatus::done, 1, std::nullopt, QStringLiteral("m1"))};

    // Starts measuring before the run does, so that a block inside startRun would count too.
    MainThreadGaps gaps;
    ASSERT_TRUE(model->startRun(pond, "Mine", {}));
    EXPECT_EQ(model->runs().at(pond.id).stage, TrainingModel::preparingText);
    ASSERT_TRUE(waitUntil([&] { return model->runs().at(pond.id).stage == StoreWrite::busyText; }));
    EXPECT_FALSE(model->runs().at(pond.id).error);
    EXPECT_EQ(service->calls.count("createFinetuneJob"), 0);
    EXPECT_FALSE(idle());
    // Read before the lock is released, so the figure covers just the stretch in which the
    // database was held. It is recorded in every case but judged only where waitsAreTimed() allows
    // it.
    const qint64 longest = gaps.longest();
    RecordProperty("longestWaitWhileBusyMs", int(longest));
    if (waitsAreTimed()) {
        EXPECT_LT(longest, 100) << "the window waited on the database";
    }

    held->release();
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    const TrainingModel::Run &run = model->runs().at(pond.id);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.stage, "Ready");
    EXPECT_EQ(run.modelId, "m1");
    EXPECT_EQ(service->calls.count("createFinetuneJob"), 1);
}

TEST_F(TrainingModelTest, FailedJobShowsTheServicesMessageOrTheRunnersOwn)
{
    struct Case {
        std::optional<QString> error;
        QString shown;
    };
    for (const Case &c : {Case{QStringLiteral("Out of GPUs today."), QStringLiteral("Out of GPUs today.")},
                          Case{std::nullopt, QStringLiteral("The model couldn't be trained.")}}) {
        SCOPED_TRACE(c.shown.toStdString());
        // The fixture's list survives from one round to the next, and the check below expects this
        // round's notice alone.
        finished.clear();
        makeTrainingModel();
        scriptStart();
        polls = {pollOf(JobStatus::running, 0.5), pollOf(JobStatus::failed, 0, c.error)};
        ASSERT_TRUE(model->startRun(pond, "Mine", {}));
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        const TrainingModel::Run &run = model->runs().at(pond.id);
        EXPECT_EQ(run.error, c.shown);
        EXPECT_FALSE(run.modelId);
        EXPECT_FALSE(settings->contains(TrainingModel::jobKey(pond.id))) << "a failure the service reported is final";
        EXPECT_EQ(finished, QStringList({"Your model couldn't be trained | " + c.shown}));
        // A finished run stays visible until it is dismissed. Dismissing erases its entry, so the
        // reference taken above must not be used after this.
        model->dismissRun(pond);
        EXPECT_TRUE(model->runs().empty());
    }
}

TEST_F(TrainingModelTest, JobThatCannotBeCreatedIsNotStartedAndLeavesNothing)
{
    makeTrainingModel();
    scriptStart();
    // Set after scriptStart(), which would otherwise put the accepting answer back.
    service->on_createFinetuneJob = refuseCreate;
    ASSERT_TRUE(model->startRun(pond, "Mine", {}));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    const TrainingModel::Run &run = model->runs().at(pond.id);
    EXPECT_EQ(run.stage, "Not started");
    EXPECT_EQ(run.error, "Your plan doesn't include training.");
    EXPECT_FALSE(run.jobId);
    EXPECT_FALSE(settings->contains(TrainingModel::jobKey(pond.id)));
    EXPECT_TRUE(scratchFiles().isEmpty());
    // A refused start is shown in the run only; the notice is for jobs that the service accepted
    // and then ended.
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(TrainingModelTest, PollsThatKeepFailingKeepTheJobForTheNextSignIn)
{
    // Written before the model is built, as if an earlier session had started the job and closed
    // before it ended.
    settings->setString(TrainingModel::jobKey(pond.id), "job-1");
    makeTrainingModel();
    service->on_job = unavailablePoll;
    model->resumeTrainingRuns();
    EXPECT_EQ(model->runs().at(pond.id).stage, "Checking on your model…");
    model->resumeTrainingRuns(); // a second call leaves one follower
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(service->calls.count("job"), 4) << "one poll and three retries";
    EXPECT_EQ(model->runs().at(pond.id).error, "Busy");
    // Failing to reach the service says nothing about the job, so its id is kept, unlike after a
    // failure that the service reported.
    EXPECT_EQ(settings->string(TrainingModel::jobKey(pond.id)), "job-1");

    // The next sign-in follows it again, and this time it finishes without a model.
    polls = {pollOf(JobStatus::done)};
    // From here the service answers again, with a done poll that names no model: the run becomes
    // Ready, but there is no model id, no notice and no entry in the pond's model list.
    service->on_job = nextPoll;
    model->resumeTrainingRuns();
    EXPECT_EQ(model->runs().at(pond.id).stage, "Checking on your model…");
    EXPECT_FALSE(model->runs().at(pond.id).error);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(model->runs().at(pond.id).stage, "Ready");
    EXPECT_FALSE(model->runs().at(pond.id).modelId);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(settings->contains(TrainingModel::modelListKey(pond.id)));
}

TEST_F(TrainingModelTest, StopCancelsTheJobAndForgetsTheRun)
{
    makeTrainingModel();
    scriptStart();
    // The only poll repeats, so the job would run on until it is stopped.
    polls = {pollOf(JobStatus::running, 0.1)};
    ASSERT_TRUE(model->startRun(pond, "Mine", {}));
    // Two polls show that the job is being followed and not merely created, so the stop interrupts
    // the polling loop.
    ASSERT_TRUE(waitUntil([&] { return service->calls.count("job") >= 2; }));
    EXPECT_EQ(settings->string(TrainingModel::jobKey(pond.id)), "job-1");

    Async::syncWait(model->stop(pond));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(model->runs().empty());
    EXPECT_FALSE(settings->contains(TrainingModel::jobKey(pond.id)));
    EXPECT_EQ(service->calls.count("cancelJob"), 1);
    QTest::qWait(50); // the cancelled follow ends without re-creating anything
    EXPECT_TRUE(model->runs().empty());
}

QCoro::Task<void> acceptDelete(QString, std::stop_token)
{
    co_return;
}

QCoro::Task<std::vector<VideoJob>> jobList(std::stop_token)
{
    // Here the queue is not played poll by poll: its whole content is the service's current job
    // list, and a test changes that list by assigning polls again.
    co_return std::vector<VideoJob>(polls.begin(), polls.end());
}

TEST_F(TrainingModelTest, ModelsSplitByPondAndDeletingForgetsThemEverywhere)
{
    const PondInfo other = library->add(PondInfo::make("Other", {}, PondInfo::Mode::local, "general"));
    // "gone" is an id that no model carries. It must not appear among the pond's models, yet it
    // has to survive the deletion of m1 below.
    settings->setStrings(TrainingModel::modelListKey(pond.id), {"m1", "gone"});
    settings->setStrings(TrainingModel::modelListKey(other.id), {"m2"});
    makeTrainingModel();
    // One fixed time serves both the hosting ends and the query, so m3's end equals it exactly
    // however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TrainedModel m1 = makeModel("m1", "One"), m2 = makeModel("m2", "Two"), m3 = makeModel("m3", "Three");
    m1.hostedUntil = now.addDays(1);
    m2.hostedUntil = now.addDays(2);
    m3.hostedUntil = now; // not later than now: not hosted
    model->setModels({m2, m3, m1});

    // Models listed under this pond come first in the pair and all the rest second, including m3,
    // which no pond lists.
    auto [own, others] = model->models(pond);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].id, "m1");
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].id, "m2");
    EXPECT_EQ(model->hostedModels(pond, now), (std::vector<std::pair<QString, QString>>{{"m1", "One"}, {"m2", "Two"}}));

    service->on_deleteModel = acceptDelete;
    Async::syncWait(model->deleteModel(m1));
    EXPECT_EQ(model->models().size(), 2u);
    // Deleting removes m1 from the loaded models and from the pond's stored list, and leaves the
    // other entries alone.
    EXPECT_EQ(settings->strings(TrainingModel::modelListKey(pond.id)), QStringList({"gone"}));
    EXPECT_EQ(settings->strings(TrainingModel::modelListKey(other.id)), QStringList({"m2"}));
}

TEST_F(TrainingModelTest, JobsElsewhereLeaveOutTheFollowedJobAndReloadModelsWhenOneEnds)
{
    settings->setString(TrainingModel::jobKey(pond.id), "job-1"); // followed here, even with its run dismissed
    makeTrainingModel();
    service->on_jobs = jobList;
    service->on_models = oneModel;
    VideoJob away = pollOf(JobStatus::running, 0.3);
    away.id = "away";
    // The service reports both jobs. job-1 is left out because its id is stored for the pond, even
    // though the model has no run for it, and only "away" remains.
    polls = {pollOf(JobStatus::running), away};
    Async::syncWait(model->refreshElsewhere());
    ASSERT_EQ(model->elsewhere().size(), 1u);
    EXPECT_EQ(model->elsewhere()[0].id, "away");
    Async::syncWait(model->refreshElsewhere());
    EXPECT_EQ(service->calls.count("models"), 0) << "the same jobs load nothing";

    // "away" has left the list, so it has ended and may have produced a model; that is the moment
    // to load the models again, once.
    polls = {pollOf(JobStatus::running)};
    Async::syncWait(model->refreshElsewhere());
    EXPECT_TRUE(model->elsewhere().empty());
    EXPECT_EQ(service->calls.count("models"), 1);
    EXPECT_EQ(model->models().size(), 1u);
}

// ---- downloads ---------------------------------------------------------------------------------

TrainedModel downloadable(const QByteArray &sha256)
{
    TrainedModel model = makeModel(QStringLiteral("m1"), QStringLiteral("Contracts"));
    // The sizes follow the served bytes: 16 and 11 make a file of 27 in two parts of at most 16,
    // so the last part is shorter than the part size.
    model.files[QStringLiteral("gguf")] = TrainedModel::File{QStringLiteral("contracts.gguf"), partA.size() + partB.size(), 2,
                                                             partA.size(), QString::fromLatin1(sha256)};
    return model;
}

QByteArray rightDigest()
{
    return QCryptographicHash::hash(partA + partB, QCryptographicHash::Sha256).toHex();
}

TEST_F(TrainingModelTest, DownloadLandsUnderTheModelsNameWithAModelfileAndIsRemembered)
{
    makeTrainingModel();
    service->on_modelFilePart = servePart;
    const TrainedModel m = downloadable(rightDigest());
    const QUrl downloads = QUrl::fromLocalFile(dir.filePath("Downloads"));
    model->download(m, TrainedModel::FileKind::gguf, downloads);
    // The key is the model's id and the file kind. The entry exists as soon as download() returns
    // and is still blank, because the first part arrives only when the event loop turns.
    EXPECT_EQ(model->downloads().at("m1:gguf"), TrainingModel::Download{});
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning("m1:gguf"); }));

    const QString file = dir.filePath("Downloads/Contracts/contracts.gguf");
    EXPECT_EQ(Files::readAll(file), partA + partB);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Downloads/Contracts/Modelfile")));
    QStringList landed = QDir(dir.filePath("Downloads/Contracts")).entryList(QDir::Files);
    // QDir's default order ignores case and would put contracts.gguf first; this sort compares
    // exactly, so the capital M leads. Comparing the whole list also shows that no partial file is
    // left beside the two.
    landed.sort();
    EXPECT_EQ(landed, QStringList({"Modelfile", "contracts.gguf"}));
    EXPECT_EQ(model->downloads().at("m1:gguf"), (TrainingModel::Download{1, QUrl::fromLocalFile(file), std::nullopt}));
    EXPECT_EQ(revealed, QList<QUrl>({QUrl::fromLocalFile(file)}));

    // A new start shows it as finished; once the file is gone it shows nothing.
    makeTrainingModel();
    // The restored entry comes from the settings record, and only while the file it points to
    // exists.
    EXPECT_EQ(model->downloads().at("m1:gguf").file, QUrl::fromLocalFile(file));
    QFile::remove(file);
    makeTrainingModel();
    EXPECT_TRUE(model->downloads().empty());
    EXPECT_TRUE(settings->value(TrainingModel::filesKey).contains("m1:gguf")) << "the record stays";
}

TEST_F(TrainingModelTest, ADownloadedModelIsShownSelectedThroughTheOneRevealHelper)
{
    std::vector<QList<QUrl>> shown;
    replaceFileManager([&](const QList<QUrl> &files) { shown.push_back(files); });
    // The replacement is application-wide and its callback refers to a local list, so it must be
    // undone even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { replaceFileManager({}); });
    makeTrainingModel(false);
    service->on_modelFilePart = servePart;
    model->download(downloadable(rightDigest()), TrainedModel::FileKind::gguf, QUrl::fromLocalFile(dir.filePath("Downloads")));
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning("m1:gguf"); }));
    EXPECT_EQ(shown, std::vector<QList<QUrl>>{{QUrl::fromLocalFile(dir.filePath("Downloads/Contracts/contracts.gguf"))}});
}

TEST_F(TrainingModelTest, DownloadWithABadChecksumLeavesNothing)
{
    makeTrainingModel();
    service->on_modelFilePart = servePart;
    // 64 characters is the length of a SHA-256 digest in hex, so the download fails because the
    // digests differ and not because this one is malformed.
    model->download(downloadable(QByteArray(64, 'a')), TrainedModel::FileKind::gguf, QUrl::fromLocalFile(dir.filePath("Downloads")));
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning("m1:gguf"); }));
    EXPECT_EQ(model->downloads().at("m1:gguf"),
              (TrainingModel::Download{0, std::nullopt,
                                       QStringLiteral("The download didn't match the model's checksum, so it was deleted. Please try again.")}));
    EXPECT_TRUE(QDir(dir.filePath("Downloads/Contracts")).entryList(QDir::Files).isEmpty());
    // No record is written for a failed download, so a new start has nothing to restore.
    EXPECT_FALSE(settings->contains(TrainingModel::filesKey));
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(TrainingModelTest, ModelNameFromTheServiceNeverLeavesTheChosenFolder)
{
    const QUrl chosen = QUrl::fromLocalFile(dir.filePath("Downloads"));
    for (const QString &name : {QStringLiteral("../../etc"), QStringLiteral(".."), QStringLiteral("a/b")}) {
        const QString folder = TrainingModel::downloadFolder(chosen, makeModel("m1", name));
        // absolutePath() is the parent of the returned folder, so every name, "a/b" included, must
        // give a single folder directly beneath the chosen one.
        EXPECT_EQ(QFileInfo(folder).absolutePath(), dir.filePath("Downloads")) << name.toStdString();
    }
}

TEST_F(TrainingModelTest, UnreadableRecordsRestoreNothing)
{
    const QString file = dir.filePath("Downloads/Contracts/contracts.gguf");
    // The file really exists, so the empty result below can come only from the damaged record.
    Files::writeAtomically(file, "model");
    // A record map holding a value that is not text reads as empty.
    Json::Value records = Json::Value::object();
    records["m1:gguf"] = file.toStdString();
    // One value of the wrong type spoils the whole map: the valid entry for the gguf file is not
    // restored either.
    records["m1:adapter"] = 5;
    settings->setValue(TrainingModel::filesKey, records);
    makeTrainingModel();
    EXPECT_TRUE(model->downloads().empty());

    // A settings file that cannot be read restores nothing and is kept aside before the next write.
    model.reset();
    Files::writeAtomically(settings->filePath(), "{ not json");
    // A new Settings object is needed because the file was changed behind the old one's back; the
    // model, which shares the old object, was dropped first.
    settings = std::make_shared<Settings>(dir.filePath("config"));
    makeTrainingModel();
    EXPECT_TRUE(model->downloads().empty());
    // Remembering a file writes the settings, and this first write is what moves the unreadable
    // file aside. Its bytes are kept as they were, and the new record goes into a fresh file.
    model->rememberDownloadedFile(QUrl::fromLocalFile(file), "m1:gguf");
    const QStringList kept = QDir(dir.filePath("config")).entryList({"settings.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Files::readAll(QDir(dir.filePath("config")).filePath(kept[0])), "{ not json");
    makeTrainingModel();
    EXPECT_EQ(model->downloads().at("m1:gguf").file, QUrl::fromLocalFile(file));
}

// ---- Ollama ------------------------------------------------------------------------------------

TEST_F(TrainingModelTest, OllamaNamesAreReducedToSafeLetters)
{
    struct Case {
        QString name, id, expected;
    };
    // Each run of other characters becomes one dash, outer dashes are dropped, the name is cut to
    // 30 and the id to 6. " & " thus gives a single dash. 29 letters, a dash and "c" are cut after
    // the dash, which then meets the one before the id, hence "--". Accented letters stay, a short
    // id is used whole, and an empty name becomes "model".
    const Case cases[] = {
        {"Contracts & Deals 2024!", "3f9a1c77", "filevesk-contracts-deals-2024-3f9a1c"},
        {"!!!", "abcdef12", "filevesk-model-abcdef"},
        {QString(40, 'a'), "123", "filevesk-" + QString(30, 'a') + "-123"},
        {QString(29, 'b') + " c", "abcdefgh", "filevesk-" + QString(29, 'b') + "--abcdef"},
        {"Café Ünïcode", "999999", "filevesk-café-ünïcode-999999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrainingModel::ollamaModelName(makeModel(c.id, c.name)), c.expected) << c.name.toStdString();
}

TEST_F(TrainingModelTest, ImportUploadsTheBlobAndCreatesTheModel)
{
    const QByteArray bytes = partA + partB;
    const QString file = dir.filePath("Downloads/Contracts/contracts.gguf");
    Files::writeAtomically(file, bytes);
    TrainedModel m = downloadable(rightDigest());
    m.id = "3f9a1c77";
    const QByteArray name = TrainingModel::ollamaModelName(m).toUtf8();
    ollamaServer.setHandler([&](const RecordedRequest &request) {
        // 404 tells the model that Ollama doesn't have this blob yet, so the file has to be
        // uploaded before the create request can refer to it.
        if (request.method == "HEAD")
            return ScriptedReply::text(404, "");
        if (request.target.startsWith("/api/blobs/"))
            return ScriptedReply::text(201, "");
        if (request.target == "/api/create")
            return ScriptedReply::json(200, R"({"status":"success"})");
        // Any other request gets the model list. Ollama lists the new model with a ":latest" tag,
        // which the model must disregard to recognise its own name.
        return ScriptedReply::json(200, R"({"models":[{"name":")" + name + R"(:latest"},{"name":"llama3:8b"}]})");
    });
    makeTrainingModel();
    model->setModels({m});
    EXPECT_EQ(model->ollamaState(), TrainingModel::OllamaState::missing());
    EXPECT_TRUE(model->localModels(pond).empty());

    model->addToOllama(m, QUrl::fromLocalFile(file));
    model->addToOllama(m, QUrl::fromLocalFile(file)); // ignored while the first runs
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning("ollama:3f9a1c77"); }));

    const auto &requests = ollamaServer.requests();
    // One check for the blob, one upload, one create and one listing. A second import running
    // beside the first would add to these.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/api/blobs/sha256:" + rightDigest());
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, bytes);
    EXPECT_EQ(requests[2].target, "/api/create");
    EXPECT_TRUE(requests[2].body.contains("\"model\":\"filevesk-contracts-3f9a1c\"")) << requests[2].body.toStdString();
    EXPECT_EQ(requests[3].target, "/api/tags");
    EXPECT_EQ(model->ollamaImports().at("3f9a1c77"), (TrainingModel::Download{1, QUrl::fromLocalFile(file), std::nullopt}));
    EXPECT_TRUE(model->isInOllama(m));
    // No application was found, yet the state is now running: an answer from the server counts for
    // more than the search for the program.
    EXPECT_EQ(model->ollamaState(), TrainingModel::OllamaState::running());
    // llama3 is in Ollama too but belongs to none of the loaded models, so it is not offered.
    EXPECT_EQ(model->localModels(pond),
              (std::vector<std::pair<QString, QString>>{{"filevesk-contracts-3f9a1c", "Contracts"}}));
}

TEST_F(TrainingModelTest, ImportRefusedByOllamaShowsItsMessage)
{
    const QString file = dir.filePath("m.gguf");
    Files::writeAtomically(file, "x");
    ollamaServer.setHandler([](const RecordedRequest &request) {
        // 200 means the blob is already there, so nothing is uploaded and the first request to be
        // refused is the create.
        if (request.method == "HEAD")
            return ScriptedReply::text(200, "");
        return ScriptedReply::json(400, R"({"error":"unsupported model format"})");
    });
    makeTrainingModel();
    const TrainedModel m = downloadable(rightDigest());
    model->addToOllama(m, QUrl::fromLocalFile(file));
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning("ollama:m1"); }));
    const TrainingModel::Download &import = model->ollamaImports().at("m1");
    EXPECT_EQ(import.progress, 0);
    EXPECT_FALSE(import.file);
    // Tests that the error is set before reading it, so a run without one fails the check instead
    // of reading an empty optional.
    EXPECT_TRUE(import.error && import.error->contains("unsupported model format")) << import.error.value_or("").toStdString();

    // A model without a GGUF file is not imported and gets no entry.
    model->addToOllama(makeModel("m2", "Other"), QUrl::fromLocalFile(file));
    EXPECT_FALSE(model->ollamaImports().count("m2"));
}

TEST_F(TrainingModelTest, OpeningOllamaLaunchesItOrOpensTheDownloadPage)
{
    makeTrainingModel();
    // With no program found, opening leads to the download page and launches nothing.
    Async::syncWait(model->openOllama());
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://ollama.com/download")}));
    EXPECT_TRUE(launched.isEmpty());

    ollamaApp = QUrl::fromLocalFile("/opt/ollama/bin/ollama");
    int tags = 0;
    ollamaServer.setHandler([&](const RecordedRequest &) {
        // The first two listings fail, as while a program is still starting, and the third
        // succeeds. Exactly three requests show that the model keeps asking after the launch and
        // stops at the first good answer.
        return ++tags < 3 ? ScriptedReply::text(500, "starting") : ScriptedReply::json(200, R"({"models":[]})");
    });
    // The program was "installed" after the model was built, so the state must look for it when
    // asked and not remember the earlier search.
    EXPECT_EQ(model->ollamaState(), TrainingModel::OllamaState::closed(*ollamaApp));
    Async::syncWait(model->openOllama());
    EXPECT_EQ(launched, QList<QUrl>({*ollamaApp}));
    EXPECT_EQ(tags, 3);
    EXPECT_EQ(model->ollamaState(), TrainingModel::OllamaState::running());
}

} // namespace

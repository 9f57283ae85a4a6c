/*
 * Drives model training for ponds and what follows it: exporting a pond's text, starting and
 * following the service's job, listing trained models, downloading them and adding them to Ollama.
 * Long work runs in detached static coroutines that hold the object through a QPointer and look at
 * it again after a wait, since it may be gone by then. Each such task has an entry in `m_tasks`
 * under a text key with a generation number, which tells a replaced task from the current one. A
 * started job's id is kept in the settings until its outcome is known, so `resumeTrainingRuns` can
 * pick it up again.
 */
#include "File_Veskaroon/Ponds/Training/TrainingModel.h"

#include "Base/Async.h"
#include "Base/Error.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "File_Veskaroon/Screens/RevealFiles.h"
#include "Platform/LanguageTagger.h"
#include "Platform/NameTagger.h"
#include "VeskCore/JobTransfer.h"
#include "VeskCore/VeskService.h"
#include "VeskGraph/PondLibrary.h"
#include "VeskGraph/PondStore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace std::chrono_literals;

std::optional<QUrl> findOllamaOnPath()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ollama"));
    if (program.isEmpty())
        return std::nullopt;
    // An empty result from the finder means the program isn't on the PATH; `ollamaState` then
    // reports Ollama as missing and `openOllama` goes to the download page.
    return QUrl::fromLocalFile(program);
}

// Starts the server in the background; an argument list, never a shell.
bool launchOllamaServer(const QUrl &app)
{
    // Detached, so the server keeps running after this application quits. True says only that the
    // process started; whether it answers is found out by the polling in `openOllama`.
    return QProcess::startDetached(app.toLocalFile(), {QStringLiteral("serve")});
}

// Selected in the file manager, as every "Show in Files" of the application.
void revealInFileManager(const QUrl &file) { revealFiles({file}); }

// For exported training files: a failed removal is ignored, because it must not replace the run's
// own result or error.
void removeQuietly(const QUrl &file)
{
    if (file.isLocalFile())
        QFile::remove(file.toLocalFile());
}

} // namespace

// Members are initialised in the order the class declares them, so `m_sleep` has to be declared
// before `m_runner` and `m_downloader`, which are built from it. Parts left empty get the real
// implementations.
TrainingModel::TrainingModel(Parts parts, QObject *parent)
    : QObject(parent),
      m_service(parts.service),
      m_settings(parts.settings),
      m_library(parts.library),
      m_scratch(parts.scratch),
      m_ollama(parts.ollama),
      m_sleep(parts.sleep ? parts.sleep : JobTransfer::steadySleep()),
      m_runner(parts.service, m_sleep, parts.pollInterval, parts.retries),
      m_downloader(parts.service, m_sleep, parts.retries),
      m_findOllama(parts.findOllama ? parts.findOllama : std::function<std::optional<QUrl>()>(findOllamaOnPath)),
      m_launchOllama(parts.launchOllama ? parts.launchOllama : std::function<bool(const QUrl &)>(launchOllamaServer)),
      m_openURL(parts.openURL ? parts.openURL : std::function<void(const QUrl &)>([](const QUrl &url) {
          QDesktopServices::openUrl(url);
      })),
      m_reveal(parts.reveal ? parts.reveal : std::function<void(const QUrl &)>(revealInFileManager)),
      m_ollamaDownloadPage(parts.ollamaDownloadPage)
{
    // Files from earlier sessions show as finished downloads only while they still exist on disk;
    // a moved or deleted one stays in the settings but gets no entry here.
    for (const auto &[key, path] : downloadedFiles()) {
        if (QFileInfo(path).isFile())
            m_downloads[key] = Download{1, QUrl::fromLocalFile(path), std::nullopt};
    }
}

TrainingModel::~TrainingModel()
{
    // Tasks under way end quietly: a stopped follow must not forget the job stored for next time.
    m_closing = true;
    // The QPointers held by tasks are not cleared until the QObject base is destroyed, so
    // `m_closing` is what holds them back now. It also makes `isCurrent` false, so a task that
    // ends during this loop can't erase its entry from the map being walked.
    for (auto &[key, entry] : m_tasks)
        entry.stop.request_stop();
}

// ---- observed state ----------------------------------------------------------------------------

void TrainingModel::setModels(std::vector<TrainedModel> models)
{
    if (models == m_models)
        return;
    m_models = std::move(models);
    emit modelsChanged();
}

// Replaces the whole map and signals only on a real change, like the other setters that compare
// first. Callers therefore hand in an edited copy: a change made in place would compare equal and
// no signal would go out.
void TrainingModel::setDownloads(std::map<QString, Download> downloads)
{
    if (downloads == m_downloads)
        return;
    m_downloads = std::move(downloads);
    emit downloadsChanged();
}

void TrainingModel::setModelsError(std::optional<QString> error)
{
    if (error == m_modelsError)
        return;
    m_modelsError = std::move(error);
    emit modelsErrorChanged();
}

void TrainingModel::setOllamaModels(std::optional<std::vector<QString>> names)
{
    if (names == m_ollamaModels)
        return;
    m_ollamaModels = std::move(names);
    emit ollamaModelsChanged();
}

void TrainingModel::setElsewhere(std::vector<VideoJob> jobs)
{
    if (jobs == m_elsewhere)
        return;
    m_elsewhere = std::move(jobs);
    emit elsewhereChanged();
}

// Does nothing when the pond has no run, so a late progress report can't bring back one that was
// stopped or dismissed. Whoever starts a task must call `setRun` first, or its updates are lost.
void TrainingModel::updateRun(const QUuid &pondId, const std::function<void(Run &)> &change)
{
    auto it = m_runs.find(pondId);
    if (it == m_runs.end())
        return;
    change(it->second);
    emit runsChanged();
}

void TrainingModel::setRun(const QUuid &pondId, Run run)
{
    m_runs[pondId] = std::move(run);
    emit runsChanged();
}

void TrainingModel::removeRun(const QUuid &pondId)
{
    if (m_runs.erase(pondId))
        emit runsChanged();
}

// No value removes the entry, and signals only if there was one; a value replaces the entry and
// always signals.
void TrainingModel::setDownload(const QString &key, std::optional<Download> download)
{
    if (download)
        m_downloads[key] = std::move(*download);
    else if (!m_downloads.erase(key))
        return;
    emit downloadsChanged();
}

void TrainingModel::setImport(const QString &modelId, std::optional<Download> import)
{
    if (import)
        m_ollamaImports[modelId] = std::move(*import);
    else if (!m_ollamaImports.erase(modelId))
        return;
    emit ollamaImportsChanged();
}

// ---- tasks -------------------------------------------------------------------------------------

std::pair<quint64, std::stop_token> TrainingModel::beginTask(const QString &key)
{
    // The key must be free, which callers check with `isRunning`: an entry still present would
    // keep its old stop source, perhaps already stopped. `cancelTask` erases the entry, so the
    // next task under that key gets a fresh source.
    TaskEntry &entry = m_tasks[key];
    // Numbers are unique across all keys. If a download is task 4, is cancelled and started again
    // as task 5, the first coroutine still holds 4 and fails `isCurrent` when it resumes.
    entry.generation = ++m_nextGeneration;
    emit tasksChanged();
    return {entry.generation, entry.stop.get_token()};
}

bool TrainingModel::isCurrent(const QString &key, quint64 generation) const
{
    auto it = m_tasks.find(key);
    return !m_closing && it != m_tasks.end() && it->second.generation == generation;
}

// Safe to call from a task that was cancelled or replaced: the generation no longer matches, so
// the newer task's entry stays.
void TrainingModel::endTask(const QString &key, quint64 generation)
{
    if (!isCurrent(key, generation))
        return;
    m_tasks.erase(key);
    emit tasksChanged();
}

void TrainingModel::cancelTask(const QString &key)
{
    auto it = m_tasks.find(key);
    if (it == m_tasks.end())
        return;
    // The copy shares the stop state and outlives the erased entry. Erasing comes before the
    // request because stopping may run callbacks at once, and those must already find the task
    // gone.
    std::stop_source stop = it->second.stop;
    m_tasks.erase(it);
    stop.request_stop();
    emit tasksChanged();
}

// ---- keys --------------------------------------------------------------------------------------

QString TrainingModel::taskKey(const QUuid &pondId)
{
    // Pond tasks share `m_tasks` with downloads (model id, colon, kind) and imports ("ollama:" and
    // the model id). One key per pond means one training run at a time for it.
    return pondIdText(pondId);
}

QString TrainingModel::jobKey(const QUuid &pondId)
{
    // Present from the moment the service accepts a job until it is done, failed or stopped. An
    // error that leaves the outcome open keeps it.
    return QStringLiteral("training.job.") + pondIdText(pondId);
}

QString TrainingModel::modelListKey(const QUuid &pondId)
{
    return QStringLiteral("training.models.") + pondIdText(pondId);
}

// ---- runs --------------------------------------------------------------------------------------

bool TrainingModel::startRun(const PondInfo &pond, const QString &name, TrainOptions options)
{
    const QString key = taskKey(pond.id);
    // False means nothing was started: the pond already has a task under way, or there is no
    // library to open it from.
    if (isRunning(key) || !m_library)
        return false;
    // Set before the task begins, since the task reports through `updateRun`, which needs an
    // entry. It also clears the error or result of an earlier run.
    setRun(pond.id, Run{std::nullopt, preparingText, 0, std::nullopt, std::nullopt});
    const QString trimmed = name.trimmed();
    auto [generation, token] = beginTask(key);
    Async::detach(runTask(QPointer<TrainingModel>(this), key, generation, pond, trimmed.isEmpty() ? pond.name : trimmed,
                          m_scratch, options, token));
    return true;
}

// Arguments are taken by value so that they live in the coroutine's frame, whatever happens to the
// caller. A stop while the pond is being opened leaves both `store` and `failure` empty, so no
// error is shown for it.
QCoro::Task<void> TrainingModel::runTask(QPointer<TrainingModel> self, QString key, quint64 generation, PondInfo pond,
                                         QString name, QString scratch, TrainOptions options, std::stop_token token)
{
    std::shared_ptr<PondStore> store;
    std::optional<QString> failure;
    try {
        store = co_await storeIn(self, pond, token);
    } catch (const Async::Cancelled &) {
    } catch (...) {
        failure = describeCurrentException();
    }
    if (store)
        co_await trainIn(self, pond, std::move(store), std::move(name), std::move(scratch), options, token);
    else if (failure && self && !self->m_closing && !token.stop_requested())
        self->updateRun(pond.id, [&](Run &run) {
            run.error = *failure;
            run.stage = QStringLiteral("Not started");
        });
    // Reached on every path, failures included; without it the key would stay taken and the pond
    // couldn't be trained again.
    if (self)
        self->endTask(key, generation);
}

QCoro::Task<std::shared_ptr<PondStore>> TrainingModel::storeIn(QPointer<TrainingModel> self, PondInfo pond,
                                                               std::stop_token token)
{
    // Opening a database may migrate it and waits for another program's write lock: never on the
    // main thread. A pond held elsewhere is asked again, with growing pauses, until it frees or
    // the run is stopped; meanwhile the run's line says why it waits.
    for (int busyTries = 0;; ++busyTries) {
        if (!self || !self->m_library)
            throw Async::Cancelled();
        try {
            QCoro::Task<std::shared_ptr<PondStore>> opening = self->m_library->storeInBackground(pond);
            std::shared_ptr<PondStore> store = co_await std::move(opening);
            // Only a wait replaced the stage with the busy text, so only then is it put back.
            if (busyTries > 0 && self)
                self->updateRun(pond.id, [](Run &run) { run.stage = preparingText; });
            co_return store;
        } catch (const PondStore::OpenError &error) {
            // Other open errors won't pass by waiting; they go up to `runTask`, which shows them
            // as the run's error.
            if (error.kind() != PondStore::OpenError::Kind::busy)
                throw;
        }
        if (!self || token.stop_requested())
            throw Async::Cancelled();
        self->updateRun(pond.id, [](Run &run) { run.stage = StoreWrite::busyText; });
        // Pauses are 500 ms shifted left by the try number: 0.5, 1, 2, 4, then 8 s from the fifth
        // on. The shift stops at 4, so a long wait can't overflow it. The pause stands after the
        // try block because `co_await` isn't allowed inside a handler.
        co_await Async::sleep(std::chrono::milliseconds(std::min(8000, 500 << std::min(busyTries, 4))), token);
    }
}

QCoro::Task<void> TrainingModel::train(PondInfo pond, std::shared_ptr<PondStore> store, QString name, QString scratch,
                                       TrainOptions options, std::stop_token token)
{
    return trainIn(QPointer<TrainingModel>(this), std::move(pond), std::move(store), std::move(name), std::move(scratch),
                   options, std::move(token));
}

QCoro::Task<void> TrainingModel::trainIn(QPointer<TrainingModel> self, PondInfo pond, std::shared_ptr<PondStore> store,
                                         QString name, QString scratch, TrainOptions options, std::stop_token token)
{
    // Copied because `pond` is moved into `followIn` at the end, while the lambdas here still need
    // the id.
    const QUuid pondId = pond.id;
    const auto notStarted = [&](const QString &message) {
        if (self && !self->m_closing)
            self->updateRun(pondId, [&](Run &run) {
                run.error = message;
                run.stage = QStringLiteral("Not started");
            });
    };

    // 1-2. The training set, off the main thread.
    std::optional<PersonalDataMasker> masker;
    // The language tagger is brought in only when names are to be masked too. With `mask` off the
    // masker stays empty and the export gets none.
    if (options.mask)
        masker = options.names ? PersonalDataMasker(true, LanguageTagger::deferredShared()) : PersonalDataMasker(false);
    std::optional<TrainingSet::Export> exported;
    QString failure;
    try {
        exported = co_await TrainingSet::exportInBackground(store, masker, options.recordings, scratch);
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!exported) {
        notStarted(failure);
        co_return;
    }
    // The export has written its file by now, so a stop at this point has to remove it before
    // leaving. The run itself is left to whoever asked for the stop.
    if (token.stop_requested() || !self) {
        removeQuietly(exported->file);
        co_return;
    }

    // 3. The job, with the upload's progress in the stage.
    std::function<void(double)> progress = [self, pondId](double fraction) {
        if (!self)
            return;
        // Rounded to whole percents: a fraction of 0.426 shows as 43%.
        const qint64 percent = std::llround(fraction * 100);
        self->updateRun(pondId, [percent](Run &run) {
            run.stage = QStringLiteral("Uploading your pond's text… %1%").arg(percent);
        });
    };
    std::optional<VideoJob> job;
    bool cancelled = false;
    try {
        job = co_await self->m_runner.start(exported->file, name, exported->chunks, exported->characters, options.notify,
                                            options.keepDataset, std::move(progress), token);
    } catch (const Async::Cancelled &) {
        cancelled = true;
    } catch (...) {
        failure = describeCurrentException();
    }
    // The scratch file has served its purpose once the start call returns, whether the job was
    // accepted, refused or cancelled, so it goes before any of the exits below.
    removeQuietly(exported->file);
    if (cancelled || !self)
        co_return;
    if (!job) {
        notStarted(failure);
        co_return;
    }

    // 4. Remembered, then followed.
    self->m_settings->setString(jobKey(pondId), job->id);
    const QString jobId = job->id;
    self->updateRun(pondId, [&](Run &run) { run.jobId = jobId; });
    co_await followIn(self, std::move(pond), jobId, token);
}

QCoro::Task<void> TrainingModel::follow(PondInfo pond, QString jobId, std::stop_token token)
{
    return followIn(QPointer<TrainingModel>(this), std::move(pond), std::move(jobId), std::move(token));
}

// Carries one status report into the run. The bar stays at 0 unless the job is running, so a
// progress number that comes with another status isn't shown.
QCoro::Task<void> TrainingModel::applyJobProgress(QPointer<TrainingModel> self, QUuid pondId, VideoJob job)
{
    if (!self || self->m_closing)
        co_return;
    const QString stage = FinetuneRunner::statusLine(job);
    const double progress = job.status == JobStatus::running ? job.progress : 0;
    self->updateRun(pondId, [&](Run &run) {
        run.stage = stage;
        run.progress = progress;
    });
    co_return;
}

QCoro::Task<void> TrainingModel::followIn(QPointer<TrainingModel> self, PondInfo pond, QString jobId, std::stop_token token)
{
    if (!self)
        co_return;
    const QUuid pondId = pond.id;
    // A plain lambda, not a coroutine: it passes copies to `applyJobProgress`, whose frame owns
    // them. A coroutine lambda would read its captures through the closure, which might be gone
    // when it resumes.
    std::function<QCoro::Task<void>(VideoJob)> update = [self, pondId](VideoJob job) {
        return applyJobProgress(self, pondId, std::move(job));
    };
    // The handlers only note what happened. Acting on it waits until after the check below, so
    // that closing the window of this object changes neither the settings nor the runs, whichever
    // way the watch ended.
    enum class Outcome { done, cancelled, failed, other } outcome = Outcome::done;
    std::optional<VideoJob> job;
    QString message;
    try {
        job = co_await self->m_runner.watch(jobId, std::move(update), token);
    } catch (const Async::Cancelled &) {
        outcome = Outcome::cancelled;
    } catch (const FinetuneRunner::Failure &failure) {
        outcome = Outcome::failed;
        message = failure.description();
    } catch (...) {
        outcome = Outcome::other;
        message = describeCurrentException();
    }
    if (!self || self->m_closing)
        co_return;

    switch (outcome) {
    case Outcome::cancelled:
        // Stopped by the user: the job is forgotten and its line disappears. `stop` does the same
        // removals itself, and either one may come first.
        self->m_settings->remove(jobKey(pondId));
        self->removeRun(pondId);
        co_return;
    case Outcome::failed:
        // The job is over for good, so it won't be followed again, but the run stays with its
        // message until it is dismissed or replaced.
        self->m_settings->remove(jobKey(pondId));
        self->updateRun(pondId, [&](Run &run) { run.error = message; });
        if (self->onFinished)
            self->onFinished(QStringLiteral("Your model couldn't be trained"), message);
        co_return;
    case Outcome::other:
        // The job may still be running: followed again after the next sign-in.
        self->updateRun(pondId, [&](Run &run) { run.error = message; });
        co_return;
    case Outcome::done:
        break;
    }

    // Only a watch that returned a job gets here, so `job` holds a value.
    self->m_settings->remove(jobKey(pondId));
    const std::optional<QString> modelId = job->options ? job->options->resultModel : std::nullopt;
    if (!modelId)
        co_return;
    QStringList ids = self->m_settings->strings(modelListKey(pondId));
    // This list is what ties a model to its pond: `models` splits by it, and `deleteModel` takes
    // the id out again.
    ids << *modelId;
    self->m_settings->setStrings(modelListKey(pondId), ids);
    self->updateRun(pondId, [&](Run &run) {
        run.modelId = modelId;
        run.progress = 1;
    });
    // The list is loaded before the announcement, so that a screen opened from it can already find
    // the new model. The object may go during the load, hence the second look at `self`.
    co_await loadModelsIn(self);
    if (self && self->onFinished)
        self->onFinished(QStringLiteral("Your model is ready"), pond.name + QStringLiteral("'s model has finished training."));
}

QCoro::Task<void> TrainingModel::followTask(QPointer<TrainingModel> self, QString key, quint64 generation, PondInfo pond,
                                            QString jobId, std::stop_token token)
{
    co_await followIn(self, std::move(pond), std::move(jobId), token);
    if (self)
        self->endTask(key, generation);
}

void TrainingModel::resumeTrainingRuns()
{
    if (!m_library)
        return;
    // A copy of the list, so that slots reacting to the signals sent in this loop can't disturb
    // it.
    const std::vector<PondInfo> ponds = m_library->ponds();
    for (const PondInfo &pond : ponds) {
        const QString jobId = m_settings->string(jobKey(pond.id));
        const QString key = taskKey(pond.id);
        // Ponds already being followed are passed over, so calling this repeatedly doesn't start a
        // second follow.
        if (jobId.isEmpty() || isRunning(key))
            continue;
        setRun(pond.id, Run{jobId, QStringLiteral("Checking on your model…"), 0, std::nullopt, std::nullopt});
        auto [generation, token] = beginTask(key);
        Async::detach(followTask(QPointer<TrainingModel>(this), key, generation, pond, jobId, token));
    }
}

QCoro::Task<void> TrainingModel::stop(PondInfo pond)
{
    QPointer<TrainingModel> self(this);
    std::optional<QString> jobId;
    // The id is read before the task is cancelled, because the follow's cancelled branch removes
    // both the run and the stored id. The settings serve when the run doesn't carry an id. During
    // export or upload there may be none yet, and then only the local task is stopped.
    if (auto it = m_runs.find(pond.id); it != m_runs.end())
        jobId = it->second.jobId;
    if (!jobId && m_settings->contains(jobKey(pond.id)))
        jobId = m_settings->string(jobKey(pond.id));
    if (jobId && jobId->isEmpty())
        jobId.reset();
    // The local follow ends before the service is asked to cancel; otherwise it could see the job
    // end and report it as a failed training.
    cancelTask(taskKey(pond.id));
    if (jobId) {
        std::shared_ptr<VeskService> service = m_service;
        try {
            // A failed cancel is ignored, and the run is forgotten here all the same.
            co_await service->cancelJob(*jobId, {});
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    self->m_settings->remove(jobKey(pond.id));
    self->removeRun(pond.id);
}

void TrainingModel::dismissRun(const PondInfo &pond)
{
    auto it = m_runs.find(pond.id);
    if (it == m_runs.end())
        return;
    // A run still working stays. One with an error or a finished model may go, even while its task
    // is still busy with last steps such as reloading the model list.
    if (it->second.error || it->second.modelId || !isRunning(taskKey(pond.id)))
        removeRun(pond.id);
}

QCoro::Task<void> TrainingModel::refreshElsewhere()
{
    QPointer<TrainingModel> self(this);
    std::shared_ptr<VeskService> service = m_service;
    std::vector<VideoJob> jobs;
    try {
        jobs = co_await service->jobs({});
    } catch (...) {
        // When the service can't be asked, the last known list stays as it is.
        co_return;
    }
    if (!self)
        co_return;
    // Jobs this object already has as runs, gathered from the runs and from the ids stored per
    // pond; the second covers jobs not resumed yet.
    QSet<QString> known;
    for (const auto &[id, run] : self->m_runs)
        if (run.jobId)
            known.insert(*run.jobId);
    if (self->m_library)
        for (const PondInfo &pond : self->m_library->ponds())
            if (const QString stored = self->m_settings->string(jobKey(pond.id)); !stored.isEmpty())
                known.insert(stored);
    // The ids shown until now, noted before the list is replaced. If a and b were listed and only
    // b is now, a has ended and may have left a model, so the models are loaded again.
    std::vector<QString> noted;
    for (const VideoJob &job : self->m_elsewhere)
        noted.push_back(job.id);
    self->setElsewhere(FinetuneRunner::activeJobs(jobs, known));
    const bool someEnded = std::any_of(noted.begin(), noted.end(), [&](const QString &id) {
        return std::none_of(self->m_elsewhere.begin(), self->m_elsewhere.end(),
                            [&](const VideoJob &job) { return job.id == id; });
    });
    if (someEnded)
        co_await loadModelsIn(self);
}

QCoro::Task<void> TrainingModel::stopElsewhere(VideoJob job)
{
    QPointer<TrainingModel> self(this);
    std::shared_ptr<VeskService> service = m_service;
    try {
        co_await service->cancelJob(job.id, {});
    } catch (...) {
    }
    if (!self)
        co_return;
    // Taken off the list even when the cancel failed; the next `refreshElsewhere` builds the list
    // anew from the service's answer.
    std::vector<VideoJob> left = self->m_elsewhere;
    std::erase_if(left, [&](const VideoJob &j) { return j.id == job.id; });
    self->setElsewhere(std::move(left));
}

// Gives no value on any failure: no library, a pond that won't open or a summary that throws.
// Nothing of the object is used after the first wait, so no QPointer is needed.
QCoro::Task<std::optional<TrainingSet::Summary>> TrainingModel::summary(PondInfo pond, bool includeRecordings)
{
    // Opened off the main thread: a pond not open yet may take seconds (a migration, another
    // program's write lock).
    std::shared_ptr<PondStore> store;
    try {
        if (m_library) {
            QCoro::Task<std::shared_ptr<PondStore>> opening = m_library->storeInBackground(pond);
            store = co_await std::move(opening);
        }
    } catch (...) {
    }
    if (!store)
        co_return std::nullopt;
    std::optional<TrainingSet::Summary> result;
    try {
        result = co_await TrainingSet::summaryInBackground(store, includeRecordings);
    } catch (...) {
    }
    co_return result;
}

QCoro::Task<FinetuneEstimate> TrainingModel::estimate(qint64 chunks, qint64 characters)
{
    std::shared_ptr<VeskService> service = m_service;
    // Unlike `summary`, errors go through to the caller. The local `service` keeps the service
    // alive during the request even if this object goes.
    FinetuneEstimate result = co_await service->estimateFinetune(chunks, characters, {});
    co_return result;
}

QCoro::Task<void> TrainingModel::loadModels()
{
    return loadModelsIn(QPointer<TrainingModel>(this));
}

QCoro::Task<void> TrainingModel::loadModelsIn(QPointer<TrainingModel> self)
{
    if (!self)
        co_return;
    std::shared_ptr<VeskService> service = self->m_service;
    std::optional<std::vector<TrainedModel>> models;
    QString failure;
    try {
        models = co_await service->models({});
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!self)
        co_return;
    // A failure leaves the models loaded earlier in place and only sets the error; a success
    // clears it.
    if (models) {
        self->setModels(std::move(*models));
        self->setModelsError(std::nullopt);
    } else {
        self->setModelsError(failure);
    }
}

// ---- trained models and downloads --------------------------------------------------------------

QStringList TrainingModel::trainedModelIDs(const PondInfo &pond) const
{
    return m_settings->strings(modelListKey(pond.id));
}

// First the models trained from this pond, then the rest, each in the service's order. An id in
// the pond's list that the service no longer returns simply doesn't appear.
std::pair<std::vector<TrainedModel>, std::vector<TrainedModel>> TrainingModel::models(const PondInfo &pond) const
{
    const QStringList ids = trainedModelIDs(pond);
    const QSet<QString> own(ids.begin(), ids.end());
    std::pair<std::vector<TrainedModel>, std::vector<TrainedModel>> split;
    for (const TrainedModel &model : m_models)
        (own.contains(model.id) ? split.first : split.second).push_back(model);
    return split;
}

bool TrainingModel::isHosted(const TrainedModel &model, const QDateTime &now)
{
    // A model without an end date doesn't count as hosted, nor does one whose time ends exactly at
    // `now`.
    return model.hostedUntil && *model.hostedUntil > now;
}

std::vector<std::pair<QString, QString>> TrainingModel::hostedModels(const PondInfo &pond, const QDateTime &now) const
{
    auto [own, others] = models(pond);
    own.insert(own.end(), others.begin(), others.end());
    std::vector<std::pair<QString, QString>> hosted;
    for (const TrainedModel &model : own)
        if (isHosted(model, now))
            hosted.emplace_back(model.id, model.name);
    return hosted;
}

QCoro::Task<void> TrainingModel::deleteModel(TrainedModel model)
{
    QPointer<TrainingModel> self(this);
    std::shared_ptr<VeskService> service = m_service;
    // An error here goes to the caller before anything local has changed, so the model stays
    // listed if the service didn't delete it.
    co_await service->deleteModel(model.id, {});
    if (!self)
        co_return;
    std::vector<TrainedModel> left = self->m_models;
    std::erase_if(left, [&](const TrainedModel &m) { return m.id == model.id; });
    self->setModels(std::move(left));
    if (!self->m_library)
        co_return;
    // The id is taken out of every pond's list, and only lists that held it are written back.
    for (const PondInfo &pond : self->m_library->ponds()) {
        QStringList ids = self->m_settings->strings(modelListKey(pond.id));
        if (ids.removeAll(model.id) > 0)
            self->m_settings->setStrings(modelListKey(pond.id), ids);
    }
}

QString TrainingModel::downloadKey(const TrainedModel &model, TrainedModel::FileKind kind)
{
    // Serves as task key, as key in `m_downloads` and as key in the saved file list, so the three
    // always speak of the same file.
    return model.id + QLatin1Char(':') + rawValue(kind);
}

QString TrainingModel::downloadFolder(const QUrl &folder, const TrainedModel &model)
{
    // The name comes from the service: it becomes one folder inside the chosen one, never a path.
    QString name = model.name;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    // "team/v2" becomes "team-v2" before the check. A name that yields no usable folder name falls
    // back to "Model".
    const QString safe = JobTransfer::safeFileName(name).value_or(QStringLiteral("Model"));
    return QDir(folder.toLocalFile()).filePath(safe);
}

// Reads the saved paths without looking at the disk; the constructor does that. One value that
// isn't text makes the whole list count as empty.
std::map<QString, QString> TrainingModel::downloadedFiles() const
{
    std::map<QString, QString> files;
    const Json::Value value = m_settings->value(filesKey);
    if (!value.is_object())
        return files;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it.value().is_string())
            return {};
        files[QString::fromStdString(it.key())] = QString::fromStdString(it.value().get<std::string>());
    }
    return files;
}

void TrainingModel::rememberDownloadedFile(const QUrl &file, const QString &key)
{
    std::map<QString, QString> files = downloadedFiles();
    files[key] = file.toLocalFile();
    Json::Value value = Json::Value::object();
    for (const auto &[k, path] : files)
        value[k.toStdString()] = path.toStdString();
    m_settings->setValue(filesKey, std::move(value));
}

void TrainingModel::download(const TrainedModel &model, TrainedModel::FileKind kind, const QUrl &folder)
{
    const QString key = downloadKey(model, kind);
    if (isRunning(key))
        return;
    const QUrl target = QUrl::fromLocalFile(downloadFolder(folder, model));
    // Clears an earlier error or result and gives the progress reports an entry to write to; they
    // don't create one.
    setDownload(key, Download{});
    auto [generation, token] = beginTask(key);
    Async::detach(downloadTask(QPointer<TrainingModel>(this), key, generation, model, kind, target, token));
}

QCoro::Task<void> TrainingModel::downloadTask(QPointer<TrainingModel> self, QString key, quint64 generation,
                                              TrainedModel model, TrainedModel::FileKind kind, QUrl folder,
                                              std::stop_token token)
{
    std::function<void(double)> progress = [self, key, generation](double fraction) {
        // A report from a cancelled download may arrive after a new one has begun under the same
        // key; the generation keeps it off the new entry.
        if (!self || !self->isCurrent(key, generation))
            return;
        auto it = self->m_downloads.find(key);
        if (it == self->m_downloads.end())
            return;
        it->second.progress = fraction;
        emit self->downloadsChanged();
    };
    // A copy in the coroutine's frame, so the transfer doesn't depend on this object staying
    // alive.
    const ModelDownloader downloader = self->m_downloader;
    std::optional<QUrl> file;
    bool cancelled = false;
    QString failure;
    try {
        file = co_await downloader.download(model, kind, folder, std::move(progress), token);
    } catch (const Async::Cancelled &) {
        cancelled = true;
    } catch (...) {
        failure = describeCurrentException();
    }
    // `cancelDownload` has already removed the task and the entry, so a download it stopped ends
    // here, even if the file arrived after all.
    if (!self || !self->isCurrent(key, generation))
        co_return;
    if (file) {
        // The Modelfile is an extra next to the gguf file: failing to write it doesn't turn a
        // complete download into a failed one.
        if (kind == TrainedModel::FileKind::gguf) {
            try {
                ModelDownloader::writeModelfile(*file);
            } catch (...) {
            }
        }
        self->setDownload(key, Download{1, *file, std::nullopt});
        self->rememberDownloadedFile(*file, key);
        self->m_reveal(*file);
    } else if (cancelled) {
        self->setDownload(key, std::nullopt);
    } else {
        self->setDownload(key, Download{0, std::nullopt, failure});
    }
    self->endTask(key, generation);
}

void TrainingModel::cancelDownload(const TrainedModel &model, TrainedModel::FileKind kind)
{
    const QString key = downloadKey(model, kind);
    // The task goes first, so a late report finds it no longer current. With no task under way
    // this still clears the message of a failed download.
    cancelTask(key);
    setDownload(key, std::nullopt);
}

// ---- Ollama ------------------------------------------------------------------------------------

std::optional<QUrl> TrainingModel::ollamaAppURL() const
{
    return m_findOllama();
}

TrainingModel::OllamaState TrainingModel::ollamaState() const
{
    // A list, even an empty one, means the server answered the last check. Only without one does
    // it matter whether the program is installed.
    if (m_ollamaModels)
        return OllamaState::running();
    if (auto app = ollamaAppURL())
        return OllamaState::closed(*app);
    return OllamaState::missing();
}

QCoro::Task<void> TrainingModel::checkOllama()
{
    QPointer<TrainingModel> self(this);
    std::shared_ptr<const OllamaClient> ollama = m_ollama;
    std::optional<std::vector<QString>> names;
    try {
        names = co_await ollama->models({});
    } catch (...) {
    }
    // A failed request passes on no value, which takes the state back from running to closed or
    // missing.
    if (self)
        self->setOllamaModels(std::move(names));
}

QCoro::Task<void> TrainingModel::openOllama()
{
    QPointer<TrainingModel> self(this);
    const std::optional<QUrl> app = ollamaAppURL();
    if (!app) {
        m_openURL(m_ollamaDownloadPage);
        co_return;
    }
    m_launchOllama(*app);
    // Copied because the object may go during a pause, while the function is still in use.
    const FinetuneRunner::Sleep sleep = m_sleep;
    // The server needs time to come up, so it is asked up to 20 times, a second apart, starting at
    // once. The loop ends early when it answers or the object goes.
    for (int check = 0; check < 20; ++check) {
        if (!self)
            co_return;
        co_await self->checkOllama();
        if (!self || self->m_ollamaModels)
            co_return;
        try {
            co_await sleep(1s, {});
        } catch (...) {
        }
    }
}

// Must give the same result each time, since `isInOllama` finds a model by the name `importTask`
// gave it. "My Pond's Model" with id "abc123xyz" becomes "filevesk-my-pond-s-model-abc123"; the
// piece of the id tells apart models that share a name.
QString TrainingModel::ollamaModelName(const TrainedModel &model)
{
    const QString lower = model.name.toLower();
    QString replaced;
    replaced.reserve(lower.size());
    for (auto it = lower.cbegin(); it != lower.cend(); ++it) {
        char32_t code = it->unicode();
        QString piece(*it);
        // A character outside the basic plane takes two UTF-16 units; they are judged and copied
        // together, as half a pair is neither letter nor digit and would turn into a dash.
        if (it->isHighSurrogate() && it + 1 != lower.cend() && (it + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*it, *(it + 1));
            piece.append(*(it + 1));
            ++it;
        }
        replaced += QChar::isLetterOrNumber(code) ? piece : QStringLiteral("-");
    }
    // Dropping empty parts folds runs of dashes into one and trims both ends: "--a--b-" gives
    // "a-b". A name with no letter or digit ends up empty and becomes "model" below.
    QString joined = replaced.split(QLatin1Char('-'), Qt::SkipEmptyParts).join(QLatin1Char('-'));
    // Cut at 30 characters, never inside a surrogate pair.
    qsizetype cut = 0;
    // `count` counts characters and `cut` counts UTF-16 units, so 30 characters may take up to 60
    // units.
    for (int count = 0; cut < joined.size() && count < 30; ++count)
        cut += (joined.at(cut).isHighSurrogate() && cut + 1 < joined.size()) ? 2 : 1;
    joined.truncate(cut);
    if (joined.isEmpty())
        joined = QStringLiteral("model");
    return QStringLiteral("filevesk-") + joined + QLatin1Char('-') + model.id.left(6);
}

bool TrainingModel::isInOllama(const TrainedModel &model) const
{
    if (!m_ollamaModels)
        return false;
    const QString name = ollamaModelName(model);
    // Ollama lists a model created without a tag as ":latest", so both forms count as this one.
    const QString latest = name + QStringLiteral(":latest");
    return std::any_of(m_ollamaModels->begin(), m_ollamaModels->end(),
                       [&](const QString &listed) { return listed == name || listed == latest; });
}

void TrainingModel::addToOllama(const TrainedModel &model, const QUrl &file)
{
    const QString key = QStringLiteral("ollama:") + model.id;
    if (isRunning(key))
        return;
    const std::optional<TrainedModel::File> gguf = model.file(TrainedModel::FileKind::gguf);
    // The import needs the checksum from the model's gguf entry; without that entry nothing starts
    // and no import is shown.
    if (!gguf)
        return;
    setImport(model.id, Download{});
    auto [generation, token] = beginTask(key);
    Async::detach(importTask(QPointer<TrainingModel>(this), key, generation, model, file, gguf->sha256, token));
}

QCoro::Task<void> TrainingModel::importTask(QPointer<TrainingModel> self, QString key, quint64 generation,
                                            TrainedModel model, QUrl file, QString sha256, std::stop_token token)
{
    const QString modelId = model.id;
    // Reports may come from the transfer's own context: each is carried to this object's thread.
    std::function<void(double)> progress = [self, modelId](double fraction) {
        QObject *context = self.data();
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context,
            [self, modelId, fraction] {
                // Checked again because the object may have gone between the report and its turn
                // in the event queue.
                if (!self)
                    return;
                auto it = self->m_ollamaImports.find(modelId);
                // Queued reports can arrive after the import has finished; they must not pull a
                // completed entry back below 1.
                if (it == self->m_ollamaImports.end() || it->second.progress >= 1)
                    return;
                it->second.progress = fraction;
                emit self->ollamaImportsChanged();
            },
            Qt::QueuedConnection);
    };
    std::shared_ptr<const OllamaClient> ollama = self->m_ollama;
    bool imported = false;
    QString failure;
    try {
        co_await ollama->createModel(file.toLocalFile(), sha256, ollamaModelName(model), std::move(progress), token);
        imported = true;
    } catch (...) {
        failure = describeCurrentException();
    }
    if (!self || !self->isCurrent(key, generation))
        co_return;
    if (imported) {
        self->setImport(modelId, Download{1, file, std::nullopt});
        // Asks for the list again so that `isInOllama` and `localModels` see the new model at
        // once. `self` needs another look after this wait.
        co_await self->checkOllama();
    } else {
        self->setImport(modelId, Download{0, std::nullopt, failure});
    }
    if (self)
        self->endTask(key, generation);
}

// Pairs of the name Ollama knows and the name to show, the pond's own models first. Empty as long
// as Ollama hasn't answered a check.
std::vector<std::pair<QString, QString>> TrainingModel::localModels(const PondInfo &pond) const
{
    auto [own, others] = models(pond);
    own.insert(own.end(), others.begin(), others.end());
    std::vector<std::pair<QString, QString>> local;
    for (const TrainedModel &model : own)
        if (isInOllama(model))
            local.emplace_back(ollamaModelName(model), model.name);
    return local;
}

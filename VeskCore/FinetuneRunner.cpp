/*
 * Sends a training set to the service as a job and follows that job to its end. The public
 * coroutines hand over to static ones that take the runner by value, so a suspended run keeps its
 * service pointer, sleep and settings even when the caller's runner is gone. The id of the job
 * that start returns is what watch needs for its polling. Uploading and retrying are left to
 * JobTransfer, with this runner's retry count and sleep passed in.
 */
#include "VeskCore/FinetuneRunner.h"

#include "Base/Files.h"
#include "VeskCore/VeskService.h"

#include <QFileInfo>

#include <algorithm>

using namespace std::chrono_literals;

// A negative retry count becomes 0, so -1 means no retries.
FinetuneRunner::FinetuneRunner(std::shared_ptr<VeskService> service, Sleep sleep, std::chrono::milliseconds pollInterval,
                               int retries)
    : m_service(std::move(service)), m_sleep(std::move(sleep)), m_pollInterval(pollInterval), m_retries(std::max(retries, 0))
{
}

FinetuneRunner FinetuneRunner::standard(std::shared_ptr<VeskService> service)
{
    return FinetuneRunner(std::move(service), JobTransfer::steadySleep(), 15s, 3);
}

QCoro::Task<VideoJob> FinetuneRunner::start(QUrl file, QString name, qint64 chunks, qint64 characters, bool notify,
                                            bool keepDataset, std::function<void(double)> progress,
                                            std::stop_token token) const
{
    return startIn(*this, std::move(file), std::move(name), chunks, characters, notify, keepDataset, std::move(progress),
                   std::move(token));
}

QCoro::Task<VideoJob> FinetuneRunner::watch(QString jobId, std::function<QCoro::Task<void>(VideoJob)> update,
                                            std::stop_token token) const
{
    return watchIn(*this, std::move(jobId), std::move(update), std::move(token));
}

QCoro::Task<VideoJob> FinetuneRunner::startIn(FinetuneRunner self, QUrl file, QString name, qint64 chunks,
                                              qint64 characters, bool notify, bool keepDataset,
                                              std::function<void(double)> progress, std::stop_token token)
{
    // A URL that is not a local file gives an empty path, which fails the existence check below,
    // so no job is created for it.
    const QString path = file.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists())
        throw Files::FileError(QStringLiteral("Could not read %1.").arg(path));
    // The service learns the size before any data is sent; the part count and part size used for
    // the upload come from its answer.
    const qint64 size = std::max<qint64>(info.size(), 0);

    // The last stop check before a job exists; from the creation on, a failure has to go through
    // the cancel below.
    Async::throwIfCancelled(token);
    const VideoJob created =
        co_await self.m_service->createFinetuneJob(std::move(name), size, chunks, characters, keepDataset, token);

    // A handler may not contain co_await, so the failure is stored here and the cancel request is
    // awaited after the catch block.
    std::exception_ptr failure;
    try {
        const qint64 parts = created.parts;
        // The index counts from 0: with 4 parts, index 0 reports 0.25 and index 3 reports 1.0.
        std::function<void(qint64)> afterPart = [progress, parts](qint64 index) {
            if (progress)
                progress(double(index + 1) / double(parts));
        };
        co_await JobTransfer::uploadFile(self.m_service, created.id, path, created.parts, created.partSize, self.m_retries,
                                         self.m_sleep, std::move(afterPart), token);
        // Without this check, a stop that arrives during the last part could still lead to a start
        // request.
        Async::throwIfCancelled(token);
        VideoJob started = co_await self.m_service->startJobNotifying(created.id, notify, token);
        co_return started;
    } catch (...) {
        failure = std::current_exception();
    }
    // No half-uploaded job is left waiting; the cancel's own answer does not matter, and it is
    // sent even when the run itself was cancelled.
    try {
        co_await self.m_service->cancelJob(created.id, {});
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<VideoJob> FinetuneRunner::watchIn(FinetuneRunner self, QString jobId,
                                              std::function<QCoro::Task<void>(VideoJob)> update, std::stop_token token)
{
    for (;;) {
        // Each call makes a new request, so a retry does not await a used task again.
        auto poll = [service = self.m_service, jobId, token] { return service->job(jobId, token); };
        VideoJob job = co_await JobTransfer::withRetries(std::move(poll), self.m_retries, self.m_sleep, token);
        // Comes before the status is judged, so the caller also sees the final state of a failed
        // or cancelled job before the exception.
        if (update)
            co_await update(job);
        switch (job.status) {
        case JobStatus::cancelled:
            throw Async::Cancelled();
        case JobStatus::failed:
            throw Failure::failed(job.error && !job.error->isEmpty() ? *job.error
                                                                    : QStringLiteral("The model couldn't be trained."));
        case JobStatus::done:
            co_return job;
        case JobStatus::uploading:
        case JobStatus::queued:
        case JobStatus::running:
            break;
        }
        // The wait starts after the request and the update have finished, so two polls are further
        // apart than the interval alone.
        co_await self.m_sleep(self.m_pollInterval, token);
    }
}

QString FinetuneRunner::statusLine(const VideoJob &job)
{
    switch (job.status) {
    case JobStatus::uploading:
        return QStringLiteral("Uploading your pond's text…");
    case JobStatus::queued:
        return QStringLiteral("Waiting for a turn…");
    case JobStatus::running: {
        const double p = job.progress;
        if (p < 0.27)
            return QStringLiteral("Writing questions from your documents…");
        if (p < 0.28)
            return QStringLiteral("Waiting for a GPU…");
        if (p < 0.9) {
            // Rescales the stretch from 0.28 to 0.9 to a range of 0 to 1. A progress of 0.59 gives
            // 0.31 / 0.62 = 0.5, which is training; 0.8 gives about 0.84, which is testing.
            const double q = (p - 0.28) / 0.62;
            if (q < 0.02)
                return QStringLiteral("Starting a GPU and loading the model…");
            if (q < 0.8)
                return QStringLiteral("Training your model…");
            if (q < 0.85)
                return QStringLiteral("Testing it on questions it hasn't seen…");
            if (q < 0.9)
                return QStringLiteral("Packaging your model…");
            return QStringLiteral("Saving your model…");
        }
        return QStringLiteral("Scoring it against the original…");
    }
    case JobStatus::done:
        return QStringLiteral("Ready");
    case JobStatus::failed:
        // The same fallback as in watchIn, so the line and the thrown message agree.
        return job.error && !job.error->isEmpty() ? *job.error : QStringLiteral("The model couldn't be trained.");
    case JobStatus::cancelled:
        return QStringLiteral("Cancelled");
    }
    // Reached only when the status holds none of the values listed above.
    return {};
}

std::vector<VideoJob> FinetuneRunner::activeJobs(const std::vector<VideoJob> &jobs, const QSet<QString> &excluding)
{
    std::vector<VideoJob> active;
    for (const VideoJob &job : jobs) {
        // A job that is still uploading is left out, as are finished ones.
        const bool waitingOrRunning = job.status == JobStatus::queued || job.status == JobStatus::running;
        if (job.kind == QLatin1String("finetune") && waitingOrRunning && !excluding.contains(job.id))
            active.push_back(job);
    }
    return active;
}

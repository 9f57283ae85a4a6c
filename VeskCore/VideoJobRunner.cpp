#include "VeskCore/VideoJobRunner.h"

#include "Base/Files.h"
#include "VeskCore/FileKinds.h"
#include "VeskCore/VeskService.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>

using namespace std::chrono_literals;

VideoJobRunner::VideoJobRunner(std::shared_ptr<VeskService> service, Sleep sleep,
                               std::vector<std::chrono::milliseconds> pollIntervals, int retries)
    : m_service(std::move(service)), m_sleep(std::move(sleep)), m_pollIntervals(std::move(pollIntervals)),
      m_retries(std::max(retries, 0))
{
    if (m_pollIntervals.empty())
        m_pollIntervals.push_back(5s);
}

VideoJobRunner VideoJobRunner::standard(std::shared_ptr<VeskService> service)
{
    return VideoJobRunner(std::move(service), JobTransfer::steadySleep(), {2s, 3s, 5s}, 3);
}

QCoro::Task<void> VideoJobRunner::upload(FileUpload file, VideoJob job, Progress progress, std::stop_token token) const
{
    return uploadIn(*this, std::move(file), std::move(job), std::move(progress), std::move(token));
}

QCoro::Task<VideoJob> VideoJobRunner::wait(QString jobId, Progress progress, std::stop_token token) const
{
    return pollIn(*this, std::move(jobId), {}, std::move(progress), std::move(token));
}

QCoro::Task<QUrl> VideoJobRunner::download(VideoJob job, QUrl folder, Progress progress, std::optional<QString> localName,
                                           std::stop_token token) const
{
    return downloadIn(*this, std::move(job), std::move(folder), std::move(progress), std::move(localName),
                      std::move(token));
}

QCoro::Task<VideoJobRunner::Output> VideoJobRunner::run(FileUpload file, double duration, VideoJobOptions options,
                                                        QUrl folder, Progress progress, std::stop_token token) const
{
    return runIn(*this, std::move(file), duration, std::move(options), std::move(folder), std::move(progress),
                 std::move(token));
}

QCoro::Task<VideoJob> VideoJobRunner::watch(QString jobId, std::function<QCoro::Task<void>(VideoJob)> update,
                                            std::stop_token token) const
{
    return pollIn(*this, std::move(jobId), std::move(update), {}, std::move(token));
}

QString VideoJobRunner::resultFileName(const VideoJob &job, const std::optional<QString> &localName)
{
    if (job.resultName) {
        if (auto name = JobTransfer::safeFileName(*job.resultName))
            return *name;
    } else if (auto name = JobTransfer::safeFileName(job.filename)) {
        return FileKinds::redactedName(*name);
    }
    if (localName) {
        if (auto name = JobTransfer::safeFileName(*localName))
            return FileKinds::redactedName(*name);
    }
    if (auto name = JobTransfer::safeFileName(job.filename))
        return FileKinds::redactedName(*name);
    return QStringLiteral("video_redacted.mp4");
}

QCoro::Task<void> VideoJobRunner::uploadIn(VideoJobRunner self, FileUpload file, VideoJob job, Progress progress,
                                           std::stop_token token)
{
    const qint64 parts = job.parts;
    std::function<void(qint64)> afterPart = [progress, parts](qint64 index) {
        if (progress)
            progress(QStringLiteral("Uploading… %1%").arg(JobTransfer::percentDone(index + 1, parts)));
    };
    co_await JobTransfer::uploadFile(self.m_service, job.id, file.url.toLocalFile(), job.parts, job.partSize,
                                     self.m_retries, self.m_sleep, std::move(afterPart), token);
}

QCoro::Task<VideoJob> VideoJobRunner::pollIn(VideoJobRunner self, QString jobId,
                                             std::function<QCoro::Task<void>(VideoJob)> update, Progress progress,
                                             std::stop_token token)
{
    std::size_t waits = 0;
    for (;;) {
        auto poll = [service = self.m_service, jobId, token] { return service->job(jobId, token); };
        VideoJob job = co_await JobTransfer::withRetries(std::move(poll), self.m_retries, self.m_sleep, token);
        if (update)
            co_await update(job);
        if (progress)
            progress(job.statusText());
        if (isFinished(job.status))
            co_return job;
        const auto interval = self.m_pollIntervals[std::min(waits, self.m_pollIntervals.size() - 1)];
        co_await self.m_sleep(interval, token);
        ++waits;
    }
}

namespace {

void appendPart(QFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw Files::FileError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

QCoro::Task<QUrl> VideoJobRunner::downloadFraction(VideoJob job, QUrl folder, Fraction progress, std::stop_token token) const
{
    return downloadIn(*this, std::move(job), std::move(folder), {}, std::nullopt, std::move(token), std::move(progress));
}

QCoro::Task<QUrl> VideoJobRunner::downloadIn(VideoJobRunner self, VideoJob job, QUrl folder, Progress progress,
                                             std::optional<QString> localName, std::stop_token token, Fraction fraction)
{
    JobTransfer::checkPartCount(job.resultParts);
    const QString folderPath = folder.toLocalFile();
    if (!QDir().mkpath(folderPath))
        throw Files::FileError(QStringLiteral("Could not create the folder %1.").arg(folderPath));
    const QString name = resultFileName(job, localName);

    // The working file carries no result name; it is removed with `working` whatever happens.
    auto working = std::make_shared<QTemporaryFile>(QDir(folderPath).filePath(QStringLiteral(".vesk-download-XXXXXX")));
    if (!working->open())
        throw Files::FileError(QStringLiteral("Could not write into %1: %2").arg(folderPath, working->errorString()));

    const qint64 parts = job.resultParts;
    std::exception_ptr failure;
    QString path;
    try {
        for (qint64 index = 0; index < parts; ++index) {
            Async::throwIfCancelled(token);
            auto fetch = [service = self.m_service, id = job.id, index, token] {
                return service->jobResultPart(id, index, token);
            };
            QByteArray bytes = co_await JobTransfer::withRetries(std::move(fetch), self.m_retries, self.m_sleep, token);
            auto write = [working, bytes = std::move(bytes)] { appendPart(*working, bytes); };
            co_await Async::run(std::move(write));
            if (progress)
                progress(QStringLiteral("Downloading… %1%").arg(JobTransfer::percentDone(index + 1, parts)));
            if (fraction)
                co_await fraction(double(index + 1) / double(parts));
        }
        if (!working->flush())
            throw Files::FileError(
                QStringLiteral("Could not write %1: %2").arg(working->fileName(), working->errorString()));
        path = Files::linkUnderFreeName(folderPath, name, working->fileName());
    } catch (...) {
        failure = std::current_exception();
    }
    // Removed here rather than whenever the last worker lets go of it.
    working->remove();
    if (failure)
        std::rethrow_exception(failure);
    co_return QUrl::fromLocalFile(path);
}

QCoro::Task<VideoJobRunner::Output> VideoJobRunner::runIn(VideoJobRunner self, FileUpload file, double duration,
                                                          VideoJobOptions options, QUrl folder, Progress progress,
                                                          std::stop_token token)
{
    Async::throwIfCancelled(token);
    const VideoJob created = co_await self.m_service->createVideoJob(file.filename, file.size, duration, options, token);

    std::exception_ptr failure;
    try {
        co_await uploadIn(self, file, created, progress, token);
        co_await self.m_service->startJob(created.id, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not left lingering on the service; the cancel's own answer does not matter, and it is
        // sent even when the run itself was cancelled.
        try {
            co_await self.m_service->cancelJob(created.id, {});
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }

    const VideoJob finished = co_await pollIn(self, created.id, {}, progress, token);
    if (finished.status != JobStatus::done) {
        const bool hasText = finished.error && !finished.error->isEmpty();
        throw Failure::failed(hasText ? *finished.error : QStringLiteral("The video could not be redacted."));
    }
    const QUrl result = co_await downloadIn(self, finished, folder, progress, file.filename, token);

    std::optional<QString> captions;
    if (finished.hasCaptions) {
        try {
            captions = co_await self.m_service->jobCaptions(finished.id, token);
        } catch (...) {
            // A video without captions is still a result.
        }
    }
    co_return Output{result, captions, finished};
}

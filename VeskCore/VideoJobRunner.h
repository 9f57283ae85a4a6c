#pragma once

// Takes one video through the service's job path: create a job, upload the file in parts, start
// it, poll it until it ends, download the redacted video (and its captions) into a folder.
//
// The runner is an immutable value and keeps no state between calls; several tasks may use it at
// once. Every operation copies the runner into its own frame, so the value it was called on may
// go away while the operation runs. Progress callbacks are called on the thread that started the
// operation (the main thread in the application); an empty callback is allowed.

#include "Base/Error.h"
#include "ServiceClient/FileUpload.h"
#include "ServiceClient/JobRecords.h"
#include "VeskCore/JobTransfer.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class VeskService;

class VideoJobRunner {
public:
    using Sleep = JobTransfer::Sleep;
    using Progress = std::function<void(const QString &)>;
    // The fraction of a download done (above 0, at most 1), awaited after each part.
    using Fraction = std::function<QCoro::Task<void>(double)>;

    // The result of a full run.
    struct Output {
        QUrl file;                      // the downloaded redacted video
        std::optional<QString> captions; // as the service returned them
        VideoJob job;                   // as last polled (done)
        bool operator==(const Output &) const = default;
    };

    // A job that ended failed or cancelled on the service; the description is the message.
    class Failure : public MessageError {
    public:
        static Failure failed(QString message) { return Failure(std::move(message)); }

    private:
        using MessageError::MessageError;
    };

    // `pollIntervals` are the waits between polls, one after the other, the last one repeated; an
    // empty list counts as one of 5 s. `retries` is how often one failed request is repeated.
    VideoJobRunner(std::shared_ptr<VeskService> service, Sleep sleep, std::vector<std::chrono::milliseconds> pollIntervals,
                   int retries);

    // The application's runner: sleeps on the steady clock, polls after 2 s, 3 s, then every 5 s,
    // three retries.
    static VideoJobRunner standard(std::shared_ptr<VeskService> service);

    const std::shared_ptr<VeskService> &service() const { return m_service; }
    const std::vector<std::chrono::milliseconds> &pollIntervals() const { return m_pollIntervals; }
    int retries() const { return m_retries; }

    // Sends the file in the job's `parts` parts of `partSize` bytes; after each accepted part the
    // progress text is "Uploading… N%". The file is closed in every case.
    QCoro::Task<void> upload(FileUpload file, VideoJob job, Progress progress, std::stop_token token = {}) const;

    // Polls the job at once, then after each poll interval, until it is done, failed or
    // cancelled, and returns it; the job's status text goes to `progress` after each poll.
    QCoro::Task<VideoJob> wait(QString jobId, Progress progress, std::stop_token token = {}) const;

    // Downloads the finished job's result into `folder` (created when missing) and returns the
    // written file. The parts go to a working file in the folder, which takes its final, free name
    // only after the last part; a failed or cancelled download leaves nothing under a result name.
    // The name is the job's `resultName`, else the redacted form of its `filename`, reduced to its
    // last path component; an unusable name falls back to the redacted form of `localName` (the
    // local video's name). The progress text after each part is "Downloading… N%". No captions.
    QCoro::Task<QUrl> download(VideoJob job, QUrl folder, Progress progress, std::optional<QString> localName = std::nullopt,
                               std::stop_token token = {}) const;

    // `download` with the fraction done reported after each part (the videos screen's form); the
    // result is named as there, with no local name to fall back on.
    QCoro::Task<QUrl> downloadFraction(VideoJob job, QUrl folder, Fraction progress, std::stop_token token = {}) const;

    // The whole road for one video: create the job, upload (the job is cancelled when the upload or
    // the start fails), start, wait, download, captions. A job that ends failed or cancelled throws
    // Failure with its error text, else "The video could not be redacted."
    QCoro::Task<Output> run(FileUpload file, double duration, VideoJobOptions options, QUrl folder, Progress progress,
                            std::stop_token token = {}) const;

    // Polls like `wait` but hands every polled job to `update`, which is awaited.
    QCoro::Task<VideoJob> watch(QString jobId, std::function<QCoro::Task<void>(VideoJob)> update,
                                std::stop_token token = {}) const;

    // The file name a result is saved under (see `download`); never leaves the folder.
    static QString resultFileName(const VideoJob &job, const std::optional<QString> &localName);

private:
    static QCoro::Task<void> uploadIn(VideoJobRunner self, FileUpload file, VideoJob job, Progress progress,
                                      std::stop_token token);
    static QCoro::Task<VideoJob> pollIn(VideoJobRunner self, QString jobId,
                                        std::function<QCoro::Task<void>(VideoJob)> update, Progress progress,
                                        std::stop_token token);
    static QCoro::Task<QUrl> downloadIn(VideoJobRunner self, VideoJob job, QUrl folder, Progress progress,
                                        std::optional<QString> localName, std::stop_token token, Fraction fraction = {});
    static QCoro::Task<Output> runIn(VideoJobRunner self, FileUpload file, double duration, VideoJobOptions options,
                                     QUrl folder, Progress progress, std::stop_token token);

    std::shared_ptr<VeskService> m_service;
    Sleep m_sleep;
    std::vector<std::chrono::milliseconds> m_pollIntervals;
    int m_retries;
};

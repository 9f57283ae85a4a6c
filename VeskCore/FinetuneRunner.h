#pragma once

// Drives a fine-tuning job on the service: uploads a training set (JSON Lines) into a new job and
// starts it, follows the job until it ends, describes its stage in one line, and picks out the
// fine-tune jobs that run on the account without having been started here.
//
// An immutable value without state; every operation copies it into its own frame. The upload
// progress is called on the thread that started `start` (the main thread in the application).

#include "Base/Error.h"
#include "ServiceClient/JobRecords.h"
#include "VeskCore/JobTransfer.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class VeskService;

class FinetuneRunner {
public:
    using Sleep = JobTransfer::Sleep;

    // A job that failed on the service; the description is the message.
    class Failure : public MessageError {
    public:
        static Failure failed(QString message) { return Failure(std::move(message)); }

    private:
        using MessageError::MessageError;
    };

    FinetuneRunner(std::shared_ptr<VeskService> service, Sleep sleep, std::chrono::milliseconds pollInterval, int retries);

    // The application's runner: sleeps on the steady clock, polls every 15 s, three retries.
    static FinetuneRunner standard(std::shared_ptr<VeskService> service);

    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }
    int retries() const { return m_retries; }

    // Creates a job for the training set at `file`, sends the file in the job's parts and starts
    // the job; `progress` gets the fraction of the parts sent after each one. When anything fails
    // after the job was created, the job is cancelled on the service (that request's own failure is
    // ignored) and the first failure is thrown. A stopped token before the job exists creates none.
    QCoro::Task<VideoJob> start(QUrl file, QString name, qint64 chunks, qint64 characters, bool notify, bool keepDataset,
                                std::function<void(double)> progress, std::stop_token token = {}) const;

    // Polls the job at once and then every poll interval, awaiting `update` with every polled job,
    // until it is done, which is returned. A failed job throws Failure with the service's text,
    // else "The model couldn't be trained."; a job cancelled on the service throws Async::Cancelled.
    QCoro::Task<VideoJob> watch(QString jobId, std::function<QCoro::Task<void>(VideoJob)> update,
                                std::stop_token token = {}) const;

    // The stage of a fine-tune job in one line.
    static QString statusLine(const VideoJob &job);

    // The "finetune" jobs that are queued or running and whose id is not in `excluding`, in order.
    static std::vector<VideoJob> activeJobs(const std::vector<VideoJob> &jobs, const QSet<QString> &excluding);

private:
    static QCoro::Task<VideoJob> startIn(FinetuneRunner self, QUrl file, QString name, qint64 chunks, qint64 characters,
                                         bool notify, bool keepDataset, std::function<void(double)> progress,
                                         std::stop_token token);
    static QCoro::Task<VideoJob> watchIn(FinetuneRunner self, QString jobId,
                                         std::function<QCoro::Task<void>(VideoJob)> update, std::stop_token token);

    std::shared_ptr<VeskService> m_service;
    Sleep m_sleep;
    std::chrono::milliseconds m_pollInterval;
    int m_retries;
};

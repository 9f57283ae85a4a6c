#pragma once

// The service's video-redaction jobs of this account, as the videos screen shows them, with the
// calls the screen makes on them. Over the root model it mirrors the model's own list and
// refreshes through the model; on its own (tests, tools) it fetches the list itself.

#include "ServiceClient/JobRecords.h"
#include "VeskCore/VideoJobRunner.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <vector>

class AppModel;

class VideoJobList : public QObject {
    Q_OBJECT
public:
    // `jobs` is the shared video-job runner (its service answers the list and the cancellations);
    // `outputs` is the folder finished videos are downloaded into.
    VideoJobList(VideoJobRunner jobs, QUrl outputs, QObject *parent = nullptr);
    // The root model's list: follows `videoJobs`, refreshes with `refreshVideoJobs`, downloads
    // with the model's runner into its Outputs folder. The model must outlive the list.
    explicit VideoJobList(AppModel &model, QObject *parent = nullptr);

    const std::vector<VideoJob> &jobs() const { return m_jobs; }
    const VideoJobRunner &runner() const { return m_runner; }
    const QUrl &outputs() const { return m_outputs; }

    // Replaces the list; notifies only when it differs.
    void setJobs(std::vector<VideoJob> jobs);

    // Empties the list (sign-out); fetches still under way do not fill it again.
    void clear();

    // Fetches the list from the service and keeps the jobs of kind "video-redact", in the
    // service's order. A failure changes nothing. When fetches overlap, a fetch that started
    // before the last stored one is dropped, so an old answer never replaces a newer one.
    // Over the root model this is the model's refresh, and the list follows the model.
    QCoro::Task<void> refresh();
    // Asks the service to cancel the job, ignoring the answer and any failure, then refreshes.
    QCoro::Task<void> cancel(QString jobId);
    // Downloads the finished job's video into the outputs folder and returns the written file;
    // `progress` hears the fraction done after each part.
    QCoro::Task<QUrl> download(VideoJob job, VideoJobRunner::Fraction progress = {}) const;

    // Whether a job of the list is still under way (uploading, queued or running).
    bool anyUnderWay() const;

signals:
    void jobsChanged();

private:
    static QCoro::Task<void> refreshIn(QPointer<VideoJobList> self, std::shared_ptr<VeskService> service, quint64 generation);
    static QCoro::Task<void> cancelIn(QPointer<VideoJobList> self, std::shared_ptr<VeskService> service, QString jobId);

    QPointer<AppModel> m_model;
    VideoJobRunner m_runner;
    QUrl m_outputs;
    std::vector<VideoJob> m_jobs;
    quint64 m_started = 0; // fetches started
    quint64 m_stored = 0;  // the latest fetch whose answer was stored
};

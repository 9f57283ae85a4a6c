#include "File_Veskaroon/Screens/VideoJobList.h"

#include "File_Veskaroon/Shell/AppModel.h"
#include "VeskCore/VeskService.h"

#include <QPointer>

VideoJobList::VideoJobList(VideoJobRunner jobs, QUrl outputs, QObject *parent)
    : QObject(parent), m_runner(std::move(jobs)), m_outputs(std::move(outputs))
{
}

VideoJobList::VideoJobList(AppModel &model, QObject *parent)
    : QObject(parent), m_model(&model), m_runner(model.jobs()), m_outputs(model.outputs()), m_jobs(model.videoJobs())
{
    connect(&model, &AppModel::videoJobsChanged, this, [this] {
        if (m_model)
            setJobs(m_model->videoJobs());
    });
}

void VideoJobList::setJobs(std::vector<VideoJob> jobs)
{
    if (jobs == m_jobs)
        return;
    m_jobs = std::move(jobs);
    emit jobsChanged();
}

void VideoJobList::clear()
{
    m_stored = m_started; // fetches still under way are dropped when they end
    setJobs({});
}

bool VideoJobList::anyUnderWay() const
{
    for (const VideoJob &job : m_jobs) {
        if (!isFinished(job.status))
            return true;
    }
    return false;
}

QCoro::Task<void> VideoJobList::refresh()
{
    if (m_model)
        return m_model->refreshVideoJobs();
    return refreshIn(QPointer<VideoJobList>(this), m_runner.service(), ++m_started);
}

QCoro::Task<void> VideoJobList::refreshIn(QPointer<VideoJobList> self, std::shared_ptr<VeskService> service, quint64 generation)
{
    std::vector<VideoJob> all;
    try {
        all = co_await service->jobs();
    } catch (...) {
        co_return; // the list keeps what it had
    }
    if (!self || generation <= self->m_stored)
        co_return;
    std::vector<VideoJob> videos;
    for (VideoJob &job : all) {
        if (job.kind == QStringLiteral("video-redact"))
            videos.push_back(std::move(job));
    }
    self->m_stored = generation;
    self->setJobs(std::move(videos));
}

QCoro::Task<void> VideoJobList::cancel(QString jobId)
{
    return cancelIn(QPointer<VideoJobList>(this), m_runner.service(), std::move(jobId));
}

QCoro::Task<void> VideoJobList::cancelIn(QPointer<VideoJobList> self, std::shared_ptr<VeskService> service, QString jobId)
{
    try {
        (void)co_await service->cancelJob(std::move(jobId));
    } catch (...) {
        // The refresh below shows the job as the service now reports it.
    }
    if (self)
        co_await self->refresh();
}

QCoro::Task<QUrl> VideoJobList::download(VideoJob job, VideoJobRunner::Fraction progress) const
{
    return m_runner.downloadFraction(std::move(job), m_outputs, std::move(progress));
}

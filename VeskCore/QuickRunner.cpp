#include "VeskCore/QuickRunner.h"

QuickRunner::QuickRunner(std::shared_ptr<VeskService> service, QUrl outputs, VideoJobRunner jobs, Measure measure)
    : m_service(std::move(service)), m_outputs(std::move(outputs)), m_jobs(std::move(jobs)), m_measure(std::move(measure))
{
}

QString QuickResult::summary() const
{
    return QStringLiteral("Nothing to do");
}

QCoro::Task<QuickResult> QuickRunner::run(OperationSet operations, QList<QUrl> files, RunOptions options, QUrl folder)
{
    co_return QuickResult{};
}

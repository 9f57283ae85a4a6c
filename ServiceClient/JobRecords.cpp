#include "ServiceClient/JobRecords.h"

#include <algorithm>
#include <cmath>

void checkPartCount(const Json::Reader &r, const char *field, qint64 count)
{
    if (count < 0)
        throw Json::DecodeError(QStringLiteral("A part count of %1 is not possible").arg(count), r.pathOf(field));
}

void checkPartSize(const Json::Reader &r, const char *field, qint64 size)
{
    if (size <= 0 || size > maxPartBytes)
        throw Json::DecodeError(QStringLiteral("A part size of %1 bytes is not possible").arg(size), r.pathOf(field));
}

bool isFinished(JobStatus status)
{
    return status == JobStatus::done || status == JobStatus::failed || status == JobStatus::cancelled;
}

QString VideoJob::statusText() const
{
    switch (status) {
    case JobStatus::uploading:
        return QStringLiteral("Uploading…");
    case JobStatus::queued:
        if (queuePosition && *queuePosition >= 1)
            return QStringLiteral("In the queue (%1 ahead)").arg(*queuePosition);
        return QStringLiteral("Next in the queue");
    case JobStatus::running: {
        // Halves round away from zero; a progress far outside 0…1 is held to a printable range.
        double percent = progress * 100;
        if (!std::isfinite(percent))
            percent = 0;
        percent = std::clamp(percent, -1e15, 1e15);
        return QStringLiteral("Working on it… %1%").arg(std::llround(percent));
    }
    case JobStatus::done:
        return QStringLiteral("Ready");
    case JobStatus::failed:
        return error ? *error : QStringLiteral("The video could not be redacted");
    case JobStatus::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

VideoJob VideoJob::fromJson(const Json::Reader &r)
{
    VideoJob job = Json::readFields<VideoJob>(r);
    checkPartCount(r, "parts", job.parts);
    checkPartSize(r, "partSize", job.partSize);
    checkPartCount(r, "resultParts", job.resultParts);
    return job;
}

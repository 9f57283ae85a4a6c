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

VideoJob::JobOptions VideoJob::JobOptions::fromJson(const Json::Reader &r)
{
    return {r.optional<QString>("name"), r.optional<QString>("resultModel")};
}

void VideoJob::JobOptions::toJson(Json::Writer &w) const
{
    w.set("name", name);
    w.set("resultModel", resultModel);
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
    VideoJob job;
    job.id = r.get<QString>("id");
    job.kind = r.get<QString>("kind");
    job.status = r.get<JobStatus>("status");
    job.filename = r.get<QString>("filename");
    job.sizeBytes = r.get<qint64>("sizeBytes");
    job.partSize = r.get<qint64>("partSize");
    job.parts = r.get<qint64>("parts");
    job.durationSeconds = r.get<double>("durationSeconds");
    job.progress = r.get<double>("progress");
    job.queuePosition = r.optional<qint64>("queuePosition");
    job.error = r.optional<QString>("error");
    job.resultParts = r.get<qint64>("resultParts");
    job.resultName = r.optional<QString>("resultName");
    job.hasCaptions = r.get<bool>("hasCaptions");
    job.createdAt = r.get<QDateTime>("createdAt");
    job.finishedAt = r.optional<QDateTime>("finishedAt");
    job.expiresAt = r.optional<QDateTime>("expiresAt");
    job.options = r.optional<JobOptions>("options");
    checkPartCount(r, "parts", job.parts);
    checkPartSize(r, "partSize", job.partSize);
    checkPartCount(r, "resultParts", job.resultParts);
    return job;
}

void VideoJob::toJson(Json::Writer &w) const
{
    w.set("id", id);
    w.set("kind", kind);
    w.set("status", status);
    w.set("filename", filename);
    w.set("sizeBytes", sizeBytes);
    w.set("partSize", partSize);
    w.set("parts", parts);
    w.set("durationSeconds", durationSeconds);
    w.set("progress", progress);
    w.set("queuePosition", queuePosition);
    w.set("error", error);
    w.set("resultParts", resultParts);
    w.set("resultName", resultName);
    w.set("hasCaptions", hasCaptions);
    w.set("createdAt", createdAt);
    w.set("finishedAt", finishedAt);
    w.set("expiresAt", expiresAt);
    w.set("options", options);
}

VideoJobOptions VideoJobOptions::fromJson(const Json::Reader &r)
{
    VideoJobOptions o;
    o.audio = r.get<AudioMode>("audio");
    o.faces = r.get<bool>("faces");
    o.imageStyle = r.get<ImageStyle>("imageStyle");
    o.categoryGroup = r.optional<PiiGroup>("categoryGroup");
    o.includeWords = r.optional<std::vector<QString>>("includeWords");
    o.excludeWords = r.optional<std::vector<QString>>("excludeWords");
    return o;
}

void VideoJobOptions::toJson(Json::Writer &w) const
{
    w.set("audio", audio);
    w.set("faces", faces);
    w.set("imageStyle", imageStyle);
    w.set("categoryGroup", categoryGroup);
    w.set("includeWords", includeWords);
    w.set("excludeWords", excludeWords);
}

#pragma once

// The service's record of a long-running cloud job (video redaction and fine-tuning alike) and the
// options of a video redaction job.

#include "Base/Json.h"
#include "ServiceClient/ServiceOptions.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The largest upload or download part the client accepts from the service: 256 MiB.
inline constexpr qint64 maxPartBytes = qint64(256) * 1024 * 1024;

// Checks a part count and part size taken from a reply before anyone allocates by them; a bad
// value makes the reply unreadable.
void checkPartCount(const Json::Reader &r, const char *field, qint64 count);
void checkPartSize(const Json::Reader &r, const char *field, qint64 size);

// A job's state; coded as its raw value, matched exactly (case-sensitive).
enum class JobStatus { uploading, queued, running, done, failed, cancelled };

template <>
struct RawValues<JobStatus> {
    static constexpr std::array<std::pair<JobStatus, std::string_view>, 6> table{{
        {JobStatus::uploading, "uploading"},
        {JobStatus::queued, "queued"},
        {JobStatus::running, "running"},
        {JobStatus::done, "done"},
        {JobStatus::failed, "failed"},
        {JobStatus::cancelled, "cancelled"},
    }};
};

// done, failed and cancelled.
bool isFinished(JobStatus status);

struct VideoJob {
    struct JobOptions {
        std::optional<QString> name;
        // For a fine-tuning job, the id of the trained model it produced.
        std::optional<QString> resultModel;

        static constexpr auto jsonFields = std::tuple{
            Json::field("name", &JobOptions::name),
            Json::field("resultModel", &JobOptions::resultModel),
        };

        bool operator==(const JobOptions &) const = default;
    };

    QString id;
    QString kind; // "video-redact" or "finetune"
    JobStatus status = JobStatus::uploading;
    QString filename;
    qint64 sizeBytes = 0;
    qint64 partSize = 0;
    qint64 parts = 0;
    double durationSeconds = 0;
    double progress = 0;
    std::optional<qint64> queuePosition;
    std::optional<QString> error;
    qint64 resultParts = 0;
    std::optional<QString> resultName;
    bool hasCaptions = false;
    QDateTime createdAt;
    std::optional<QDateTime> finishedAt;
    std::optional<QDateTime> expiresAt;
    std::optional<JobOptions> options;

    static constexpr auto jsonFields = std::tuple{
        Json::field("id", &VideoJob::id),
        Json::field("kind", &VideoJob::kind),
        Json::field("status", &VideoJob::status),
        Json::field("filename", &VideoJob::filename),
        Json::field("sizeBytes", &VideoJob::sizeBytes),
        Json::field("partSize", &VideoJob::partSize),
        Json::field("parts", &VideoJob::parts),
        Json::field("durationSeconds", &VideoJob::durationSeconds),
        Json::field("progress", &VideoJob::progress),
        Json::field("queuePosition", &VideoJob::queuePosition),
        Json::field("error", &VideoJob::error),
        Json::field("resultParts", &VideoJob::resultParts),
        Json::field("resultName", &VideoJob::resultName),
        Json::field("hasCaptions", &VideoJob::hasCaptions),
        Json::field("createdAt", &VideoJob::createdAt),
        Json::field("finishedAt", &VideoJob::finishedAt),
        Json::field("expiresAt", &VideoJob::expiresAt),
        Json::field("options", &VideoJob::options),
    };
    // The listed fields, then the part counts and size checked before anyone allocates by them.
    static VideoJob fromJson(const Json::Reader &r);

    // The one-line description of the job's state that screens and runners show.
    QString statusText() const;

    bool operator==(const VideoJob &) const = default;
};

// Options of a video redaction job.
struct VideoJobOptions {
    AudioMode audio = AudioMode::bleep;
    bool faces = false; // find faces and cover them
    ImageStyle imageStyle = ImageStyle::solid;
    std::optional<PiiGroup> categoryGroup;
    std::optional<std::vector<QString>> includeWords;
    std::optional<std::vector<QString>> excludeWords;

    static constexpr auto jsonFields = std::tuple{
        Json::field("audio", &VideoJobOptions::audio),
        Json::field("faces", &VideoJobOptions::faces),
        Json::field("imageStyle", &VideoJobOptions::imageStyle),
        Json::field("categoryGroup", &VideoJobOptions::categoryGroup),
        Json::field("includeWords", &VideoJobOptions::includeWords),
        Json::field("excludeWords", &VideoJobOptions::excludeWords),
    };

    bool operator==(const VideoJobOptions &) const = default;
};

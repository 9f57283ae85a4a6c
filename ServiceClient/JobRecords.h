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

        static JobOptions fromJson(const Json::Reader &r);
        void toJson(Json::Writer &w) const;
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

    // The one-line description of the job's state that screens and runners show.
    QString statusText() const;

    static VideoJob fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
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

    static VideoJobOptions fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const VideoJobOptions &) const = default;
};

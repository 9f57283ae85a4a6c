#pragma once

// The service's record of a long-running cloud job (video redaction and fine-tuning alike) and the
// options of a video redaction job.

#include "Base/Json.h"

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

enum class JobStatus { uploading, queued, running, done, failed, cancelled };

QString rawValue(JobStatus status);
// Exact, case-sensitive match of the raw value.
std::optional<JobStatus> jobStatusFromRaw(const QString &raw);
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

// Options of a video redaction job. The three option words travel as the raw values of the
// service's enumerations: audio "bleep" or "mute", image style "solid" or "pixelate", the
// category group a personal-data group such as "common_pii".
struct VideoJobOptions {
    QString audio = QStringLiteral("bleep");
    bool faces = false;
    QString imageStyle = QStringLiteral("solid");
    std::optional<QString> categoryGroup;
    std::optional<std::vector<QString>> includeWords;
    std::optional<std::vector<QString>> excludeWords;

    static VideoJobOptions fromJson(const Json::Reader &r);
    void toJson(Json::Writer &w) const;
    bool operator==(const VideoJobOptions &) const = default;
};

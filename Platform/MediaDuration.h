#pragma once

// The length of an audio or video file, read from its container with libavformat.

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace MediaDuration {

// The length in seconds of the local media file at `path`, none when the file cannot be opened or
// read as media or its length is not above zero (an empty file has no length). Blocking: it reads
// the file. Only the local file is opened; no network or other protocol is ever followed, also not
// from inside the file.
std::optional<double> read(const QString &path);

// `read` off the calling thread, for a file URL; resumes on the calling thread. Never fails: a URL
// that is not a local file gives none.
QCoro::Task<std::optional<double>> measure(QUrl file);

} // namespace MediaDuration

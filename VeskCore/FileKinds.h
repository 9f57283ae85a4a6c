#pragma once

// The rules about files before anything is sent to the service: which kind a file is (by its
// lower-cased extension alone), how large it may be, how files are grouped into requests, how a
// byte count is shown and what a redacted copy is called. Pure functions, safe on any thread.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <vector>

namespace FileKinds {

inline constexpr qint64 mebibyte = 1'048'576;
inline constexpr qint64 maxDocumentBytes = 20 * mebibyte;  // any file but audio and video
inline constexpr qint64 maxMediaBytes = 100 * mebibyte;    // audio and video
inline constexpr qint64 maxVideoJobBytes = 500 * mebibyte; // a video redacted through the job path
inline constexpr int maxFilesPerRequest = 10;
inline constexpr int maxFilesPerModelRequest = 3; // when the language model works on the files
inline constexpr qint64 maxRequestBytes = 200 * mebibyte;

// The text after the last "." of the last path component, lower-cased; empty when there is none.
QString extensionOf(const QUrl &file);

// Analysable documents (pictures included), audio or video.
bool isAnalysable(const QUrl &file);
// Redactable documents, pictures, audio or video.
bool isRedactable(const QUrl &file);
bool isImage(const QUrl &file);
// Audio or video.
bool isMedia(const QUrl &file);
bool isVideo(const QUrl &file);
bool isAudio(const QUrl &file);
// Every extension the kinds above name, lower-cased, each once, in no fixed order.
QStringList knownExtensions();

// The largest size the file may have; `videoJob` is set for a video that is to be redacted
// through the job path. A file of exactly the limit passes.
qint64 maxBytes(const QUrl &file, bool videoJob);

// A byte count in the file style: decimal units, "0 KB", "1 byte", "512 bytes", "21 MB",
// "104.9 MB", "1.23 GB" (no fraction for KB, one for MB, two from GB on; trailing zeros dropped).
QString byteCountText(qint64 bytes);

// The name of the redacted copy: "_redacted" before the last "." (report.pdf gives
// report_redacted.pdf), or appended when there is no "." or only a leading one (.env gives
// .env_redacted).
QString redactedName(const QString &filename);

// Splits items, in order, into consecutive groups of at most `maxCount` items whose sizes add up
// to at most `maxBytes`; an item larger than `maxBytes` by itself forms a group of one.
template <typename T, typename Size>
std::vector<std::vector<T>> requestGroups(const std::vector<T> &items, std::size_t maxCount, qint64 maxBytes, Size size)
{
    std::vector<std::vector<T>> groups;
    std::vector<T> current;
    qint64 total = 0;
    for (const T &item : items) {
        const qint64 bytes = size(item);
        if (!current.empty() && (current.size() >= maxCount || total + bytes > maxBytes)) {
            groups.push_back(std::move(current));
            current.clear();
            total = 0;
        }
        current.push_back(item);
        total += bytes;
    }
    if (!current.empty())
        groups.push_back(std::move(current));
    return groups;
}

} // namespace FileKinds

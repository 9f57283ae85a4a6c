#include "Platform/MediaDuration.h"

#include "Base/Async.h"
#include "Base/RegularFile.h"

#include <QFile>

#include <cmath>
#include <mutex>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace MediaDuration {

namespace {

// The library reports on standard error by default; the program keeps no log of its own.
void silenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The container's length, else the longest stream's.
std::optional<double> lengthOf(const AVFormatContext *context)
{
    if (context->duration != AV_NOPTS_VALUE && context->duration >= 0)
        return double(context->duration) / AV_TIME_BASE;
    std::optional<double> longest;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration < 0 || stream->time_base.den == 0)
            continue;
        const double seconds = double(stream->duration) * av_q2d(stream->time_base);
        if (!longest || seconds > *longest)
            longest = seconds;
    }
    return longest;
}

} // namespace

std::optional<double> read(const QString &path)
{
    // Only a regular file: opening a named pipe or a device would wait for data that may never
    // come. The file is opened without blocking and checked once open; the library reads that
    // very file through the descriptor's name.
    if (path.isEmpty())
        return std::nullopt;
    std::optional<Files::RegularFile> file;
    try {
        file.emplace(Files::RegularFile::open(path));
    } catch (const Files::FileError &) {
        return std::nullopt;
    }
    silenceLibrary();

    // "file:" keeps a name with a colon from being read as another protocol, and the list of
    // allowed protocols holds for everything the file itself may point to (playlists, references).
    const QByteArray target = QByteArrayLiteral("file:") + QFile::encodeName(file->reopenPath());
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *context = nullptr;
    const int opened = avformat_open_input(&context, target.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;

    std::optional<double> length;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        length = lengthOf(context);
        // A length of zero is no length: an empty or truncated file has nothing to play, and
        // the video road refuses a file it cannot measure instead of sending it on.
        if (length && (!std::isfinite(*length) || *length <= 0))
            length.reset();
    }
    avformat_close_input(&context);
    return length;
}

QCoro::Task<std::optional<double>> measure(QUrl file)
{
    if (!file.isLocalFile())
        co_return std::nullopt;
    const QString path = file.toLocalFile();
    auto work = [path] { return read(path); };
    std::optional<double> length;
    try {
        length = co_await Async::run(std::move(work));
    } catch (...) {
        length = std::nullopt;
    }
    co_return length;
}

} // namespace MediaDuration

/*
 * Sends a local file to a job in numbered parts, and holds the checks and the retry timing that go
 * with it. An upload first has its plan checked, then opens the file once and, part by part, reads
 * on another thread, sends under the retry rule and reports the index. The functions keep no state
 * between calls; what an upload needs lives in its coroutine frame and in the shared file handle.
 */
#include "VeskCore/JobTransfer.h"

#include "Base/Files.h"
#include "Base/RegularFile.h"
#include "ServiceClient/JobRecords.h"
#include "VeskCore/VeskService.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace JobTransfer {

Sleep steadySleep()
{
    return [](std::chrono::milliseconds duration, std::stop_token token) -> QCoro::Task<void> {
        return Async::sleep(duration, std::move(token));
    };
}

bool isTransient(const VeskError &error)
{
    // A 503 is tried again, while a 404 is thrown at once because its status is below 500.
    return (error.kind() == VeskError::Kind::http && error.status() >= 500) || error.kind() == VeskError::Kind::offline;
}

std::chrono::milliseconds pauseBefore(int repeat)
{
    // Held to a day, so a runner built with very many retries cannot overflow.
    const int exponent = std::clamp(repeat, 0, 16);
    // The exponent stops at 16, so the longest pause is 65536 s, a little over 18 hours; a
    // negative `repeat` gives 1 s.
    return std::chrono::seconds(qint64(1) << exponent);
}

static VeskError badPlan(const QString &what)
{
    return VeskError::badResponse(QStringLiteral("The vesk's answer didn't make sense (%1)").arg(what));
}

void checkPartCount(qint64 parts)
{
    if (parts < 0)
        throw badPlan(QStringLiteral("a part count of %1 is not possible").arg(parts));
}

void checkUploadPlan(qint64 parts, qint64 partSize)
{
    checkPartCount(parts);
    // With nothing to send the size is never used, so even a size of 0 passes here.
    if (parts == 0)
        return;
    if (partSize <= 0 || partSize > maxPartBytes)
        throw badPlan(QStringLiteral("a part size of %1 bytes is not possible").arg(partSize));
    // Dividing avoids the overflow that multiplying could cause, and the check above rules out a
    // zero divisor. It keeps every `index * partSize` in `uploadFile` within qint64.
    if (parts > std::numeric_limits<qint64>::max() / partSize)
        throw badPlan(QStringLiteral("%1 parts of %2 bytes are not possible").arg(parts).arg(partSize));
}

std::optional<QString> safeFileName(const QString &name)
{
    // "../../a.bin" becomes "a.bin", while "a/" leaves an empty name and is refused below.
    const QString last = name.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return std::nullopt;
    // The two separators are tested by name because Unicode puts them in categories of their own,
    // outside the control characters.
    for (const QChar c : last) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return std::nullopt;
    }
    return last;
}

qint64 percentDone(qint64 done, qint64 total)
{
    // An empty job counts as complete, which also avoids dividing by zero.
    if (total <= 0)
        return 100;
    // 1 of 8 is 12.5 and gives 13.
    return std::llround(double(done) / double(total) * 100.0);
}

namespace {

QByteArray readPart(const Files::RegularFile &file, qint64 offset, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // Cuts the buffer to the bytes really read, so a short last part carries no uninitialized
    // tail.
    bytes.truncate(qsizetype(file.readAt(offset, bytes.data(), size)));
    return bytes;
}

} // namespace

QCoro::Task<void> uploadFile(std::shared_ptr<VeskService> service, QString jobId, QString path, qint64 parts,
                             qint64 partSize, int retries, Sleep sleep, std::function<void(qint64)> afterPart,
                             std::stop_token token)
{
    checkUploadPlan(parts, partSize);
    // Closed when the last owner goes, after the last part or on any failure. Opened without
    // blocking: a FIFO put in the file's place is refused instead of holding this thread.
    auto file = std::make_shared<Files::RegularFile>(Files::RegularFile::open(path));
    for (qint64 index = 0; index < parts; ++index) {
        Async::throwIfCancelled(token);
        const qint64 offset = index * partSize;
        auto read = [file, offset, partSize] { return readPart(*file, offset, partSize); };
        QByteArray bytes = co_await Async::run(std::move(read));
        // Holds the part's bytes, so a repeat sends the same data without reading the file again.
        auto send = [service, jobId, index, bytes, token] { return service->uploadJobPart(jobId, index, bytes, token); };
        co_await withRetries(std::move(send), retries, sleep, token);
        if (afterPart)
            afterPart(index);
    }
}

} // namespace JobTransfer

#pragma once

// How much resident memory a piece of work takes at its peak, read from /proc/self/status. Free
// of the test framework, so the benchmarks use it too.

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace PeakMemory {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The peak resident memory while `run` runs, above what the process held when it began. Under
// the address sanitizer the figure includes its shadow and its quarantine of freed blocks, so it
// overstates what a release build takes.
inline qint64 peakGrowth(const std::function<void()> &run)
{
    // Writing 5 sets the process's peak back to what it holds now.
    const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
    const bool reset = clear >= 0 && ::write(clear, "5", 1) == 1;
    if (clear >= 0)
        ::close(clear);
    const qint64 before = reset ? statusBytes("VmRSS") : statusBytes("VmHWM");
    run();
    return statusBytes("VmHWM") - before;
}

} // namespace PeakMemory

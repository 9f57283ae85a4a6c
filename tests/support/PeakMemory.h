#pragma once

// How much resident memory a piece of work takes at its peak, read from /proc/self/status. Free
// of the test framework, so the benchmarks use it too.

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QHash>
#include <QSet>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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

// The resident memory of this process and of every process descended from it (the readers it
// starts and whatever they start), summed from /proc.
inline qint64 treeBytes()
{
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, qint64> resident;
    const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces and parentheses, so fields are
        // counted from the last ")". Field 24 is the resident size in pages.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 22)
            continue;
        children[fields[1].toLongLong()] << pid;
        resident[pid] = fields[21].toLongLong() * pageSize;
    }
    qint64 sum = 0;
    QList<qint64> open{::getpid()};
    QSet<qint64> seen;
    while (!open.isEmpty()) {
        const qint64 pid = open.takeLast();
        if (seen.contains(pid))
            continue;
        seen.insert(pid);
        sum += resident.value(pid);
        open << children.value(pid);
    }
    return sum;
}

// The largest peak of a child this process has waited for (and of its own waited-for children).
inline qint64 childrenPeakBytes()
{
    rusage usage{};
    return ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : -1;
}

// Samples the memory of the process tree every few milliseconds on a thread of its own while it
// lives, keeping the peak; `limit` (when above 0) ends the whole program at once when the tree
// passes it, so that a reading out of bounds fails its test rather than take the machine.
class TreeSampler {
public:
    struct Peaks {
        qint64 tree = 0; // the tree's peak above what it held at the start (a waited-for reader's own peak included)
        qint64 self = 0; // this process's own peak above its start
    };

    explicit TreeSampler(qint64 limit = 0, std::chrono::milliseconds every = std::chrono::milliseconds(5))
        : m_limit(limit), m_start(treeBytes()), m_childrenStart(childrenPeakBytes())
    {
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        m_reset = clear >= 0 && ::write(clear, "5", 1) == 1;
        if (clear >= 0)
            ::close(clear);
        m_selfStart = m_reset ? statusBytes("VmRSS") : statusBytes("VmHWM");
        m_thread = std::thread([this, every] {
            std::unique_lock lock(m_mutex);
            while (!m_stop) {
                lock.unlock();
                const qint64 now = treeBytes();
                m_peak = std::max(m_peak.load(), now);
                if (m_limit > 0 && now > m_start + m_limit) {
                    std::fprintf(stderr, "the process tree holds %lld MB, past its limit of %lld MB above the start\n",
                                 (long long)((now - m_start) >> 20), (long long)(m_limit >> 20));
                    std::fflush(stderr);
                    std::_Exit(1);
                }
                lock.lock();
                m_wake.wait_for(lock, every, [this] { return m_stop; });
            }
        });
    }
    ~TreeSampler() { stop(); }
    TreeSampler(const TreeSampler &) = delete;
    TreeSampler &operator=(const TreeSampler &) = delete;

    // Stops sampling and gives the peaks.
    Peaks stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        Peaks peaks;
        const qint64 self = statusBytes("VmHWM") - m_selfStart;
        // A reader that rose and ended between two samples is caught by its own peak.
        const qint64 waited = childrenPeakBytes() > m_childrenStart ? childrenPeakBytes() : 0;
        peaks.self = std::max<qint64>(0, self);
        peaks.tree = std::max({qint64(0), m_peak.load() - m_start, peaks.self + waited});
        return peaks;
    }

private:
    qint64 m_limit;
    qint64 m_start;
    qint64 m_childrenStart;
    qint64 m_selfStart = 0;
    bool m_reset = false;
    std::atomic<qint64> m_peak{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace PeakMemory

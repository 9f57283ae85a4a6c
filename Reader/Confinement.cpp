#include "Confinement.h"

#include "Filter.h"
#include "Landlock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Confinement {

namespace {

// The bytes of address space mapped now.
long long mappedBytes()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long long pages = -1;
    if (std::fscanf(statm, "%lld", &pages) != 1)
        pages = -1;
    std::fclose(statm);
    return pages < 0 ? -1 : pages * ::sysconf(_SC_PAGESIZE);
}

std::atomic<int> watchedPage{-1};
std::atomic<long long> pageStart{0};
std::atomic<long long> pageTime{0};
clockid_t readingClock;
pid_t parent = 0;

// Descriptors: the socket, a document, the libraries' files (fonts, recognition data) and what
// poppler opens beside; far below what a descriptor leak would take.
constexpr rlim_t openFiles = 128;
// Nothing a reader writes is larger than this (it writes no file of its own).
constexpr rlim_t writtenFileSize = 16 * 1024 * 1024;

bool setLimit(int resource, long long value)
{
    const rlimit limit{rlim_t(value), rlim_t(value)};
    return ::setrlimit(resource, &limit) == 0;
}

long long nanoseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool endWithParent(pid_t expected)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The parent may have ended before the signal was asked for: then it is no longer the parent.
    if (::getppid() != expected)
        ::_exit(0);
    parent = expected;
    return true;
}

int landlockAbi()
{
    return Landlock::abi();
}

bool confine(int socket, int keep, long long memoryBytes, const QString &folder, Held *held)
{
    if (keep > socket + 1)
        ::syscall(SYS_close_range, socket + 1, keep - 1, 0);
    ::syscall(SYS_close_range, std::max(socket, keep) + 1, ~0U, 0);
    if (!setLimit(RLIMIT_CORE, 0) || !setLimit(RLIMIT_NOFILE, openFiles) || !setLimit(RLIMIT_FSIZE, writtenFileSize))
        return false;
    const long long mapped = mappedBytes();
    if (mapped < 0 || !setLimit(RLIMIT_AS, mapped + memoryBytes))
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    const int abi = Landlock::abi();
    if (abi > 0 && !restrictFiles(abi, folder, {}))
        return false;
    if (held)
        held->landlockAbi = abi;
    return Filter::install(Filter::Kind::reader);
}

bool restrictFiles(int abi, const QString &folder, const QString &program)
{
    Landlock::Ruleset rules(abi);
    if (!rules.allowReading(libraryData()) || !rules.allowWriting(folder))
        return false;
    // The program, and the system's loader of programs, which the kernel starts it through.
    if (!program.isEmpty()
        && !(rules.allowRunning(program) && rules.allowRunning(QStringLiteral("/lib64/ld-linux-x86-64.so.2"))
             && rules.allowRunning(QStringLiteral("/lib/ld-linux-aarch64.so.1"))))
        return false;
    return rules.restrictSelf();
}

QStringList libraryData()
{
    QStringList paths = {
        // the libraries, their data (fonts, poppler's, tesseract's, the locale, time zones)
        QStringLiteral("/usr"), QStringLiteral("/lib"), QStringLiteral("/lib64"), QStringLiteral("/etc/ld.so.cache"),
        QStringLiteral("/etc/fonts"), QStringLiteral("/var/cache/fontconfig"), QStringLiteral("/etc/localtime"),
        QStringLiteral("/usr/share/zoneinfo"), QStringLiteral("/etc/locale.alias"),
        // the number of processors the libraries size their threads by
        QStringLiteral("/sys/devices/system/cpu"), QStringLiteral("/dev/null"), QStringLiteral("/dev/urandom"),
        // the program's own folder, where a build keeps its libraries
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(),
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reads the map of its own memory.
    paths << QStringLiteral("/proc/self");
#endif
    return paths;
}

void limitDocumentTime(std::chrono::seconds seconds)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1 + seconds.count());
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CPU, &limit);
}

void startWatch(void (*overdue)(int page))
{
    ::pthread_getcpuclockid(::pthread_self(), &readingClock);
    std::thread([overdue] {
        for (;;) {
            const timespec pause{0, 20'000'000};
            ::nanosleep(&pause, nullptr);
            if (parent != 0 && ::getppid() != parent)
                ::_exit(0);
            const int page = watchedPage.load();
            if (page >= 0 && nanoseconds(readingClock) - pageStart.load() > pageTime.load() && watchedPage.load() == page) {
                overdue(page);
                ::_exit(0);
            }
        }
    }).detach();
}

void watchPage(int page, std::chrono::milliseconds time)
{
    pageTime.store((long long)time.count() * 1'000'000);
    pageStart.store(nanoseconds(readingClock));
    watchedPage.store(page);
}

void endWatch()
{
    watchedPage.store(-1);
}

} // namespace Confinement

#include "Confinement.h"

#include <seccomp.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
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

// No network: sockets of any family but local ones, and connecting, binding, listening or
// accepting, fail with "permission denied"; so do tracing and the kernel's key and program
// interfaces, which no document needs.
bool refuseNetwork()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    const auto refuse = [filter](int call) { return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) == 0; };
    bool ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1, SCMP_A0(SCMP_CMP_NE, AF_UNIX)) == 0;
    for (const int call : {SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4),
                           SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(keyctl),
                           SCMP_SYS(add_key), SCMP_SYS(request_key), SCMP_SYS(bpf), SCMP_SYS(perf_event_open)})
        ok = ok && refuse(call);
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

std::atomic<int> watchedPage{-1};
std::atomic<long long> pageStart{0};
std::atomic<long long> pageTime{0};
clockid_t readingClock;
pid_t parent = 0;

long long nanoseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool confine(int socket, long long memoryBytes)
{
    ::syscall(SYS_close_range, socket + 1, ~0U, 0);
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return false;
    const long long mapped = mappedBytes();
    if (mapped < 0)
        return false;
    const rlimit space{rlim_t(mapped + memoryBytes), rlim_t(mapped + memoryBytes)};
    if (::setrlimit(RLIMIT_AS, &space) != 0)
        return false;
    return refuseNetwork();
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
    parent = ::getppid();
    std::thread([overdue] {
        for (;;) {
            const timespec pause{0, 20'000'000};
            ::nanosleep(&pause, nullptr);
            if (::getppid() != parent)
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

#include "Filter.h"

#include <seccomp.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <initializer_list>

namespace Filter {

namespace {

// Calls with no argument worth checking: memory, reading, time, threads' own bookkeeping.
constexpr int plainCalls[] = {
    // memory
    SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
    SCMP_SYS(mincore), SCMP_SYS(membarrier), SCMP_SYS(get_mempolicy),
    // reading files already open or opened read-only, and asking after them
    SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(preadv2), SCMP_SYS(lseek),
    SCMP_SYS(close), SCMP_SYS(close_range), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(stat), SCMP_SYS(lstat),
    SCMP_SYS(statx), SCMP_SYS(statfs), SCMP_SYS(fstatfs), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
    SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(getcwd), SCMP_SYS(fadvise64),
    SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(fcntl), SCMP_SYS(pipe2), SCMP_SYS(flock),
    // writing to descriptors it holds (its socket, standard error, a pipe) and waiting on them
    SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(sendmsg), SCMP_SYS(recvmsg), SCMP_SYS(sendto),
    SCMP_SYS(recvfrom), SCMP_SYS(shutdown), SCMP_SYS(getsockopt), SCMP_SYS(poll), SCMP_SYS(ppoll), SCMP_SYS(select),
    SCMP_SYS(pselect6), SCMP_SYS(epoll_create1), SCMP_SYS(epoll_ctl), SCMP_SYS(epoll_wait), SCMP_SYS(epoll_pwait),
    SCMP_SYS(eventfd2),
    // anonymous memory files, to hand a document's bytes to a reader that opens names only
    SCMP_SYS(memfd_create), SCMP_SYS(ftruncate), SCMP_SYS(sendfile), SCMP_SYS(copy_file_range),
    // threads, signals, time
    SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(set_tid_address),
    SCMP_SYS(rseq), // the C library registers each new thread's sequence area as it did the first's
    SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_getparam), SCMP_SYS(sched_getscheduler),
    SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
    SCMP_SYS(rt_sigtimedwait), SCMP_SYS(restart_syscall), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time), SCMP_SYS(getrusage),
    SCMP_SYS(getrlimit), SCMP_SYS(times),
    // who it is
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
    SCMP_SYS(getegid), SCMP_SYS(getpgrp), SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getrandom),
    SCMP_SYS(arch_prctl), SCMP_SYS(exit), SCMP_SYS(exit_group),
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own bookkeeping of its mappings and threads.
    SCMP_SYS(sched_setaffinity), SCMP_SYS(getresuid), SCMP_SYS(getresgid),
#endif
};

// Flags of clone that make something else than a thread of this process.
constexpr unsigned long long newNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER
    | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWTIME;
// Flags of an open that writes, creates or truncates.
constexpr unsigned long long writingOpen = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

bool add(scmp_filter_ctx filter, int call, std::initializer_list<scmp_arg_cmp> arguments)
{
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, unsigned(arguments.size()), arguments.begin()) == 0;
}

bool addReading(scmp_filter_ctx filter, Kind kind)
{
    bool ok = true;
    for (const int call : plainCalls)
        ok = ok && add(filter, call, {});
    // Opening read-only, nothing created or truncated; openat2 hides its flags, and its callers
    // fall back to openat.
    ok = ok && add(filter, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, writingOpen, 0)});
    ok = ok && add(filter, SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, writingOpen, 0)});
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
    // Threads only; clone3 hides its flags, and the C library falls back to clone.
    ok = ok && add(filter, SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | newNamespaces, CLONE_THREAD)});
    if (kind == Kind::starter) {
        // A child of its own (fork's flags carry no CLONE_THREAD), which it waits for.
        ok = ok && add(filter, SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | CLONE_VM | newNamespaces, 0)});
        ok = ok && add(filter, SCMP_SYS(wait4), {});
        ok = ok && add(filter, SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(PR_SET_PDEATHSIG))});
        // The converter's filter, stacked on this one (a filter can only refuse more).
        ok = ok && add(filter, SCMP_SYS(seccomp), {SCMP_A0(SCMP_CMP_EQ, SECCOMP_SET_MODE_FILTER)});
    }
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    if (kind != Kind::reader)
        ok = ok && add(filter, SCMP_SYS(execve), {});
    // Signals to itself only (raise, abort, a thread's cancellation).
    const auto self = scmp_datum_t(::getpid());
    ok = ok && add(filter, SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
    ok = ok && add(filter, SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, self)});
    // Limits: its own, for the time of each document.
    ok = ok && add(filter, SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0)});
    ok = ok && add(filter, SCMP_SYS(setrlimit), {});
    // Naming its threads, and whether a terminal is attached.
    for (const int option : {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE})
        ok = ok && add(filter, SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option))});
    ok = ok && add(filter, SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, TCGETS)});
    ok = ok && add(filter, SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, FIONREAD)});
    return ok;
}

} // namespace

bool install(Kind kind)
{
    // Anything else is refused as not permitted: a new process or program, a socket, a ring of
    // io_uring, tracing or another process's memory, the kernel's keys, programs and counters,
    // mounts and namespaces, writing, removing or renaming a file.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return false;
    // No-new-privileges is set before, once: a filter stacked later may not set it again.
    bool ok = seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) == 0 && addReading(filter, kind);
    // A tree of the calls rather than a list: every call of the reader passes the filter.
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace Filter

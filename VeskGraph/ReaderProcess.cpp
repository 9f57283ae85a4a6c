#include "VeskGraph/ReaderProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The environment of a reader: the application's. A sanitizer build adds the sanitizer's own
// limit on resident memory (its reserved shadow makes the address-space limit loose), no leak
// report at exit and a small quarantine, so that the readers of both builds meet the same limits.
std::vector<QByteArray> readerEnvironment(qint64 memoryBytes)
{
    std::vector<QByteArray> entries;
    QByteArray sanitizer;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray value(*entry);
        if (value.startsWith("ASAN_OPTIONS="))
            sanitizer = value.mid(13);
        else if (!value.startsWith("OPENBLAS_NUM_THREADS="))
            entries.push_back(value);
    }
    // The matrix library linked beside the readers starts a thread per core unless told not to;
    // a reader multiplies no matrices.
    entries.push_back("OPENBLAS_NUM_THREADS=1");
#if defined(__SANITIZE_ADDRESS__)
    // What a sanitized reader holds at its start, its shadow included, beside the memory it may take.
    constexpr qint64 sanitizerStartMiB = 160;
    if (!sanitizer.isEmpty())
        sanitizer += ':';
    sanitizer += "detect_leaks=0:quarantine_size_mb=16:allocator_may_return_null=0:hard_rss_limit_mb="
        + QByteArray::number(memoryBytes / (1024 * 1024) + sanitizerStartMiB);
#else
    Q_UNUSED(memoryBytes);
#endif
    if (!sanitizer.isEmpty())
        entries.push_back("ASAN_OPTIONS=" + sanitizer);
    return entries;
}

} // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::start(const QString &program, qint64 memoryBytes)
{
    QByteArray folder = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("vesk-reader-XXXXXX")));
    if (!::mkdtemp(folder.data()))
        return nullptr;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ::rmdir(folder.constData());
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray memory = QByteArray::number(memoryBytes);
    std::vector<char *> arguments = {const_cast<char *>(path.constData()), const_cast<char *>(memory.constData()),
                                     folder.data(), nullptr};
    std::vector<QByteArray> environment = readerEnvironment(memoryBytes);
    std::vector<char *> pointers;
    for (QByteArray &entry : environment)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.constData(), &actions, nullptr, arguments.data(), pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        ::rmdir(folder.constData());
        return nullptr;
    }
    return std::unique_ptr<ReaderProcess>(new ReaderProcess(pid, ends[0], QFile::decodeName(folder)));
}

ReaderProcess::~ReaderProcess()
{
    if (!m_reaped) {
        kill();
        reap();
    }
    ::close(m_socket);
}

void ReaderProcess::kill(bool overdue)
{
    if (overdue)
        m_overdue.store(true);
    if (!m_reaped) {
        // The reader's group too, where it leads one: a child it left goes with it.
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
    }
}

ReaderProcess::End ReaderProcess::reap()
{
    if (!m_reaped) {
        // The peak the system keeps for a reaped child is no measure here: a child started by
        // vfork inherits the peak of the application at its start.
        m_peak = peakResident();
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        // What a killed reader left in its folder: the link of its last document.
        QDir(m_folder).removeRecursively();
    }
    if (WIFSIGNALED(m_status)) {
        if (WTERMSIG(m_status) == SIGXCPU)
            return End::outOfTime;
        if (WTERMSIG(m_status) == SIGKILL)
            return m_overdue.load() ? End::outOfTime : End::killed;
        return End::crashed;
    }
    if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == 3)
        return End::unconfined;
    return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0 ? End::exited : End::crashed;
}

qint64 ReaderProcess::peakResident() const
{
    if (m_reaped)
        return m_peak;
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

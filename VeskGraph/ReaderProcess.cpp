#include "VeskGraph/ReaderProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>

#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The environment of a reader: only what its libraries need, set here, not the application's
// (no session bus, no display, no desktop's folders). Its home, cache and temporary folder are its
// own folder; the language settings are the application's, so that its sentences read alike.
// A sanitizer build adds the sanitizer's own limit on resident memory (its reserved shadow makes
// the address-space limit loose), no leak report at exit and a small quarantine, so that the
// readers of both builds meet the same limits.
std::vector<QByteArray> readerEnvironment(qint64 memoryBytes, const QByteArray &folder)
{
    std::vector<QByteArray> entries = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + folder, "TMPDIR=" + folder,
                                       "XDG_CACHE_HOME=" + folder, "XDG_CONFIG_HOME=" + folder,
                                       // The matrix library linked beside the readers starts a thread
                                       // per core unless told not to; a reader multiplies no matrices.
                                       "OPENBLAS_NUM_THREADS=1",
                                       // Text recognition would start a team of threads per core in
                                       // every reader: their stacks come out of the reader's address
                                       // space (once it is nearly spent, a team that cannot start ends
                                       // the reader), and the readers already take a core each.
                                       "OMP_THREAD_LIMIT=1"};
    QByteArray sanitizer;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray value(*entry);
        if (value.startsWith("ASAN_OPTIONS="))
            sanitizer = value.mid(13);
        else if (value.startsWith("LANG=") || value.startsWith("LANGUAGE=") || value.startsWith("LC_")
                 || value.startsWith("TESSDATA_PREFIX=") || value.startsWith("UBSAN_OPTIONS="))
            entries.push_back(value);
    }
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

// The kernel ends a reader when the thread that started it ends (PR_SET_PDEATHSIG), so readers
// are started from one thread that lives as long as the application, never from a worker of a
// pool that may end while its reader goes on.
int onStarterThread(std::function<int()> start)
{
    struct Starter {
        std::mutex lock;
        std::condition_variable asked;
        std::deque<std::packaged_task<int()>> queue;
        Starter()
        {
            std::thread([this] {
                for (;;) {
                    std::unique_lock held(lock);
                    asked.wait(held, [this] { return !queue.empty(); });
                    std::packaged_task<int()> task = std::move(queue.front());
                    queue.pop_front();
                    held.unlock();
                    task();
                }
            }).detach();
        }
    };
    static Starter *const starter = new Starter; // never destroyed: its thread lives to the end
    std::packaged_task<int()> task(std::move(start));
    std::future<int> done = task.get_future();
    {
        const std::lock_guard held(starter->lock);
        starter->queue.push_back(std::move(task));
    }
    starter->asked.notify_one();
    return done.get();
}

const QString folderPrefix = QStringLiteral("vesk-reader-");

// Removes the folders of readers whose application has ended (one that crashed or was killed
// left them): each folder names the application's process.
void removeFoldersOfEndedApplications()
{
    const QDir temporary(QDir::tempPath());
    for (const QString &name : temporary.entryList({folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 owner = name.mid(folderPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&number);
        if (number && owner > 0 && owner != ::getpid() && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH)
            QDir(temporary.filePath(name)).removeRecursively();
    }
}

} // namespace

std::unique_ptr<ReaderProcess> ReaderProcess::start(const QString &program, qint64 memoryBytes)
{
    removeFoldersOfEndedApplications();
    QByteArray folder = QFile::encodeName(
        QDir(QDir::tempPath()).filePath(folderPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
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
    const QByteArray parent = QByteArray::number(::getpid());
    std::vector<char *> arguments = {const_cast<char *>(path.constData()), const_cast<char *>(memory.constData()),
                                     folder.data(), const_cast<char *>(parent.constData()), nullptr};
    std::vector<QByteArray> environment = readerEnvironment(memoryBytes, folder);
    std::vector<char *> pointers;
    for (QByteArray &entry : environment)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    // A process group of its own, which is killed whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int failed = onStarterThread(
        [&] { return ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments.data(), pointers.data()); });
    posix_spawnattr_destroy(&attributes);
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
        // What the reader started dies with its group, even when the reader ended of itself; its
        // unreaped process keeps the group's number from being used again meanwhile.
        ::kill(-m_pid, SIGKILL);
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

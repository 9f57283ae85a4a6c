/*
 * Makes writes fail for lack of room, in one of two ways. The constructor looks for a way to mount
 * a private tmpfs; if there is one, it starts the current test again in a child, which recognises
 * itself by an environment variable and fills that tmpfs with a filler file. Otherwise fill()
 * lowers this process's file-size limit. makeRoom() undoes either, and runs before each fill and
 * on destruction.
 */
#include "FullDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char *const childFolderVariable = "VESK_FULL_DISK_FOLDER";
const char *const fillerName = ".full-disk-filler";

// How this machine lets a child mount a tmpfs of its own: the arguments of unshare(1), or none.
const QStringList *namespaceArguments()
{
    static const QStringList none;
    // Probed once per process, since each attempt starts a program; the plain mount namespace is
    // tried before the user namespace.
    static const QStringList found = [] {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            return QStringList();
        QTemporaryDir probe;
        const QStringList ways[] = {
            {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")},
            {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
             QStringLiteral("--propagation"), QStringLiteral("private")},
        };
        for (const QStringList &way : ways) {
            QProcess process;
            // The shell takes the probe folder as $0. The trial mount vanishes with its namespace
            // when the shell exits.
            process.start(unshare, way + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                     QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\""),
                                                     probe.path()});
            if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                return QStringList{unshare} + way;
        }
        return QStringList();
    }();
    return found.isEmpty() ? &none : &found;
}

} // namespace

FullDisk::FullDisk(qint64 capacity)
{
    // In the child the tmpfs is already mounted on this folder; returning here also keeps the
    // child from starting another child.
    if (const QByteArray child = qgetenv(childFolderVariable); !child.isEmpty()) {
        m_folder = QString::fromLocal8Bit(child);
        m_ownFileSystem = true;
        return;
    }
    m_folder = m_dir.path();
    const QStringList &way = *namespaceArguments();
    if (way.isEmpty())
        return; // the file-size limit serves
    // Set before the run, so the test body is skipped here even when an assertion ends
    // runInChild() early.
    m_handedOver = true;
    runInChild(way, capacity);
}

// Must be called while a test is running, as current_test_info() is null otherwise. The ASSERT
// macros need a function returning void, so they cannot move into the constructor.
void FullDisk::runInChild(const QStringList &way, qint64 capacity)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                                        QString::fromUtf8(test->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFolderVariable), m_folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The folder becomes $0, and the program with its filter "$@". exec replaces the shell, so the
    // exit code is the test's own, while 97 marks a failed mount.
    child.start(way.front(), way.mid(1) + QStringList{
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" || exit 97; exec \"$@\"").arg(capacity), m_folder,
        QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(child.waitForStarted(-1));
    child.waitForFinished(-1);
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child on its own tmpfs crashed";
    ASSERT_NE(child.exitCode(), 97) << "the child could not mount its tmpfs";
    EXPECT_EQ(child.exitCode(), 0) << "the test failed on a tmpfs of its own (see above)";
}

FullDisk::~FullDisk()
{
    makeRoom();
}

void FullDisk::fill(qint64 room)
{
    // Without this a second fill would save the lowered limit as the old one.
    makeRoom();
    if (!m_ownFileSystem) {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        m_oldLimit = limit.rlim_cur;
        m_oldMax = limit.rlim_max;
        limit.rlim_cur = rlim_t(room);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        m_limited = true;
        return;
    }
    const QByteArray path = QFile::encodeName(filePath(QString::fromLatin1(fillerName)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    static const QByteArray block(64 * 1024, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t wrote = ::write(fd, block.constData(), std::size_t(block.size()));
        if (wrote > 0) {
            size += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        break;
    }
    // Pages to the last byte: then give back what the test leaves room for.
    for (;;) {
        const ssize_t wrote = ::write(fd, "f", 1);
        if (wrote == 1) {
            ++size;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        break;
    }
    // With 4096-byte pages, a room of 10000 frees two pages, 8192 bytes; a room of 100 frees none.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    if (room > 0)
        ASSERT_EQ(::ftruncate(fd, off_t(std::max<qint64>(0, size - (room / page) * page))), 0);
    ::close(fd);
}

void FullDisk::makeRoom()
{
    if (m_limited) {
        struct rlimit limit {};
        limit.rlim_cur = rlim_t(m_oldLimit);
        limit.rlim_max = rlim_t(m_oldMax);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = false;
    }
    if (m_ownFileSystem)
        QFile::remove(filePath(QString::fromLatin1(fillerName)));
}

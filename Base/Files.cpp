/*
 * Replaces, copies, reads and names files through POSIX calls and Qt. A whole write goes into a
 * temporary file beside its target, is flushed, and takes the target's name by rename, so a reader
 * meets either the old content or the new. Reads go through RegularFile, which owns one descriptor
 * and reads by offset; open, openInside and the walk end in checked(), which refuses what is not a
 * regular file. Paths travel as QString, and decodeName and encodeName carry bytes that are not
 * UTF-8 through that form. The functions for free names try "name", "name 2", "name 3" until one
 * is free.
 */
#include "Base/Files.h"
#include "Base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>


#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Files {

static QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

static void ensureFolder(const QString &folder)
{
    // mkpath also succeeds when the folder is already there, so callers need no check of their
    // own.
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
}

namespace {

// Why a write failed, as the user reads it after "Could not write <file>: ".
QString writeReason(int error)
{
    switch (error) {
    // A used-up quota reads to the user like a full disk.
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EFBIG:
        return QStringLiteral("the file would be larger than this system allows");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        return QString::fromLocal8Bit(strerror(error));
    }
}

// The file a write replaces: a link's target (as the editors of such files expect), else `path`.
QString replacedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    QString target = info.symLinkTarget();
    // Follows a chain of links to its end. The bound stops the loop when links point at one
    // another in a circle.
    for (int hops = 0; hops < 32 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    // A dangling link still yields its target, so the write creates the missing file there and the
    // link stays a link.
    return target.isEmpty() ? path : target;
}

// A temporary file of its own beside `target`, open for writing; its name comes back in `name`.
int createBeside(const QByteArray &target, mode_t mode, QByteArray &name)
{
    // Shared by all threads, so two writes of the same file at once get different numbers under
    // the same process id.
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    // The slash stays with the folder. "/a/notes.txt" gives "/a/" and "notes.txt", and the
    // temporary is named like "/a/.notes.txt.writing-4711-1-9f3a". It has to lie in the target's
    // folder because rename() cannot cross file systems.
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '.' + base + ".writing-" + QByteArray::number(qint64(::getpid())) + '-'
            + QByteArray::number(counter.fetch_add(1) + 1) + '-' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        int fd;
        do {
            // O_EXCL makes the call fail when the name exists, even as a link, so the descriptor
            // is for a file this call made.
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
        } while (fd < 0 && errno == EINTR);
        // Only a name collision is worth another attempt; other errors go back at once with errno
        // still set for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes every byte or returns false with errno set, which the callers read straight away. An
// empty array succeeds without a call to write().
bool writeWhole(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Asks for at most 1 GiB per call, since Linux transfers just under 2 GiB in one write().
        // A short count is normal too; `done` carries the position on, so 2.5 GiB takes at least
        // three rounds.
        const std::size_t chunk = std::size_t(std::min<qsizetype>(bytes.size() - done, qsizetype(1) << 30));
        const ssize_t wrote = ::write(fd, data + done, chunk);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (wrote == 0) {
            errno = ENOSPC; // no progress and no error: nothing more fits
            return false;
        }
        done += wrote;
    }
    return true;
}

} // namespace

// Joins two sentences and closes the second only if it has no full stop yet: "the notes" and "Disk
// full" end in "save the notes. Disk full."
QString saveFailure(const QString &what, const QString &reason)
{
    QString sentence = QStringLiteral("The vesk couldn\u2019t save %1. %2").arg(what, reason);
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

// Replaces the file at `path` with what `fill` writes into a new temporary file beside it; `fill`
// gives 0, or the errno of its failure.
static void replaceWhole(const QString &path, Access access, const std::function<int(int fd)> &fill)
{
    const QString target = replacedFile(path);
    ensureFolder(folderOf(target));
    // The absolute form guarantees a slash in the name, which createBeside uses to find the
    // folder.
    const QByteArray targetName = encodeName(QFileInfo(target).absoluteFilePath());
    mode_t mode = newFileMode();
    struct stat old;
    // A secret file gets 0600 whatever the old file had. Otherwise the old file's mode is kept,
    // and a new file gets the usual mode under the umask.
    if (access == Access::secret)
        mode = 0600;
    else if (::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    QByteArray temporary;
    const int fd = createBeside(targetName, mode, temporary);
    if (fd < 0)
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, writeReason(errno)));
    // Every step is checked: a write, the flush to the disk or the close can each be the one that
    // meets a full disk, and only a temporary holding every byte may take the old file's place.
    int error = ::fchmod(fd, mode) != 0 ? errno : 0;
    if (error == 0) {
        try {
            // `fill` may also throw, as the copy does when its source cannot be read; the
            // temporary is then removed and the old file stays untouched.
            error = fill(fd);
        } catch (...) {
            ::close(fd);
            ::unlink(temporary.constData());
            throw;
        }
    }
    // The flush comes before the rename. In the other order a power cut could leave the new name
    // on a file whose bytes never reached the disk.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // EINTR is no failure here: Linux has released the descriptor by then, and the data was
    // already flushed. An earlier error is kept, being the real cause.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), targetName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, writeReason(error)));
    }
    // The rename itself lasts once the folder is on the disk too. File systems that cannot flush a
    // folder say so with EINVAL; the new content is in place either way.
    const QByteArray folderName = encodeName(folderOf(target));
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const int synced = ::fsync(folder);
        // Saved before close(), which may overwrite errno.
        const int syncError = errno;
        ::close(folder);
        if (synced != 0 && syncError != EINVAL && syncError != EROFS)
            throw FileError(QStringLiteral("Could not write %1: %2").arg(path, writeReason(syncError)));
    }
}

void writeAtomically(const QString &path, const QByteArray &bytes, Access access)
{
    // errno is read directly after the failed write, before another call can change it.
    replaceWhole(path, access, [&bytes](int fd) { return writeWhole(fd, bytes) ? 0 : errno; });
}

// Opens the source before the target is touched, so a missing source changes nothing. The target
// keeps its own mode or gets that of a new file; the source's mode is not copied. Content moves in
// pieces of 1 MiB, so memory use does not grow with the file.
void copyAtomically(const QString &source, const QString &target)
{
    const RegularFile from = RegularFile::open(source);
    replaceWhole(target, Access::asBefore, [&from](int fd) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 offset = 0;;) {
            const qint64 got = from.readAt(offset, buffer.data(), buffer.size());
            if (got == 0)
                return 0;
            // fromRawData wraps the buffer without copying it, which is fine because the write
            // ends before the buffer is filled again.
            if (!writeWhole(fd, QByteArray::fromRawData(buffer.constData(), qsizetype(got))))
                return errno;
            offset += got;
        }
    });
}

namespace {

// Closes its descriptor at the end of the scope. A copy would close the same number twice, so
// ownership is passed on by swapping or by setting fd to -1.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void throwReadError(const QString &path, int error)
{
    throw FileError(QStringLiteral("Could not read %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
}

[[noreturn]] void throwOpenError(const QString &path, int error)
{
    // ENOTDIR means that something on the way is a file, so nothing can exist at this path. Both
    // cases get a type of their own, which lets a caller treat absence apart from other failures.
    if (error == ENOENT || error == ENOTDIR)
        throw FileMissing(QStringLiteral("Could not read %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
    throwReadError(path, error);
}

} // namespace

// Takes ownership of `fd` in every case: a throw closes it, success hands it to the result. The
// checks run on the open descriptor rather than on the path, so they describe the very file that
// is read later, even if the path is renamed meanwhile.
RegularFile RegularFile::checked(int fd, const QString &path)
{
    Descriptor file{fd};
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        throwReadError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw FileError(QStringLiteral("Could not read %1: it is not a regular file").arg(path));
    RegularFile opened(file.fd, path);
    // The result owns the descriptor from here on; without this line it would be closed on return.
    file.fd = -1;
    // Size and time are those at opening and do not follow later changes to the file.
    opened.m_size = qint64(info.st_size);
    opened.m_modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                                       Qt::UTC);
    return opened;
}

namespace {

// Guards the path and descriptor below, which must change together.
std::mutex handedOverLock;
QString handedOverPath;
int handedOverDescriptor = -1;

// A descriptor of the file handed over at `path`, or -1.
int handedOver(const QString &path)
{
    const std::lock_guard lock(handedOverLock);
    if (handedOverDescriptor < 0 || path != handedOverPath)
        return -1;
    // Each caller gets a duplicate it may close, while the stored one stays open for the next.
    // Duplicates share a file position, which does no harm because readAt passes its own offsets.
    return ::fcntl(handedOverDescriptor, F_DUPFD_CLOEXEC, 0);
}

} // namespace

// Registers an already open descriptor, which open() then uses for exactly this path text. One
// pair is held at a time, so a second call replaces the first. The number is stored as it is and
// must stay open while it is registered.
void RegularFile::handOver(const QString &path, int descriptor)
{
    const std::lock_guard lock(handedOverLock);
    handedOverPath = path;
    handedOverDescriptor = descriptor;
}

RegularFile RegularFile::open(const QString &path)
{
    // A handed-over file goes first and still passes the check for a regular file.
    if (const int fd = handedOver(path); fd >= 0)
        return checked(fd, path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd;
    do {
        fd = ::open(encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwOpenError(path, errno);
    return checked(fd, path);
}

namespace {

// O_NOFOLLOW concerns only the last component of a name. That is why the walk opens one component
// at a time, using these flags for the file and the next ones for the folders.
constexpr int fileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

[[noreturn]] void throwThroughLink(const QString &path)
{
    throw FileError(QStringLiteral("Could not read %1: it, or a folder on its way, is a link, and the vesk reads nothing "
                                   "through links")
                        .arg(path));
}

// The components of `path` below `folder`, as bytes; throws when it does not lie below it or
// steps out of it.
std::vector<QByteArray> componentsBelow(const QString &folder, const QString &path)
{
    // The closing slash keeps neighbours out: with folder "/a/b", the path "/a/bc" does not start
    // with "/a/b/". The comparison is on text, so both paths must be spelled the same way.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString outside = QStringLiteral("Could not read %1: it lies outside the folder %2").arg(path, folder);
    if (!path.startsWith(base) || path.size() == base.size())
        throw FileError(outside);
    std::vector<QByteArray> parts;
    // Repeated slashes vanish: "c//d" below the folder gives "c" and "d".
    for (const QString &part : path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            throw FileError(outside);
        parts.push_back(encodeName(part));
    }
    if (parts.empty())
        throw FileError(outside);
    return parts;
}

// Follows links, unlike the steps below it: the base folder itself may be reached through one.
// `path` serves only the error message.
int openFolder(const QString &folder, const QString &path)
{
    int fd;
    do {
        fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwOpenError(path, errno);
    return fd;
}

// The kernel's resolution beneath a folder: -1 with errno set; ENOSYS where it has none.
int openBeneath(int folder, const QByteArray &relative)
{
#ifdef SYS_openat2
    // Remembered for the whole process, so later opens skip a call the kernel does not offer.
    // Relaxed order suffices because no other data depends on the flag.
    static std::atomic<bool> unsupported{false};
    if (!unsupported.load(std::memory_order_relaxed)) {
        // Zeroed because the kernel rejects openat2 with a mode when nothing is to be created.
        open_how how{};
        how.flags = std::uint64_t(fileFlags);
        // A link on the way fails with ELOOP and a step out of the folder with EXDEV; openInside
        // tells its errors apart by these.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const long fd = ::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            // EAGAIN: a rename elsewhere raced the lookup; the lookup is simply tried again.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // No openat2 (before Linux 5.6) or a sandbox that forbids it.
            if (errno == ENOSYS || errno == EPERM || errno == E2BIG)
                unsupported.store(true, std::memory_order_relaxed);
            return -1;
        }
        errno = ENOSYS; // still racing: the walk decides
        return -1;
    }
#endif
    errno = ENOSYS;
    return -1;
}

bool isLinkAt(int folder, const QByteArray &name)
{
    struct stat info;
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

// Descends from folder to folder by descriptor. Each name is looked up in the folder already held
// open, so exchanging an earlier part of the path for a link during the walk cannot redirect it.
RegularFile RegularFile::openInsideByWalk(const QString &folder, const QString &path)
{
    const std::vector<QByteArray> parts = componentsBelow(folder, path);
    Descriptor current{openFolder(folder, path)};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        int fd;
        do {
            fd = ::openat(current.fd, parts[i].constData(), last ? fileFlags : folderFlags);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Kept because isLinkAt makes a system call that may change errno.
            const int error = errno;
            // O_NOFOLLOW gives ELOOP for a link, O_DIRECTORY ENOTDIR for a link to a file.
            if (error == ELOOP || ((error == ENOTDIR || error == ENOENT) && isLinkAt(current.fd, parts[i])))
                throwThroughLink(path);
            throwOpenError(path, error);
        }
        if (last)
            return checked(fd, path);
        Descriptor next{fd};
        // After the swap `next` holds the parent folder and closes it at the end of this round, so
        // only one folder stays open between rounds.
        std::swap(current.fd, next.fd);
    }
    throw FileError(QStringLiteral("Could not read %1: it lies outside the folder %2").arg(path, folder));
}

// Lets the kernel resolve the whole relative path in one call and uses the walk when it reports
// ENOSYS. Both ways refuse links below the folder and name the path as the caller gave it.
RegularFile RegularFile::openInside(const QString &folder, const QString &path)
{
    std::vector<QByteArray> parts = componentsBelow(folder, path);
    QByteArray relative;
    for (const QByteArray &part : parts)
        relative += (relative.isEmpty() ? QByteArray() : QByteArrayLiteral("/")) + part;
    Descriptor base{openFolder(folder, path)};
    const int fd = openBeneath(base.fd, relative);
    if (fd >= 0)
        return checked(fd, path);
    const int error = errno;
    if (error == ENOSYS)
        return openInsideByWalk(folder, path);
    if (error == ELOOP || error == EXDEV)
        throwThroughLink(path);
    throwOpenError(path, error);
}

// Device and inode together identify a file. Both files are held open, so neither inode number can
// have been given to another file meanwhile. A failed fstat counts as different.
bool RegularFile::sameFileAs(const RegularFile &other) const
{
    struct stat mine;
    struct stat theirs;
    return ::fstat(m_fd, &mine) == 0 && ::fstat(other.m_fd, &theirs) == 0 && mine.st_dev == theirs.st_dev
        && mine.st_ino == theirs.st_ino;
}

// A link count of zero means no name is left, though the content stays readable through this
// descriptor.
bool RegularFile::deleted() const
{
    struct stat info;
    return ::fstat(m_fd, &info) == 0 && info.st_nlink == 0;
}

// Leaves -1 behind, so the destructor of the moved-from object closes nothing.
RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_size(other.m_size),
      m_modified(std::move(other.m_modified))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        m_modified = std::move(other.m_modified);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RegularFile::reopenPath() const
{
    // Opening this path reaches the same file even after it was renamed or deleted, but only while
    // this object holds the descriptor.
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

// Fills the whole buffer unless the file ends first, so a short count means the end and 0 means
// that nothing lies at `offset`. The loops in readAll and copyAtomically stop on that 0.
qint64 RegularFile::readAt(qint64 offset, char *buffer, qint64 capacity) const
{
    qint64 done = 0;
    while (done < capacity) {
        const ssize_t got = ::pread(m_fd, buffer + done, std::size_t(capacity - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throwReadError(m_path, errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QByteArray RegularFile::readAll(qint64 limit) const
{
    // Refuses by the size at opening before memory is reserved. A file of exactly `limit` bytes is
    // accepted.
    if (m_size > limit)
        throw FileError(QStringLiteral("Could not read %1: it is larger than %2 bytes").arg(m_path).arg(limit));
    QByteArray bytes;
    bytes.reserve(qsizetype(m_size));
    char buffer[64 * 1024];
    for (qint64 offset = 0;;) {
        const qint64 got = readAt(offset, buffer, qint64(sizeof buffer));
        if (got == 0)
            break;
        // The file may grow while it is read; the limit holds all the same.
        if (bytes.size() + got > limit)
            throw FileError(QStringLiteral("Could not read %1: it is larger than %2 bytes").arg(m_path).arg(limit));
        bytes.append(buffer, qsizetype(got));
        offset += got;
    }
    return bytes;
}

QByteArray readAll(const QString &path, qint64 limit)
{
    return RegularFile::open(path).readAll(limit);
}

namespace {

// The length of the UTF-8 character at `at` (overlong forms, surrogates and code points past
// U+10FFFF are not characters); 0 when the byte there starts none.
int utf8Length(const QByteArray &bytes, qsizetype at)
{
    // Past the end this gives 0, which is no continuation byte, so a character cut off at the end
    // counts as invalid without a length check of its own.
    const auto byte = [&bytes](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : uchar(0); };
    const uchar first = byte(at);
    const auto follows = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    if (first < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte characters start at C2.
    if (first >= 0xC2 && first <= 0xDF)
        return follows(at + 1) ? 2 : 0;
    if (first >= 0xE0 && first <= 0xEF) {
        const uchar second = byte(at + 1);
        // E0 followed by less than A0 would be overlong, and ED followed by A0 or more would be a
        // surrogate. E2 82 AC passes and has length 3.
        if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0))
            return 0;
        return follows(at + 1) && follows(at + 2) ? 3 : 0;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        const uchar second = byte(at + 1);
        // The same for four bytes: F0 needs at least 90 to be no overlong form, and F4 must stay
        // below 90 to end at U+10FFFF.
        if ((first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90))
            return 0;
        return follows(at + 1) && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

bool isUtf8(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString decodeComponent(const QByteArray &native)
{
    // Valid names pass unchanged, backslashes included. Escaping starts only when some byte of the
    // component is not UTF-8: the bytes "a", FF, "\" become a\xFF\\.
    if (isUtf8(native))
        return QString::fromUtf8(native);
    QString out;
    for (qsizetype i = 0; i < native.size();) {
        const int length = utf8Length(native, i);
        if (length == 0) {
            out += QStringLiteral("\\x") + QString::number(uint(uchar(native[i])), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            ++i;
        } else if (native[i] == '\\') {
            // Doubled so that unescapeComponent can tell a real backslash from the start of an
            // escape.
            out += QLatin1String("\\\\");
            ++i;
        } else {
            out += QString::fromUtf8(native.constData() + i, length);
            i += length;
        }
    }
    return out;
}

// The bytes an escaped component stands for; nothing when it is no escape of bytes that are not
// UTF-8.
std::optional<QByteArray> unescapeComponent(const QByteArray &utf8)
{
    QByteArray out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\\') {
            out += utf8[i];
            continue;
        }
        if (i + 1 < utf8.size() && utf8[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // Accepts upper-case digits only, the form decodeComponent writes; \xff is therefore taken
        // as literal text.
        if (i + 3 < utf8.size() && utf8[i + 1] == 'x' && std::isxdigit(uchar(utf8[i + 2])) && std::isxdigit(uchar(utf8[i + 3]))
            && !std::islower(uchar(utf8[i + 2])) && !std::islower(uchar(utf8[i + 3]))) {
            out += char(utf8.mid(i + 2, 2).toUInt(nullptr, 16));
            i += 3;
            continue;
        }
        return std::nullopt;
    }
    // decodeComponent never escapes a component that is valid UTF-8, so a result that is valid
    // means the text was an ordinary name with backslashes in it.
    if (isUtf8(out))
        return std::nullopt;
    return out;
}

} // namespace

// Each component is decoded by itself, so a bad byte in one folder name does not double the
// backslashes in the others.
QString decodeName(const QByteArray &native)
{
    QString out;
    const QList<QByteArray> parts = native.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('/');
        out += decodeComponent(parts[i]);
    }
    return out;
}

QByteArray encodeName(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    // Every escape contains a backslash, so a path without one needs no further work.
    if (!utf8.contains('\\'))
        return utf8;
    QByteArray out;
    const QList<QByteArray> parts = utf8.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        // A component that is no escape keeps its UTF-8 bytes.
        out += unescapeComponent(parts[i]).value_or(parts[i]);
    }
    return out;
}

bool exists(const QString &path)
{
    struct stat info;
    // stat() follows links, so a dangling link counts as missing.
    return ::stat(encodeName(path).constData(), &info) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::stat(encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Not the opposite of isRegularFile: for a missing path both are false.
bool isOtherThanRegularFile(const QString &path)
{
    struct stat info;
    return ::stat(encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::pair<QString, QString> splitExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden name, not an extension: ".profile" stays whole, while
    // "a.tar.gz" gives "a.tar" and "gz".
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

static QString candidate(const QString &name, int counter)
{
    // The first try is the plain name and numbering starts at 2: "photo.jpg", then "photo 2.jpg".
    if (counter < 2)
        return name;
    const auto [stem, extension] = splitExtension(name);
    QString out = stem + QLatin1Char(' ') + QString::number(counter);
    if (!extension.isEmpty())
        out += QLatin1Char('.') + extension;
    return out;
}

static bool taken(const QString &path)
{
    // exists() follows links and misses a dangling one, whose name is occupied all the same.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Only looks and creates nothing, so the name is free at the moment of the check. The functions
// that link or move claim the name as they go.
QString freeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (int counter = 1;; ++counter) {
        const QString path = dir.filePath(candidate(name, counter));
        if (!taken(path))
            return path;
    }
}

QString writeUnderFreeName(const QString &folder, const QString &name, const QByteArray &bytes)
{
    ensureFolder(folder);
    const QDir dir(folder);
    // Made in the destination folder because a hard link cannot cross file systems.
    QTemporaryFile temp(dir.filePath(QStringLiteral(".vesk-write-XXXXXX")));
    // flush() hands Qt's buffer to the system; the fsync below covers only what has arrived there.
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, temp.errorString()));
    // A full disk may first show at the flush to the disk.
    if (::fsync(temp.handle()) != 0)
        throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, writeReason(errno)));
    return linkUnderFreeName(folder, name, temp.fileName()); // the temporary name goes with `temp`
}

mode_t newFileMode()
{
    // The umask can only be read without changing it through /proc.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal text: "0022" gives 022 and thus a mode of 0644, and "0077"
                // gives 0600. If nothing can be read, 022 stands.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

static bool withoutHardLinks(int error)
{
    // EMLINK is listed as well: the file system has hard links, but this file can take no more,
    // and a rename still works.
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

QString moveUnderFreeName(const QString &folder, const QString &name, const QString &source)
{
    const QDir dir(folder);
    const QByteArray sourcePath = QFile::encodeName(source);
    for (int counter = 1;; ++counter) {
        const QString path = dir.filePath(candidate(name, counter));
        const QByteArray target = QFile::encodeName(path);
        // The exclusive create claims the name; the rename then only ever replaces our own
        // empty placeholder.
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw FileError(QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
        }
        ::close(fd);
        if (::rename(sourcePath.constData(), target.constData()) == 0)
            return path;
        // Saved because removing the placeholder may change errno, and the message should tell why
        // the rename failed.
        const int error = errno;
        ::unlink(target.constData());
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
    }
}

// Gives the finished file a second name and leaves the first to the caller. On the fallback to
// moveUnderFreeName the source name is gone afterwards, so a caller must cope with both.
QString linkUnderFreeName(const QString &folder, const QString &name, const QString &source)
{
    const QDir dir(folder);
    const QByteArray sourcePath = QFile::encodeName(source);
    // Working files are private while they are written; the result is the user's file.
    ::chmod(sourcePath.constData(), newFileMode());
    for (int counter = 1;; ++counter) {
        const QString path = dir.filePath(candidate(name, counter));
        // link() fails when the name exists, so the chosen name can never replace a file.
        if (::link(sourcePath.constData(), QFile::encodeName(path).constData()) == 0)
            return path;
        if (errno == EEXIST)
            continue;
        if (withoutHardLinks(errno))
            return moveUnderFreeName(folder, name, source);
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
}

void keepAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    const QString aside = path + QStringLiteral(".unreadable");
    // Only one such copy is kept. The earlier one has to go first because QFile::rename does not
    // replace an existing file.
    QFile::remove(aside);
    QFile::rename(path, aside);
}

// Returns the new name, or an empty string when nothing lies at `path`. Earlier copies are kept: a
// second one within the same second gets "-2" at its end.
QString keepAsideDated(const QString &path, const QDateTime &now)
{
    if (!taken(path))
        return {};
    // The quoted T and Z are copied as letters; the time is converted to UTC first, so the Z
    // holds.
    const QString base = path + QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int counter = 1;; ++counter) {
        const QString aside = counter < 2 ? base : base + QLatin1Char('-') + QString::number(counter);
        if (taken(aside))
            continue;
        // rename() would replace a file that appeared in between; link() + unlink() never does.
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(aside);
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: fall back to a rename of the checked free name.
        if (::rename(from.constData(), to.constData()) == 0)
            return aside;
        throw FileError(QStringLiteral("Could not move %1 aside: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
}

} // namespace Files

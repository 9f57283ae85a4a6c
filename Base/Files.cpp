#include "Base/Files.h"
#include "Base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Files {

static QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

static void ensureFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Could not create the folder %1.").arg(folder));
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    ensureFolder(folderOf(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

namespace {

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

} // namespace

RegularFile RegularFile::open(const QString &path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file;
    do {
        file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0)
        throwReadError(path, errno);
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        throwReadError(path, errno);
    if (!S_ISREG(info.st_mode))
        throw FileError(QStringLiteral("Could not read %1: it is not a regular file").arg(path));
    RegularFile opened(file.fd, path, qint64(info.st_size));
    file.fd = -1;
    return opened;
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_size(other.m_size)
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_size = other.m_size;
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
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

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

bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isOtherThanRegularFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

std::pair<QString, QString> splitExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

static QString candidate(const QString &name, int counter)
{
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
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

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
    QTemporaryFile temp(dir.filePath(QStringLiteral(".vesk-write-XXXXXX")));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        throw FileError(QStringLiteral("Could not write into %1: %2").arg(folder, temp.errorString()));
    ::fsync(temp.handle());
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
        const int error = errno;
        ::unlink(target.constData());
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
    }
}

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
    QFile::remove(aside);
    QFile::rename(path, aside);
}

QString keepAsideDated(const QString &path, const QDateTime &now)
{
    if (!taken(path))
        return {};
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

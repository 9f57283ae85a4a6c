#pragma once

// Regular files opened for reading without blocking: the one way the document readers open what
// they read.

#include "Base/Files.h"

#include <QString>

namespace Files {

// A regular file open for reading. The file is opened without blocking and checked on the opened
// descriptor, so a FIFO, a device or a folder put in the file's place (also one swapped in after
// a listing or a check) is refused and never read. Move-only; closes the descriptor when it goes.
class RegularFile {
public:
    // Opens `path` (a link is followed). Throws FileError: the system's reason when it cannot be
    // opened, "Could not read <path>: it is not a regular file" when it is something else.
    static RegularFile open(const QString &path);
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }
    // The size when the file was opened.
    qint64 size() const { return m_size; }
    // A name that opens this very file again while this object lives ("/proc/self/fd/N"), for
    // libraries that take only a file name: whatever now lies at path() is not what they read.
    QString reopenPath() const;
    // Up to `capacity` bytes from `offset`; fewer only at the end of the file. Throws FileError.
    qint64 readAt(qint64 offset, char *buffer, qint64 capacity) const;
    // The whole file; throws FileError when it is, or grows, larger than `limit` bytes.
    QByteArray readAll(qint64 limit) const;

private:
    RegularFile(int fd, QString path, qint64 size) : m_fd(fd), m_path(std::move(path)), m_size(size) {}
    int m_fd = -1;
    QString m_path;
    qint64 m_size = 0;
};

// Whether something other than a regular file (a FIFO, a device, a socket, a folder) lies at
// `path` (a link followed); false when nothing does.
bool isOtherThanRegularFile(const QString &path);

} // namespace Files

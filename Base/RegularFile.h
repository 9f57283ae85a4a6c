#pragma once

// Regular files opened for reading without blocking: the one way the document readers open what
// they read.

#include "Base/Files.h"

#include <QDateTime>
#include <QString>

namespace Files {

// Nothing lies at the path any more (the file, or a folder on its way, is gone).
class FileMissing : public FileError {
public:
    using FileError::FileError;
};

// A regular file open for reading. The file is opened without blocking and checked on the opened
// descriptor, so a FIFO, a device or a folder put in the file's place (also one swapped in after
// a listing or a check) is refused and never read. Move-only; closes the descriptor when it goes.
// Paths are the program's text of a file name (Files::decodeName), so names that are not UTF-8
// open too.
class RegularFile {
public:
    // Opens `path` (a link is followed), for a file the user named. Throws FileMissing when
    // nothing is there, else FileError: the system's reason when it cannot be opened, "Could not
    // read <path>: it is not a regular file" when it is something else.
    static RegularFile open(const QString &path);
    // For a process that may not open documents by their names (a reader): while `path` is
    // handed over, open(path) gives that of `descriptor`, which stays the caller's; a descriptor
    // of -1 ends the hand-over. Thread-safe.
    static void handOver(const QString &path, int descriptor);
    // Opens `path`, which must lie below `folder`, without following any link below the folder:
    // the file and every folder between it and `folder` must be what they are, not links, so
    // that nothing outside `folder` is read even when a file or a folder on the way is swapped
    // for a link while it is opened. `folder` itself is opened as given (links followed). Uses
    // the kernel's resolution beneath a folder where it has one, else walks the path one
    // component at a time from a descriptor of `folder`. Throws as open() does, and FileError
    // "Could not read <path>: it, or a folder on its way, is a link, and the vesk reads nothing
    // through links" or "... it lies outside the folder <folder>".
    static RegularFile openInside(const QString &folder, const QString &path);
    // The walk of openInside, one component at a time (also where the kernel resolves beneath a
    // folder); same contract.
    static RegularFile openInsideByWalk(const QString &folder, const QString &path);
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }
    // The size and the content modification time (UTC) when the file was opened.
    qint64 size() const { return m_size; }
    const QDateTime &modified() const { return m_modified; }
    // Whether the file has been deleted since it was opened (no name links to it any more).
    bool deleted() const;
    // Whether `other` is open on this very file (the same file system and inode).
    bool sameFileAs(const RegularFile &other) const;
    // A name that opens this very file again while this object lives ("/proc/self/fd/N"), for
    // libraries that take only a file name: whatever now lies at path() is not what they read.
    QString reopenPath() const;
    // Up to `capacity` bytes from `offset`; fewer only at the end of the file. Throws FileError.
    qint64 readAt(qint64 offset, char *buffer, qint64 capacity) const;
    // The whole file; throws FileError when it is, or grows, larger than `limit` bytes.
    QByteArray readAll(qint64 limit) const;

private:
    RegularFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    static RegularFile checked(int fd, const QString &path);
    int m_fd = -1;
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_modified;
};

// Whether something other than a regular file (a FIFO, a device, a socket, a folder) lies at
// `path` (a link followed); false when nothing does.
bool isOtherThanRegularFile(const QString &path);

} // namespace Files

#pragma once

// A disk with no room left, for the tests of what a failed write keeps.
//
// Where this process may mount a file system (root, or a user namespace of its own), the test is
// run again in a child process whose folder is a small tmpfs mounted in a mount namespace of its
// own, so nothing outside it sees the mount; the child's verdict is the test's. Elsewhere the test
// goes on in its own process, and a file-size limit of this process (RLIMIT_FSIZE, with SIGXFSZ
// ignored) stands in for the full disk.
//
//     FullDisk disk;
//     if (disk.handedOver())
//         return; // the child ran the test
//     ... write the old state into disk.folder() ...
//     disk.fill(); // from here on no file grows
//     ... the write that must fail ...

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FullDisk {
public:
    // `capacity`: the size of the tmpfs.
    explicit FullDisk(qint64 capacity = 4 << 20);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // The test ran in a child on a tmpfs of its own; this process has nothing more to do.
    bool handedOver() const { return m_handedOver; }
    // Where the test's files go.
    QString folder() const { return m_folder; }
    QString filePath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // Whether the folder is a real small file system (else the file-size limit stands in).
    bool onItsOwnFileSystem() const { return m_ownFileSystem; }

    // Leaves room for at most `room` more bytes (rounded down to whole pages on a tmpfs): the
    // tmpfs is filled, or no file of this process may grow past `room` bytes.
    void fill(qint64 room = 0);
    // Gives the room back.
    void makeRoom();

private:
    void runInChild(const QStringList &way, qint64 capacity);

    QTemporaryDir m_dir;
    QString m_folder;
    bool m_handedOver = false;
    bool m_ownFileSystem = false;
    bool m_limited = false;
    unsigned long long m_oldLimit = 0;
    unsigned long long m_oldMax = 0;
};

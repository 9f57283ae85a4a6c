#pragma once

#include <sys/types.h>

#include "Base/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Whole-file writes and free names for files the program owns.
namespace Files {

// A file-system failure, with the sentence shown to the user.
class FileError : public MessageError {
public:
    using MessageError::MessageError;
};

// Who may read a file the program writes: as the file it replaces (a new file as the umask
// allows), or its owner alone.
enum class Access { asBefore, secret };

// Writes `bytes` as the whole file at `path` (a link's target when it is a link): the parent
// folder is created, every byte goes to a new temporary file beside it, which is flushed to the
// disk and then replaces the file in one step. Throws FileError ("Could not write <path>: the
// disk is full") on any failure, and then the old file is as it was and no temporary is left.
void writeAtomically(const QString &path, const QByteArray &bytes, Access access = Access::asBefore);
// As writeAtomically, with the content of the regular file at `source`, read as it is written
// (any size). Throws FileError when it cannot be read or the copy cannot be written whole.
void copyAtomically(const QString &source, const QString &target);

// The sentence telling that a save of `what` ("your settings", "the list of ponds") failed, with
// the failure's own words: "The vesk couldn't save your settings. Could not write …: the disk is
// full."
QString saveFailure(const QString &what, const QString &reason);

// The most a state file of the program (a list, a policy, a chat, the settings) may hold.
constexpr qint64 maxStateFileSize = 64LL * 1024 * 1024;

// Reads a whole file; throws FileError when it cannot be read. Only a regular file (a link is
// followed) is read: a FIFO, a device or a folder is refused without blocking, and so is a file
// larger than `limit` bytes, so that a special file put in a file's place can neither hang the
// reader nor fill the memory.
QByteArray readAll(const QString &path, qint64 limit = maxStateFileSize);

// The text of a file name or path as the program keeps and shows it: the name itself where it is
// UTF-8; a component that is not UTF-8 keeps its UTF-8 characters, shows every other byte as
// "\xHH" (two upper-case hex digits) and each backslash doubled, so that it reads well and
// still names the file ("bad\xFFname.txt").
QString decodeName(const QByteArray &native);
// The bytes of a path kept as decodeName gives it: a component that reads as an escaped name of
// bytes that are not UTF-8 gives those bytes; every other component its UTF-8. (A UTF-8 name
// written exactly like such an escape reads as the escaped bytes.)
QByteArray encodeName(const QString &path);

// Whether something lies at `path` (a link followed), named as decodeName gives it.
bool exists(const QString &path);

// Whether `path` (a link followed) is a regular file.
bool isRegularFile(const QString &path);

// The name's stem and extension: the extension follows the last "." unless that "." is the
// first character ("a.tar.gz" -> "a.tar", "gz"; ".env" -> ".env", "").
std::pair<QString, QString> splitExtension(const QString &name);

// The first name not taken in `folder`: `name`, then the stem, a space and a counter from 2,
// then "." and the extension ("report.pdf", "report 2.pdf", "report 3.pdf"; "notes 2").
QString freeName(const QString &folder, const QString &name);

// Writes `bytes` whole under a free name in `folder` and gives the written path. Choosing the
// name and creating the file are one step, so an existing file is never replaced, even when two
// writers race for the same name.
QString writeUnderFreeName(const QString &folder, const QString &name, const QByteArray &bytes);

// Gives the finished private file at `source` (a working file of the caller in `folder`) the
// first free name for `name` and returns that path; the caller then removes `source` (which may
// already be gone). The file gets the permissions a new file of the user would get (the umask
// applied to 0666). As with writeUnderFreeName the name is claimed exclusively, so no existing
// file is ever replaced; on a file system without hard links (FAT, exFAT, some network mounts)
// the name is claimed with an exclusive create and `source` is moved onto it.
QString linkUnderFreeName(const QString &folder, const QString &name, const QString &source);

// The fallback of linkUnderFreeName, without hard links: claims the first free name for `name`
// with an exclusive create, moves `source` onto it and returns that path.
QString moveUnderFreeName(const QString &folder, const QString &name, const QString &source);

// The permission bits of a new file of this process: 0666 without the umask's bits.
mode_t newFileMode();

// A state file that cannot be read is moved aside as "<name>.unreadable" (replacing an older
// one) so that the next write does not silently destroy it.
void keepAside(const QString &path);

// As keepAside, but the file goes to "<name>.unreadable-<UTC time>" ("20240305T102030Z"), with
// "-2", "-3", … after it when that name is taken, so that no earlier kept file is replaced.
// Gives the new path; throws FileError when the file exists and cannot be moved. Nothing happens
// (and an empty path comes back) when there is no file.
QString keepAsideDated(const QString &path, const QDateTime &now);

} // namespace Files

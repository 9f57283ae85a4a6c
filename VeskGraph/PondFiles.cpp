/*
 * Copies dropped files and folders into a folder under free names, and lists the copied files
 * together with those the caller's `canRead` refuses. `addFiles` checks all items first, then
 * copies them one by one through `copyItem` and `copyFolder`, which call each other to descend a
 * tree. Two forms of each path are kept: the one with its links intact is copied, the resolved one
 * decides what lies inside what. A failure is thrown as a `FileError`, and items copied before it
 * stay.
 */
#include "VeskGraph/PondFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PondFiles {

using Files::FileError;

static QString standardPath(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with every symbolic link in it resolved; for a path that does not exist, as far as
// it does, with the rest appended.
static QString resolvedPath(const QString &path)
{
    // Empty when the path doesn't exist; the parent is then resolved instead. If "/tmp/link" leads
    // to "/data" and holds no "new", "/tmp/link/new" becomes "/data/new".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QFileInfo info(path);
    if (info.isRoot() || info.fileName().isEmpty())
        return path;
    const QString parent = resolvedPath(info.absolutePath());
    return QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
}

// Must be called straight after the failing call, before another one overwrites `errno`.
static QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

static void copyItem(const QString &source, const QString &target, bool topLevel);

static void copyFolder(const QString &source, const QString &target)
{
    const QDir dir(source);
    if (!dir.isReadable())
        throw FileError(QStringLiteral("Could not read the folder %1.").arg(source));
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // `mkdir` fails on a name already taken, so the cleanup below can only remove a folder made
    // here. The owner gets full access for now, as the source's permissions might forbid writing
    // the contents.
    if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0)
        throw FileError(QStringLiteral("Could not create the folder %1: %2").arg(target, systemReason()));
    try {
        for (const QString &name : names)
            copyItem(dir.filePath(name), QDir(target).filePath(name), false);
    } catch (...) {
        QDir(target).removeRecursively(); // made by this copy alone: its name was free
        throw;
    }
    // The folder's own permissions follow once its contents are in.
    QFile::setPermissions(target, QFileInfo(source).permissions());
}

static void copyItem(const QString &source, const QString &target, bool topLevel)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // `lstat` describes a link itself rather than its target, so links are copied as links and not
    // followed.
    struct stat status {};
    if (::lstat(from.constData(), &status) != 0)
        throw FileError(QStringLiteral("Could not copy %1: %2").arg(source, systemReason()));
    if (S_ISLNK(status.st_mode)) {
        // A size of 0 is taken as unknown, and 4096 bytes are allowed instead. `readlink` adds no
        // terminator, so the text is built from the returned length.
        std::vector<char> buffer(std::size_t(status.st_size > 0 ? status.st_size : 4096) + 1);
        const ssize_t length = ::readlink(from.constData(), buffer.data(), buffer.size() - 1);
        if (length < 0 || ::symlink(std::string(buffer.data(), std::size_t(length)).c_str(), to.constData()) != 0)
            throw FileError(QStringLiteral("Could not copy the link %1: %2").arg(source, systemReason()));
    } else if (S_ISDIR(status.st_mode)) {
        copyFolder(source, target);
    } else if (S_ISREG(status.st_mode)) {
        QFile file(source);
        if (!file.copy(target)) // never replaces an existing file
            throw FileError(QStringLiteral("Could not copy %1: %2").arg(source, file.errorString()));
        QFile copy(target);
        // `QFile::copy` doesn't carry over the modification time. If the copy can't be opened for
        // writing, it simply keeps its new date.
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    } else if (topLevel) {
        throw FileError(QStringLiteral("Could not copy %1: it is not a file or a folder.").arg(source));
    }
    // Devices, sockets and pipes inside a dropped folder are left out.
}

static bool isHidden(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Regular files under a folder, depth first in name order, not inside hidden folders and not
// through links.
static void listRegularFiles(const QString &folder, std::vector<QUrl> &out)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Skipping links also keeps a link to a parent folder from making the recursion endless.
        if (isHidden(entry.fileName()) || entry.isSymLink())
            continue;
        if (entry.isDir())
            listRegularFiles(entry.filePath(), out);
        else if (entry.isFile())
            out.push_back(QUrl::fromLocalFile(entry.filePath()));
    }
}

static std::vector<QUrl> expansion(const QString &target)
{
    const QFileInfo info(target);
    std::vector<QUrl> out;
    // A link to a folder, or one that leads nowhere, has been copied but adds no files to the
    // list.
    if (info.isSymLink()) {
        if (info.isFile()) // a link to a file stands for that file
            out.push_back(QUrl::fromLocalFile(target));
    } else if (info.isDir()) {
        listRegularFiles(target, out);
    } else {
        out.push_back(QUrl::fromLocalFile(target));
    }
    return out;
}

Added addFiles(const std::vector<QUrl> &urls, const QUrl &folder, const std::function<bool(const QUrl &)> &canRead)
{
    const QString folderTarget = standardPath(folder);
    const QString folderResolved = resolvedPath(folderTarget);
    // The closing slash keeps "/pond2/x" from counting as inside "/pond"; the root already ends in
    // one.
    const QString inside = folderResolved == QStringLiteral("/") ? folderResolved : folderResolved + QLatin1Char('/');

    struct Item {
        QString dropped; // standardised, links not resolved: what gets copied
        QString resolved;
    };
    std::vector<Item> items;
    items.reserve(urls.size());
    // Every item is checked before the first copy, so a refused one leaves the folder untouched.
    for (const QUrl &url : urls) {
        const QString dropped = standardPath(url);
        const QString resolved = resolvedPath(dropped);
        // The folder itself, or a folder holding it, would be copied into itself.
        const QString resolvedInside = resolved == QStringLiteral("/") ? resolved : resolved + QLatin1Char('/');
        // For the folder "/a/pond", dropping "/a" is refused because "/a/pond/" starts with "/a/";
        // dropping "/a/po" passes.
        if (resolved == folderResolved || inside.startsWith(resolvedInside))
            throw FileError(QStringLiteral("The folder %1 can't be added to itself.").arg(QFileInfo(dropped).fileName()));
        items.push_back({dropped, resolved});
    }

    Added added;
    for (const Item &item : items) {
        // The resolved path is compared, so a link elsewhere that leads to a file in the folder
        // counts as already there.
        if (item.resolved.startsWith(inside)) {
            ++added.alreadyThere;
            continue;
        }
        const QString target = Files::freeName(folderTarget, QFileInfo(item.dropped).fileName());
        copyItem(item.dropped, target, true);
        // The copy is walked, not the source, so the URLs point into the folder. An unreadable
        // file is listed in `copied` as well.
        for (const QUrl &url : expansion(target)) {
            added.copied.push_back(url);
            if (!canRead(url))
                added.unreadable.push_back(url.fileName());
        }
    }
    return added;
}

QString displayPath(const QUrl &url)
{
    const QString path = QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    QString home = QDir::cleanPath(QDir::homePath());
    // In a macOS sandbox the home path lies inside a container, so it is cut back:
    // "/Users/a/Library/Containers/x/Data" becomes "/Users/a".
    const int container = home.indexOf(QStringLiteral("/Library/Containers/"));
    if (container >= 0)
        home = home.left(container);
    QString rest = path;
    // "/Users/a/Documents/Pond" shows as "Documents › Pond"; a path outside the home folder shows
    // all its parts from the root.
    if (path.startsWith(home + QLatin1Char('/')))
        rest = path.mid(home.size() + 1);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QStringLiteral(" \u203A "));
}

} // namespace PondFiles

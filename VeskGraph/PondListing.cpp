#include "VeskGraph/PondListing.h"

#include "Base/Files.h"
#include "VeskGraph/DocumentParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// Lists the folder open at `fd` (which the walk takes over), shown as `folder`. Subfolders are
// opened from their parent's descriptor without following links, so a subfolder swapped for a
// link while the walk runs is not entered; names are kept as their bytes say (Files::decodeName).
void walk(int fd, const QString &folder, const DocumentParser &parser, std::vector<QUrl> &files, QStringList &unreadable)
{
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        unreadable << folder;
        return;
    }
    std::vector<std::pair<QString, QByteArray>> subfolders;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                unreadable << folder;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.') // ".", ".." and every hidden entry
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        const QString child = folder + QLatin1Char('/') + Files::decodeName(QByteArray(name));
        if (type == DT_DIR) {
            subfolders.emplace_back(child, QByteArray(name));
        } else if (type == DT_REG) {
            const QUrl url = QUrl::fromLocalFile(child);
            if (parser.canRead(url))
                files.push_back(url);
        }
    }
    for (const auto &[subfolder, name] : subfolders) {
        int child;
        do {
            child = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (child < 0 && errno == EINTR);
        // A subfolder swapped for a link since it was read is neither entered nor unreadable.
        if (child < 0 && errno == ELOOP)
            continue;
        walk(child, subfolder, parser, files, unreadable);
    }
    ::closedir(dir);
}

// The pond's folder itself, as the user chose it (a link to it is followed).
int openFolder(const QString &folder)
{
    int fd;
    do {
        fd = ::open(Files::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool PondListing::covers(const QString &path) const
{
    const auto inside = [&path](const QString &folder) { return PondFolders::contains(folder, path); };
    return std::none_of(unreadableFolders.begin(), unreadableFolders.end(), inside);
}

namespace PondFolders {

QString standardPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

bool contains(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return false;
    if (folder.endsWith(QLatin1Char('/'))) // the root folder
        return path.startsWith(folder) && path.size() > folder.size();
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == QLatin1Char('/');
}

QString folderOf(const QString &path, const std::vector<QUrl> &folders)
{
    for (const QUrl &folder : folders) {
        const QString folderPath = standardPath(folder);
        if (contains(folderPath, path))
            return folderPath;
    }
    return QFileInfo(path).path();
}

QString openingFolderOf(const QString &path, const std::vector<QUrl> &folders)
{
    QString innermost;
    for (const QUrl &folder : folders) {
        const QString folderPath = standardPath(folder);
        if (contains(folderPath, path) && folderPath.size() > innermost.size())
            innermost = folderPath;
    }
    return innermost.isEmpty() ? QFileInfo(path).path() : innermost;
}

PondListing list(const std::vector<QUrl> &folders, const DocumentParser &parser)
{
    PondListing listing;
    for (const QUrl &url : folders) {
        if (!url.isLocalFile())
            continue;
        const QString folder = standardPath(url);
        QStringList unreadable;
        walk(openFolder(folder), folder, parser, listing.files, unreadable);
        // A folder that could not be opened itself (unmounted, gone, no permission) is reported
        // like an unreadable subfolder: nothing below it counts as looked at.
        if (!unreadable.contains(folder))
            listing.listedFolders << folder;
        listing.unreadableFolders += unreadable;
    }
    // By path, canonically equivalent spellings comparing equal; equal paths keep their order.
    // The key is UTF-8, whose byte order is the order of code points (UTF-16 units would put
    // characters beyond U+FFFF before U+E000…U+FFFF).
    std::vector<std::pair<QByteArray, QUrl>> keyed;
    keyed.reserve(listing.files.size());
    for (QUrl &url : listing.files)
        keyed.emplace_back(url.path().normalized(QString::NormalizationForm_C).toUtf8(), std::move(url));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    listing.files.clear();
    for (auto &[key, url] : keyed)
        listing.files.push_back(std::move(url));
    return listing;
}

} // namespace PondFolders

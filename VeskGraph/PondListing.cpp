#include "VeskGraph/PondListing.h"

#include "VeskGraph/DocumentParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

void walk(const QString &folder, const DocumentParser &parser, std::vector<QUrl> &files, QStringList &unreadable)
{
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir) {
        unreadable << folder;
        return;
    }
    QStringList subfolders;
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
        const QByteArray childNative = native + '/' + name;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::lstat(childNative.constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        const QString child = folder + QLatin1Char('/') + QFile::decodeName(name);
        if (type == DT_DIR) {
            subfolders << child;
        } else if (type == DT_REG) {
            const QUrl url = QUrl::fromLocalFile(child);
            if (parser.canRead(url))
                files.push_back(url);
        }
    }
    ::closedir(dir);
    for (const QString &subfolder : subfolders)
        walk(subfolder, parser, files, unreadable);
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

PondListing list(const std::vector<QUrl> &folders, const DocumentParser &parser)
{
    PondListing listing;
    for (const QUrl &url : folders) {
        if (!url.isLocalFile())
            continue;
        const QString folder = standardPath(url);
        QStringList unreadable;
        walk(folder, parser, listing.files, unreadable);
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

#pragma once

// Which files of a pond's folders are documents the pond should hold: every regular file below
// the folders (hidden files and folders left out, symbolic links neither listed nor followed) that
// the parser can read, sorted by path. The listing also says which parts of the folders it could
// read, so that the ingest forgets only documents whose folder was really looked at.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

class DocumentParser;

struct PondListing {
    // Standardised file URLs (no "." or ".." components, links in the path kept), sorted by path;
    // a file reachable through two of the folders is listed twice, the two next to each other.
    std::vector<QUrl> files;
    // The standardised paths of the given folders that could be read, in the given order.
    QStringList listedFolders;
    // Given folders, and folders below them, whose entries could not be read (unmounted, gone, no
    // permission).
    QStringList unreadableFolders;

    // Whether a stored document at `path` that is not listed is really gone: it lies inside none
    // of the unreadable folders. A path under none of the given folders (a folder taken out of
    // the pond) is gone too.
    bool covers(const QString &path) const;
};

namespace PondFolders {

// Lists `folders` in the given order. Never throws: what cannot be read is left out and reported.
PondListing list(const std::vector<QUrl> &folders, const DocumentParser &parser);

// Whether `path` lies inside `folder`, judged by whole path components: "/a/Docs2/x" is not
// inside "/a/Docs".
bool contains(const QString &folder, const QString &path);

// The file's folder: the first of `folders` that contains it, else its parent folder.
QString folderOf(const QString &path, const std::vector<QUrl> &folders);

// The folder a listed file is opened from: the innermost of `folders` that contains it (a pond
// folder inside another may be reached through a link the outer one's listing does not follow),
// else its parent folder.
QString openingFolderOf(const QString &path, const std::vector<QUrl> &folders);

// The standardised path of a file URL.
QString standardPath(const QUrl &url);

} // namespace PondFolders

#pragma once

// The two bookmark calls every owner of a picked folder goes through (hot-folder rules, pond
// folders, the destination of runs started outside the main window).

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace FolderBookmarks {

// The bookmark data of a picked folder. Throws Bookmarks::BookmarkError when the folder cannot be
// remembered; the caller then stores nothing.
QByteArray bookmark(const QUrl &folder);

// The folder the data names, or nothing when the data is not a bookmark. A stale bookmark still
// resolves to its folder, and the data is never rewritten. Opens no access: the caller wraps its
// use of the folder in Bookmarks::ScopedAccess.
std::optional<QUrl> resolveBookmark(const QByteArray &data);

} // namespace FolderBookmarks

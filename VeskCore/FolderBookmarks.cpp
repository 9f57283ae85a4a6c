/*
 * Turns a picked folder's URL into bookmark data and back, handing local paths to the Bookmarks
 * calls.
 */
#include "VeskCore/FolderBookmarks.h"

#include "Platform/Bookmarks.h"

namespace FolderBookmarks {

QByteArray bookmark(const QUrl &folder)
{
    // Other URLs have no local path, so they are refused first.
    if (!folder.isLocalFile())
        throw Bookmarks::BookmarkError(QStringLiteral("Only a folder on this computer can be remembered."));
    return Bookmarks::create(folder.toLocalFile());
}

std::optional<QUrl> resolveBookmark(const QByteArray &data)
{
    const auto resolved = Bookmarks::resolve(data);
    if (!resolved)
        return std::nullopt;
    return QUrl::fromLocalFile(resolved->path);
}

} // namespace FolderBookmarks

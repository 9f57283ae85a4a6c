/*
 * Turns folders into bookmark data and back, and checks which failures throw and which give an
 * empty result.
 */
#include "Platform/Bookmarks.h"
#include "VeskCore/FolderBookmarks.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FolderBookmarks, RoundTripAndFailures)
{
    QTemporaryDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    const QByteArray data = FolderBookmarks::bookmark(folder);
    EXPECT_EQ(FolderBookmarks::resolveBookmark(data), folder);

    // Making a bookmark throws for a URL that isn't local or a folder that doesn't exist, while
    // unreadable data merely resolves to nothing.
    EXPECT_THROW(FolderBookmarks::bookmark(QUrl("https://example.com/folder")), Bookmarks::BookmarkError);
    EXPECT_THROW(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("gone"))), Bookmarks::BookmarkError);
    EXPECT_EQ(FolderBookmarks::resolveBookmark(QByteArray()), std::nullopt);
    EXPECT_EQ(FolderBookmarks::resolveBookmark("bplist00\x01\x02"), std::nullopt);

    // A folder that went away is stale but still resolves, and the data is left as it was.
    const QString gone = dir.filePath("gone later");
    // The folder has to exist when it is bookmarked, so it is made first and removed afterwards.
    ASSERT_TRUE(QDir().mkpath(gone));
    const QByteArray stale = FolderBookmarks::bookmark(QUrl::fromLocalFile(gone));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_EQ(FolderBookmarks::resolveBookmark(stale), QUrl::fromLocalFile(gone));
}

} // namespace

/*
 * Checks that a folder's path survives being turned into bookmark bytes and back, and that bytes
 * which hold no usable path give nothing. The data is just the cleaned path, so resolve can still
 * name a folder after its removal and reports the loss through the stale flag. Failure shows
 * differently on the two sides: create throws, while resolve returns an empty result.
 */
#include "Platform/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Bookmarks, APickedFolderResolvesToItselfAndGoneIsStale)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("Picked Ünïcode");
    ASSERT_TRUE(QDir().mkpath(folder));

    const QByteArray data = Bookmarks::create(folder + "/./");
    EXPECT_EQ(data, folder.toUtf8()); // the absolute path, cleaned, in UTF-8

    auto resolved = Bookmarks::resolve(data);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, folder);
    EXPECT_FALSE(resolved->stale);
    EXPECT_EQ(Bookmarks::resolve(data)->path, folder); // resolving twice gives the same place

    ASSERT_TRUE(QDir(folder).removeRecursively());
    resolved = Bookmarks::resolve(data);
    ASSERT_TRUE(resolved); // a stale bookmark still resolves
    EXPECT_EQ(resolved->path, folder);
    EXPECT_TRUE(resolved->stale);
}

TEST(Bookmarks, CreationFailsForNothing)
{
    QTemporaryDir dir;
    EXPECT_THROW(Bookmarks::create(QString()), Bookmarks::BookmarkError);
    EXPECT_THROW(Bookmarks::create(QDir(dir.path()).filePath("missing")), Bookmarks::BookmarkError);
}

TEST(Bookmarks, DataThatIsNoBookmarkResolvesToNothing)
{
    // The lengths 10 and 12 carry the bytes past the embedded zero; without them QByteArray would
    // stop there and the fourth case would be plain "/tmp/".
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("relative/path"),
        QByteArray("\xff\xfe\x00garbage", 10),
        QByteArray("/tmp/\x00hidden", 12),
        QByteArray("/tmp/\xc3"), // cut UTF-8
    };
    for (const QByteArray &data : cases)
        EXPECT_FALSE(Bookmarks::resolve(data)) << data.toHex().toStdString();
}

TEST(Bookmarks, AccessIsAlwaysGranted)
{
    Bookmarks::ScopedAccess access("/nowhere");
    EXPECT_TRUE(access.granted());
}

} // namespace

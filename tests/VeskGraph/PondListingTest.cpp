/*
 * Builds small folder trees in a temporary directory and checks what PondFolders::list() makes of
 * them: which files it lists, in what order, and which folders it read or could not read. covers()
 * then tells whether such a listing can speak for a given path. A separate test touches no files
 * and pins the path rules behind contains() and folderOf().
 */
#include "IngestFixture.h"

#include "VeskGraph/PondListing.h"

#include <QFile>

#include <unistd.h>

using namespace IngestTesting;

namespace {

class PondListingTest : public IngestFixture {
protected:
    // Paths come back relative to the temporary directory, whose own path changes from run to run.
    QStringList relative(const std::vector<QUrl> &urls)
    {
        QStringList out;
        for (const QUrl &url : urls)
            out << QDir(dir.path()).relativeFilePath(url.path());
        return out;
    }
};

TEST_F(PondListingTest, ListsReadableFilesOfEveryFolderSortedByFullPath)
{
    write("B/a.txt", "b");
    write("A/z.txt", "z");
    write("A/sub/deep/m.txt", "m");
    write("A/picture.bin", "not a document");
    write("A/.hidden.txt", "hidden");
    write("A/.cache/inside.txt", "in a hidden folder");
    // Were links followed, A/link.txt and A/linked-folder/a.txt would turn up in the listing.
    QFile::link(dir.filePath("A/z.txt"), dir.filePath("A/link.txt"));
    QFile::link(dir.filePath("B"), dir.filePath("A/linked-folder"));

    // The second folder's file sorts first; the missing folder is skipped and reported unreadable.
    const std::vector<QUrl> folders{QUrl::fromLocalFile(dir.filePath("missing")), folderUrl("B"), folderUrl("A")};
    const PondListing listing = PondFolders::list(folders, *parser);
    EXPECT_EQ(relative(listing.files), (QStringList{"A/sub/deep/m.txt", "A/z.txt", "B/a.txt"}));
    // These keep the order in which the folders were given, B before A, while the files are
    // sorted.
    EXPECT_EQ(listing.listedFolders, (QStringList{dir.filePath("B"), dir.filePath("A")}));
    EXPECT_EQ(listing.unreadableFolders, QStringList{dir.filePath("missing")});
    EXPECT_EQ(PondIngestor::listFiles(folders, *parser), listing.files);

    EXPECT_TRUE(PondIngestor::listFiles({}, *parser).empty());
}

TEST_F(PondListingTest, NestedFoldersListTheirFilesTwiceSideBySide)
{
    write("A/a.txt", "a");
    write("A/inner/b.txt", "b");
    write("A/z.txt", "z");
    // b.txt is reached once from each folder. Both entries stay, and sorting by path puts them
    // next to each other.
    const PondListing listing = PondFolders::list({folderUrl("A/inner"), folderUrl("A")}, *parser);
    EXPECT_EQ(relative(listing.files), (QStringList{"A/a.txt", "A/inner/b.txt", "A/inner/b.txt", "A/z.txt"}));
}

TEST_F(PondListingTest, PathsSortByCodePoint)
{
    // U+FF41 (fullwidth a) comes before U+1F600 (an emoji), though its UTF-16 unit is the larger.
    write(QString::fromUcs4(U"A/\U0001F600.txt"), "e");
    write(QString::fromUcs4(U"A/\uFF41.txt"), "a");
    write("A/z.txt", "z");
    const PondListing listing = PondFolders::list({folderUrl("A")}, *parser);
    // The emoji's first UTF-16 unit is 0xD83D, below 0xFF41, so comparing units would put it
    // before the fullwidth letter.
    EXPECT_EQ(relative(listing.files),
              (QStringList{"A/z.txt", QString::fromUcs4(U"A/\uFF41.txt"), QString::fromUcs4(U"A/\U0001F600.txt")}));
}

TEST_F(PondListingTest, DotComponentsAreStandardisedAway)
{
    write("A/sub/f.txt", "f");
    const QUrl dotted = QUrl::fromLocalFile(dir.path() + "/A/./sub/../sub/");
    const PondListing listing = PondFolders::list({dotted}, *parser);
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0].path(), dir.filePath("A/sub/f.txt"));
    EXPECT_EQ(listing.listedFolders, QStringList{dir.filePath("A/sub")});
}

TEST_F(PondListingTest, UnreadableSubfolderIsReportedSoItsDocumentsAreKept)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    write("A/open/a.txt", "a");
    write("A/closed/b.txt", "b");
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("A/closed"), QFileDevice::Permissions()));
    const PondListing listing = PondFolders::list({folderUrl("A")}, *parser);
    // Access is given back before the checks, so the temporary directory can be removed whatever
    // they find.
    QFile::setPermissions(dir.filePath("A/closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(relative(listing.files), QStringList{"A/open/a.txt"});
    EXPECT_EQ(listing.unreadableFolders, QStringList{dir.filePath("A/closed")});
    // gone.txt does not exist, but its folder was read, so its absence from the list tells
    // something. Under A/closed absence proves nothing.
    EXPECT_TRUE(listing.covers(dir.filePath("A/open/gone.txt")));
    EXPECT_FALSE(listing.covers(dir.filePath("A/closed/b.txt")));
}

TEST(PondFoldersTest, AFileBelongsToAFolderByWholePathComponents)
{
    struct Case {
        QString folder;
        QString path;
        bool inside;
    };
    // A bare prefix test would take /p/Docs2 for a part of /p/Docs. The root already ends in the
    // separator and must still match, and an empty folder holds nothing.
    const Case cases[] = {
        {"/p/Docs", "/p/Docs/a.txt", true},
        {"/p/Docs", "/p/Docs/sub/a.txt", true},
        {"/p/Docs", "/p/Docs2/a.txt", false},
        {"/p/Docs", "/p/Docs", false},
        {"/", "/a.txt", true},
        {"", "/a.txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PondFolders::contains(c.folder, c.path), c.inside) << c.folder.toStdString() << " " << c.path.toStdString();

    const std::vector<QUrl> folders{QUrl::fromLocalFile("/p/Docs"), QUrl::fromLocalFile("/p/Docs2")};
    EXPECT_EQ(PondFolders::folderOf("/p/Docs2/a.txt", folders), "/p/Docs2");
    EXPECT_EQ(PondFolders::folderOf("/p/Docs/a.txt", folders), "/p/Docs");
    // With no folder matching, the answer is the file's own parent directory.
    EXPECT_EQ(PondFolders::folderOf("/q/x/a.txt", folders), "/q/x");
}

} // namespace

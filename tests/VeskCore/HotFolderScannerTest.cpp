/*
 * Checks how a folder is listed and how two listings in a row decide which files are ready to hand
 * over. Each test writes real files into a temporary folder or builds a listing by hand, then
 * gives settled an earlier listing, a later one and the set of fingerprints already handled.
 * Because the caller holds the listings, a test chooses which pair to compare and never has to
 * wait.
 */
#include "VeskCore/HotFolderScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HotFolderScannerTest : public ::testing::Test {
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Keeps the order given, since the order settled returns is itself under test; the overload
    // for a Scan sorts.
    QStringList names(const QList<QUrl> &urls)
    {
        QStringList out;
        for (const auto &u : urls)
            out << QFileInfo(u.toLocalFile()).fileName();
        return out;
    }
    QStringList names(const HotFolderScanner::Scan &scan)
    {
        QStringList out;
        for (const auto &[url, f] : scan)
            out << f.name;
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    HotFolderScanner scanner;
};

TEST_F(HotFolderScannerTest, ListsVisibleRegularFilesOnly)
{
    // data.part1 and partial.pdf are near misses: only a complete .part suffix hides a file, and
    // the suffix check ignores case.
    for (const char *name : {"notes.txt.DOWNLOAD", "movie.crdownload", "data.part", "data.part1", "partial.pdf", ".DS_Store", "a.pdf"})
        write(name, "x");
    QDir(dir.path()).mkdir("sub");
    QFile f(dir.filePath("sub/inner.pdf"));
    // Opening for writing creates the file; its absence from the listing shows that subfolders are
    // not entered.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QFile::link(dir.filePath("a.pdf"), dir.filePath("link.pdf"));

    EXPECT_EQ(names(scanner.scan(dir.path())), QStringList({"a.pdf", "data.part1", "partial.pdf"}));
    EXPECT_TRUE(scanner.scan(dir.filePath("missing")).empty());
    EXPECT_TRUE(scanner.scan(dir.filePath("a.pdf")).empty());
}

TEST_F(HotFolderScannerTest, SettlesAfterTwoUnchangedListings)
{
    write("b.pdf", "1");
    write("empty.txt", "");
    const auto first = scanner.scan(dir.path());
    EXPECT_TRUE(scanner.settled({}, first, {}).isEmpty()) << "first sight never settles";
    EXPECT_EQ(names(scanner.settled(first, first, {})), QStringList({"b.pdf"})) << "a file of 0 bytes never settles";

    // The size goes from 1 to 2 bytes, so the change shows even if both writes get the same time
    // stamp.
    write("b.pdf", "12"); // changed between listings
    const auto second = scanner.scan(dir.path());
    EXPECT_TRUE(scanner.settled(first, second, {}).isEmpty());
    EXPECT_EQ(names(scanner.settled(second, scanner.scan(dir.path()), {})), QStringList({"b.pdf"}));

    QSet<HotFolderScanner::Fingerprint> handled;
    // One fingerprint is enough to empty the result, as empty.txt would not settle anyway.
    handled.insert(second.begin()->second);
    EXPECT_TRUE(scanner.settled(second, second, handled).isEmpty()) << "handled files never come back";
}

TEST_F(HotFolderScannerTest, EmptyAndRenamedFilesSettleOnlyOnceTheyStayPut)
{
    write("later.pdf", "");
    const auto empty = scanner.scan(dir.path());
    EXPECT_TRUE(scanner.settled(empty, scanner.scan(dir.path()), {}).isEmpty());
    write("later.pdf", "content arrived");
    const auto filled = scanner.scan(dir.path());
    EXPECT_TRUE(scanner.settled(empty, filled, {}).isEmpty());
    EXPECT_EQ(names(scanner.settled(filled, scanner.scan(dir.path()), {})), QStringList({"later.pdf"}));

    // A rename keeps size and date, so only the name tells the two listings apart.
    ASSERT_TRUE(QFile::rename(dir.filePath("later.pdf"), dir.filePath("renamed.pdf")));
    const auto renamed = scanner.scan(dir.path());
    EXPECT_TRUE(scanner.settled(filled, renamed, {}).isEmpty()) << "a new name is a new arrival";
    EXPECT_EQ(names(scanner.settled(renamed, renamed, {})), QStringList({"renamed.pdf"}));
    EXPECT_EQ(HotFolderScanner::fingerprint(dir.filePath("renamed.pdf")), renamed.begin()->second);
    // A folder has no fingerprint; the result is empty instead of describing it.
    EXPECT_FALSE(HotFolderScanner::fingerprint(dir.path()));
}

TEST_F(HotFolderScannerTest, OrderIsPlainCodePointOrder)
{
    HotFolderScanner::Scan scan;
    const QDateTime t = HotFolderScanner::distantPast();
    // Size and date are equal, so the names alone decide: "B" (0x42) sorts before "a" (0x61), and
    // file10 before file2 because '1' is less than '2'.
    for (const QString name : {"file2.pdf", "a.pdf", "B.pdf", "file10.pdf"})
        scan[QUrl::fromLocalFile("/w/" + name)] = {name, 5, t};
    EXPECT_EQ(names(scanner.settled(scan, scan, {})), QStringList({"B.pdf", "a.pdf", "file10.pdf", "file2.pdf"}));
}

} // namespace

/*
 * Drives PondFiles::addFiles against real temporary folders and checks both what it returns and
 * what is then on disk, and checks how PondFiles::displayPath shortens a path. The addFiles tests
 * build their sources with write, pass them as file URLs with a predicate saying which files can
 * be read, and compare the returned lists with the folder's entries. Together they hold addFiles
 * to three outcomes: an item is copied under a free name, counted as already there, or refused
 * with Files::FileError. The displayPath test needs no files but changes HOME for the whole
 * process while it runs.
 */
#include "VeskGraph/PondFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes missing parent folders first, so a test can name a deep path in one call. A failed
// ASSERT_TRUE leaves only this helper, not the test that called it.
void write(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Accepts every file, so the unreadable list stays empty in tests that are about something else.
bool readsAll(const QUrl &)
{
    return true;
}

// Each test gets its own root with "pond" and "outside" side by side in it, so root is a parent of
// the pond while "outside" is not.
class PondFilesTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString pond() const { return root.filePath("pond"); }
    QString outside(const QString &name) const { return root.filePath("outside/" + name); }
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(pond()));
        ASSERT_TRUE(QDir().mkpath(root.filePath("outside")));
    }
    // Gives paths relative to the pond, so a URL that wrongly pointed at the source would show up
    // with a leading "../".
    QStringList names(const std::vector<QUrl> &urls) const
    {
        QStringList out;
        for (const QUrl &u : urls)
            out << QDir(pond()).relativeFilePath(u.toLocalFile());
        return out;
    }
};

TEST_F(PondFilesTest, TakenNamesGetANumber)
{
    // The number goes before the last suffix only: "data.tar.gz" becomes "data.tar 2.gz". A file
    // and a folder compete for the same name, so a dropped folder "Notes" yields to a file "Notes"
    // and becomes "Notes 2".
    struct Case {
        QStringList taken; // files, or folders when ending in "/"
        QString dropped;   // a file, or a folder when ending in "/"
        QString expected;
    } cases[] = {
        {{}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, "report.pdf", "report 2.pdf"},
        {{"report.pdf", "report 2.pdf"}, "report.pdf", "report 3.pdf"},
        {{"a.txt", "a 2.txt"}, "a.txt", "a 3.txt"},
        {{"Notes/"}, "Notes", "Notes 2"},
        {{"Notes"}, "Notes/", "Notes 2"},
        {{"data.tar.gz"}, "data.tar.gz", "data.tar 2.gz"},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder, source;
        for (const QString &t : c.taken) {
            if (t.endsWith('/'))
                QDir().mkpath(folder.filePath(t));
            else
                write(folder.filePath(t), "old");
        }
        QString dropped = source.filePath(c.dropped);
        if (c.dropped.endsWith('/'))
            write(dropped + "inside.txt", "new");
        else
            write(dropped, "new");
        const auto added = PondFiles::addFiles({url(dropped)}, url(folder.path()), readsAll);
        const QString expected = folder.filePath(c.expected);
        // A dropped folder is reported by the files inside it, not by itself, so "Notes/" is
        // expected as "Notes 2/inside.txt".
        const QUrl listed = c.dropped.endsWith('/') ? url(expected + "/inside.txt") : url(expected);
        EXPECT_EQ(added, (PondFiles::Added{{listed}, 0, {}})) << c.dropped.toStdString();
        for (const QString &t : c.taken) {
            if (!t.endsWith('/')) {
                EXPECT_EQ(QFileInfo(folder.filePath(t)).size(), 3) << "replaced " << t.toStdString();
            }
        }
    }
}

TEST_F(PondFilesTest, ItemsAlreadyInTheFolderAreCountedNotCopied)
{
    write(pond() + "/a.txt");
    write(pond() + "/sub/b.txt");
    ASSERT_TRUE(QFile::link(pond() + "/a.txt", outside("link to a.txt")));
    // The first argument is the target, the second the link. The pond is passed below by this
    // second path while the items use its real one, so comparing the paths as text would not find
    // them inside.
    ASSERT_TRUE(QFile::link(pond(), root.filePath("pond link"))); // the folder reached through a link

    const auto added = PondFiles::addFiles({url(pond() + "/a.txt"), url(pond() + "/sub"), url(pond() + "/sub/b.txt"),
                                            url(outside("link to a.txt"))},
                                           url(root.filePath("pond link")), readsAll);
    // Four dropped items give a count of 4: "sub" counts once as a folder, "sub/b.txt" again
    // because it was dropped by itself, and the outside link because it leads to a file in the
    // pond.
    EXPECT_EQ(added, (PondFiles::Added{{}, 4, {}}));
    EXPECT_EQ(QDir(pond()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"a.txt", "sub"}));
}

TEST_F(PondFilesTest, AFolderDropListsItsRegularFilesAndNamesTheUnreadable)
{
    const QString folder = outside("Reports");
    write(folder + "/a.txt");
    write(folder + "/b.pdf");
    write(folder + "/sub/c.bin");
    write(folder + "/.hidden");
    write(folder + "/.git/config");
    ASSERT_TRUE(QFile::link("a.txt", folder + "/relative link"));
    // The link leads to the folder that holds Reports, so a copy that followed it would descend
    // into itself without end.
    ASSERT_TRUE(QFile::link(root.filePath("outside"), folder + "/loop"));
    write(outside("single.bin"));

    auto canRead = [](const QUrl &u) { return !u.fileName().endsWith(".bin"); };
    const auto added = PondFiles::addFiles({url(folder), url(outside("single.bin"))}, url(pond()), canRead);
    // Being unreadable does not stop a copy: both .bin files are listed here and named again in
    // the unreadable list. The hidden files and the two links are copied but not listed.
    EXPECT_EQ(names(added.copied), QStringList({"Reports/a.txt", "Reports/b.pdf", "Reports/sub/c.bin", "single.bin"}));
    EXPECT_EQ(added.unreadable, QStringList({"c.bin", "single.bin"}));
    EXPECT_EQ(added.alreadyThere, 0);

    // Hidden files are copied too, and links stay links with their own target text.
    EXPECT_TRUE(QFileInfo::exists(pond() + "/Reports/.hidden"));
    EXPECT_TRUE(QFileInfo::exists(pond() + "/Reports/.git/config"));
    EXPECT_TRUE(QFileInfo(pond() + "/Reports/relative link").isSymLink());
    // The link's text is just "a.txt", so it now resolves beside the copied link, to the copy in
    // the pond and not to the source.
    EXPECT_EQ(QFileInfo(pond() + "/Reports/relative link").symLinkTarget(), pond() + "/Reports/a.txt");
    EXPECT_TRUE(QFileInfo(pond() + "/Reports/loop").isSymLink());
    // An absolute target still leads to the original place after the copy.
    EXPECT_EQ(QFileInfo(pond() + "/Reports/loop").symLinkTarget(), root.filePath("outside"));
}

TEST_F(PondFilesTest, ADroppedLinkIsCopiedAsALink)
{
    write(outside("real.txt"), "content");
    ASSERT_TRUE(QFile::link(outside("real.txt"), outside("shortcut.txt")));
    const auto added = PondFiles::addFiles({url(outside("shortcut.txt"))}, url(pond()), readsAll);
    EXPECT_EQ(names(added.copied), QStringList({"shortcut.txt"}));
    EXPECT_TRUE(QFileInfo(pond() + "/shortcut.txt").isSymLink());
    EXPECT_EQ(QFileInfo(pond() + "/shortcut.txt").symLinkTarget(), outside("real.txt"));
}

TEST_F(PondFilesTest, AFailureHalfWayKeepsEarlierCopies)
{
    write(outside("first.txt"));
    write(outside("third.txt"));
    // Items are handled in order: first.txt is copied, missing.txt throws, and third.txt is never
    // reached. The copy already made is not rolled back.
    EXPECT_THROW(PondFiles::addFiles({url(outside("first.txt")), url(outside("missing.txt")), url(outside("third.txt"))},
                                     url(pond()), readsAll),
                 Files::FileError);
    EXPECT_EQ(QDir(pond()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"first.txt"}));
}

TEST_F(PondFilesTest, TheFolderItselfOrAParentIsRefused)
{
    write(outside("first.txt"));
    write(pond() + "/inside.txt");
    // The same folder in several spellings, with a trailing slash or through "..", and its parents
    // up to the file system root.
    const QUrl cases[] = {url(pond()), url(pond() + "/"), url(root.path()), url("/"), url(root.filePath("outside/../pond"))};
    for (const QUrl &dropped : cases) {
        // The good file comes first in the list, yet must not appear in the pond afterwards, so
        // this refusal has to happen before anything is copied, unlike a missing file.
        EXPECT_THROW(PondFiles::addFiles({url(outside("first.txt")), dropped}, url(pond()), readsAll), Files::FileError)
            << dropped.toString().toStdString();
        EXPECT_EQ(QDir(pond()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"inside.txt"}));
    }
    // A sibling whose name merely begins with the folder's name is fine.
    write(root.filePath("pond archive/x.txt"));
    const auto added = PondFiles::addFiles({url(root.filePath("pond archive"))}, url(pond()), readsAll);
    EXPECT_EQ(names(added.copied), QStringList({"pond archive/x.txt"}));
}

TEST(PondFilesDisplay, PathsUnderHomeAreShortened)
{
    const QByteArray savedHome = qgetenv("HOME");
    // Home itself is not shortened to nothing but shown as "home › ada", and "/home/adam" does not
    // count as under "/home/ada". With a home inside Library/Containers, paths are shortened
    // against the user's folder above it, here "/Users/ada".
    struct Case {
        const char *home;
        const char *path;
        const char *shown;
    } cases[] = {
        {"/home/ada", "/home/ada/Documents/Reports/q1.pdf", "Documents › Reports › q1.pdf"},
        {"/home/ada/", "/home/ada/Documents/./Reports//q1.pdf", "Documents › Reports › q1.pdf"},
        {"/home/ada", "/Volumes/Archive/Reports/q1.pdf", "Volumes › Archive › Reports › q1.pdf"},
        {"/home/ada", "/home/ada", "home › ada"},
        {"/home/ada", "/home/adam/notes.txt", "home › adam › notes.txt"},
        {"/Users/ada/Library/Containers/app.id/Data", "/Users/ada/Documents/q1.pdf", "Documents › q1.pdf"},
    };
    for (const Case &c : cases) {
        qputenv("HOME", c.home);
        EXPECT_EQ(PondFiles::displayPath(QUrl::fromLocalFile(QString::fromUtf8(c.path))), QString::fromUtf8(c.shown))
            << c.path;
    }
    // EXPECT_EQ does not leave the test on a mismatch, so a failing case still gets here and later
    // tests see the earlier HOME.
    qputenv("HOME", savedHome);
}

} // namespace

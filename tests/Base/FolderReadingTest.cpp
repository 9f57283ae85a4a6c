// Opening a file inside a folder without following links, and names that are not UTF-8.

#include "Base/Files.h"
#include "Base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

TEST(FileNames, NamesThatAreNotUtf8ReadWellAndNameTheirFileAgain)
{
    // Each name is checked in both directions. A name that is valid UTF-8 is shown unchanged, even
    // with text such as \x41 in it. As soon as one byte is invalid, the bad bytes become \xNN and
    // the backslashes already present are doubled, so that encodeName can tell an escape from a
    // real backslash.
    struct Case {
        QByteArray native;
        QString shown;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"/home/anna/caf\xC3\xA9 notes.txt", QStringLiteral("/home/anna/caf\u00E9 notes.txt")},
        {"a\\b.txt", "a\\b.txt"},                            // a UTF-8 name keeps its backslash
        {"a\\x41b.txt", "a\\x41b.txt"},                      // and text that looks like an escape
        {"bad\xFFname.txt", "bad\\xFFname.txt"},
        {"/tmp/Docs/bad\xFFname.txt", "/tmp/Docs/bad\\xFFname.txt"},
        {"latin-1 caf\xE9.txt", "latin-1 caf\\xE9.txt"},
        {"half \xE2\x82 euro", "half \\xE2\\x82 euro"},      // a character cut short
        {"over\xC0\xAFlong", "over\\xC0\\xAFlong"},          // an overlong "/"
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"back\\slash \xFF", "back\\\\slash \\xFF"},         // doubled where the name is escaped
        {"caf\xC3\xA9 \xFF", QStringLiteral("caf\u00E9 \\xFF")},
        {"ok/\xFE\xFF/ok", "ok/\\xFE\\xFF/ok"},
    };
    for (const Case &c : cases) {
        const QString shown = Files::decodeName(c.native);
        EXPECT_EQ(shown, c.shown) << c.native.toStdString();
        EXPECT_EQ(Files::encodeName(shown), c.native) << c.native.toStdString();
    }
}

TEST(FileNames, AFileNamedWithABadByteIsReadByItsShownName)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/bad\xFFname.txt";
    // Made with the system call because a QString path cannot carry the byte FF; for the same
    // reason the file is unlinked by hand at the end.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "read me", 7), 7);
    ::close(fd);

    const QString shown = Files::decodeName(native);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/bad\\xFFname.txt")));
    EXPECT_EQ(Files::RegularFile::open(shown).readAll(100), "read me");
    EXPECT_EQ(Files::RegularFile::openInside(dir.path(), shown).readAll(100), "read me");
    EXPECT_TRUE(Files::isRegularFile(shown));
    EXPECT_TRUE(Files::exists(shown));
    EXPECT_EQ(::unlink(native.constData()), 0); // Qt's own removal cannot name it
}

// Pond is the folder files are opened in and Private lies beside it, holding what must stay out of
// reach. The contents differ, so the text read tells which file was reached. dir is declared first
// because the two paths are built from it.
class OpenInside : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pond = dir.filePath(QStringLiteral("Pond"));
    QString outside = dir.filePath(QStringLiteral("Private"));

    void SetUp() override
    {
        QDir().mkpath(pond + QStringLiteral("/Sub"));
        QDir().mkpath(outside);
        write(pond + QStringLiteral("/a.txt"), "inside");
        write(pond + QStringLiteral("/Sub/b.txt"), "inside too");
        write(outside + QStringLiteral("/secret.txt"), "the secret");
        write(outside + QStringLiteral("/b.txt"), "the secret");
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.txt"), pond + QStringLiteral("/link.txt")));
        ASSERT_TRUE(QFile::link(outside, pond + QStringLiteral("/Linked")));
        // The target is relative to the folder of the link, so it climbs out of Pond into Private.
        ASSERT_TRUE(QFile::link(QStringLiteral("../Private/secret.txt"), pond + QStringLiteral("/relative.txt")));
        // Opening a pipe for reading normally blocks until somebody writes, so an opener that does
        // not guard against it would hang here rather than fail.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pond + QStringLiteral("/pipe.txt")).constData(), 0600), 0);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(OpenInside, OnlyRegularFilesBelowTheFolderReachedWithoutLinksAreOpened)
{
    using Opener = std::function<Files::RegularFile(const QString &, const QString &)>;
    // Both ways in go through the same table, so they must agree on results and on the wording of
    // failures.
    const std::pair<const char *, Opener> openers[] = {
        {"kernel", &Files::RegularFile::openInside},
        {"walk", &Files::RegularFile::openInsideByWalk},
    };
    const QString link = QStringLiteral("it, or a folder on its way, is a link, and the vesk reads nothing through links");
    // expected is what the file holds if it opens, and otherwise the end of the error text;
    // missing says which exception type must come. A path with .. is refused even where it leads
    // back inside, as Sub/../a.txt does, while a doubled slash is accepted.
    struct Case {
        QString path;
        QString expected; // the bytes read, or the end of the failure's sentence
        bool missing = false;
    } cases[] = {
        {pond + "/a.txt", "inside"},
        {pond + "/Sub/b.txt", "inside too"},
        {pond + "//Sub/b.txt", "inside too"},
        {pond + "/link.txt", link},
        {pond + "/relative.txt", link},
        {pond + "/Linked/b.txt", link},
        {pond + "/Sub/../a.txt", "it lies outside the folder " + pond},
        {pond + "/../Private/secret.txt", "it lies outside the folder " + pond},
        {outside + "/secret.txt", "it lies outside the folder " + pond},
        {pond, "it lies outside the folder " + pond},
        {pond + "/pipe.txt", "it is not a regular file"},
        {pond + "/Sub", "it is not a regular file"},
        {pond + "/gone.txt", "No such file or directory", true},
        {pond + "/Gone/b.txt", "No such file or directory", true},
        {pond + "/a.txt/b.txt", "Not a directory", true},
    };
    for (const auto &[name, open] : openers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.path.toStdString());
            try {
                const Files::RegularFile file = open(pond, c.path);
                EXPECT_EQ(QString::fromUtf8(file.readAll(100)), c.expected);
                EXPECT_EQ(file.path(), c.path);
            } catch (const Files::FileMissing &error) {
                EXPECT_TRUE(c.missing) << error.description().toStdString();
                EXPECT_TRUE(error.description().endsWith(c.expected)) << error.description().toStdString();
            } catch (const Files::FileError &error) {
                EXPECT_FALSE(c.missing) << error.description().toStdString();
                // Giving both arguments in one call fills them in a single pass, so a percent sign
                // in the path is not mistaken for a placeholder.
                EXPECT_EQ(error.description(), QStringLiteral("Could not read %1: %2").arg(c.path, c.expected));
            }
        }
    }
}

TEST_F(OpenInside, ThePondsFolderItselfMayBeReachedThroughALink)
{
    // Links are refused below the folder, not in the path of the folder itself.
    const QString alias = dir.filePath(QStringLiteral("Alias"));
    ASSERT_TRUE(QFile::link(pond, alias));
    const Files::RegularFile file = Files::RegularFile::openInside(alias, alias + QStringLiteral("/Sub/b.txt"));
    EXPECT_EQ(file.readAll(100), "inside too");
    EXPECT_EQ(file.size(), 10);
    EXPECT_TRUE(file.modified().isValid());
    EXPECT_FALSE(file.deleted());
    // On Unix a removed file lives on while a descriptor is open, so deleted() turns true and the
    // contents remain readable. The repeated readAll also starts at the beginning again, not where
    // the first one stopped.
    ASSERT_TRUE(QFile::remove(pond + QStringLiteral("/Sub/b.txt")));
    EXPECT_TRUE(file.deleted());
    EXPECT_EQ(file.readAll(100), "inside too") << "the opened file is still read";
}

} // namespace

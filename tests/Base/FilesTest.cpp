/*
 * Tries the file helpers and Settings in temporary folders and judges them by what is on disk
 * afterwards: names, contents and permissions. The helpers fall into two kinds: writeAtomically
 * replaces what is there, while the free-name and keep-aside ones pick a name with a counter and
 * leave existing files alone. Settings stores its values in settings.json in the folder it is
 * given, so a second Settings on that folder shows what was saved.
 */
#include "Base/Files.h"
#include "Base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper; the caller carries on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Files, FreeNames)
{
    QTemporaryDir dir;
    // Numbering starts at 2 and goes before the last extension only, so report.chunks.json becomes
    // report.chunks 2.json. The dot that starts .env does not count as the start of an extension.
    struct Case {
        QStringList taken;
        QString name;
        QString expected;
    } cases[] = {
        {{}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, "report.pdf", "report 2.pdf"},
        {{"report.pdf", "report 2.pdf"}, "report.pdf", "report 3.pdf"},
        {{"report.chunks.json"}, "report.chunks.json", "report.chunks 2.json"},
        {{"Notes"}, "Notes", "Notes 2"},
        {{".env"}, ".env", ".env 2"},
    };
    // A fresh folder per case keeps the names taken by one from counting in the next.
    for (const auto &c : cases) {
        QTemporaryDir folder;
        for (const auto &t : c.taken)
            touch(folder.filePath(t));
        EXPECT_EQ(QFileInfo(Files::freeName(folder.path(), c.name)).fileName(), c.expected) << c.name.toStdString();
    }
}

TEST(Files, WriteUnderFreeNameNeverReplaces)
{
    QTemporaryDir dir;
    const QString first = Files::writeUnderFreeName(dir.path(), "a.txt", "one");
    const QString second = Files::writeUnderFreeName(dir.path(), "a.txt", "two");
    EXPECT_EQ(QFileInfo(first).fileName(), "a.txt");
    EXPECT_EQ(QFileInfo(second).fileName(), "a 2.txt");
    EXPECT_EQ(Files::readAll(first), "one");
    EXPECT_EQ(Files::readAll(second), "two");
    // Hidden entries are counted too, since a leftover temporary file could have a name starting
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
}

TEST(Files, ResultFilesGetTheUsersPermissions)
{
    // Working files are private (0600); what lands under a result name follows the umask.
    QTemporaryDir dir;
    // The umask belongs to the whole process, so it is put back right after the write, before an
    // assertion can return. With 027 an ordinary 0666 file becomes 0640.
    const mode_t previous = ::umask(027);
    const QString path = Files::writeUnderFreeName(dir.path(), "r.md", "x");
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(Files, MoveUnderFreeNameNeverReplaces)
{
    // The road taken on file systems without hard links.
    QTemporaryDir dir;
    Files::writeAtomically(dir.filePath("v.mp4"), "older");
    Files::writeAtomically(dir.filePath("working"), "new");
    const QString path = Files::moveUnderFreeName(dir.path(), "v.mp4", dir.filePath("working"));
    EXPECT_EQ(QFileInfo(path).fileName(), "v 2.mp4");
    EXPECT_EQ(Files::readAll(path), "new");
    EXPECT_EQ(Files::readAll(dir.filePath("v.mp4")), "older");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("working")));
    EXPECT_THROW(Files::moveUnderFreeName(dir.path(), "w", dir.filePath("gone")), Files::FileError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("w"))) << "a failed move leaves no placeholder";
}

TEST(Files, AtomicWriteCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/er/state.json");
    Files::writeAtomically(path, "{}");
    Files::writeAtomically(path, "[1]");
    EXPECT_EQ(Files::readAll(path), "[1]");
    EXPECT_THROW(Files::readAll(dir.filePath("missing")), Files::FileError);
}

TEST(Settings, TypedValuesWithFallbacksAndPersistence)
{
    QTemporaryDir dir;
    {
        Settings settings(dir.path());
        int changes = 0;
        QObject::connect(&settings, &Settings::changed, [&] { ++changes; });
        settings.setString("appearance", "dark");
        settings.setString("appearance", "dark"); // same value: nothing happens
        settings.setBoolean("welcomed", true);
        // The length is explicit because of the leading zero byte: 2 bytes and the 4 letters make
        // 6.
        settings.setData("destinationBookmark", QByteArray("\x00\x01path", 6));
        settings.setStrings("menuBarOperations", {"extract", "pii-redact"});
        // Five setter calls, but the repeated dark changes nothing and sends no signal.
        EXPECT_EQ(changes, 4);
        EXPECT_EQ(settings.integer("appearance", 7), 7) << "a value of another type gives the fallback";
        EXPECT_EQ(settings.string("missing", "x"), "x");
    }
    Settings reread(dir.path());
    EXPECT_EQ(reread.string("appearance"), "dark");
    EXPECT_TRUE(reread.boolean("welcomed"));
    EXPECT_EQ(reread.data("destinationBookmark"), QByteArray("\x00\x01path", 6));
    EXPECT_EQ(reread.strings("menuBarOperations"), QStringList({"extract", "pii-redact"}));
}

TEST(Settings, AnUnreadableFileIsKeptAsideUnderADatedName)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("settings.json");
    // Collects the contents of the set-aside files, sorted, because their names depend on the time
    // of the run.
    const auto kept = [&] {
        QStringList contents;
        for (const QString &name : QDir(dir.path()).entryList({"settings.json.unreadable-*"}, QDir::Files, QDir::Name))
            contents << QString::fromUtf8(Files::readAll(QDir(dir.path()).filePath(name)));
        contents.sort();
        return contents;
    };
    Files::writeAtomically(path, "{not json");
    Settings settings(dir.path());
    EXPECT_FALSE(settings.contains("appearance"));
    EXPECT_TRUE(kept().isEmpty()) << "loading never moves or writes";
    // The bad file is moved only now, when saving would otherwise overwrite it.
    settings.setString("appearance", "light");
    EXPECT_EQ(kept(), QStringList({"{not json"}));
    EXPECT_EQ(Settings(dir.path()).string("appearance"), "light");

    // A later unreadable file is kept beside the first, never over it.
    Files::writeAtomically(path, "[1]");
    // The text [1] is valid JSON but an array, and it is treated as unreadable just like broken
    // text.
    Settings again(dir.path());
    again.setString("appearance", "dark");
    EXPECT_EQ(kept(), QStringList({"[1]", "{not json"}));
    EXPECT_EQ(Settings(dir.path()).string("appearance"), "dark");
}

} // namespace

namespace {

TEST(Files, KeepAsideDatedNeverReplacesAnEarlierKeptFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("ponds.json");
    // One hour east of UTC, so 10:20:30 appears as 092030Z in the name.
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::OffsetFromUTC, 3600);

    EXPECT_EQ(Files::keepAsideDated(path, now), QString()); // nothing there: nothing happens

    Files::writeAtomically(path, "first");
    const QString first = Files::keepAsideDated(path, now);
    EXPECT_EQ(first, path + ".unreadable-20240305T092030Z"); // the time is UTC
    Files::writeAtomically(path, "second");
    // The same moment gives the same dated name, which is taken, so a counter is added: -2.
    const QString second = Files::keepAsideDated(path, now);
    EXPECT_EQ(second, path + ".unreadable-20240305T092030Z-2");

    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(Files::readAll(first), "first");
    EXPECT_EQ(Files::readAll(second), "second");
}

} // namespace

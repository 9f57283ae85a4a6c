#include "Base/Files.h"
#include "Base/Settings.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name).filter(QStringLiteral(".writing-"));
}

// Every size, from a few bytes to past any buffer a writer might keep, over an old file, with no
// room at all or with room for part of it: the old file keeps every byte and the write throws.
TEST(FilesOnAFullDisk, AWriteThatDoesNotFitKeepsTheOldFileAndThrows)
{
    FullDisk disk(8 << 20);
    if (disk.handedOver())
        return;
    const QByteArray old = QByteArrayLiteral("[{\"name\":\"Otters\"}]") + QByteArray(3000, 'o');
    struct Case {
        qint64 size;
        qint64 room;
    };
    const std::vector<Case> cases = {
        {1, 0},         {10, 0},        {100, 0},         {4095, 0},        {4096, 0},      {16 * 1024, 0},
        {20'000, 0},    {64 * 1024, 0}, {1 << 20, 0},     {3 << 20, 0},     {20'000, 8192}, {64 * 1024, 16384},
        {1 << 20, 65536}, {3 << 20, 1 << 20},
    };
    const QString path = disk.filePath(QStringLiteral("state.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes with room for " << c.room);
        disk.makeRoom();
        Files::writeAtomically(path, old);
        disk.fill(c.room);
        try {
            Files::writeAtomically(path, QByteArray(qsizetype(c.size), 'n'));
            ADD_FAILURE() << "the write did not fit and said nothing";
        } catch (const Files::FileError &error) {
            EXPECT_TRUE(error.description().contains(path)) << error.description().toStdString();
            if (disk.onItsOwnFileSystem())
                EXPECT_TRUE(error.description().endsWith(QStringLiteral("the disk is full"))) << error.description().toStdString();
        }
        disk.makeRoom();
        EXPECT_EQ(Files::readAll(path), old) << "the old file must keep every byte";
        EXPECT_EQ(namesIn(disk.folder()), QStringList()) << "no temporary file is left";
    }
    // A copy of a file (a result saved from a finished run) is held to the same rule.
    for (const qint64 size : {qint64(10), qint64(20'000), qint64(3 << 20)}) {
        SCOPED_TRACE(::testing::Message() << "a copy of " << size << " bytes");
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(QStringLiteral("source"));
        disk.makeRoom();
        Files::writeAtomically(source, QByteArray(qsizetype(size), 'c'));
        Files::writeAtomically(path, old);
        disk.fill();
        EXPECT_THROW(Files::copyAtomically(source, path), Files::FileError);
        disk.makeRoom();
        EXPECT_EQ(Files::readAll(path), old);
        EXPECT_EQ(namesIn(disk.folder()), QStringList());
        Files::copyAtomically(source, path);
        EXPECT_EQ(Files::readAll(path), QByteArray(qsizetype(size), 'c'));
    }
    // With room again the same write lands whole.
    Files::writeAtomically(path, QByteArray(1 << 20, 'n'));
    EXPECT_EQ(Files::readAll(path), QByteArray(1 << 20, 'n'));
}

// The replaced file keeps who may read it; a secret is its owner's alone, whatever it was.
TEST(Files, AReplacedFileKeepsItsPermissionsAndASecretIsPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("policy.json"));
    Files::writeAtomically(path, "one");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    Files::writeAtomically(path, "two");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    Files::writeAtomically(path, "three", Files::Access::secret);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Files::readAll(path), "three");
    // A link is followed: its target gets the content, the link stays.
    const QString link = dir.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(path, link));
    Files::writeAtomically(link, "four");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Files::readAll(path), "four");
}

// Settings on a full disk: the change stays in memory, the file keeps what it held, and the
// settings say why in their own words until a later save lands.
TEST(FilesOnAFullDisk, ASettingsSaveThatFailsKeepsTheFileAndSaysSo)
{
    FullDisk disk;
    if (disk.handedOver())
        return;
    Settings settings(disk.folder());
    settings.setString(QStringLiteral("appearance"), QStringLiteral("dark"));
    const QByteArray before = Files::readAll(settings.filePath());
    EXPECT_EQ(settings.saveError(), QString());
    int told = 0;
    QObject::connect(&settings, &Settings::saveErrorChanged, [&] { ++told; });
    disk.fill();
    settings.setString(QStringLiteral("appearance"), QStringLiteral("light"));
    disk.makeRoom();
    EXPECT_EQ(Files::readAll(settings.filePath()), before);
    EXPECT_EQ(settings.string(QStringLiteral("appearance")), QStringLiteral("light"));
    EXPECT_TRUE(settings.saveError().startsWith(QStringLiteral("The vesk couldn\u2019t save your settings."))) << settings.saveError().toStdString();
    EXPECT_TRUE(settings.saveError().contains(QStringLiteral("settings.json"))) << settings.saveError().toStdString();
    EXPECT_EQ(told, 1);
    settings.setBoolean(QStringLiteral("other"), true);
    EXPECT_EQ(settings.saveError(), QString());
    EXPECT_EQ(told, 2);
    Settings again(disk.folder());
    EXPECT_EQ(again.string(QStringLiteral("appearance")), QStringLiteral("light"));
}

} // namespace

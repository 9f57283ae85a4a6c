#include "Base/Files.h"
#include "VeskGraph/McpPolicy.h"
#include "VeskGraph/PondLibrary.h"

#include "FullDisk.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// On a full disk neither a pond's change nor a deletion is taken as saved: the list keeps every
// byte, the library says which save failed, and the pond stays as it was on disk.
TEST(PondListOnAFullDisk, AChangeOrADeletionThatCannotBeSavedKeepsTheListAndSaysSo)
{
    FullDisk disk;
    if (disk.handedOver())
        return;
    const QString folder = disk.filePath(QStringLiteral("Ponds"));
    PondLibrary library(folder);
    const PondInfo otters = library.add(PondInfo::make(QStringLiteral("Otters"), {}, PondInfo::Mode::local, QStringLiteral("general")));
    const QString list = folder + QStringLiteral("/ponds.json");
    const QByteArray before = Files::readAll(list);
    ASSERT_EQ(library.saveError(), QString());
    QSignalSpy told(&library, &PondLibrary::saveErrorChanged);

    disk.fill();
    PondInfo renamed = otters;
    renamed.name = QStringLiteral("Sea otters");
    EXPECT_FALSE(library.update(renamed));
    EXPECT_EQ(library.ponds().front().name, QStringLiteral("Otters")) << "a change that could not be kept is not made";
    EXPECT_TRUE(library.saveError().startsWith(QStringLiteral("The vesk couldn\u2019t save the change to \u201cSea otters\u201d.")))
        << library.saveError().toStdString();
    EXPECT_EQ(told.size(), 1);

    EXPECT_FALSE(library.remove(otters.id));
    EXPECT_EQ(library.ponds().size(), 1u) << "a pond is deleted only once the list without it is saved";
    EXPECT_TRUE(library.saveError().startsWith(QStringLiteral("The vesk couldn\u2019t save the list of ponds. Could not write ")))
        << library.saveError().toStdString();
    EXPECT_TRUE(library.saveError().contains(QStringLiteral("ponds.json"))) << library.saveError().toStdString();
    disk.makeRoom();
    EXPECT_EQ(Files::readAll(list), before);
    EXPECT_TRUE(QFileInfo::exists(library.databasePath(otters.id)));

    // With room again the change lands and the sentence goes.
    EXPECT_TRUE(library.update(renamed));
    EXPECT_EQ(library.saveError(), QString());
    EXPECT_EQ(PondLibrary(folder).ponds().front().name, QStringLiteral("Sea otters"));
}

// A sharing policy that cannot be written leaves the one before it, never the default one, and
// says so.
TEST(PondListOnAFullDisk, APolicyThatCannotBeWrittenLeavesTheOldOneAndSaysSo)
{
    FullDisk disk;
    if (disk.handedOver())
        return;
    MCPPolicy sharing;
    sharing.access = MCPPolicy::Access::full;
    sharing.ponds = {QUuid::createUuid()};
    ASSERT_TRUE(MCPPolicy::write(disk.folder(), sharing));
    disk.fill();
    QString failure;
    EXPECT_FALSE(MCPPolicy::write(disk.folder(), MCPPolicy(), &failure));
    disk.makeRoom();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The vesk couldn\u2019t save which ponds AI tools may read. Could not write ")))
        << failure.toStdString();
    const MCPPolicy read = MCPPolicy::read(disk.folder());
    EXPECT_EQ(read.access, MCPPolicy::Access::full);
    EXPECT_EQ(read.ponds, sharing.ponds);
}

} // namespace

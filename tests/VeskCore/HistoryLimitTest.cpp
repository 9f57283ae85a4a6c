#include "Base/Files.h"
#include "VeskCore/History.h"

#include "FullDisk.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using Status = OpState::Status;

// A finished run of one file whose summary is `summarySize` characters long.
std::vector<BatchItem> run(const QString &name, int summarySize)
{
    BatchItem item(FileUpload{QUrl::fromLocalFile("/docs/" + name), name, "application/pdf", 10});
    item.ops[Operation::summarise] = OpState(Status::done, std::nullopt, OpResult::summarise(QString(summarySize, QLatin1Char('s'))));
    return {item};
}

std::set<QUuid> idsIn(const QString &path)
{
    std::set<QUuid> ids;
    for (const HistoryEntry &entry : Json::decode<std::vector<HistoryEntry>>(Files::readAll(path), Json::KeyStyle::asIs))
        ids.insert(entry.id);
    return ids;
}

// The file never grows past what its reader takes: before a save that would pass the limit the
// oldest runs go to a file of their own, the history names it, and the next start lists every
// run the file keeps.
TEST(HistoryLimit, TheOldestRunsMoveAsideBeforeTheFileWouldPassWhatItsReaderTakes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    constexpr qint64 limit = 64 * 1024;
    std::set<QUuid> recorded;
    {
        History history(path, History::Reading::now, limit);
        QSignalSpy older(&history, &History::olderRunsFileChanged);
        for (int i = 0; i < 60; ++i) {
            history.record(run(QStringLiteral("report %1.pdf").arg(i), 2000), QDateTime::currentDateTimeUtc());
            recorded.insert(history.entries().front().id);
            history.waitForWrites();
            ASSERT_LE(QFileInfo(path).size(), limit) << "after run " << i;
            EXPECT_EQ(history.saveError(), QString());
        }
        ASSERT_FALSE(history.olderRunsFile().isEmpty());
        EXPECT_GE(older.size(), 1);
        EXPECT_TRUE(QFileInfo(history.olderRunsFile()).fileName().startsWith("history.json.older-"))
            << history.olderRunsFile().toStdString();
        // The runs moved aside still name their copies.
        const auto mentions = history.otherMentions();
        ASSERT_TRUE(mentions.has_value());
        EXPECT_FALSE(mentions->empty());
    }
    // Every run is kept: in the file or in one moved aside; none twice.
    std::set<QUuid> kept = idsIn(path);
    const QFileInfo info(path);
    for (const QString &name : QDir(dir.path()).entryList({"history.json.older-*"}, QDir::Files)) {
        for (const QUuid &id : idsIn(dir.filePath(name)))
            EXPECT_TRUE(kept.insert(id).second) << "a run kept twice";
    }
    EXPECT_EQ(kept, recorded);
    History again(path, History::Reading::now, limit);
    EXPECT_EQ(again.entries().size(), idsIn(path).size());
    EXPECT_FALSE(again.entries().empty());
    EXPECT_EQ(again.unreadRunsFile(), QString()) << "nothing of the file went unread";
    EXPECT_FALSE(again.olderRunsFile().isEmpty()) << "the next start still says where the oldest runs are";
}

// A history exactly as large as its reader takes (the real limit) is listed at the next start,
// and the next run moves the oldest runs aside rather than passing it.
TEST(HistoryLimit, AHistoryAtTheReadLimitIsListedAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    const qint64 limit = Files::maxStateFileSize;
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 64; ++i)
        entries.push_back(*HistoryEntry::make(run(QStringLiteral("big %1.pdf").arg(i), 1 << 20).front(),
                                              QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC)));
    // Trimmed to the byte: the last summary takes up what is left.
    const qint64 size = Json::encode(entries, Json::KeyStyle::asIs).size();
    ASSERT_GT(size, limit);
    entries.back().summary = QString(int(entries.back().summary->size() - (size - limit)), QLatin1Char('s'));
    const QByteArray bytes = Json::encode(entries, Json::KeyStyle::asIs);
    ASSERT_EQ(bytes.size(), limit);
    Files::writeAtomically(path, bytes);

    History history(path);
    EXPECT_EQ(history.entries().size(), entries.size());
    EXPECT_EQ(history.unreadRunsFile(), QString());
    history.record(run("one more.pdf", 100), QDateTime::currentDateTimeUtc());
    history.waitForWrites();
    EXPECT_EQ(history.saveError(), QString());
    EXPECT_LE(QFileInfo(path).size(), limit);
    EXPECT_FALSE(history.olderRunsFile().isEmpty());
    History next(path);
    EXPECT_EQ(next.entries().size(), history.entries().size());
    EXPECT_EQ(next.entries().front().filename, "one more.pdf");
}

// On a full disk the run stays listed, the file keeps what it held, and the history says why.
TEST(HistoryOnAFullDisk, ASaveThatFailsKeepsTheFileAndSaysSo)
{
    FullDisk disk;
    if (disk.handedOver())
        return;
    const QString path = disk.filePath("history.json");
    History history(path);
    history.record(run("first.pdf", 10), QDateTime::currentDateTimeUtc());
    history.waitForWrites();
    const QByteArray before = Files::readAll(path);
    QSignalSpy told(&history, &History::saveErrorChanged);
    disk.fill();
    history.record(run("second.pdf", 10), QDateTime::currentDateTimeUtc());
    history.waitForWrites();
    disk.makeRoom();
    EXPECT_EQ(Files::readAll(path), before);
    EXPECT_EQ(history.entries().size(), 2u);
    EXPECT_TRUE(history.saveError().startsWith(QStringLiteral("The vesk couldn\u2019t save the history. Could not write ")))
        << history.saveError().toStdString();
    EXPECT_TRUE(history.saveError().contains("history.json"));
    EXPECT_EQ(told.size(), 1);
    history.record(run("third.pdf", 10), QDateTime::currentDateTimeUtc());
    history.waitForWrites();
    EXPECT_EQ(history.saveError(), QString());
    EXPECT_EQ(History(path).entries().size(), 3u);
}

} // namespace

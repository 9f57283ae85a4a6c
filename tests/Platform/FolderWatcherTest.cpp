/*
 * Checks how FolderWatcher gathers file changes into calls, follows new subfolders and falls
 * silent after stop. Each test prepares folders in a temporary directory, starts a watcher,
 * changes files and then runs the Qt event loop by hand while the callback counts into `calls`.
 */
#include "Platform/FolderWatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

class FolderWatcherTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    int calls = 0;

    std::unique_ptr<FolderWatcher> watch(std::vector<QString> folders, std::chrono::milliseconds latency = 200ms)
    {
        std::vector<QUrl> urls;
        for (const QString &folder : folders)
            urls.push_back(QUrl::fromLocalFile(dir.filePath(folder)));
        // The callback holds the fixture's pointer, so the watcher must go first; as a local in
        // each test, it does.
        return std::make_unique<FolderWatcher>(urls, latency, [this] { ++calls; });
    }
    void write(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Runs the event loop until `calls` reaches `count` (generous limit).
    bool waitForCalls(int count)
    {
        QDeadlineTimer deadline(60000);
        while (calls < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return calls >= count;
    }
    // Runs the event loop for `span`: long enough for any further call to show up.
    static void settle(std::chrono::milliseconds span)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(FolderWatcherTest, ABurstOfChangesGivesOneCallAndEarlierChangesNone)
{
    QDir().mkpath(dir.filePath("Docs"));
    for (int i = 0; i < 10; ++i)
        write(QStringLiteral("Docs/before-%1.txt").arg(i));
    // The long latency leaves room for all twenty writes and the removal to fall into one call.
    auto watcher = watch({"Docs"}, 3000ms);
    EXPECT_TRUE(watcher->isRunning());

    for (int i = 0; i < 20; ++i)
        write(QStringLiteral("Docs/burst-%1.txt").arg(i));
    QFile::remove(dir.filePath("Docs/before-0.txt"));
    ASSERT_TRUE(waitForCalls(1));
    // Longer than the 3000 ms latency, so a second call would have arrived by now.
    settle(4000ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(FolderWatcherTest, NewSubfoldersAreWatchedToo)
{
    QDir().mkpath(dir.filePath("Docs/old"));
    auto watcher = watch({"Docs"});
    write("Docs/old/a.txt");
    ASSERT_TRUE(waitForCalls(1));

    ASSERT_TRUE(QDir().mkpath(dir.filePath("Docs/new/deeper")));
    // Waiting here keeps the new folders' call apart from the next write, which must then earn a
    // third.
    ASSERT_TRUE(waitForCalls(2));
    write("Docs/new/deeper/b.txt");
    ASSERT_TRUE(waitForCalls(3));
}

TEST_F(FolderWatcherTest, StopEndsTheCallsAndMayBeRepeated)
{
    QDir().mkpath(dir.filePath("Docs"));
    auto watcher = watch({"Docs"}, 300ms);
    write("Docs/a.txt");
    // Comes within the 300 ms latency, so the change to a.txt is still pending and must be
    // dropped.
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    watcher->stop();
    write("Docs/b.txt");
    settle(1000ms);
    EXPECT_EQ(calls, 0);
    watcher.reset();

    auto none = watch({});
    EXPECT_FALSE(none->isRunning());
    none->stop();
    // A folder that does not exist leaves nothing to watch, the same as an empty list.
    auto missing = watch({"missing"});
    EXPECT_FALSE(missing->isRunning());
}

} // namespace

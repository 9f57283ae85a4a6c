#include "VeskCore/QuickRunner.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "FakeVeskService.h"
#include "ServiceClient/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

QList<QUrl> urls(int count)
{
    QList<QUrl> out;
    for (int i = 0; i < count; ++i)
        out << QUrl::fromLocalFile(QStringLiteral("/results/file %1").arg(i));
    return out;
}

std::vector<QString> texts(int count) { return std::vector<QString>(std::size_t(count), QStringLiteral("a: b: c")); }

TEST(QuickResult, Summary)
{
    const struct {
        int written, links, failures;
        std::vector<QString> skipped;
        const char *summary;
    } cases[] = {
        {0, 0, 0, {}, "Nothing to do"},
        {0, 0, 0, {"photo.heic: Redact: The vesk can't chew this file type", "x"}, "photo.heic: Redact: The vesk can't chew this file type"},
        {1, 1, 0, {}, "1 file saved, 1 link copied"},
        {2, 1, 0, {"x"}, "2 files saved, 1 link copied, 1 skipped"},
        {0, 2, 0, {}, "2 links copied"},
        {0, 0, 3, {}, "3 failed"},
        {0, 0, 3, {"x"}, "3 failed, 1 skipped"},
        {1, 0, 1, {"x", "y"}, "1 file saved, 1 failed, 2 skipped"},
    };
    for (const auto &c : cases) {
        QuickResult result;
        result.written = urls(c.written);
        result.links = urls(c.links);
        result.failures = texts(c.failures);
        result.skipped = c.skipped;
        EXPECT_EQ(result.summary().toStdString(), c.summary);
    }
}

class QuickRunnerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QUrl folder = QUrl::fromLocalFile(dir.filePath("Results"));
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    std::unique_ptr<QuickRunner> runner = makeRunner();
    std::vector<std::vector<BatchItem>> finished;

    static QCoro::Task<void> noPause() { co_return; }

    std::unique_ptr<QuickRunner> makeRunner()
    {
        auto measure = [](QUrl) -> QCoro::Task<std::optional<double>> { co_return std::nullopt; };
        auto sleep = [](std::chrono::milliseconds, std::stop_token) { return noPause(); };
        VideoJobRunner jobs(fake, sleep, {std::chrono::milliseconds(1)}, 3);
        auto made = std::make_unique<QuickRunner>(fake, QUrl::fromLocalFile(dir.filePath("Outputs")), jobs, measure);
        made->setOnFinished([this](const std::vector<BatchItem> &items) {
            // The hook comes before any result file.
            EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile()));
            finished.push_back(items);
        });
        return made;
    }

    QUrl file(const QString &name)
    {
        const QString path = dir.filePath(name);
        Files::writeAtomically(path, "%PDF-1.4 small");
        return QUrl::fromLocalFile(path);
    }

    static BatchItem item(const QString &name, std::map<Operation, OpState> ops)
    {
        BatchItem made(FileUpload{QUrl::fromLocalFile("/data/" + name), name, "application/octet-stream", 10});
        made.ops = std::move(ops);
        return made;
    }

    static OpState done(OpResult result) { return OpState(Status::done, std::nullopt, std::move(result)); }

    QuickResult run(OperationSet ops, QList<QUrl> files, RunOptions options = {})
    {
        return Async::syncWait(runner->run(std::move(ops), std::move(files), std::move(options), folder));
    }
};

TEST_F(QuickRunnerTest, CollectsSkippedFailedAndLinks)
{
    OpResult::Shared link;
    link.url = QUrl("https://vesk.example/s/abc");
    const std::vector<BatchItem> items = {
        item("report.pdf", {{Operation::extract, done(OpResult::extract("# Report", 1))}, {Operation::share, done(link)}}),
        // The batch could not run on it: no states at all.
        item("photo.heic", {}),
        item("song.mp3", {{Operation::extract, OpState(Status::error)},
                          {Operation::piiRedact, OpState(Status::error, "Too big for the vesk (104.9 MB max)")},
                          {Operation::share, OpState(Status::skipped)}}),
    };
    const QuickResult result = QuickRunner::collect({Operation::extract, Operation::piiRedact, Operation::share}, items, folder);

    EXPECT_EQ(result.items, items);
    ASSERT_EQ(result.written.size(), 1);
    EXPECT_EQ(result.written[0].fileName(), "report.md");
    EXPECT_EQ(result.links, QList<QUrl>({link.url}));
    EXPECT_EQ(result.failures, std::vector<QString>({"song.mp3: Extract: failed",
                                                     "song.mp3: Redact: Too big for the vesk (104.9 MB max)"}));
    EXPECT_EQ(result.skipped, std::vector<QString>({"photo.heic: Extract: The vesk can't chew this file type",
                                                    "photo.heic: Redact: The vesk can't chew this file type",
                                                    "song.mp3: Share: skipped"}));
    EXPECT_EQ(result.summary().toStdString(), "1 file saved, 1 link copied, 2 failed, 3 skipped");
}

TEST_F(QuickRunnerTest, ResultsThatCannotBeSavedAreFailures)
{
    Files::writeAtomically(dir.filePath("plain"), "x");
    const QUrl impossible = QUrl::fromLocalFile(dir.filePath("plain/Results"));
    const std::vector<BatchItem> items = {
        item("a.pdf", {{Operation::extract, done(OpResult::extract("A", 1))}}),
        item("b.pdf", {{Operation::summarise, done(OpResult::summarise("B"))}}),
        // Nothing to save: its folder trouble is not worth a line.
        item("c.pdf", {{Operation::extract, OpState(Status::error, "The vesk choked")}}),
    };
    const QuickResult result = QuickRunner::collect({Operation::extract, Operation::summarise}, items, impossible);
    EXPECT_TRUE(result.written.isEmpty());
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_TRUE(result.failures[0].startsWith("a.pdf: couldn't save the results: ")) << result.failures[0].toStdString();
    EXPECT_TRUE(result.failures[1].startsWith("b.pdf: couldn't save the results: ")) << result.failures[1].toStdString();
    EXPECT_EQ(result.failures[2], "c.pdf: Extract: The vesk choked");
    EXPECT_EQ(result.summary(), "3 failed");
}

TEST_F(QuickRunnerTest, NoFilesIsNothingToDo)
{
    const QuickResult result = run({Operation::extract}, {});
    EXPECT_EQ(result.summary(), "Nothing to do");
    EXPECT_TRUE(result.items.empty());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].empty());
}

TEST_F(QuickRunnerTest, AFileKindTheOperationRefusesIsSkippedWithoutACall)
{
    const QuickResult result = run({Operation::piiRedact}, {file("photo.heic")});
    EXPECT_EQ(result.summary(), "photo.heic: Redact: The vesk can't chew this file type");
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_EQ(fake->calls, QStringList({"wakeWorker"}));
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0].size(), 1u);
    EXPECT_TRUE(finished[0][0].ops.empty());
}

TEST_F(QuickRunnerTest, ServiceErrorsAreFailures)
{
    fake->on_extractDocuments = [](std::vector<FileUpload>, VeskClient::ExtractOptions, std::stop_token) -> QCoro::Task<ExtractResponse> {
        throw VeskError::http(500, "The vesk is down");
        co_return ExtractResponse{};
    };
    const QuickResult result = run({Operation::extract}, {file("a.pdf"), file("b.pdf"), file("c.pdf"), file("d.heic")});
    EXPECT_EQ(result.skipped, std::vector<QString>({"d.heic: Extract: The vesk can't chew this file type"}));
    EXPECT_EQ(result.summary(), "3 failed, 1 skipped");
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile() + "/a.md"));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], result.items);
}

} // namespace

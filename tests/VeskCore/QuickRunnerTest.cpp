/*
 * Turns runs over lists of files into a QuickResult and checks what ends up as a saved file, a
 * link, a failure or a skipped line, and how these become one line of summary. Some tests hand
 * ready items straight to the static collect; the others send small temporary files through run,
 * with a fake service answering. A temporary directory is shared by the sources at its top, the
 * batch's own copies in Outputs and the saved results in Results. Handlers must be set on the fake
 * before run, which blocks until the whole run is over, so results and recorded calls can be read
 * right after it.
 */
#include "VeskCore/QuickRunner.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "FakeVeskService.h"
#include "PrivateCopies.h"
#include "ServiceClient/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

// The files behind these URLs are not created: the summary needs only how many there are.
QList<QUrl> urls(int count)
{
    QList<QUrl> out;
    for (int i = 0; i < count; ++i)
        out << QUrl::fromLocalFile(QStringLiteral("/results/file %1").arg(i));
    return out;
}

// The colons are there to show that failures are counted and not quoted: three of these texts
// still give "3 failed".
std::vector<QString> texts(int count) { return std::vector<QString>(std::size_t(count), QStringLiteral("a: b: c")); }

// The line names the non-zero counts in a fixed order: saved, copied, failed, skipped. When
// skipped files are all there is, the first skipped text stands in for the counts, so the second
// row shows the photo's line and not "2 skipped". With one link besides, as in the fourth row, a
// skipped "x" is only counted.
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

// Members are initialised in the order they are declared, and makeRunner reads dir and fake, so
// both have to stay above runner. The hook it installs touches folder and finished only when a run
// calls it, long after construction.
class QuickRunnerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only a path: the folder is not created here, and the finish hook checks that it is still
    // absent.
    QUrl folder = QUrl::fromLocalFile(dir.filePath("Results"));
    std::shared_ptr<FakeVeskService> fake = std::make_shared<FakeVeskService>();
    std::unique_ptr<QuickRunner> runner = makeRunner();
    // One entry for each call of the finish hook, so its size tells how often the hook ran.
    std::vector<std::vector<BatchItem>> finished;

    // Completes without suspending, so waits that go through it take no time.
    static QCoro::Task<void> noPause() { co_return; }

    // Builds a runner on the fake service with nothing real to wait for or to measure. The hook
    // keeps a pointer to the fixture, which owns the runner.
    std::unique_ptr<QuickRunner> makeRunner()
    {
        // A coroutine lambda without captures: its frame refers to nothing in the lambda object,
        // which may be gone by the time the task is awaited.
        auto measure = [](QUrl) -> QCoro::Task<std::optional<double>> { co_return std::nullopt; };
        // A plain function that passes on noPause's task, so the lambda itself has no coroutine
        // frame.
        auto sleep = [](std::chrono::milliseconds, std::stop_token) { return noPause(); };
        VideoJobRunner jobs(fake, sleep, {std::chrono::milliseconds(1)}, 3);
        auto made = std::make_unique<QuickRunner>(fake, QUrl::fromLocalFile(dir.filePath("Outputs")), jobs, measure);
        // The hook expects the results folder to be absent, so a test that runs twice into one
        // folder must replace it first.
        made->setOnFinished([this](const std::vector<BatchItem> &items) {
            // The hook comes before any result file.
            EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile()));
            // Stores a copy, since the argument is only a reference for the time of the call;
            // tests compare it with the result later.
            finished.push_back(items);
        });
        return made;
    }

    // Writes the same few bytes under whatever name is given, so when photo.heic is treated unlike
    // a.pdf, the name decides and not the content. The bytes must not be empty, because an empty
    // file is skipped for a reason of its own.
    QUrl file(const QString &name)
    {
        const QString path = dir.filePath(name);
        Files::writeAtomically(path, "%PDF-1.4 small");
        return QUrl::fromLocalFile(path);
    }

    // An item as the batch would leave it after a run. Nothing exists under /data: collect gets
    // the states ready-made. An empty map stands for an item that no operation ran on.
    static BatchItem item(const QString &name, std::map<Operation, OpState> ops)
    {
        BatchItem made(FileUpload{QUrl::fromLocalFile("/data/" + name), name, "application/octet-stream", 10});
        made.ops = std::move(ops);
        return made;
    }

    static OpState done(OpResult result) { return OpState(Status::done, std::nullopt, std::move(result)); }

    // Blocks until the run's task has finished. The results folder is read at each call, so a test
    // can point it elsewhere between two runs.
    QuickResult run(OperationSet ops, QList<QUrl> files, RunOptions options = {})
    {
        return Async::syncWait(runner->run(std::move(ops), std::move(files), std::move(options), folder));
    }
};

// collect sorts each requested operation of each item by its state: done gives a file or a link,
// error a failure, skipped or no state at all a skipped line. Here no service is involved.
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
    // The order of the operations in the lines is Extract, Redact, Share for each item, with the
    // items in the order given.
    const QuickResult result = QuickRunner::collect({Operation::extract, Operation::piiRedact, Operation::share}, items, folder);

    EXPECT_EQ(result.items, items);
    // Stops the test here if the list has another size, before the next line indexes into it.
    ASSERT_EQ(result.written.size(), 1);
    EXPECT_EQ(result.written[0].fileName(), "report.md");
    EXPECT_EQ(result.links, QList<QUrl>({link.url}));
    // The first error carries no message and falls back to "failed"; the second keeps its own
    // text.
    EXPECT_EQ(result.failures, std::vector<QString>({"song.mp3: Extract: failed",
                                                     "song.mp3: Redact: Too big for the vesk (104.9 MB max)"}));
    // The photo has no states, yet it gets lines for Extract and Redact only, although Share was
    // requested too. With the song's skipped share that makes three.
    EXPECT_EQ(result.skipped, std::vector<QString>({"photo.heic: Extract: The vesk can't chew this file type",
                                                    "photo.heic: Redact: The vesk can't chew this file type",
                                                    "song.mp3: Share: skipped"}));
    EXPECT_EQ(result.summary().toStdString(), "1 file saved, 1 link copied, 2 failed, 3 skipped");
}

// Each item whose results can't be written becomes one failure that names the file and not the
// operation. An item that had nothing to write keeps the line of its own error.
TEST_F(QuickRunnerTest, ResultsThatCannotBeSavedAreFailures)
{
    Files::writeAtomically(dir.filePath("plain"), "x");
    // A folder can't be created below a regular file, so saving fails here whatever rights the
    // user has.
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
    // Only the beginning is compared, because the reason after it may differ between systems.
    EXPECT_TRUE(result.failures[0].startsWith("a.pdf: couldn't save the results: ")) << result.failures[0].toStdString();
    EXPECT_TRUE(result.failures[1].startsWith("b.pdf: couldn't save the results: ")) << result.failures[1].toStdString();
    EXPECT_EQ(result.failures[2], "c.pdf: Extract: The vesk choked");
    EXPECT_EQ(result.summary(), "3 failed");
}

// Even without files the run goes to its end: the hook is called once, with an empty list.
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
    // One skipped line and nothing else, so the summary is that line itself and not a count.
    const QuickResult result = run({Operation::piiRedact}, {file("photo.heic")});
    EXPECT_EQ(result.summary(), "photo.heic: Redact: The vesk can't chew this file type");
    EXPECT_TRUE(result.written.isEmpty());
    // The worker is woken although no file qualifies, but no redaction request follows.
    EXPECT_EQ(fake->calls, QStringList({"wakeWorker"}));
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0].size(), 1u);
    // The refused file stays in the list without any state; collect reads this as skipped, as with
    // the photo above.
    EXPECT_TRUE(finished[0][0].ops.empty());
}

// An empty file given to a run from outside the window (a file manager, a script, the tray) is
// skipped with a word, also for a share link, and nothing of it is sent.
TEST_F(QuickRunnerTest, AnEmptyFileIsSkippedWithAWord)
{
    // Written directly, because file() would put bytes into it.
    const QString path = dir.filePath("blank.pdf");
    Files::writeAtomically(path, QByteArray());
    const QuickResult result = run({Operation::piiRedact, Operation::share}, {QUrl::fromLocalFile(path)});
    // Two lines were skipped, one for each operation; the summary quotes only the first.
    EXPECT_EQ(result.summary(), "blank.pdf: Redact: The file is empty.");
    EXPECT_EQ(std::vector<QString>(result.skipped.begin(), result.skipped.end()),
              std::vector<QString>({"blank.pdf: Redact: The file is empty.", "blank.pdf: Share: The file is empty."}));
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_TRUE(result.links.isEmpty());
    EXPECT_TRUE(result.failures.empty());
    // Waking the worker and warming the model are the only calls allowed. Any other name in the
    // list fails the test, a stored document or a redaction among them.
    for (const QString &call : fake->calls)
        EXPECT_TRUE(call == "wakeWorker" || call == "warmModel") << call.toStdString();
}

// An error of the service is not thrown out of run: it becomes one failure for each document that
// was to be extracted, while a file of a refused kind still counts as skipped.
TEST_F(QuickRunnerTest, ServiceErrorsAreFailures)
{
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is thus
    // kept in the task and comes out where that is awaited, as with a failed request.
    fake->on_extractDocuments = [](std::vector<FileUpload>, VeskClient::ExtractOptions, std::stop_token) -> QCoro::Task<ExtractResponse> {
        throw VeskError::http(500, "The vesk is down");
        co_return ExtractResponse{};
    };
    const QuickResult result = run({Operation::extract}, {file("a.pdf"), file("b.pdf"), file("c.pdf"), file("d.heic")});
    EXPECT_EQ(result.skipped, std::vector<QString>({"d.heic: Extract: The vesk can't chew this file type"}));
    EXPECT_EQ(result.summary().toStdString(), "3 failed, 1 skipped");
    // Taken from the error itself, so the test doesn't depend on how a status and its message are
    // worded together.
    const QString reason = VeskError::http(500, "The vesk is down").description();
    EXPECT_EQ(result.failures, std::vector<QString>({"a.pdf: Extract: " + reason, "b.pdf: Extract: " + reason,
                                                     "c.pdf: Extract: " + reason}));
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile() + "/a.md"));
    ASSERT_EQ(finished.size(), 1u);
    // The hook already sees the final states, the same ones that the result carries.
    EXPECT_EQ(finished[0], result.items);
}

// ---- whole runs through the batch's phases ----------------------------------------------------------

class QuickRunnerPhasesTest : public QuickRunnerTest {
protected:
    // A successful extraction with the given chunks. The summary stays unset unless a test asks
    // for one; the page and token counts are not checked in these tests.
    static DocumentResult extracted(const QString &name, std::vector<QString> chunks, std::optional<QString> summary = {})
    {
        DocumentResult result;
        result.filename = name;
        result.success = true;
        result.content = DocumentResult::Content::makeChunks(std::move(chunks));
        result.pageCount = 1;
        result.tokens = 10;
        result.summary = std::move(summary);
        return result;
    }

    // Keeps the order in which the files were written, so comparisons also check that order.
    QStringList writtenNames(const QuickResult &result) const
    {
        QStringList names;
        for (const QUrl &url : result.written)
            names << url.fileName();
        return names;
    }
};

// Follows one file through extraction, the redaction that sharing brings with it, the upload and
// the link. The redact handler is needed although only Extract and Share are requested.
TEST_F(QuickRunnerPhasesTest, ExtractAndShareOnePdf)
{
    fake->on_extractDocuments = [](std::vector<FileUpload> files, VeskClient::ExtractOptions, std::stop_token) -> QCoro::Task<ExtractResponse> {
        ExtractResponse response;
        // One result for each upload, in the order of the request.
        for (const FileUpload &upload : files)
            response.results.push_back(extracted(upload.filename, {"# Report", "Body"}));
        co_return response;
    };
    fake->on_redact = [](std::vector<FileUpload> files, VeskClient::PiiOptions, std::stop_token) -> QCoro::Task<RedactionResponse> {
        RedactionResponse response;
        for (const FileUpload &upload : files) {
            RedactionResult redacted;
            redacted.filename = upload.filename;
            redacted.success = true;
            // Copies travel as Base64 and are decoded before they are used: the upload below holds
            // the plain bytes "REDACTED".
            redacted.redactedContent = QString::fromLatin1(QByteArray("REDACTED").toBase64());
            response.results.push_back(redacted);
        }
        co_return response;
    };
    // What went up for the link: the name and the bytes.
    std::vector<std::pair<QString, QByteArray>> uploaded;
    // The bytes are read during the call, so they show what the file held when it was sent. The
    // list is a local of the test, which is fine because run returns only after the last call.
    fake->on_storeDocument = [&uploaded](FileUpload file, std::stop_token) -> QCoro::Task<StoredDocument> {
        uploaded.emplace_back(file.filename, Files::readAll(file.url.toLocalFile()));
        StoredDocument stored;
        stored.id = "doc-1";
        stored.filename = file.filename;
        co_return stored;
    };
    std::vector<std::pair<qint64, std::optional<qint64>>> shares;
    fake->on_createShare = [&shares](QString, qint64 expiresIn, std::optional<qint64> maxDownloads,
                                     std::stop_token) -> QCoro::Task<ShareLink> {
        shares.emplace_back(expiresIn, maxDownloads);
        ShareLink link;
        link.id = "share-1";
        link.documentId = "doc-1";
        link.expiresAt = QDateTime(QDate(2024, 3, 5), QTime(11, 0), Qt::UTC);
        link.maxDownloads = maxDownloads;
        link.url = QUrl("https://vesk.example/s/share-1");
        co_return link;
    };
    RunOptions options;
    options.shareExpiry = ShareExpiry::hour;
    options.shareMaxDownloads = 3;

    const QuickResult result = run({Operation::extract, Operation::share}, {file("report.pdf")}, options);
    EXPECT_EQ(result.summary().toStdString(), "1 file saved, 1 link copied");
    EXPECT_EQ(writtenNames(result), QStringList({"report.md"}));
    // The two chunks are joined with an empty line between them.
    EXPECT_EQ(Files::readAll(result.written.value(0).toLocalFile()), "# Report\n\nBody");
    EXPECT_EQ(result.links, QList<QUrl>({QUrl("https://vesk.example/s/share-1")}));
    // An expiry of an hour reaches the service as 3600 seconds, and the download limit of 3 goes
    // with it unchanged.
    EXPECT_EQ(shares, (std::vector<std::pair<qint64, std::optional<qint64>>>{{3600, 3}}));
    // Sharing without redacting redacts first: the link is to the redacted copy, under the source's
    // own name; the copy made for it is not written as a result.
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(uploaded[0], (std::pair<QString, QByteArray>{"report_redacted.pdf", "REDACTED"}));
    EXPECT_EQ(QDir(folder.toLocalFile()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.md"});
}

// All three runs use one runner with one working folder, where earlier copies of the same name
// remain. Only what lies in the results folder may add a number to a name: the third run finds the
// second's file and writes "meeting-notes_redacted 2.txt".
TEST_F(QuickRunnerPhasesTest, RedactedNamesComeFromTheSourceWhateverTheWorkingFolderHolds)
{
    fake->on_redact = [](std::vector<FileUpload> files, VeskClient::PiiOptions, std::stop_token) -> QCoro::Task<RedactionResponse> {
        RedactionResponse response;
        for (const FileUpload &upload : files) {
            RedactionResult redacted;
            redacted.filename = upload.filename;
            redacted.success = true;
            redacted.redactedContent = QString::fromLatin1(QByteArray("REDACTED").toBase64());
            response.results.push_back(redacted);
        }
        co_return response;
    };
    runner->setOnFinished({}); // the third run writes into a folder that is already there
    const QUrl source = file("meeting-notes.txt");
    // Two runs into two empty folders, and a third into a folder that already holds the name.
    const QuickResult first = run({Operation::piiRedact}, {source});
    // The next two runs write here. The runner and its Outputs folder stay the same, so the first
    // copy is still there.
    folder = QUrl::fromLocalFile(dir.filePath("Elsewhere"));
    const QuickResult second = run({Operation::piiRedact}, {source});
    const QuickResult third = run({Operation::piiRedact}, {source});
    EXPECT_EQ(writtenNames(first), QStringList{"meeting-notes_redacted.txt"});
    EXPECT_EQ(writtenNames(second), QStringList{"meeting-notes_redacted.txt"});
    EXPECT_EQ(writtenNames(third), QStringList{"meeting-notes_redacted 2.txt"});
}

// Each document gets a summary file of its own, and nothing is written or requested for the two
// together.
TEST_F(QuickRunnerPhasesTest, SummariesAreNeverCombined)
{
    std::vector<SummaryLength> lengths;
    fake->on_extractDocuments = [&lengths](std::vector<FileUpload> files, VeskClient::ExtractOptions options,
                                           std::stop_token) -> QCoro::Task<ExtractResponse> {
        // Adds one entry for each request, not for each file, so the list also shows how many
        // requests were made.
        lengths.push_back(options.summaryLength);
        ExtractResponse response;
        for (const FileUpload &upload : files)
            response.results.push_back(extracted(upload.filename, {"text"}, "Gist of " + upload.filename));
        co_return response;
    };
    RunOptions options;
    options.summaryLength = SummaryLength::long_;

    const QuickResult result = run({Operation::summarise}, {file("a.pdf"), file("b.pdf")}, options);
    EXPECT_EQ(writtenNames(result), QStringList({"a.summary.md", "b.summary.md"}));
    EXPECT_EQ(Files::readAll(result.written.value(1).toLocalFile()), "Gist of b.pdf");
    EXPECT_FALSE(fake->calls.contains("combineSummaries"));
    // A single entry: both files went out in one request, with the length from the run's options.
    EXPECT_EQ(lengths, std::vector<SummaryLength>({SummaryLength::long_}));
    // Looks at the disk and not at the result, so a file missing from the written list would show
    // up too.
    EXPECT_EQ(QDir(folder.toLocalFile()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The group and both word lists must reach the redaction request as they were set for the run.
TEST_F(QuickRunnerPhasesTest, RedactsWithTheRunOptions)
{
    std::vector<VeskClient::PiiOptions> seen;
    fake->on_redact = [&seen](std::vector<FileUpload> files, VeskClient::PiiOptions options,
                              std::stop_token) -> QCoro::Task<RedactionResponse> {
        seen.push_back(options);
        RedactionResponse response;
        for (const FileUpload &upload : files) {
            RedactionResult redacted;
            redacted.filename = upload.filename;
            redacted.success = true;
            redacted.redactedContent = QString::fromLatin1(QByteArray("REDACTED").toBase64());
            redacted.redactionsCount = 2;
            response.results.push_back(redacted);
        }
        co_return response;
    };
    RunOptions options;
    options.piiGroup = PiiGroup::financial;
    // The include and keep lists hold different words, so a mix-up of the two would be noticed
    // below, where the include words arrive as words.
    options.includeWords = {"Acme"};
    options.keepWords = {"Ann"};

    const QuickResult result = run({Operation::piiRedact}, {file("letter.pdf")}, options);
    EXPECT_EQ(result.summary().toStdString(), "1 file saved");
    EXPECT_EQ(writtenNames(result), QStringList({"letter_redacted.pdf"}));
    // The saved file holds the decoded bytes, not the Base64 text from the reply.
    EXPECT_EQ(Files::readAll(result.written.value(0).toLocalFile()), "REDACTED");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].group, PiiGroup::financial);
    EXPECT_EQ(seen[0].words, std::vector<QString>({"Acme"}));
    EXPECT_EQ(seen[0].keepWords, std::vector<QString>({"Ann"}));
    // The batch's own copy stays in its working folder.
    EXPECT_EQ(PrivateCopies::namesUnder(dir.filePath("Outputs")), QStringList{"letter_redacted.pdf"});
}

} // namespace

/*
 * Drives the coordinator that watches folders and hands new files to a run, with the run replaced
 * by a recorder and, in most tests, the sleep replaced by a gate. makeHot wires both in, and pass
 * opens the gate once and returns when the watch task sleeps again, so the effects of that pass
 * can be checked at once. A file is handed over on its second equal listing, which is why tests
 * usually call pass twice after a write. Tasks end some time after they are told to stop, so tests
 * wait for liveTasks to reach 0 before they restart or destroy the coordinator.
 */
#include "VeskCore/HotFolders.h"

#include "Base/Async.h"
#include "Base/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int patience = 30000; // ms; generous for loaded machines and sanitizers

// The arguments of one hand-over, kept to be compared with the rule that caused it.
struct RunCall {
    OperationSet operations;
    QList<QUrl> files;
    RunOptions options;
    QUrl folder;
};

// Records each run; can write one result file per run into the output folder.
struct Recorder {
    std::vector<RunCall> calls;
    // Returned by each run, with the written file added when writeResult is set.
    QuickResult result;
    bool writeResult = false;
};

// The arguments are taken by value so that they live in the coroutine's own frame. The list of
// files must not be empty when writeResult is set, because the first one gives the result its
// name.
QCoro::Task<QuickResult> recordingRun(std::shared_ptr<Recorder> recorder, OperationSet operations, QList<QUrl> files,
                                      RunOptions options, QUrl folder)
{
    recorder->calls.push_back({operations, files, options, folder});
    QuickResult result = recorder->result;
    if (recorder->writeResult) {
        // Only the last suffix is dropped: a.pdf gives "a (redacted).txt".
        const QString name = QFileInfo(files.first().toLocalFile()).completeBaseName() + " (redacted).txt";
        const QString written = Files::writeUnderFreeName(folder.toLocalFile(), name, "redacted text");
        result.written << QUrl::fromLocalFile(written);
    }
    co_return result;
}

// A sleep that ends only when the test lets one pass go; it still ends early when cancelled.
struct Gate {
    // Number of sleeps in progress. 1 means that the single watch task has finished its pass.
    int waiting = 0;
    // Passes let go but not yet taken up; a sleeper uses one up as it leaves.
    int released = 0;
};

// Holds a shared pointer, so the counters outlive the coroutine even if the fixture lets go of
// them first.
QCoro::Task<void> gatedSleep(std::shared_ptr<Gate> gate, std::stop_token token)
{
    ++gate->waiting;
    // The destructor lowers the count on each way out, also when a cancelled sleep unwinds the
    // coroutine. Otherwise waiting would stay too high after a stop, and pass would never again
    // see exactly 1.
    struct Leave {
        Gate *gate;
        ~Leave() { --gate->waiting; }
    } leave{gate.get()};
    while (gate->released == 0)
        co_await Async::sleep(2ms, token);
    // Nothing suspends between this and the destructor of leave, so released and waiting drop
    // together. pass therefore can't take the old sleep for the next one.
    --gate->released;
}

class HotFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    }

    // A test that made no coordinator leaves hot null. Otherwise the order matters: ask the tasks
    // to stop, let them end, and only then destroy the object they belong to.
    void TearDown() override
    {
        if (!hot)
            return;
        hot->stopAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, patience));
        hot.reset();
    }

    QString in(const QString &name = {}) const { return name.isEmpty() ? dir.filePath("in") : dir.filePath("in/" + name); }
    QString out() const { return dir.filePath("out"); }

    // The coordinator with a pass made only on `pass()`, or with a real short interval.
    void makeHot(bool gated = true)
    {
        // Copied to a local so that the lambda holds the shared pointer itself and not the
        // fixture's this; the same goes for gate below.
        auto recorder = this->recorder;
        HotFolders::Run run = [recorder](OperationSet o, QList<QUrl> f, RunOptions r, QUrl folder) {
            return recordingRun(recorder, std::move(o), std::move(f), std::move(r), std::move(folder));
        };
        // Left empty when not gated, which selects the real sleep with the 10 ms interval given
        // below.
        HotFolders::Sleep sleep;
        if (gated) {
            auto gate = this->gate;
            sleep = [gate](std::chrono::milliseconds, std::stop_token token) { return gatedSleep(gate, token); };
        }
        // The path is the same on each call, so a second makeHot in one test loads the rules
        // stored by the first.
        hot = std::make_unique<HotFolders>(dir.filePath("hot-folders.json"), run, 10ms, sleep);
    }

    // Each call gives the rule an id of its own; a test that edits a stored rule has to copy the
    // id across.
    HotFolderRule makeRule(const QString &watched, const QString &output)
    {
        RunOptions options;
        options.faces = true;
        return HotFolderRule::make("Inbox", HotFolders::bookmark(QUrl::fromLocalFile(watched)),
                                   HotFolders::bookmark(QUrl::fromLocalFile(output)), {Operation::piiRedact}, options);
    }

    // Lets the one watch task make one pass and waits until it sleeps again.
    void pass()
    {
        // Needs exactly one live watch task: with none or two, waiting never equals 1 and this
        // runs into the timeout. It also covers the time just after add, before the task has
        // reached its first sleep. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->waiting == 1 && gate->released == 0; }, patience));
        gate->released = 1;
        // Both conditions are needed. Right after the release waiting is still 1 from the old
        // sleep, and only released going back to 0 shows that the pass has begun.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->released == 0 && gate->waiting == 1; }, patience));
    }

    // WriteOnly alone truncates, so writing again replaces the content; pass Append to make a file
    // grow.
    void write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(mode));
        f.write(bytes);
    }

    static QStringList names(const QList<QUrl> &urls)
    {
        QStringList out;
        for (const QUrl &u : urls)
            out << QFileInfo(u.toLocalFile()).fileName();
        return out;
    }

    // Empty when the rule has no activity yet.
    QString line(const HotFolderRule &rule) const
    {
        const auto found = hot->lastActivity().find(rule.id);
        return found == hot->lastActivity().end() ? QString() : found->second;
    }

    // Matches the time loosely, since its form depends on the locale: "9:05" and "09.05" both fit,
    // with room for more text before the colon. After it, 1 gives "1 file, " and 2 gives "2 files,
    // ". The summary is escaped because it may hold characters special to a pattern.
    static QRegularExpression statusLine(int files, const QString &summary)
    {
        return QRegularExpression("^\\d{1,2}[:.]\\d{2}.*: " + QString::number(files) + (files == 1 ? " file, " : " files, ")
                                  + QRegularExpression::escape(summary) + "$");
    }

    QTemporaryDir dir;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<HotFolders> hot;
};

TEST_F(HotFoldersTest, NewFilesAreHandedOverAndFilesPresentAtStartNever)
{
    // Must be written before add, which takes the baseline of files to leave alone.
    write(in("old.pdf"), "there before watching");
    makeHot(false); // the real sleep, with a short interval
    std::vector<std::pair<HotFolderRule, QuickResult>> hooked;
    hot->setOnRun([&](const HotFolderRule &r, const QuickResult &q) { hooked.emplace_back(r, q); });
    const HotFolderRule rule = makeRule(in(), out());
    ASSERT_TRUE(hot->add(rule));
    EXPECT_EQ(hot->liveTasks(), 1);

    write(in("new.pdf"), "arrived later");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->calls.empty(); }, patience));
    const RunCall &call = recorder->calls[0];
    EXPECT_EQ(names(call.files), QStringList{"new.pdf"}) << "old.pdf was there when watching started";
    EXPECT_EQ(call.operations, rule.operations);
    EXPECT_EQ(call.options, rule.options);
    EXPECT_EQ(call.folder, QUrl::fromLocalFile(out()));
    // There is no further wait: recordingRun never suspends, so the hook is expected to have run
    // by the time the call is seen.
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].first, rule);
    EXPECT_TRUE(line(rule).contains(statusLine(1, recorder->result.summary()))) << line(rule).toStdString();
}

TEST_F(HotFoldersTest, FilesSettleOnTheSecondEqualScanAndTogetherGoToOneRun)
{
    makeHot();
    // A failure in the result changes only the summary. The status line still counts both files,
    // and they are not handed over again on that account.
    recorder->result.failures = {"a.pdf: Redact: offline"};
    const HotFolderRule rule = makeRule(in(), out());
    ASSERT_TRUE(hot->add(rule));

    write(in("a.pdf"), "first");
    write(in("B.pdf"), "second");
    write(in("empty.pdf"), "");
    pass();
    EXPECT_TRUE(recorder->calls.empty()) << "first sight never settles";
    pass();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(names(recorder->calls[0].files), QStringList({"B.pdf", "a.pdf"}));
    EXPECT_TRUE(line(rule).contains(statusLine(2, recorder->result.summary()))) << line(rule).toStdString();

    // The new size gives a new fingerprint, which is not among the handled ones. It takes two
    // passes again, one to see the change and one to see it unchanged.
    write(in("a.pdf"), " grown", QIODevice::Append);
    pass();
    pass();
    ASSERT_EQ(recorder->calls.size(), 2u) << "a changed file is new again once it settles";
    EXPECT_EQ(names(recorder->calls[1].files), QStringList{"a.pdf"});
    pass();
    EXPECT_EQ(recorder->calls.size(), 2u);
}

TEST_F(HotFoldersTest, AnOutputFolderThatDoesNotResolveKeepsTheFilesHandled)
{
    makeHot();
    HotFolderRule rule = makeRule(in(), out());
    // A bookmark that can't be resolved stands for an output folder that has gone. The watched
    // folder is fine, so the task runs and files settle as usual.
    rule.outputBookmark = "not a bookmark";
    ASSERT_TRUE(hot->add(rule));
    write(in("a.pdf"), "content");
    pass();
    pass();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(line(rule), HotFolders::outputFolderGone);
    // The file counts as handled although no run took place, so it is not offered again as it
    // stands.
    EXPECT_TRUE(hot->handled(rule.id).contains(*HotFolderScanner::fingerprint(in("a.pdf"))));
}

TEST_F(HotFoldersTest, AWatchedFolderThatDoesNotResolveEndsItsTask)
{
    makeHot();
    HotFolderRule rule = makeRule(in(), out());
    rule.watchBookmark = "not a bookmark";
    HotFolderRule off = makeRule(in(), out());
    off.enabled = false;
    QSignalSpy activity(hot.get(), &HotFolders::lastActivityChanged);
    ASSERT_TRUE(hot->add(rule));
    ASSERT_TRUE(hot->add(off));
    // No pass is made here: neither rule leaves a task at the gate, so pass would only time out.
    // The line is already set when add returns.
    EXPECT_EQ(line(rule), HotFolders::watchedFolderGone);
    EXPECT_EQ(line(off), QString());
    EXPECT_EQ(activity.count(), 1) << "the same line again is no change";
    EXPECT_EQ(hot->liveTasks(), 0) << "a disabled rule has no task";
}

TEST_F(HotFoldersTest, StopAllThenRestartKeepsStatusLinesAndHandledFiles)
{
    makeHot();
    const HotFolderRule rule = makeRule(in(), out());
    ASSERT_TRUE(hot->add(rule));
    write(in("x.pdf"), "handed over once");
    pass();
    pass();
    ASSERT_EQ(recorder->calls.size(), 1u);
    const QString status = line(rule);
    // Kept to rebuild the same fingerprint later; a fresh write would give the file a new date.
    const QDateTime modified = QFileInfo(in("x.pdf")).lastModified();
    // Removed before the restart, so that the new baseline can't be what holds the file back. Only
    // the remembered hand-over can.
    ASSERT_TRUE(QFile::remove(in("x.pdf")));

    hot->stopAll();
    // The old task must have left the gate before a new one starts, or pass would count two
    // sleepers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, patience));
    EXPECT_EQ(line(rule), status);
    hot->restartWatching();

    // Put back as it was: same name, size and date. The new baseline did not see it.
    write(in("x.pdf"), "handed over once");
    {
        QFile f(in("x.pdf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Set after the content is written, because writing changes the date.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    pass();
    pass();
    EXPECT_EQ(recorder->calls.size(), 1u) << "the earlier hand-over is remembered across the restart";

    // Shows that watching does work after the restart; without it, the missing run above would
    // prove little.
    write(in("y.pdf"), "new");
    pass();
    pass();
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(names(recorder->calls[1].files), QStringList{"y.pdf"});
}

TEST_F(HotFoldersTest, AFileThatArrivesWhileSignedOutRunsAfterTheNextSignIn)
{
    makeHot();
    const HotFolderRule rule = makeRule(in(), out());
    write(in("before.pdf"), "there before the rule");
    ASSERT_TRUE(hot->add(rule));
    pass();

    hot->waitForSignIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, patience));
    EXPECT_EQ(line(rule), HotFolders::waitingForSignIn);
    write(in("while-out.pdf"), "arrived while signed out");
    // Changing a rule while signed out starts nothing either.
    ASSERT_TRUE(hot->update(rule));
    EXPECT_EQ(hot->liveTasks(), 0);
    EXPECT_EQ(line(rule), HotFolders::waitingForSignIn);
    EXPECT_TRUE(recorder->calls.empty());

    hot->restartWatching(); // signed in again
    EXPECT_NE(line(rule), HotFolders::waitingForSignIn);
    // One pass is enough: the listing taken at the restart was the first sight of while-out.pdf,
    // and this one is the second equal listing.
    pass();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(names(recorder->calls[0].files), QStringList{"while-out.pdf"}) << "before.pdf was there when watching first started";
}

TEST_F(HotFoldersTest, ARuleNeverFeedsOnItsOwnResults)
{
    makeHot();
    ASSERT_TRUE(QDir(in()).mkdir("results"));
    ASSERT_TRUE(QFile::link(in(), dir.filePath("alias")));
    // The watched folder itself, a folder inside it and a link to it. The link's own path lies
    // outside, so comparing paths without resolving links would miss it.
    for (const QString &output : {in(), in("results"), dir.filePath("alias")}) {
        SCOPED_TRACE(output.toStdString());
        const HotFolderRule selfFeeding = makeRule(in(), output);
        EXPECT_EQ(HotFolders::refusal(selfFeeding), HotFolders::outputInsideWatched);
        EXPECT_FALSE(hot->add(selfFeeding));
    }
    EXPECT_TRUE(hot->rules().empty());
    // A refused rule is not stored, so the rules file has not even been created.
    EXPECT_FALSE(QFile::exists(hot->store()));

    HotFolderRule rule = makeRule(in(), out());
    ASSERT_TRUE(hot->add(rule));
    HotFolderRule edited = makeRule(in(), in());
    // With the stored rule's id this is an edit of that rule and not a new one.
    edited.id = rule.id;
    EXPECT_FALSE(hot->update(edited));
    EXPECT_EQ(hot->rules()[0], rule);
    hot->stopAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hot->liveTasks() == 0; }, patience));

    // A rules file edited by hand escapes the check; what the run writes is still not taken back.
    Files::writeAtomically(hot->store(), Json::encode(std::vector<HotFolderRule>{edited}, Json::KeyStyle::asIs));
    hot.reset();
    makeHot();
    ASSERT_EQ(hot->rules().size(), 1u);
    recorder->writeResult = true;
    hot->restartWatching();
    write(in("a.pdf"), "content");
    pass();
    pass();
    ASSERT_EQ(recorder->calls.size(), 1u);
    ASSERT_TRUE(QFile::exists(in("a (redacted).txt")));
    // Two passes would be enough for the result file to settle, so after three its absence from
    // the runs is no matter of timing.
    pass();
    pass();
    pass();
    EXPECT_EQ(recorder->calls.size(), 1u);
}

} // namespace

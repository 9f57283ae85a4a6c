/*
 * Follows the crash reporter from one run of the application to the next. Runs are played by
 * reporters that share a folder: begin() leaves a marker there, finish() removes it, and a marker
 * found by the next begin() becomes a report. Deaths by signal happen in child processes, while
 * hangs are made by blocking the main thread under the watchdog. Reports are posted to a local
 * fake HTTP server, after a callback has given consent. A watchdog that was started is stopped
 * before the run is finished.
 */
#include "File_Veskaroon/Shell/CrashReporter.h"

#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class CrashReporterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it has to be declared after it. The folder itself is not created
    // here; that is left to the reporter.
    QString folder = dir.filePath(QStringLiteral("Reports"));
};

TEST_F(CrashReporterTest, AMarkerLeftBehindReportsTheLastRunAsAbnormal)
{
    {
        // A clean run comes first, to show that the marker exists during a run and that finish()
        // takes it away. The second run is then destroyed without finish(), and its marker must
        // outlive the object.
        CrashReporter clean(folder);
        clean.begin();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/running")));
        clean.finish();
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/running")));
    {
        CrashReporter next(folder);
        next.begin();
        EXPECT_FALSE(next.lastRunEndedAbnormally());
        EXPECT_TRUE(next.pendingReports().empty());
        // No finish: the run ends abnormally.
    }
    CrashReporter after(folder);
    after.begin();
    EXPECT_TRUE(after.lastRunEndedAbnormally());
    const auto reports = after.pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    // Nothing recorded a signal in that run, so the message is built without a number and ends in
    // "unknown".
    EXPECT_EQ(reports[0].message, CrashReporter::crashMessage(CrashReporter::version(), std::nullopt));
    EXPECT_TRUE(reports[0].message.endsWith(QStringLiteral("crashed: unknown")));
    after.finish();
}

TEST_F(CrashReporterTest, AFatalSignalLeavesItsNumberAndStackForTheNextStart)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child shares the folder on disk but must not return into the test program, or the
    // remaining tests would run twice. The raise should kill it; if it does not, _exit(0) ends it
    // and the WIFSIGNALED check below fails.
    if (child == 0) {
        CrashReporter crashing(folder);
        crashing.begin();
        crashing.installSignalHandlers();
        ::raise(SIGABRT);
        ::_exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child has written what it is going to write before the folder
    // is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The handlers record the signal but must still let it kill the process, so that the parent
    // sees death by SIGABRT and not an ordinary exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    CrashReporter next(folder);
    next.begin();
    EXPECT_TRUE(next.lastRunEndedAbnormally());
    const auto reports = next.pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].message.endsWith(QStringLiteral("crashed: signal %1").arg(SIGABRT)))
        << reports[0].message.toStdString();
    EXPECT_FALSE(reports[0].stack.isEmpty());
    // The signal's file is gone once the next start has made a report of it, so the same crash is
    // not reported again.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/signal.txt")));
    next.finish();
}

// A logout, `kill` or Ctrl+C ends the run as a Quit does: exit status 0, no marker, nothing to
// report at the next start. The run is this test program started again as a child that starts
// the reporter as the application does and runs the event loop; it says "ready" on its output.
TEST(CrashReporterQuit, ATerminationSignalQuitsCleanlyAndIsNoCrash)
{
    // The variable is set for the child alone. It sends the child down this branch, which also
    // keeps it from starting children of its own.
    if (const QString folder = qEnvironmentVariable("VESK_QUIT_CHILD"); !folder.isEmpty()) {
        CrashReporter::start(folder);
        std::fputs("ready\n", stdout);
        // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a
        // line still held in the child.
        std::fflush(stdout);
        // The signal has to end the event loop like a normal quit; by the time exec() returns, the
        // marker must be gone.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/running")));
        return;
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Reports"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_QUIT_CHILD"), folder);
        // Home and the XDG folders point into the temporary folder, so the child does not read or
        // change the user's own files.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        child.setProcessEnvironment(env);
        // The filter selects this same test, so the child comes straight to the branch at the top.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashReporterQuit.ATerminationSignalQuitsCleanlyAndIsNoCrash")});
        ASSERT_TRUE(child.waitForStarted(120000));
        QByteArray output;
        // The word may arrive in pieces, so the output is collected until it is complete. The wait
        // gives false on a timeout or when the child has ended, and the assertion below then shows
        // what was received.
        while (!output.contains("ready\n") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();
        // Without this check, the missing marker at the end could also mean that none had been
        // written.
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/running"))) << "the run is under way";
        ASSERT_EQ(::kill(pid_t(child.processId()), signal), 0);
        ASSERT_TRUE(child.waitForFinished(120000));
        output += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
        // GoogleTest also exits with 0 when a filter matches nothing, so the summary line is
        // needed as proof that the child ran its test.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/running")));

        CrashReporter next(folder);
        next.begin();
        EXPECT_FALSE(next.lastRunEndedAbnormally());
        EXPECT_TRUE(next.pendingReports().empty());
        next.finish();
    }
}

TEST_F(CrashReporterTest, AStalledMainThreadIsReportedAsAHang)
{
    CrashReporter reporter(folder);
    reporter.begin();
    QSignalSpy hangs(&reporter, &CrashReporter::hangRecorded);
    reporter.startWatchdog(std::chrono::milliseconds(100));
    // Sleeping for 600 ms without handling events is six times the limit of 100 ms.
    QThread::msleep(600); // the main thread does not answer
    // The signal may already be in the spy or may still need the event loop. wait() reacts to new
    // signals alone, so the count is looked at first.
    ASSERT_TRUE(hangs.count() > 0 || hangs.wait(10000));
    EXPECT_GE(hangs.at(0).at(0).toLongLong(), 100);
    reporter.stopWatchdog();
    ASSERT_FALSE(reporter.pendingReports().empty());
    EXPECT_TRUE(reporter.pendingReports().front().message.contains(QStringLiteral("stopped responding for ")));
    reporter.finish();
}

// At rest the monitor does not look at all: it sleeps while the main loop waits for events and
// looks only while the loop works (here, once a timer fires). It still notices a stall.
TEST_F(CrashReporterTest, TheMonitorSleepsWhileTheMainLoopWaits)
{
    CrashReporter reporter(folder);
    reporter.begin();
    QSignalSpy hangs(&reporter, &CrashReporter::hangRecorded);
    reporter.startWatchdog(std::chrono::milliseconds(100));
    // Twenty of its quarter-limit periods with nothing to do but wait for one timer.
    QEventLoop rest;
    QTimer::singleShot(500, &rest, &QEventLoop::quit);
    // The main thread is idle here, not stuck, so this half second must not count as a hang.
    rest.exec();
    // Looking every 25 ms would give about twenty looks in this time; four leave room for the work
    // at the start and end of the wait.
    EXPECT_LE(reporter.looks(), 4) << "the monitor looked " << reporter.looks() << " times at a resting main loop";
    EXPECT_EQ(hangs.count(), 0);

    QThread::msleep(400); // the main thread does not answer
    ASSERT_TRUE(hangs.wait(10000));
    // The stall lasts 400 ms, and the lower bound of 300 allows for a measurement that starts a
    // little late.
    EXPECT_GE(hangs.at(0).at(0).toLongLong(), 300);
    reporter.stopWatchdog();
    reporter.finish();
}

TEST_F(CrashReporterTest, TheLongestWaitOfTheMainThreadIsMeasuredWithoutAHangReport)
{
    CrashReporter reporter(folder);
    reporter.begin();
    QSignalSpy hangs(&reporter, &CrashReporter::hangRecorded);
    // The limit of 30 seconds keeps the 300 ms stall from being a hang, while the second argument,
    // 5 ms, keeps beats coming often enough to measure it.
    reporter.startWatchdog(std::chrono::seconds(30), std::chrono::milliseconds(5));
    QThread::msleep(300); // the main thread does not answer
    // The beats posted during the stall are answered now; the first of them waited the longest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporter.longestWait() >= std::chrono::milliseconds(250); }, 10000))
        << reporter.longestWait().count();
    // Starts the measurement afresh; otherwise the long wait would remain the maximum.
    reporter.resetLongestWait();
    EXPECT_LT(reporter.longestWait(), std::chrono::milliseconds(250));
    reporter.stopWatchdog();
    EXPECT_EQ(hangs.count(), 0) << "a stall shorter than the limit is no hang";
    EXPECT_TRUE(reporter.pendingReports().empty());
    reporter.finish();
}

TEST_F(CrashReporterTest, ReportsGoOnlyWithConsentAndAreRemovedEitherWay)
{
    FakeHttpServer server;
    const auto endpoint = CrashReporter::endpointFor(server.url());
    ASSERT_TRUE(endpoint);
    // Plain http to another host gives no endpoint, although the fake server's own address is
    // accepted.
    EXPECT_FALSE(CrashReporter::endpointFor(QUrl(QStringLiteral("http://example.com"))));

    CrashReporter reporter(folder);
    reporter.writeReport({QStringLiteral("declined"), QStringLiteral("stack")});
    // Refusing sends nothing, and the report is still removed, so the user is not asked about it
    // again.
    EXPECT_EQ(reporter.postPendingReports(*endpoint, [](const auto &) { return false; }), 0);
    EXPECT_TRUE(reporter.pendingReports().empty());

    // One character more than the limit, so that the cut to 4000 shows in the request body.
    reporter.writeReport({QStringLiteral("first"), QString(4001, QLatin1Char('s'))});
    reporter.writeReport({QStringLiteral("second"), QStringLiteral("e\u0301")});
    std::vector<CrashReporter::Report> asked;
    EXPECT_EQ(reporter.postPendingReports(*endpoint, [&](const auto &reports) {
        asked = reports;
        return true;
    }),
              2);
    // Both reports are put to the user in one question.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(reporter.pendingReports().empty());
    ASSERT_TRUE(server.waitForRequests(2, 10000));
    for (const RecordedRequest &request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/errors");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_EQ(request.header("user-agent"), CrashReporter::userAgent);
        EXPECT_FALSE(request.hasHeader("authorization"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // QJsonObject returns its keys sorted, so the comparison does not depend on how the body
        // was written. It also shows that nothing beyond these three fields is sent.
        EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("message"), QStringLiteral("route"), QStringLiteral("stack")}));
        EXPECT_EQ(body.value(QStringLiteral("route")).toString(), CrashReporter::route);
        // The report is picked by its message, because the two requests may arrive in either
        // order.
        if (body.value(QStringLiteral("message")).toString() == QStringLiteral("first")) {
            EXPECT_EQ(body.value(QStringLiteral("stack")).toString().size(), 4000);
        }
    }
    EXPECT_EQ(CrashReporter::request(*endpoint).transferTimeout(), 60000);
}

TEST_F(CrashReporterTest, HangsMakeOneReportAndFewReportsGoInADay)
{
    FakeHttpServer server;
    const auto endpoint = CrashReporter::endpointFor(server.url());
    ASSERT_TRUE(endpoint);
    {
        // A run with a slow start and a long freeze: 148 hangs.
        CrashReporter run(folder);
        run.begin();
        // The longest hang sits in the middle of the run, so keeping the first or the last
        // duration would give 2.1 s instead of 9.5.
        for (int i = 0; i < 148; ++i)
            run.recordHang(std::chrono::milliseconds(i == 100 ? 9500 : 2100));
        run.finish();
    }
    CrashReporter next(folder);
    next.begin();
    std::vector<CrashReporter::Report> asked;
    const auto agree = [&](const auto &reports) {
        asked = reports;
        return true;
    };
    ASSERT_EQ(next.pendingReports().size(), 1u);
    EXPECT_EQ(next.pendingReports()[0].message,
              CrashReporter::hangsMessage(CrashReporter::version(), std::chrono::milliseconds(9500), 148));
    EXPECT_TRUE(next.pendingReports()[0].message.contains(QStringLiteral("148 times, for up to 9.5 s")));
    // This one report uses up the first of the day's five places.
    EXPECT_EQ(next.postPendingReports(*endpoint, agree), 1);
    ASSERT_TRUE(server.waitForRequests(1, 10000));

    // The day's cap: of seven more reports four go (five in all today), the others are dropped.
    for (int i = 0; i < 7; ++i)
        next.writeReport({QStringLiteral("crash %1").arg(i), QString()});
    // Four places are left, so three of the seven reports are dropped. The callback sees just the
    // four that would go.
    EXPECT_EQ(next.postPendingReports(*endpoint, agree), CrashReporter::maxReportsPerDay - 1);
    EXPECT_EQ(asked.size(), std::size_t(CrashReporter::maxReportsPerDay - 1));
    // Reports over the cap are deleted as well, not kept for the next day.
    EXPECT_TRUE(next.pendingReports().empty());
    // Past the cap nothing is asked and nothing goes.
    asked.clear();
    next.writeReport({QStringLiteral("one more"), QString()});
    EXPECT_EQ(next.postPendingReports(*endpoint, agree), 0);
    // The list was emptied beforehand, so finding it empty shows that the callback was not called.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(next.pendingReports().empty());
    ASSERT_TRUE(server.waitForRequests(CrashReporter::maxReportsPerDay, 10000));
    // One hang report and four crash reports make five.
    EXPECT_EQ(server.requests().size(), std::size_t(CrashReporter::maxReportsPerDay));
    next.finish();
}

TEST_F(CrashReporterTest, StacksAreCutByUserPerceivedCharacters)
{
    // An e and a combining accent: two UTF-16 units that a reader sees as one character.
    const QString accented = QStringLiteral("e\u0301");
    QString stack;
    for (int i = 0; i < 4001; ++i)
        stack += accented;
    // The stack has 4001 characters in 8002 units. Keeping 4000 characters leaves 8000 units,
    // whereas a cut by units would leave half of that.
    EXPECT_EQ(CrashReporter::cutStack(stack), stack.left(8000));
    // Exactly 4000 characters are within the limit and come back unchanged.
    EXPECT_EQ(CrashReporter::cutStack(stack.left(8000)), stack.left(8000));
    EXPECT_EQ(CrashReporter::hangMessage(QStringLiteral("1.2"), std::chrono::milliseconds(3200)),
              QStringLiteral("File Veskaroon 1.2 stopped responding for 3.2 s"));
    EXPECT_EQ(CrashReporter::crashMessage(QStringLiteral("?"), 11), QStringLiteral("File Veskaroon ? crashed: signal 11"));
    // The prompt lists these messages: they name the product, not the platform.
    EXPECT_EQ(CrashReporter::hangsMessage(QStringLiteral("0.1.0"), std::chrono::milliseconds(9500), 148),
              QStringLiteral("File Veskaroon 0.1.0 stopped responding 148 times, for up to 9.5 s"));
}

} // namespace

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Shell/CrashReporter.h"

#include "AppModelFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <unistd.h>

namespace outside_commands_test {
// The program beside the test programs (OutsideCommandsTest.cpp); empty when it is not there.
QString builtProgram();
} // namespace outside_commands_test

namespace quit_test {

using appmodel_test::patience;

// How long a test waits for the process to be gone after the signal or the Quit, whatever its
// workers are doing. The program's own alarm ends it 3 s after the quit; the wait leaves room for
// a machine so loaded that ending a process with the web engine's children takes long, so that
// only a program that would not end fails.
constexpr int promisedMs = 60000;

// A Secret Service that takes every call and never answers, as a keyring behind an open unlock
// prompt, or one whose daemon hangs, does.
class SilentKeyring : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.type() == QDBusMessage::MethodCallMessage)
            ++calls;
        return true;
    }
    int calls = 0;
};

// A system tray of the XEmbed kind, as a panel started after the program: it takes the tray
// selection of the first screen, tells every client so and counts the icons that ask to dock.
class LateXEmbedTray {
public:
    explicit LateXEmbedTray(const QByteArray &display) : c(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t told{};
        told.response_type = XCB_CLIENT_MESSAGE;
        told.format = 32;
        told.window = screen->root;
        told.type = atom("MANAGER");
        told.data.data32[0] = XCB_CURRENT_TIME;
        told.data.data32[1] = selection;
        told.data.data32[2] = window;
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&told));
        xcb_flush(c);
    }
    ~LateXEmbedTray() { xcb_disconnect(c); }
    bool running() const { return !xcb_connection_has_error(c); }

    // Takes the events that came; true once an icon has asked to dock.
    bool docked()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == opcode && message->data.data32[1] == 0) // SYSTEM_TRAY_REQUEST_DOCK
                    ++requests;
            }
            std::free(event);
        }
        return requests > 0;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return a;
    }

    xcb_connection_t *c;
    xcb_window_t window = 0;
    xcb_atom_t opcode = XCB_ATOM_NONE;
    int requests = 0;
};

// The built program in a session of its own: its own home, runtime folder and session bus.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = outside_commands_test::builtProgram();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "needs the built program and dbus-daemon";
        ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("home"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("run")).constData(), 0700), 0);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        environment.insert("HOME", dir.filePath("home"));
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The web engine's sandbox cannot start as root (as in CI).
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        bus.setProcessEnvironment(environment);
        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForReadyRead(patience));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, connectionName));
        ASSERT_TRUE(connection->isConnected());
    }

    void TearDown() override
    {
        for (QProcess *process : {&application, &bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        connection.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    // The tests' build of the program, with its test hooks; empty when it is not there.
    static QString hooksProgram()
    {
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("../File_Veskaroon/file-veskaroon-test-hooks");
        return QFileInfo(built).isExecutable() ? QDir::cleanPath(built) : QString();
    }

    void start(const QStringList &extraEnvironment = {}, const QString &which = {})
    {
        QProcessEnvironment env = environment;
        for (const QString &name : extraEnvironment)
            env.insert(name, "1");
        application.setProcessEnvironment(env);
        application.setProcessChannelMode(channels);
        application.start(which.isEmpty() ? program : which, {});
        ASSERT_TRUE(application.waitForStarted(patience));
    }

    bool onTheBus() const { return connection->interface()->isServiceRegistered(AnywhereBus::serviceName); }

    // Sends `signal` and waits, at most the promised time, for the program to end; how long it
    // took, or none when it did not end.
    std::optional<qint64> quitBy(int signal)
    {
        EXPECT_EQ(application.state(), QProcess::Running) << "the program ended before it was asked to";
        QElapsedTimer took;
        took.start();
        if (::kill(pid_t(application.processId()), signal) != 0)
            return std::nullopt;
        if (!application.waitForFinished(promisedMs))
            return std::nullopt;
        std::printf("[ quit took %lld ms ]\n", static_cast<long long>(took.elapsed()));
        return took.elapsed();
    }

    // The program's run marker: gone after a quit, so the next start reports no crash.
    QString runMarker() const { return dir.filePath("home/.local/share/File Veskaroon/Reports/running"); }

    static inline const QString connectionName = QStringLiteral("quit-test");
    QTemporaryDir dir;
    QString program;
    QString address;
    QProcessEnvironment environment;
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
    QProcess bus;
    QProcess application;
    std::unique_ptr<QDBusConnection> connection;
};

// A worker that never comes back (a reader inside a library call) no longer keeps the process.
TEST_F(QuitTest, ATerminationSignalEndsTheProgramWhileAWorkerNeverReturns)
{
    const QString withHooks = hooksProgram();
    ASSERT_FALSE(withHooks.isEmpty()) << "the tests' build of the program is not there";
    start({"VESK_TEST_ENDLESS_WORKER"}, withHooks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onTheBus() || application.state() == QProcess::NotRunning; }, patience));
    ASSERT_TRUE(onTheBus()) << "the program did not start";
    ASSERT_TRUE(QFileInfo::exists(runMarker())) << runMarker().toStdString();
    ASSERT_TRUE(quitBy(SIGTERM)) << "still running " << promisedMs << " ms after SIGTERM";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(runMarker())) << "a quit is no crash";
}

// The web engine refuses to run its sandbox as root and would end the whole process as it starts
// for the graph page. Started as root, the program runs its pages without the sandbox, says so once
// on its terminal, and quits as any start does.
TEST_F(QuitTest, StartedAsRootTheProgramRunsItsPagesWithoutTheSandboxAndSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a start as root";
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    // The web engine, which this start runs for real, keeps objects of its own to the end.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    channels = QProcess::SeparateChannels;
    start();
    const auto webEngineRuns = [&] {
        const QString pid = QString::number(application.processId());
        for (const QFileInfo &process : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(process.filePath() + "/status");
            if (status.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(status.readAll());
                if (text.contains("QtWebEngineProc") && text.contains(QRegularExpression("\\nPPid:\\s+" + pid + "\\n")))
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return (onTheBus() && webEngineRuns()) || application.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(application.state(), QProcess::Running) << application.readAllStandardError().toStdString();
    ASSERT_TRUE(quitBy(SIGTERM)) << "still running " << promisedMs << " ms after SIGTERM";
    const QByteArray told = application.readAllStandardError();
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit) << told.toStdString();
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(runMarker())) << "the next start offers no crash report";
    EXPECT_EQ(told.count(GraphPage::rootSandboxNotice.toUtf8()), 1);
}

// A desktop whose panel, and so its tray, starts after the program still gets the icon: it docks
// when the tray appears.
TEST_F(QuitTest, TheTrayIconAppearsWhenThePanelStartsAfterTheProgram)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "needs an X display";
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The web engine, which this start runs for real, keeps objects of its own to the end.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onTheBus() || application.state() == QProcess::NotRunning; }, patience));
    ASSERT_TRUE(onTheBus()) << "the program did not start";
    LateXEmbedTray tray(display);
    ASSERT_TRUE(tray.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.docked() || application.state() == QProcess::NotRunning; }, patience))
        << "no icon asked the tray to dock";
    EXPECT_TRUE(tray.docked());
    ASSERT_TRUE(quitBy(SIGTERM));
}

// A run recorded while every worker is held (its write waits behind them) is in the history
// file once the program has ended: the quit writes it rather than leaving it to the pool.
TEST_F(QuitTest, AHistoryWriteWaitingBehindBusyWorkersIsDoneBeforeTheProgramEnds)
{
    const QString withHooks = hooksProgram();
    ASSERT_FALSE(withHooks.isEmpty()) << "the tests' build of the program is not there";
    const QString support = dir.filePath("home/.local/share/File Veskaroon");
    start({"VESK_TEST_RECORD_WHILE_WORKERS_HELD"}, withHooks);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(support + "/history.json.hooks-recorded") || application.state() == QProcess::NotRunning; },
        patience));
    ASSERT_TRUE(QFileInfo::exists(support + "/history.json.hooks-recorded")) << "the run was not recorded";
    ASSERT_TRUE(quitBy(SIGTERM)) << "still running " << promisedMs << " ms after SIGTERM";
    EXPECT_EQ(application.exitCode(), 0);
    QFile history(support + "/history.json");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly)) << "no history was written";
    EXPECT_TRUE(history.readAll().contains("quit-test.pdf"));
}

// The program that is installed carries no test hook: nothing in it reads the hooks' variables.
TEST_F(QuitTest, TheReleasedProgramHasNoTestHooks)
{
    QFile built(program);
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_FALSE(built.readAll().contains("VESK_TEST_ENDLESS_WORKER"));
    QFile withHooks(hooksProgram());
    ASSERT_TRUE(withHooks.open(QIODevice::ReadOnly)) << "the tests' build of the program is not there";
    EXPECT_TRUE(withHooks.readAll().contains("VESK_TEST_ENDLESS_WORKER")) << "the check reads nothing";
}

// The device key is read from the keyring as the program starts; a keyring that never answers
// (its unlock prompt open, its daemon hung) no longer keeps the process.
TEST_F(QuitTest, ATerminationSignalEndsTheProgramWhileTheKeyringNeverAnswers)
{
    SilentKeyring keyring;
    ASSERT_TRUE(connection->registerVirtualObject("/", &keyring, QDBusConnection::SubPath));
    ASSERT_TRUE(connection->registerService("org.freedesktop.secrets"));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyring.calls > 0 || application.state() == QProcess::NotRunning; }, patience));
    ASSERT_GT(keyring.calls, 0) << "the program never asked the keyring";
    ASSERT_TRUE(quitBy(SIGTERM)) << "still running " << promisedMs << " ms after SIGTERM";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    connection->unregisterObject("/");
}

// Every way of quitting is bounded: the other termination signals and a Quit of the application
// itself. The run is this test program started again as a child that starts the reporter as the
// application does, puts a worker that never returns on the pool and runs the event loop; it says
// "ready" on its output.
TEST(QuitEveryWay, EachWayOfQuittingEndsTheProcessWhileAWorkerNeverReturns)
{
    if (const QString way = qEnvironmentVariable("VESK_QUIT_WAY"); !way.isEmpty()) {
        CrashReporter::start(qEnvironmentVariable("VESK_QUIT_FOLDER"));
        Async::workers()->start([] {
            for (;;)
                ::pause();
        });
        if (way == QLatin1String("quit"))
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        return;
    }
    struct Way {
        const char *name;
        int signal; // 0: the application quits by itself
    };
    for (const Way &way : {Way{"SIGINT", SIGINT}, Way{"SIGHUP", SIGHUP}, Way{"quit", 0}}) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESK_QUIT_WAY"), QString::fromLatin1(way.name));
        env.insert(QStringLiteral("VESK_QUIT_FOLDER"), dir.filePath(QStringLiteral("Reports")));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QuitEveryWay.EachWayOfQuittingEndsTheProcessWhileAWorkerNeverReturns")});
        ASSERT_TRUE(child.waitForStarted(patience));
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(patience))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();
        QElapsedTimer took;
        took.start();
        if (way.signal != 0) {
            ASSERT_EQ(::kill(pid_t(child.processId()), way.signal), 0);
        }
        const bool ended = child.waitForFinished(promisedMs);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still running " << promisedMs << " ms after " << way.name;
        std::printf("[ %s: quit took %lld ms ]\n", way.name, static_cast<long long>(took.elapsed()));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Reports/running"))));
    }
}

} // namespace quit_test

#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/CommandLine.h"
#include "File_Veskaroon/Anywhere/HotKeys.h"
#include "File_Veskaroon/Tray/Tray.h"
#include "File_Veskaroon/Anywhere/OutsideCommands.h"
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/Brand/WindowFit.h"
#include "File_Veskaroon/Ponds/Graph/GraphCanvasView.h"
#include "File_Veskaroon/Ponds/Graph/GraphPage.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/Inbox.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "File_Veskaroon/Shell/SingleInstance.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"
#include "VeskCore/History.h"
#include "VeskGraph/ReaderPool.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

QStringList rawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Starts the application in a process of its own with this start's toolkit options
// ("-platform offscreen") and nothing else; false when it could not be started.
bool startApplication(const QStringList &toolkitOptions)
{
    // None of this command's streams: a script reading its output, as in x=$(file-veskaroon …),
    // would wait for the application to end, and the application's later messages would land in
    // the script's terminal. A detached start also runs in a session of its own.
    QProcess application;
    application.setProgram(QCoreApplication::applicationFilePath());
    application.setArguments(toolkitOptions);
    application.setStandardInputFile(QProcess::nullDevice());
    application.setStandardOutputFile(QProcess::nullDevice());
    application.setStandardErrorFile(QProcess::nullDevice());
    return application.startDetached();
}

// Starts the application when its interface is not on the bus and waits, at most 30 s, for it.
void startApplicationIfNeeded(QDBusConnection bus, const QStringList &toolkitOptions)
{
    if (!bus.isConnected() || bus.interface()->isServiceRegistered(AnywhereBus::serviceName))
        return;
    if (!startApplication(toolkitOptions))
        return;
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!deadline.hasExpired() && !bus.interface()->isServiceRegistered(AnywhereBus::serviceName))
        QThread::msleep(100);
}

// Answers a start that needs no window of its own (help, refused arguments, runs whose results
// are printed); none when the application handles it.
std::optional<int> answerWithoutWindow(int &argc, char **argv)
{
    // Runs go over the bus, so every one meets the application's questions, wherever toolkit
    // options stand among the arguments.
    const CommandLine::Start start = CommandLine::start(rawArguments(argc, argv), QDir::currentPath());
    const CommandLine::Plan &plan = start.plan;
    if (plan.action == CommandLine::Action::application) {
        // A start that only gives the application a command ("--show-panel", "--redact-clipboard",
        // "--add-files") hands it over and returns, as a run does; with no application running it
        // starts one apart first, so the caller's terminal never becomes the application's.
        const Inbox::LaunchRequest &request = plan.request;
        if (request.commands.empty() || !request.files.isEmpty() || request.inboxURLs > 0)
            return std::nullopt;
        QCoreApplication core(argc, argv);
        const QStringList toolkit = start.toolkit;
        const SingleInstance::Role role = SingleInstance::handOverStarting(SingleInstance::defaultSocketPath(), start.handOver,
                                                                           [toolkit] { return startApplication(toolkit); });
        if (role == SingleInstance::Role::handedOver)
            return CommandLine::print({0, {}, {CommandLine::handedOver(request)}});
        std::fprintf(stderr, "%s\n", qUtf8Printable(SingleInstance::notTakenMessage));
        return 1;
    }
    if (plan.action == CommandLine::Action::help || plan.action == CommandLine::Action::version
        || plan.action == CommandLine::Action::refuse)
        return CommandLine::print(CommandLine::answer(plan));

    QCoreApplication core(argc, argv);
    QString input;
    if (plan.action == CommandLine::Action::redactText) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            input = QString::fromLocal8Bit(in.readAll());
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    startApplicationIfNeeded(bus, start.toolkit);
    return CommandLine::print(QCoro::waitFor(CommandLine::call(plan, input, bus, AnywhereBus::serviceName)));
}

#ifdef VESK_TEST_HOOKS
// Once the history is read: the windows put away (painting waits for the pool's threads), every
// thread of the pool held for good, then one run recorded, and "<history file>.hooks-recorded"
// made to say so.
void recordWhileWorkersHeld(History &history)
{
    const auto hold = [&history] {
        QApplication::setQuitOnLastWindowClosed(false);
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        QThreadPool *pool = Async::workers();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([] {
                for (;;)
                    ::pause();
            });
        BatchItem item(FileUpload{QUrl::fromLocalFile(QStringLiteral("/tmp/quit-test.pdf")), QStringLiteral("quit-test.pdf"),
                                  QStringLiteral("application/pdf"), 10});
        item.ops[Operation::extract] = OpState(OpState::Status::done);
        history.record({item}, QDateTime::currentDateTimeUtc());
        QFile marker(history.file() + QStringLiteral(".hooks-recorded"));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
    };
    if (history.isRead())
        QTimer::singleShot(0, &history, hold);
    else
        QObject::connect(&history, &History::read, &history, hold, Qt::SingleShotConnection);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Before the application object takes its options out of argv.
    const QStringList startArguments = rawArguments(argc, argv);
    // Known before any application object: "--version" is answered without one.
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    if (const auto status = answerWithoutWindow(argc, argv))
        return *status;

    if (const QString notice = GraphPage::leaveTheSandboxForRoot(); !notice.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(notice));
    GraphPage::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::name);
    QApplication::setDesktopFileName(AppInfo::desktopFileName);
    // The brand face and the drawn symbols, before any window is built.
    Brand::setUpApplication();
    // Every window and sheet opens inside the available area of its screen.
    WindowFit::fitEveryWindow();

    // One instance per user: a second start hands its files and commands over and ends.
    // The command as the start gave it, not what the toolkit left over: an option the toolkit does
    // not take ("--platform=xcb") is still no command.
    const QStringList launchArguments = CommandLine::start(startArguments, QDir::currentPath()).handOver;
    SingleInstance instance;
    // The running instance takes from later starts only what a start hands over.
    instance.setCheck(&OutsideCommands::refusal);
    const Inbox::LaunchRequest launchRequest = Inbox::parseArguments(launchArguments);
    if (!launchRequest.refused.isEmpty()) {
        CommandLine::Plan refused;
        refused.action = CommandLine::Action::refuse;
        refused.reasons = launchRequest.refused;
        return CommandLine::print(CommandLine::answer(refused));
    }
    switch (instance.claim(SingleInstance::defaultSocketPath(), launchArguments)) {
    case SingleInstance::Role::handedOver:
        CommandLine::print({0, {}, {CommandLine::handedOver(launchRequest)}});
        return 0;
    case SingleInstance::Role::failed:
        // Never a second instance beside the first: it would write the same files.
        std::fprintf(stderr, "%s\n", qUtf8Printable(SingleInstance::unreachableMessage));
        return 1;
    case SingleInstance::Role::primary:
        break;
    }
    CrashReporter *crashes = CrashReporter::start(CrashReporter::defaultFolder());
    // A quit ends the document readers at once: a document half read is read again next time.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { ReaderPool::stopShared(); });
#ifdef VESK_TEST_HOOKS
    // Only in the tests' build of the program, for the tests of quitting: a worker that never
    // comes back, as one inside a library call that never returns would be.
    if (qEnvironmentVariableIsSet("VESK_TEST_ENDLESS_WORKER"))
        Async::workers()->start([] {
            for (;;)
                ::pause();
        });
#endif

    // The one root model of the process, made before any window and kept until the end.
    if (!AppModel::shared())
        AppModel::setShared(new AppModel(AppModel::applicationParts(), &app));
    AppModel &model = *AppModel::shared();
#ifdef VESK_TEST_HOOKS
    // Only in the tests' build: a run recorded while every worker of the pool is held, for the
    // test that the history is written at a quit all the same.
    if (qEnvironmentVariableIsSet("VESK_TEST_RECORD_WHILE_WORKERS_HELD"))
        recordWhileWorkersHeld(*model.history());
#endif
    // The stored look, written back as it is applied (a missing or unknown value becomes "light").
    Brand::applyAppearance(Brand::storedAppearance(*model.settings()), *model.settings());
    Motion::applyReduceMotion(Motion::reduceMotionChoice(*model.settings()));

    // Work started outside the main window: the tray icon, the D-Bus interface the desktop calls
    // and clipboard redaction.
    AnywhereSettings anywhereSettings(model.settings());
    Anywhere anywhere(Anywhere::partsFor(model, anywhereSettings));

    MainWindow window(model);
    QPointer<Anywhere> guarded(&anywhere);
    QAction *redaction = window.addClipboardRedaction([guarded] {
        if (guarded)
            Async::detach(guarded->redactClipboard());
    });
    // The same keys as the global one, for while the window is in front.
    HotKeys::showKeys(redaction, HotKeys::Slot::clipboard);

    TrayController tray(model, anywhere);
    if (tray.install()) {
        // With the icon in the tray the application stays when its last window closes; while
        // the desktop has no tray (yet), closing the last window still quits.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                QCoreApplication::quit();
        });
    }
    // The tray panel is also in the File menu: a desktop without a tray reaches it there.
    auto *panel = new QAction(QStringLiteral("Show Quick Panel"), &window);
    QObject::connect(panel, &QAction::triggered, &tray, [&tray] { tray.showPanel(); });
    for (QObject *owner : redaction->associatedObjects()) {
        if (auto *file = qobject_cast<QMenu *>(owner)) {
            file->insertAction(redaction, panel);
            break;
        }
    }

    // The global hot keys follow the two switches, also when the settings window changes them.
    const auto registerHotKeys = [&anywhereSettings, guarded, &tray] {
        std::function<void()> clipboard;
        std::function<void()> panel;
        if (anywhereSettings.clipboardHotKey())
            clipboard = [guarded] {
                if (guarded)
                    Async::detach(guarded->redactClipboard());
            };
        if (anywhereSettings.trayHotKey())
            panel = [&tray] { tray.togglePanel(); };
        HotKeys::shared().setHotKeys(std::move(clipboard), std::move(panel));
    };
    QObject::connect(&HotKeys::shared(), &HotKeys::statusChanged, &tray, [&tray] {
        tray.setPanelHotKeyText(HotKeys::shared().active(HotKeys::Slot::panel) ? HotKeys::keyText(HotKeys::Slot::panel)
                                                                                    : QString());
    });
    QObject::connect(&anywhereSettings, &AnywhereSettings::clipboardHotKeyChanged, &app, registerHotKeys);
    QObject::connect(&anywhereSettings, &AnywhereSettings::trayHotKeyChanged, &app, registerHotKeys);
    registerHotKeys();

    // Files and commands from outside: the D-Bus interface, the command line, the
    // "filevesk://inbox" URL and later starts, all through one entry.
    Inbox::LaunchHandlers launch;
    launch.addToBatch = [&model](const QList<QUrl> &urls) { model.batch()->add(urls); };
    launch.drainInbox = [] { return Inbox::drainInbox(); };
    launch.redactClipboard = [guarded] {
        if (guarded)
            Async::detach(guarded->redactClipboard());
    };
    launch.chooseFiles = [&model, &window] { model.chooseFiles(&window); };
    launch.activate = [&model] { model.showPondWindow(); };
    launch.showPanel = [&tray] { tray.showPanel(); };
    OutsideCommands commands(anywhere, launch);
    QObject::connect(&instance, &SingleInstance::received, &commands,
                     [&commands](const QStringList &arguments) { commands.take(arguments); });

    AnywhereBus bus(commands);
    bus.registerOn(QDBusConnection::sessionBus());

    // The welcome sheet, once, when the account is first known.
    QObject::connect(&model, &AppModel::accountChanged, &window, [&model, &window] {
        if (window.rootView()->gate() != RootView::Gate::navigation)
            return;
        QPointer<RootView> root(window.rootView());
        WelcomeSheet::showIfNeeded(*model.settings(), model.account().has_value(), &window, [&model, &window, root] {
            Screens::showNewPondSheet(model, &window, [root](const PondInfo &pond) {
                if (root)
                    root->setDestination(RootView::Destination::lake(pond.id));
            });
        });
    });

    // The window is composed for the graph's web view from its first show; the page loads once
    // launching is over and waits in the window, so the Graph tab finds both ready.
    GraphPage::prepareWindow(&window);
    window.show();
    // The hang monitor starts once the window is up: a slow start is not a hang.
    QTimer::singleShot(0, crashes, [crashes] { crashes->startWatchdog(); });
    commands.take(launchArguments);
    QTimer::singleShot(0, &window, [&window] {
        GraphPage::shared().parkIn(&window);
        GraphCanvasView::preload();
    });
    if (const auto endpoint = CrashReporter::endpointFor(model.baseURL()))
        crashes->postPendingReports(*endpoint, CrashReporter::askUser(&window));
    const int status = QApplication::exec();
    // Work still on the pool is waited for, as Qt waits for its own pool: the program's objects
    // never go while a worker uses them, and a worker stuck in a library call is ended by the
    // quit's alarm.
    Async::workers()->waitForDone();
    // The graph's web view, page and profile go while the application object and the windows
    // they were shown in still exist.
    GraphPage::releaseShared();
    return status;
}

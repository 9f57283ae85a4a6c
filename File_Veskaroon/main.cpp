#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/MenuBar.h"
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/Motion.h"
#include "File_Veskaroon/GraphCanvas/GraphPage.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/Shell/Inbox.h"
#include "File_Veskaroon/Shell/MainWindow.h"
#include "File_Veskaroon/Shell/RootView.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "File_Veskaroon/Shell/SingleInstance.h"
#include "File_Veskaroon/Shell/WelcomeSheet.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char **argv)
{
    // The graph page's web engine shares its GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::name);
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    QApplication::setDesktopFileName(AppInfo::desktopFileName);
    // The brand face and the drawn symbols, before any window is built.
    Brand::setUpApplication();

    // One instance per user: a second start hands its files and commands over and ends.
    const QStringList launchArguments = Inbox::absoluteArguments(QApplication::arguments().mid(1), QDir::currentPath());
    SingleInstance instance;
    if (instance.claim(SingleInstance::defaultSocketPath(), launchArguments) == SingleInstance::Role::handedOver)
        return 0;
    CrashReporter *crashes = CrashReporter::start(CrashReporter::defaultFolder());

    // The one root model of the process, made before any window and kept until the end.
    if (!AppModel::shared())
        AppModel::setShared(new AppModel(AppModel::applicationParts(), &app));
    AppModel &model = *AppModel::shared();
    Brand::showAppearance(Brand::storedAppearance(*model.settings()));
    Motion::applyReduceMotion(Motion::reduceMotionChoice(*model.settings()));

    // Work started outside the main window: the tray icon, the D-Bus interface the desktop calls
    // and clipboard redaction.
    AnywhereSettings anywhereSettings(model.settings());
    Anywhere anywhere(Anywhere::partsFor(model, anywhereSettings));

    MainWindow window(model);
    QPointer<Anywhere> guarded(&anywhere);
    window.addClipboardRedaction([guarded] {
        if (guarded)
            Async::detach(guarded->redactClipboard());
    });

    MenuBarController tray(model, anywhere);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.install();
        // With the icon in the tray the application stays when its last window closes.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    AnywhereBus bus(anywhere, [&model](const QList<QUrl> &urls) {
        model.batch()->add(urls);
        model.showPondWindow();
    });
    bus.registerOn(QDBusConnection::sessionBus());

    // Files and commands from the command line, the "filevesk://inbox" URL and later starts.
    Inbox::LaunchHandlers launch;
    launch.addToBatch = [&model](const QList<QUrl> &urls) { model.batch()->add(urls); };
    launch.drainInbox = [] { return Inbox::drainInbox(); };
    launch.runOperations = [guarded](const OperationSet &operations, const QList<QUrl> &files) {
        if (guarded)
            Async::detach(guarded->runAnywhere(operations, files));
    };
    launch.redactClipboard = [guarded] {
        if (guarded)
            Async::detach(guarded->redactClipboard());
    };
    launch.chooseFiles = [&model, &window] { model.chooseFiles(&window); };
    launch.activate = [&model] { model.showPondWindow(); };
    QObject::connect(&instance, &SingleInstance::received, &app,
                     [launch](const QStringList &arguments) { Inbox::handle(Inbox::parseArguments(arguments), launch); });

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

    window.show();
    Inbox::handle(Inbox::parseArguments(launchArguments), launch);
    // The graph page loads once launching is over, so the Graph tab usually finds it ready.
    QTimer::singleShot(0, &app, [] { GraphPage::shared(); });
    if (const auto endpoint = CrashReporter::endpointFor(model.baseURL()))
        crashes->postPendingReports(*endpoint, CrashReporter::askUser(&window));
    return QApplication::exec();
}

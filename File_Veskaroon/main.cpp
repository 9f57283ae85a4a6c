#include "Base/Async.h"
#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/MenuBar.h"
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/MainWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::name);
    QApplication::setDesktopFileName(AppInfo::desktopFileName);

    // The one root model of the process, made before any window and kept until the end.
    if (!AppModel::shared())
        AppModel::setShared(new AppModel(AppModel::applicationParts(), &app));
    AppModel &model = *AppModel::shared();
    Brand::showAppearance(Brand::storedAppearance(*model.settings()));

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

    window.show();
    return QApplication::exec();
}

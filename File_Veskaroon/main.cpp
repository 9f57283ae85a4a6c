#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Shell/AppModel.h"
#include "File_Veskaroon/Shell/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::name);
    QApplication::setDesktopFileName(AppInfo::desktopFileName);

    // The one root model of the process, made before any window and kept until the end.
    if (!AppModel::shared())
        AppModel::setShared(new AppModel(AppModel::applicationParts(), &app));
    AppModel &model = *AppModel::shared();

    MainWindow window(model);
    window.show();
    return QApplication::exec();
}

#include "File_Veskaroon/AppInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::name);
    QApplication::setDesktopFileName(AppInfo::desktopFileName);

    QMainWindow window;
    window.setWindowTitle(AppInfo::name);
    window.setCentralWidget(new QLabel(QStringLiteral("File Veskaroon")));
    window.resize(900, 640);
    window.show();
    return QApplication::exec();
}

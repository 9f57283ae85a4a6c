#include "File_Veskaroon/Ponds/Model/ModelTabEnvironment.h"

#include "File_Veskaroon/Screens/RevealFiles.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

ModelTabEnvironment ModelTabEnvironment::completed() const
{
    ModelTabEnvironment env = *this;
    if (!env.chooseFolder)
        env.chooseFolder = FolderPicker::dialogChooser();
    if (!env.open)
        env.open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!env.reveal)
        env.reveal = [](const QUrl &file) { revealFiles({file}); };
    if (!env.confirm)
        env.confirm = [](QWidget *parent, const QString &title, const QString &message, const QString &action) {
            QMessageBox box(parent);
            box.setIcon(QMessageBox::Warning);
            box.setText(title);
            box.setTextFormat(Qt::PlainText);
            if (!message.isEmpty())
                box.setInformativeText(message);
            QPushButton *destroy = box.addButton(action, QMessageBox::DestructiveRole);
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.exec();
            return box.clickedButton() == destroy;
        };
    if (!env.copy)
        env.copy = [](const QString &text) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        };
    return env;
}

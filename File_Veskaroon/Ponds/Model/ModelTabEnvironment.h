#pragma once

// What the Model tab's views need besides the training coordinator and the pond: the service's
// web address, and the doors to the desktop (folder dialog, opening files and pages, revealing
// files, confirmations, the clipboard), each replaceable so tests can answer in their place.

#include "File_Veskaroon/Settings/FolderPicker.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class PondsModel;
class QWidget;

struct ModelTabEnvironment {
    // The pond coordinator, for whether the pond is still reading; none counts as not reading.
    PondsModel *ponds = nullptr;
    // The service's base address: the account and hosting pages live under it.
    QUrl baseURL;
    // Asks for one folder (default: the folder dialog).
    FolderPicker::Chooser chooseFolder;
    // Opens a file in its application or a page in the browser (default: the desktop's handler).
    std::function<void(const QUrl &)> open;
    // Shows a file in the file manager (default: opens its folder).
    std::function<void(const QUrl &)> reveal;
    // Asks a yes-or-no question with one destructive button (default: a message box). True when
    // the destructive button was chosen.
    std::function<bool(QWidget *parent, const QString &title, const QString &message, const QString &action)> confirm;
    // Puts plain text on the clipboard (default: the system clipboard).
    std::function<void(const QString &)> copy;
    // How long the page waits between two looks at the jobs started elsewhere.
    std::chrono::milliseconds elsewhereInterval{30000};

    // The same environment with every empty door filled with its default.
    ModelTabEnvironment completed() const;
};

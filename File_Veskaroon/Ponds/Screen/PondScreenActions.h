#pragma once

// What the pond screens need from outside themselves: the open dialog for documents, the folder
// chooser, how a failure of a direct action is shown, how folders are opened and items shown in
// the file manager, and how the owner of a locked pond is asked. An empty function means the
// desktop's own behaviour; tests put recorders in.

#include "File_Veskaroon/Settings/FolderPicker.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

struct PondScreenActions {
    // The answer of one unlock attempt: success, or the failure's sentence (a refusal without a
    // sentence changes nothing).
    using AuthReply = std::function<void(bool success, std::optional<QString> error)>;

    // The open dialog for documents, several at a time; nothing when cancelled.
    std::function<std::optional<std::vector<QUrl>>(const QString &prompt, const QString &message, QWidget *parent)> chooseDocuments;
    // One folder; nothing when cancelled. Default: FolderPicker's dialog.
    FolderPicker::Chooser chooseFolder;
    // Shows the sentence of a failed direct action; default: a modal warning box.
    std::function<void(const QString &message, QWidget *parent)> showError;
    // Opens a folder in the file manager; default: the desktop's URL handler.
    std::function<void(const QUrl &folder)> openFolder;
    // Has the file manager show the items selected; default: the desktop's FileManager1 service,
    // else the folder of the first item.
    std::function<void(const std::vector<QUrl> &items)> showItems;
    // Asks the owner to open a locked pond, with the reason ("open the Taxes pond"); calls `reply`
    // once. Default: UnlockDialog, which checks the user's own password.
    std::function<void(const QString &reason, QWidget *parent, AuthReply reply)> authenticate;

    // ---- the behaviour, with the defaults filled in ------------------------------------------------
    std::optional<std::vector<QUrl>> documents(const QString &prompt, const QString &message, QWidget *parent) const;
    std::optional<QUrl> folder(const QString &prompt, QWidget *parent) const;
    void fail(const QString &message, QWidget *parent) const;
    void open(const QUrl &folder) const;
    void show(const std::vector<QUrl> &items) const;
    void askOwner(const QString &reason, QWidget *parent, AuthReply reply) const;

    // The sentence an unlock attempt the owner cancels ends with.
    static inline const QString cancelledMessage = QStringLiteral("Authentication was cancelled.");
};

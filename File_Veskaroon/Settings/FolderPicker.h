#pragma once

// The one-folder open dialog of the whole application. Panes take a chooser so that tests (and
// other front ends) can answer in place of the dialog; bookmarks of the chosen folder come from
// FolderBookmarks.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace FolderPicker {

// Asks for one folder with `prompt` on the confirm button and as the dialog's message; nothing
// when the user cancels.
using Chooser = std::function<std::optional<QUrl>(const QString &prompt)>;

// The modal dialog: folders only, with its control for making a new folder.
std::optional<QUrl> chooseFolder(const QString &prompt, QWidget *parent = nullptr);

// The dialog above, with `parent` as its parent window.
Chooser dialogChooser(QWidget *parent = nullptr);

// The bookmark data of a chosen folder, or nothing when it cannot be made.
std::optional<QByteArray> bookmark(const QUrl &folder);

// A chosen folder with its bookmark.
struct Choice {
    bool operator==(const Choice &) const = default;
    QUrl folder;
    QByteArray bookmark;
};

// Asks `chooser` (the dialog when it is empty) and makes the bookmark. Nothing when the user
// cancels or the bookmark cannot be made.
std::optional<Choice> chooseBookmarked(const Chooser &chooser, const QString &prompt, QWidget *parent = nullptr);

} // namespace FolderPicker

#pragma once

// What the result views need from outside themselves: where to save (the save dialog), how a
// failure of a direct action is shown (a message box), how files are opened, previewed and shown
// in the file manager, the client that revokes share links, and the clock for expiry lines.
// An empty function means the desktop's own behaviour; tests put recorders in.

#include "File_Veskaroon/Results/ResultSaving.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class QWidget;
class VeskClient;

struct ResultActions {
    // Where a result is saved; default: the save dialog.
    ResultSaving::Chooser chooseSaveLocation;
    // Shows the sentence of a failed save; default: a modal warning box.
    std::function<void(const QString &message, QWidget *parent)> showError;
    // Opens a file with its default application; default: the desktop's URL handler.
    std::function<void(const QUrl &file)> openFile;
    // "Preview" of a PDF, text or Markdown file: the application's document window; default:
    // DocumentWindow::open.
    std::function<void(const QUrl &file)> previewFile;
    // Whether some application of the desktop opens the file; default: the desktop's default
    // application for its type (xdg-mime, asked off the main thread), true when that cannot be
    // asked.
    std::function<bool(const QUrl &file)> hasOpener;
    // Tells the user something that needs no answer; default: an information box.
    std::function<void(const QString &message, QWidget *parent)> showNotice;
    // Shows a file in the file manager; default: selected there (`revealFiles`).
    std::function<void(const QUrl &file)> revealFile;
    // Opens a web address (the link's e-mail share); default: the desktop's URL handler.
    std::function<void(const QUrl &url)> openURL;
    // Revokes share links; none: "Sink It Now" reports that the vesk is not reachable.
    std::shared_ptr<const VeskClient> client;
    // Told of every link the user sank, by its share id (the history marks its entry); may be empty.
    std::function<void(const QString &shareId)> revoked;
    // The moment expiry lines are written against; default: the system clock.
    std::function<QDateTime()> now;

    // ---- the behaviour, with the defaults filled in ------------------------------------------------
    std::optional<QString> choose(const QString &suggestedName, QWidget *parent) const;
    void fail(const QString &message, QWidget *parent) const;
    void open(const QUrl &file) const;
    void preview(const QUrl &file) const;
    // Calls `answer` on the main thread with whether some application opens the file: at once
    // when `hasOpener` is set, else once the desktop has answered on the worker pool (asked once
    // per type of file for the whole run). Never called once `context` has gone. Main thread.
    void whenOpenable(const QUrl &file, QObject *context, std::function<void(bool)> answer) const;
    void tell(const QString &message, QWidget *parent) const;
    void reveal(const QUrl &file) const;
    void browse(const QUrl &url) const;
    QDateTime currentTime() const;
};

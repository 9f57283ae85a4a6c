#pragma once

// The one way in for commands from outside the application: the session-bus interface
// (AnywhereBus), this start's own arguments and those a later start hands over (files opened with
// the application, "filevesk://inbox", the desktop entry's actions). Scripts and the file
// managers' actions are command lines, whose runs come in over the bus. Every road keeps the same
// rules:
// - a file run goes through `run`: nothing runs while signed out, and a run that shares asks in
//   the application first, naming the files, and uploads nothing unless the user chooses "Share";
//   the files a run wrote are offered on its notification, never shown unasked;
// - files handed over for the batch bring the main window forward;
// - a start's arguments are taken only in the forms a start hands over: existing files by absolute
//   path, "filevesk://inbox", "--add-files", "--redact-clipboard", "--show-panel", or a run option
//   with files ("--share FILE…"); anything else is refused with the reason logged, and nothing of
//   it is done. A run asked for that way goes through `run` like every other.
//
// Lives on the main thread.

#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Shell/Inbox.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <optional>

class OutsideCommands final : public QObject {
    Q_OBJECT
public:
    // `handlers` carry out what a start asks; runs always go through `run`, whatever their
    // `runOperations` says. `anywhere` outlives this object or ends the runs that are asked for.
    OutsideCommands(Anywhere &anywhere, Inbox::LaunchHandlers handlers, QObject *parent = nullptr);

    // A file run for another program: the values it gives back, or why it gave none.
    QCoro::Task<Anywhere::ScriptResult> run(OperationSet operations, QList<QUrl> files, Anywhere::ScriptRun how = {});
    // Adds the files to the batch and brings the main window forward.
    void addToPond(const QList<QUrl> &files);
    // Text redaction for another program: the redacted text, or why there is none.
    QCoro::Task<Anywhere::ScriptResult> redactText(QString text);
    // Redacts the clipboard's text in place.
    QCoro::Task<void> redactClipboard();

    // Why a start's arguments (paths already absolute) are not taken; none when they are.
    static std::optional<QString> refusal(const QStringList &arguments);
    // Carries out a start's arguments, this start's or a later one's; false, with the reason
    // logged, when they are refused (then nothing is done).
    bool take(const QStringList &arguments);

private:
    QPointer<Anywhere> m_anywhere;
    Inbox::LaunchHandlers m_handlers;
};

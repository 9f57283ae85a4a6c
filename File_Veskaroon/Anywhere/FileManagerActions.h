#pragma once

// The right-click actions of the file managers: "Redact", "Summarise", "Sniff PII", "Extract",
// "Share Redacted Copy" and "Add to Pond" on files, and "Redact Clipboard Text", each calling the
// program's command line (`file-veskaroon --redact -- FILE…`), which reaches the running
// application. Written on request into the user's data folder, for three file managers:
//
//   Dolphin (KDE)       <data>/kio/servicemenus/file-veskaroon.desktop   one service menu, a submenu
//   Files (Nautilus)    <data>/nautilus/scripts/File Veskaroon/<title>   one small script each
//   Nemo (Cinnamon)     <data>/nemo/actions/file-veskaroon-<id>.nemo_action
//
// Every file written carries a mark; removing deletes exactly the marked files of that list (a
// file of the same name that the user made stays) and the script folder when it is left empty.

#include <QString>
#include <QStringList>

#include <vector>

namespace FileManagerActions {

struct Entry {
    QString id;          // "redact"
    QString title;       // "Redact"
    QStringList options; // the command-line options: {"--redact"}
    bool takesFiles = true;
};

// The seven entries, in menu order.
const std::vector<Entry> &entries();

// `argument` as one argument of a Desktop Entry Exec key: left alone when it holds nothing
// reserved, else in double quotes with `"`, `` ` ``, `$` and `\` escaped by a backslash. The
// key-file escaping of the value (a backslash written twice) comes on top when the line is written.
QString quoteExecArgument(const QString &argument);
// `argument` in single quotes for a POSIX shell.
QString quoteShellArgument(const QString &argument);

// The files the actions are written to under `dataHome`.
QStringList paths(const QString &dataHome);

struct Outcome {
    QStringList files;   // written, or removed
    QStringList failures; // "<path>: <reason>"
};

// Writes every action file (replacing earlier ones of ours) for `program`, the executable's path.
Outcome add(const QString &dataHome, const QString &program);
// Deletes the action files written by `add`.
Outcome remove(const QString &dataHome);
// Whether the actions are written (the Dolphin service menu of ours exists).
bool added(const QString &dataHome);

// "<XDG data home>" ($XDG_DATA_HOME or ~/.local/share).
QString defaultDataHome();

} // namespace FileManagerActions

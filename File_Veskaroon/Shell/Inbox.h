#pragma once

// The received-files inbox and everything else that reaches the application from outside: the
// command line of a start (also a second start, handed over by SingleInstance), the
// "filevesk://inbox" URL that the desktop entry's scheme handler delivers, and the commands of
// the desktop entry's actions.
//
// Other programs hand files over by dropping them into the shared "Inbox" folder
// (~/.local/share/com.talmerdata.filevesk/Inbox) and then opening "filevesk://inbox"; the
// application moves them into its own "Received" folder under free names and adds them to the
// main window's batch.

#include "VeskCore/Operation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Inbox {

// The name of the folder shared with the programs that hand files over.
QString appGroupIdentifier();
// "<XDG data home>/<appGroupIdentifier>/Inbox"; none when the desktop gives no data folder.
std::optional<QString> inboxFolder();
// "<application data folder>/Received".
QString receivedFolder();

// Moves every entry of the inbox folder (hidden ones aside) into the received folder and gives the
// new locations, in name order. Never throws; an entry that cannot be moved stays for next time.
QList<QUrl> drainInbox();
QList<QUrl> drainInbox(const QString &inbox, const QString &received);

// Moves the file (or folder) at `file` into `folder` under the first free name there ("scan.pdf",
// "scan 2.pdf", "scan 3.pdf"; "notes 2"); an existing entry is never replaced. None when the move fails.
std::optional<QUrl> moveToReceived(const QUrl &file, const QString &folder);

// What one start asks of the application, read from its arguments (without the program name).
struct LaunchRequest {
    enum class Command { addFiles, redactClipboard, showPanel };

    // Existing regular files named by absolute paths or local file URLs, in order.
    QList<QUrl> files;
    // How many "filevesk://inbox" URLs came, each a drain of its own.
    int inboxURLs = 0;
    // The operations to run on `files` from anywhere instead of adding them to the batch
    // ("--redact", "--summarise", "--sniff", "--extract", "--share").
    OperationSet operations;
    std::vector<Command> commands;
    // Every argument that was refused, with the reason, for the caller to report or ignore.
    QStringList refused;
};

// Reads a start's arguments. Only absolute paths and file URLs without a host that name an
// existing regular file are taken; folders, missing files, relative paths, other schemes and
// unknown options are refused and nothing is opened for them.
LaunchRequest parseArguments(const QStringList &arguments);

// The arguments of this start as they are handed over to the running instance: a relative path
// becomes absolute against `workingFolder` (the folder the user started the program in), so that
// the running instance never resolves a path against its own folder. URLs and options stay.
QStringList absoluteArguments(const QStringList &arguments, const QString &workingFolder);

// What the application does for a request.
struct LaunchHandlers {
    std::function<void(const QList<QUrl> &)> addToBatch;
    std::function<QList<QUrl>()> drainInbox;
    std::function<void(const OperationSet &, const QList<QUrl> &)> runOperations;
    std::function<void()> redactClipboard;
    std::function<void()> chooseFiles;
    // Opens the tray panel ("--show-panel").
    std::function<void()> showPanel;
    // Brings the main window forward.
    std::function<void()> activate;
};

// Carries out a request: files go to the batch in one call (without bringing the window forward)
// or, with operations, to one run from anywhere; then every inbox URL drains the inbox, adds what
// came (even nothing) and brings the window forward; then the commands ("--add-files" opens the
// chooser only when no files came with it). A request with nothing
// in it (a plain second start) brings the window forward.
void handle(const LaunchRequest &request, const LaunchHandlers &handlers);

} // namespace Inbox

#pragma once

// The command line of `file-veskaroon` as a tool for scripts, desktop shortcuts and file-manager
// actions. A start that only asks for help, names something the program refuses, or asks for a
// run whose results a script waits for is answered by this process itself, without a window:
//
//   file-veskaroon --help                     the usage, on standard output
//   file-veskaroon --version                  the version, on standard output
//   file-veskaroon --redact a.pdf b.pdf       the written files, one a line
//   file-veskaroon --summarise a.pdf          the summary (also written as a.summary.md)
//   file-veskaroon --share a.pdf              the share links, one a line (asks in the application)
//   file-veskaroon --sniff / --extract FILES  the written files, one a line
//   file-veskaroon --redact-text < in.txt     the redacted text
//
// A run shows nothing in the file manager unasked: its notification offers "Show in Files", and
// `--reveal` shows the written files when it ends. `--from-file-manager` marks the runs of the
// file managers' actions: while signed out the application then comes forward on its sign-in
// screen and says why in a notification (a file manager drops what its actions print).
//
// The run itself happens in the running application, reached over its session-bus interface (the
// application is started first when it is not running). What was done, or why not, goes to
// standard error, with every file skipped or failed on a line of its own; the exit status is 0
// only on success (1: the run failed, did nothing, or the application was out of reach; 2: the
// command line itself was wrong, and nothing was done).
//
// A start that only gives the application a command ("--show-panel", "--redact-clipboard",
// "--add-files") hands it to the running instance, started in a process of its own when none runs,
// and returns. Every other start (files for the batch, "filevesk://inbox") is the application's
// own: it is handed to the running instance or starts it.

#include "File_Veskaroon/Shell/Inbox.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace CommandLine {

// What one start prints and how it ends.
struct Outcome {
    int status = 0;
    QStringList out; // lines for standard output
    QStringList err; // lines for standard error
    bool asIs = false; // standard output is `out` joined as it is, with no line end added
    bool operator==(const Outcome &) const = default;
};

enum class Action {
    application, // the application handles the start
    help,        // print the usage
    version,     // print the version
    refuse,      // print why and end with status 2
    run,         // run operations on files in the running application and print the results
    redactText,  // redact standard input's text in the running application and print it
};

// A start's arguments parted into the toolkit's own options, which the application object takes
// ("-platform offscreen", "-style=fusion", "--platform=xcb", "-reverse"; one or two dashes, with
// their values), and the command, which is everything else in its order. Toolkit options are
// found wherever they stand before "--"; after it everything is the command's.
struct Arguments {
    QStringList toolkit;
    QStringList command;
};
Arguments splitArguments(const QStringList &arguments);

// How one start is answered, with the parsed request. `arguments` are the program's arguments
// (without its name); relative paths are taken against `workingFolder` (none: they are refused).
struct Plan {
    Action action = Action::application;
    Inbox::LaunchRequest request;
    QStringList reasons; // for `refuse`: one line each
    bool reveal = false;          // `run`: show the written files at the end ("--reveal")
    bool fromFileManager = false; // `run`: a file manager's action asks ("--from-file-manager")
};
Plan plan(const QStringList &arguments, const QString &workingFolder = {});

// A whole start: its toolkit options, the plan of its command, and the arguments it hands to the
// running application when the plan is the application's (relative paths made absolute).
struct Start {
    QStringList toolkit;
    Plan plan;
    QStringList handOver;
};
Start start(const QStringList &arguments, const QString &workingFolder);

// The usage text.
QString usage();

// The outcome of a plan that needs no application: help, the version (the application's,
// QCoreApplication::applicationVersion) and refusals.
Outcome answer(const Plan &plan);

// Calls the application's interface at `service` on `bus` for a `run` or `redactText` plan
// (`input`: the text to redact) and gives what to print. Waits at most `limit` for the answer.
QCoro::Task<Outcome> call(Plan plan, QString input, QDBusConnection bus, QString service,
                          std::chrono::milliseconds limit = std::chrono::hours(2));

// The sentence, for standard error, of a start handed to the running instance.
QString handedOver(const Inbox::LaunchRequest &request);

// The bytes the outcome writes to standard output and to standard error.
QByteArray outBytes(const Outcome &outcome);
QByteArray errBytes(const Outcome &outcome);

// Writes the outcome's lines to standard output and standard error and gives its status.
int print(const Outcome &outcome);

} // namespace CommandLine

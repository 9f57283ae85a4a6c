#pragma once

// The session-bus interface through which the desktop (file-manager actions, desktop-entry
// actions, scripts) hands files and text to the running application: the counterpart of a
// services menu and of shortcut actions. Service "org.veskaroon.FileVeskaroon", object
// "/org/veskaroon/FileVeskaroon", interface "org.veskaroon.FileVeskaroon.Anywhere".
//
// File methods take absolute paths, run from anywhere and answer when the run has ended, with what
// it gave: the written files' paths (RedactFiles, SniffFiles, ExtractFiles, RunOperations), the
// summaries (SummariseFiles) or the share links (ShareFiles, or RunOperations with "share"), and
// as a second value what was skipped or failed, one a line ("a.gz: Redact: can't chew this file
// type"); or an error whose message is the reason: "Open File Veskaroon and sign in first." while
// signed out (nothing runs then), "Nothing was shared: sharing was declined in File Veskaroon."
// when the user did not choose "Share" in the question a share asks first (nothing is uploaded
// then), for a run that wrote and shared nothing and failed its skips and failures, one a line,
// the first failure first. The run also reports as every run from anywhere does (notification,
// links on the clipboard); the written files are offered on the notification's "Show in Files"
// button and shown at once only when asked (Run with "reveal"). RedactText answers with the redacted text, or an
// error: the sign-in sentence while signed out, the failure's own text, or "The vesk couldn't
// redact that text" when the redaction takes longer than 30 s.
// Lives on the main thread.

#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "VeskCore/Operation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

class OutsideCommands;

class AnywhereBus final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veskaroon.FileVeskaroon.Anywhere")
public:
    static inline const QString serviceName = QStringLiteral("org.veskaroon.FileVeskaroon");
    static inline const QString objectPath = QStringLiteral("/org/veskaroon/FileVeskaroon");
    static inline const QString interfaceName = QStringLiteral("org.veskaroon.FileVeskaroon.Anywhere");
    static QString redactFailure() { return QStringLiteral("The vesk couldn't redact that text"); }
    // The error name of a failed file method; its message is the reason.
    static inline const QString failedError = QStringLiteral("org.veskaroon.FileVeskaroon.Error.Failed");

    // Every call is carried out by `commands`, the one way in for commands from outside.
    explicit AnywhereBus(OutsideCommands &commands, QObject *parent = nullptr);

    // Puts the object on `bus` and, when `claimName`, takes the service name. False when either fails.
    bool registerOn(QDBusConnection bus, bool claimName = true);

    // How long RedactText waits for the redaction.
    void setRedactLimit(std::chrono::milliseconds limit) { m_redactLimit = limit; }

public slots:
    // `operations` are raw values ("extract", "chunk", "summarise", "chat", "pii-detect",
    // "pii-redact", "share").
    // `problems`: the second value of the answer, what was skipped or failed.
    QStringList RunOperations(const QStringList &operations, const QStringList &paths, QStringList &problems);
    // As RunOperations, with `options`: "reveal" (boolean) shows the written files in the file
    // manager when the run ends; "file-manager" (boolean) says a file manager's action asks, so
    // that while signed out the window comes forward on its sign-in screen and a notification
    // says why. Any other option is refused.
    QStringList Run(const QStringList &operations, const QStringList &paths, const QVariantMap &options, QStringList &problems);
    QStringList RedactFiles(const QStringList &paths, QStringList &problems);
    QString SummariseFiles(const QStringList &paths, QStringList &problems);
    QStringList SniffFiles(const QStringList &paths, QStringList &problems);
    QStringList ExtractFiles(const QStringList &paths, QStringList &problems);
    QStringList ShareFiles(const QStringList &paths, QStringList &problems);
    void AddToPond(const QStringList &paths);
    QString RedactText(const QString &text);
    void RedactClipboard();

private:
    // The file URLs of `paths`; nothing (and an error reply) when one is not an absolute path.
    std::optional<QList<QUrl>> fileURLs(const QStringList &paths);
    // Starts the run and answers the call when it ends; `asText`: the values joined into one string.
    void run(OperationSet operations, const QStringList &paths, bool asText = false, Anywhere::ScriptRun how = {});
    // The operations of raw values; nothing (and an error reply) when one is unknown or none given.
    std::optional<OperationSet> operationsOf(const QStringList &raw);

    QPointer<OutsideCommands> m_commands;
    std::chrono::milliseconds m_redactLimit{30000};
};

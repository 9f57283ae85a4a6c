#pragma once

// The session-bus interface through which the desktop (file-manager actions, desktop-entry
// actions, scripts) hands files and text to the running application: the counterpart of a
// services menu and of shortcut actions. Service "org.veskaroon.FileVeskaroon", object
// "/org/veskaroon/FileVeskaroon", interface "org.veskaroon.FileVeskaroon.Anywhere".
//
// File methods take absolute paths; they start a run from anywhere and return at once (the
// outcome is reported by the run itself). RedactText answers with the redacted text, or the error
// "The vesk couldn't redact that text" when the redaction fails or takes longer than 30 s.
// Lives on the main thread.

#include "VeskCore/Operation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

class Anywhere;

class AnywhereBus final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veskaroon.FileVeskaroon.Anywhere")
public:
    static inline const QString serviceName = QStringLiteral("org.veskaroon.FileVeskaroon");
    static inline const QString objectPath = QStringLiteral("/org/veskaroon/FileVeskaroon");
    static inline const QString interfaceName = QStringLiteral("org.veskaroon.FileVeskaroon.Anywhere");
    static QString redactFailure() { return QStringLiteral("The vesk couldn't redact that text"); }

    // `addToBatch` adds files to the main window's batch and brings the window forward.
    AnywhereBus(Anywhere &anywhere, std::function<void(const QList<QUrl> &)> addToBatch, QObject *parent = nullptr);

    // Puts the object on `bus` and, when `claimName`, takes the service name. False when either fails.
    bool registerOn(QDBusConnection bus, bool claimName = true);

    // How long RedactText waits for the redaction.
    void setRedactLimit(std::chrono::milliseconds limit) { m_redactLimit = limit; }

public slots:
    // `operations` are raw values ("extract", "chunk", "summarise", "chat", "pii-detect",
    // "pii-redact", "share").
    void RunOperations(const QStringList &operations, const QStringList &paths);
    void RedactFiles(const QStringList &paths);
    void SummariseFiles(const QStringList &paths);
    void SniffFiles(const QStringList &paths);
    void ExtractFiles(const QStringList &paths);
    void ShareFiles(const QStringList &paths);
    void AddToPond(const QStringList &paths);
    QString RedactText(const QString &text);
    void RedactClipboard();

private:
    // The file URLs of `paths`; nothing (and an error reply) when one is not an absolute path.
    std::optional<QList<QUrl>> fileURLs(const QStringList &paths);
    void run(OperationSet operations, const QStringList &paths);

    QPointer<Anywhere> m_anywhere;
    std::function<void(const QList<QUrl> &)> m_addToBatch;
    std::chrono::milliseconds m_redactLimit{30000};
};

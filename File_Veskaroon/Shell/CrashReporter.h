#pragma once

// Crash and hang reports. A start writes a "running" marker into the reports folder and a clean
// exit removes it, so the next start knows when the last run ended abnormally. A fatal signal
// leaves a record of the signal and the call stack beside the marker; a main thread that stops
// answering for longer than the hang limit is noticed by a monitor thread. Each of these becomes
// one small report file (written whole), and reports go to the service only after the user
// agreed to send them; sent or declined, they are removed.

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;
class QWidget;

class CrashReporter final : public QObject {
    Q_OBJECT
public:
    // One report as it goes to the service.
    struct Report {
        QString message;
        QString stack;
        bool operator==(const Report &) const = default;
    };
    // Asked with the reports that wait; true sends them.
    using Consent = std::function<bool(const std::vector<Report> &)>;

    // The wire values of a report.
    static inline const QString route = QStringLiteral("linux");
    static inline const QByteArray userAgent = "FileVeskaroon-Linux";
    static constexpr qsizetype maxStackCharacters = 4000;
    // At most this many reports go to the service in one day; the others are dropped unasked.
    static constexpr int maxReportsPerDay = 5;

    // The reports folder of the application: "<application data folder>/Reports".
    static QString defaultFolder();

    // The whole start for the application: begins a run in `folder` (finishing it when the
    // application quits cleanly), installs the fatal-signal record and quits cleanly on a
    // termination signal. A quit, by a signal or by the application, ends the process within
    // `quitGrace` whatever other threads are doing. The hang monitor is started by the
    // application once its window is shown, so a slow start is not taken for a hang.
    static CrashReporter *start(const QString &folder, QObject *parent = nullptr);

    // How long a quit may take, counted from the termination signal or from the application's
    // quit, before the process ends without waiting any longer.
    static constexpr std::chrono::seconds quitGrace{3};
    // Ends the process `quitGrace` from the first call unless it ended by then: exit status 0 and
    // the run's marker removed, since it is the end the user asked for. Needs
    // quitOnTerminationSignals first (else nothing happens); later calls keep the first
    // deadline. Async-signal-safe; any thread.
    static void endWithinGrace();

    explicit CrashReporter(QString folder, QObject *parent = nullptr);
    ~CrashReporter() override;

    const QString &folder() const { return m_folder; }

    // Turns what an earlier run left (its marker, a signal record, a hang record) into a report
    // file, then writes this run's marker.
    void begin();
    // The clean end of this run: the marker goes.
    void finish();
    // Whether begin() found that the last run ended abnormally.
    bool lastRunEndedAbnormally() const { return m_lastRunAbnormal; }

    // Records fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) of the whole process into
    // this folder. Once per process; later calls only move the record to this folder.
    void installSignalHandlers();
    // SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C) quit the application's event loop on
    // the main thread, so the run ends as cleanly as a Quit: exit status 0, marker removed, no
    // report; and, whatever the main thread and the workers are doing, within `quitGrace` of the
    // signal. Needs the application object; once per process. start() calls it.
    static void quitOnTerminationSignals();

    // Watches the main thread: a stretch of more than `limit` in which its event loop does not come
    // back for events is a hang, recorded with its length. A monitor thread looks every quarter of
    // `limit` (or `every` when given) while the loop is busy and sleeps while it waits for events;
    // where the loop cannot be watched that way, it posts a beat at that pace and a beat answered
    // more than `limit` late is the hang. Main thread only.
    void startWatchdog(std::chrono::milliseconds limit = std::chrono::seconds(2),
                       std::chrono::milliseconds every = std::chrono::milliseconds(0));
    void stopWatchdog();
    // How long the main thread's event loop was kept from taking events at most since the
    // watchdog last started (or since `resetLongestWait`); with beats, give or take one beat.
    // Main thread only.
    std::chrono::milliseconds longestWait() const;
    void resetLongestWait();
    // How many times the monitor thread has looked at the main thread since the watchdog started.
    int looks() const { return m_looks; }

    // The reports that wait in the folder, oldest first.
    std::vector<Report> pendingReports() const;
    // When reports wait and `consent` agrees, posts each to `endpoint`; the files go either way.
    // Nothing is retried and the replies are ignored. Gives how many were sent.
    int postPendingReports(const QUrl &endpoint, const Consent &consent);

    // The consent of the application: a question over `parent` listing the waiting reports,
    // "Send Report" or "Don't Send".
    static Consent askUser(QWidget *parent);

    // The error-report endpoint beside the service's versioned paths; none for an address that
    // is neither https nor plain http to a loopback host.
    static std::optional<QUrl> endpointFor(const QUrl &baseURL);
    static QNetworkRequest request(const QUrl &endpoint);
    static QByteArray body(const Report &report);
    // The first `maxStackCharacters` user-perceived characters.
    static QString cutStack(const QString &stack);
    // The application version, or "?" when none is set.
    static QString version();
    // "File Veskaroon 1.2 crashed: signal 11" / "... crashed: unknown".
    static QString crashMessage(const QString &version, std::optional<int> signal);
    // "File Veskaroon 1.2 stopped responding for 3.2 s".
    static QString hangMessage(const QString &version, std::chrono::milliseconds duration);

    // Writes a report file (whole, under a free name). Thread-safe.
    void writeReport(const Report &report) const;
    // Adds one hang to the single hang report that waits: all hangs not yet sent make one report,
    // with their number and the longest. Main thread.
    void recordHang(std::chrono::milliseconds duration);
    // "File Veskaroon 1.2 stopped responding for 3.2 s" for one hang; "File Veskaroon 1.2 stopped
    // responding 148 times, for up to 3.2 s" for more.
    static QString hangsMessage(const QString &version, std::chrono::milliseconds longest, qint64 count);

signals:
    // A hang the main thread came back from, with its length in milliseconds.
    void hangRecorded(qint64 milliseconds);

private:
    QString markerPath() const;
    QString signalRecordPath() const;
    QString hangRecordPath() const;
    void beat(std::chrono::steady_clock::time_point posted);

    QString m_folder;
    bool m_lastRunAbnormal = false;
    bool m_begun = false;

    // The hang monitor.
    std::chrono::milliseconds m_limit{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastBeat{0};
    std::atomic<bool> m_hangRecorded{false};
    std::chrono::milliseconds m_longestWait{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_looks{0};
    bool m_watchingLoop = false;
    std::thread m_monitor;
    QNetworkAccessManager *m_network = nullptr;
};

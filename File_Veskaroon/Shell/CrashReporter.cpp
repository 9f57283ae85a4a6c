#include "File_Veskaroon/Shell/CrashReporter.h"
#include "File_Veskaroon/AppInfo.h"
#include "File_Veskaroon/Shell/MainLoopWatch.h"

#include "Base/Files.h"
#include "Base/Json.h"
#include "Base/Text.h"
#include "Platform/Paths.h"
#include "ServiceClient/VeskClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

const QString markerName = QStringLiteral("running");
const QString signalRecordName = QStringLiteral("signal.txt");
const QString hangRecordName = QStringLiteral("hang.txt");
// The one report of all hangs not yet sent, and the day's count of sent reports.
const QString hangReportName = QStringLiteral("report-hangs.json");
const QString sentLogName = QStringLiteral("sent.json");
const QString reportPrefix = QStringLiteral("report");
const QString reportSuffix = QStringLiteral(".json");

// ---- The fatal-signal record: everything here is async-signal-safe ---------------------------

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
char g_recordPath[4096];
char g_recordTempPath[4096];
std::atomic<bool> g_handlersInstalled{false};

void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeNumber(int fd, int number)
{
    char digits[16];
    int count = 0;
    unsigned value = number < 0 ? 0u : unsigned(number);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 16);
    char text[16];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    writeAll(fd, text, size_t(count));
}

void onFatalSignal(int signal)
{
    const int savedErrno = errno;
    if (g_recordPath[0] != '\0') {
        const int fd = ::open(g_recordTempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeNumber(fd, signal);
            writeAll(fd, "\n", 1);
            void *frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::fsync(fd);
            ::close(fd);
            ::rename(g_recordTempPath, g_recordPath);
        }
    }
    errno = savedErrno;
    // The handler was reset on entry: the signal now ends the process the ordinary way.
    ::raise(signal);
}

// ---- Quitting on a termination signal ---------------------------------------------------------
//
// A logout, `kill` or Ctrl+C is an ordinary end of the run, not a crash. The handler only writes a
// byte into a pipe (async-signal-safe); the main thread reads it through a socket notifier and
// quits the event loop there, so the state is written and the marker removed as on any quit.

int g_quitPipe[2] = {-1, -1};

// A quit is bounded: a worker inside a library call that never returns (a reader deep in a
// document, a keyring waiting behind its unlock prompt or for a daemon that went away) would keep
// the application object's teardown, which waits for the worker pool, and any destructor joining
// a thread, from ever ending. So the first quit sets an alarm; when it rings the process ends
// there. Nothing is lost that a quit would have kept: state files are written whole as they
// change, the window's place was written when the quit began, and a pond database left in a
// transaction rolls it back at the next open, where the pass resumes as after a kill.
char g_markerPath[4096];
std::atomic<bool> g_deadlineReady{false};
std::atomic<bool> g_deadlineSet{false};

void onQuitDeadline(int)
{
    if (g_markerPath[0] != '\0')
        ::unlink(g_markerPath);
    ::_exit(0);
}

void onQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
    // Set here, not when the main thread reads the pipe: that thread may be the one held up.
    CrashReporter::endWithinGrace();
    errno = savedErrno;
}

void quitNow()
{
    // Windows may be asked first; a loop that did not end (one running before the application's
    // own, a window that kept itself open) is ended again until the application's loop returns.
    QCoreApplication::quit();
    QCoreApplication::exit(0);
    if (auto *app = QCoreApplication::instance())
        QTimer::singleShot(50, app, &quitNow);
}

void copyPath(char *target, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const size_t length = std::min(size_t(bytes.size()), size_t(4095));
    std::memcpy(target, bytes.constData(), length);
    target[length] = '\0';
}

// ---- Report files ------------------------------------------------------------------------------

std::optional<CrashReporter::Report> readReport(const QString &path)
{
    try {
        const auto parsed = Json::parse(Files::readAll(path));
        if (!parsed)
            return std::nullopt;
        const Json::Value &value = *parsed;
        if (!value.is_object() || !value.contains("message") || !value["message"].is_string())
            return std::nullopt;
        CrashReporter::Report report;
        report.message = QString::fromStdString(value["message"].get<std::string>());
        if (value.contains("stack") && value["stack"].is_string())
            report.stack = QString::fromStdString(value["stack"].get<std::string>());
        return report;
    } catch (...) {
        return std::nullopt;
    }
}

QFileInfoList reportFiles(const QString &folder)
{
    QDir dir(folder);
    return dir.entryInfoList({reportPrefix + QStringLiteral("*") + reportSuffix}, QDir::Files,
                             QDir::Time | QDir::Reversed);
}

std::mutex g_monitorMutex;
std::condition_variable g_monitorWake;

} // namespace

QString CrashReporter::defaultFolder()
{
    return Paths::applicationSupport() + QStringLiteral("/Reports");
}

CrashReporter *CrashReporter::start(const QString &folder, QObject *parent)
{
    auto *reporter = new CrashReporter(folder, parent ? parent : QCoreApplication::instance());
    reporter->begin();
    reporter->installSignalHandlers();
    copyPath(g_markerPath, reporter->markerPath());
    quitOnTerminationSignals();
    if (auto *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, reporter, &CrashReporter::finish);
        // A Quit from the window, the tray or the command line: what follows the event loop
        // (windows, models, the worker pool) is given the same grace as after a signal.
        QObject::connect(app, &QCoreApplication::aboutToQuit, reporter, [] { endWithinGrace(); });
    }
    return reporter;
}

void CrashReporter::endWithinGrace()
{
    if (!g_deadlineReady.load() || g_deadlineSet.exchange(true))
        return;
    ::alarm(unsigned(quitGrace.count()));
}

CrashReporter::CrashReporter(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder)) {}

CrashReporter::~CrashReporter()
{
    stopWatchdog();
}

QString CrashReporter::markerPath() const { return QDir(m_folder).filePath(markerName); }
QString CrashReporter::signalRecordPath() const { return QDir(m_folder).filePath(signalRecordName); }
QString CrashReporter::hangRecordPath() const { return QDir(m_folder).filePath(hangRecordName); }

void CrashReporter::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    QDir().mkpath(m_folder);
    const QString version = CrashReporter::version();

    m_lastRunAbnormal = QFileInfo::exists(markerPath());
    // A signal record is kept even without a marker (a crash while quitting).
    if (QFileInfo::exists(signalRecordPath())) {
        QString record;
        try {
            record = QString::fromUtf8(Files::readAll(signalRecordPath()));
        } catch (const Files::FileError &) {
        }
        const qsizetype lineEnd = record.indexOf(QLatin1Char('\n'));
        bool ok = false;
        const int signal = record.left(lineEnd < 0 ? record.size() : lineEnd).trimmed().toInt(&ok);
        writeReport({crashMessage(version, ok ? std::optional<int>(signal) : std::nullopt),
                     lineEnd < 0 ? QString() : record.mid(lineEnd + 1)});
        QFile::remove(signalRecordPath());
        m_lastRunAbnormal = true;
    } else if (QFileInfo::exists(hangRecordPath())) {
        // The run was ended while its main thread did not answer.
        bool ok = false;
        qint64 milliseconds = 0;
        try {
            milliseconds = QString::fromUtf8(Files::readAll(hangRecordPath())).trimmed().toLongLong(&ok);
        } catch (const Files::FileError &) {
        }
        recordHang(std::chrono::milliseconds(ok ? milliseconds : 0));
        m_lastRunAbnormal = true;
    } else if (m_lastRunAbnormal) {
        writeReport({crashMessage(version, std::nullopt), QString()});
    }
    QFile::remove(hangRecordPath());

    Json::Value marker = Json::Value::object();
    marker["pid"] = qint64(QCoreApplication::applicationPid());
    marker["started"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    marker["version"] = version.toStdString();
    try {
        Files::writeAtomically(markerPath(), QByteArray::fromStdString(marker.dump()));
    } catch (const Files::FileError &) {
        // A disk too full for the marker: this run's end is simply not looked at next time.
    }
}

void CrashReporter::finish()
{
    stopWatchdog();
    QFile::remove(hangRecordPath());
    QFile::remove(markerPath());
    m_begun = false;
}

void CrashReporter::installSignalHandlers()
{
    QDir().mkpath(m_folder);
    copyPath(g_recordTempPath, signalRecordPath() + QStringLiteral(".tmp"));
    copyPath(g_recordPath, signalRecordPath());
    if (g_handlersInstalled.exchange(true))
        return;
    // The first call of backtrace loads its helper library; do it now, not in the handler.
    void *frames[4];
    ::backtrace(frames, 4);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
}

void CrashReporter::quitOnTerminationSignals()
{
    auto *app = QCoreApplication::instance();
    if (!app || g_quitPipe[0] >= 0)
        return;
    if (::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_quitPipe[0] = g_quitPipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char bytes[16];
        while (::read(g_quitPipe[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        quitNow();
    });
    struct sigaction deadline {};
    deadline.sa_handler = onQuitDeadline;
    sigemptyset(&deadline.sa_mask);
    ::sigaction(SIGALRM, &deadline, nullptr);
    g_deadlineReady = true;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void CrashReporter::startWatchdog(std::chrono::milliseconds limit, std::chrono::milliseconds every)
{
    if (m_monitor.joinable() || limit.count() <= 0)
        return;
    m_limit = limit;
    m_stop = false;
    m_looks = 0;
    m_longestWait = std::chrono::milliseconds(0);
    m_lastBeat = std::chrono::steady_clock::now().time_since_epoch().count();
    m_watchingLoop = MainLoopWatch::start();
    const auto interval = std::max(every.count() > 0 ? every : limit / 4, std::chrono::milliseconds(1));
    m_monitor = std::thread([this, interval, watching = m_watchingLoop] {
        bool recorded = false;
        while (!m_stop) {
            const auto now = std::chrono::steady_clock::now();
            std::chrono::milliseconds age{0};
            if (watching) {
                age = MainLoopWatch::busyFor(now);
                if (const auto ended = MainLoopWatch::takeLongestEnded(); ended > m_limit) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, ended] {
                            recordHang(ended);
                            emit hangRecorded(qint64(ended.count()));
                        },
                        Qt::QueuedConnection);
                }
            } else if (m_looks > 0) {
                QMetaObject::invokeMethod(this, [this, now] { beat(now); }, Qt::QueuedConnection);
                const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastBeat.load()));
                age = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
            }
            // While the main thread does not answer, the hang's length so far stays on disk, so
            // that a run ended in the middle of it still reports it at the next start.
            if (age > m_limit + interval) {
                try {
                    Files::writeAtomically(hangRecordPath(), QByteArray::number(qint64(age.count())));
                    recorded = true;
                } catch (const Files::FileError &) {
                }
            } else if (recorded) {
                QFile::remove(hangRecordPath());
                recorded = false;
            }
            // Nothing to look at while the loop waits for events.
            if (watching)
                MainLoopWatch::waitForWork([this] { return m_stop.load(); });
            std::unique_lock lock(g_monitorMutex);
            g_monitorWake.wait_for(lock, interval, [this] { return m_stop.load(); });
            ++m_looks;
        }
    });
}

void CrashReporter::stopWatchdog()
{
    if (!m_monitor.joinable())
        return;
    {
        std::lock_guard lock(g_monitorMutex);
        m_stop = true;
    }
    g_monitorWake.notify_all();
    MainLoopWatch::wake();
    m_monitor.join();
    if (m_watchingLoop)
        MainLoopWatch::stop();
}

std::chrono::milliseconds CrashReporter::longestWait() const
{
    return m_watchingLoop ? MainLoopWatch::longest() : m_longestWait;
}

void CrashReporter::resetLongestWait()
{
    if (m_watchingLoop)
        MainLoopWatch::resetLongest();
    m_longestWait = std::chrono::milliseconds(0);
}

void CrashReporter::beat(std::chrono::steady_clock::time_point posted)
{
    const auto now = std::chrono::steady_clock::now();
    m_longestWait = std::max(m_longestWait, std::chrono::duration_cast<std::chrono::milliseconds>(now - posted));
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastBeat.exchange(now.time_since_epoch().count())));
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
    if (gap <= m_limit)
        return;
    recordHang(gap);
    emit hangRecorded(qint64(gap.count()));
}

void CrashReporter::recordHang(std::chrono::milliseconds duration)
{
    const QString path = QDir(m_folder).filePath(hangReportName);
    qint64 count = 0;
    qint64 longest = 0;
    if (QFileInfo::exists(path)) {
        try {
            const Json::Value earlier = Json::parseOrThrow(Files::readAll(path).toStdString());
            count = earlier.value("count", qint64(0));
            longest = earlier.value("longest", qint64(0));
        } catch (...) {
            // An unreadable summary starts again.
        }
    }
    count = std::max<qint64>(count, 0) + 1;
    longest = std::max<qint64>(longest, duration.count());
    Json::Value value = Json::Value::object();
    value["message"] = hangsMessage(version(), std::chrono::milliseconds(longest), count).toStdString();
    value["stack"] = std::string();
    value["count"] = count;
    value["longest"] = longest;
    try {
        QDir().mkpath(m_folder);
        Files::writeAtomically(path, QByteArray::fromStdString(value.dump()));
    } catch (const Files::FileError &) {
    }
}

void CrashReporter::writeReport(const Report &report) const
{
    Json::Value value = Json::Value::object();
    value["message"] = report.message.toStdString();
    value["stack"] = cutStack(report.stack).toStdString();
    QDir().mkpath(m_folder);
    Files::writeUnderFreeName(m_folder, reportPrefix + reportSuffix, QByteArray::fromStdString(value.dump()));
}

std::vector<CrashReporter::Report> CrashReporter::pendingReports() const
{
    std::vector<Report> reports;
    for (const QFileInfo &file : reportFiles(m_folder)) {
        if (auto report = readReport(file.absoluteFilePath()))
            reports.push_back(std::move(*report));
    }
    return reports;
}

int CrashReporter::postPendingReports(const QUrl &endpoint, const Consent &consent)
{
    const QFileInfoList files = reportFiles(m_folder);
    if (files.isEmpty())
        return 0;
    std::vector<Report> reports = pendingReports();
    // A few a day at most: the oldest go, the rest are dropped without asking.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString logPath = QDir(m_folder).filePath(sentLogName);
    qint64 sentToday = 0;
    try {
        if (QFileInfo::exists(logPath)) {
            const Json::Value log = Json::parseOrThrow(Files::readAll(logPath).toStdString());
            if (QString::fromStdString(log.value("day", std::string())) == today)
                sentToday = log.value("count", qint64(0));
        }
    } catch (...) {
    }
    const auto allowed = std::size_t(std::clamp<qint64>(maxReportsPerDay - sentToday, 0, maxReportsPerDay));
    if (reports.size() > allowed)
        reports.resize(allowed);
    const bool agreed = !reports.empty() && consent && consent(reports);
    int sent = 0;
    if (agreed && endpoint.isValid()) {
        if (!m_network)
            m_network = new QNetworkAccessManager(const_cast<CrashReporter *>(this));
        for (const Report &report : reports) {
            QNetworkReply *reply = m_network->post(request(endpoint), body(report));
            // Fired and forgotten: the reply and any failure are ignored.
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            ++sent;
        }
        Json::Value log = Json::Value::object();
        log["day"] = today.toStdString();
        log["count"] = sentToday + sent;
        try {
            Files::writeAtomically(logPath, QByteArray::fromStdString(log.dump()));
        } catch (const Files::FileError &) {
        }
    }
    for (const QFileInfo &file : files)
        QFile::remove(file.absoluteFilePath());
    return sent;
}

CrashReporter::Consent CrashReporter::askUser(QWidget *parent)
{
    QPointer<QWidget> guarded(parent);
    return [guarded](const std::vector<Report> &reports) {
        QMessageBox box(guarded);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("File Veskaroon"));
        box.setTextFormat(Qt::PlainText);
        box.setText(QStringLiteral("File Veskaroon stopped unexpectedly or stopped responding. Send a report to help "
                                   "fix it?"));
        box.setInformativeText(QStringLiteral("The report holds what happened and where in the program, nothing "
                                              "from your files."));
        QStringList details;
        for (const Report &report : reports)
            details << report.message + QLatin1Char('\n') + cutStack(report.stack);
        box.setDetailedText(details.join(QStringLiteral("\n\n")));
        QPushButton *send = box.addButton(QStringLiteral("Send Report"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Don't Send"), QMessageBox::RejectRole);
        box.setDefaultButton(send);
        box.exec();
        return box.clickedButton() == send;
    };
}

std::optional<QUrl> CrashReporter::endpointFor(const QUrl &baseURL)
{
    try {
        return VeskClient::serviceURL(baseURL, "api/errors");
    } catch (...) {
        return std::nullopt;
    }
}

QNetworkRequest CrashReporter::request(const QUrl &endpoint)
{
    QNetworkRequest request(endpoint);
    request.setTransferTimeout(60000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("user-agent", userAgent);
    return request;
}

QByteArray CrashReporter::body(const Report &report)
{
    Json::Value value = Json::Value::object();
    value["message"] = report.message.toStdString();
    value["stack"] = cutStack(report.stack).toStdString();
    value["route"] = route.toStdString();
    try {
        return QByteArray::fromStdString(value.dump());
    } catch (const std::exception &) {
        return {};
    }
}

QString CrashReporter::cutStack(const QString &stack)
{
    if (stack.size() <= maxStackCharacters)
        return stack;
    const QList<qsizetype> boundaries = Text::characterBoundaries(stack);
    if (boundaries.size() - 1 <= maxStackCharacters)
        return stack;
    return stack.left(boundaries[maxStackCharacters]);
}

QString CrashReporter::version()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

namespace {

// What a report and the prompt that offers it call the program: its own name, then the version.
QString productName()
{
    return AppInfo::name + QLatin1Char(' ');
}

} // namespace

QString CrashReporter::crashMessage(const QString &version, std::optional<int> signal)
{
    const QString details = signal ? QStringLiteral("signal ") + QString::number(*signal) : QStringLiteral("unknown");
    return productName() + version + QStringLiteral(" crashed: ") + details;
}

QString CrashReporter::hangsMessage(const QString &version, std::chrono::milliseconds longest, qint64 count)
{
    if (count <= 1)
        return hangMessage(version, longest);
    const QString seconds = QString::number(double(longest.count()) / 1000.0, 'g', 6);
    return productName() + version + QStringLiteral(" stopped responding ") + QString::number(count)
        + QStringLiteral(" times, for up to ") + seconds + QStringLiteral(" s");
}

QString CrashReporter::hangMessage(const QString &version, std::chrono::milliseconds duration)
{
    const QString seconds = QString::number(double(duration.count()) / 1000.0, 'g', 6);
    return productName() + version + QStringLiteral(" stopped responding for ") + seconds + QStringLiteral(" s");
}

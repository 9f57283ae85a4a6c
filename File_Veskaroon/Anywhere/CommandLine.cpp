#include "File_Veskaroon/Anywhere/CommandLine.h"

#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace CommandLine {

namespace {

const QString program = QStringLiteral("file-veskaroon");

QString prefixed(const QString &line) { return program + QStringLiteral(": ") + line; }

QString filesText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// The interface method of an operation set and its arguments besides the paths.
struct Method {
    QString name;
    QVariantList leading;
    QVariantList trailing = {};
};

Method methodFor(const OperationSet &operations, bool reveal, bool fromFileManager)
{
    if (reveal || fromFileManager) {
        QStringList raw;
        for (Operation op : operations)
            raw << op.rawValue();
        QVariantMap options;
        if (reveal)
            options.insert(QStringLiteral("reveal"), true);
        if (fromFileManager)
            options.insert(QStringLiteral("file-manager"), true);
        return {QStringLiteral("Run"), {raw}, {QVariant(options)}};
    }
    if (operations == OperationSet{Operation::piiRedact})
        return {QStringLiteral("RedactFiles"), {}};
    if (operations == OperationSet{Operation::summarise})
        return {QStringLiteral("SummariseFiles"), {}};
    if (operations == OperationSet{Operation::piiDetect})
        return {QStringLiteral("SniffFiles"), {}};
    if (operations == OperationSet{Operation::extract})
        return {QStringLiteral("ExtractFiles"), {}};
    if (operations == OperationSet{Operation::piiRedact, Operation::share})
        return {QStringLiteral("ShareFiles"), {}};
    QStringList raw;
    for (Operation op : operations)
        raw << op.rawValue();
    return {QStringLiteral("RunOperations"), {raw}};
}

QString unreachable(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("File Veskaroon is not running and could not be started.");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("File Veskaroon did not answer in time.");
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("There is no session bus to reach File Veskaroon.");
    return reply.errorMessage().isEmpty() ? name : reply.errorMessage();
}

bool isNoAnswer(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

// Whether nobody holds `service` on the bus now; false when the bus cannot say.
QCoro::Task<bool> hasNoOwner(QDBusConnection bus, QString service)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({service});
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(ask, 5000));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage answer = watcher->reply();
    co_return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().value(0).toBool();
}

const QString quitBeforeAnswering = QStringLiteral("File Veskaroon quit before it answered.");

// The toolkit's options, as the application object and its platform plugins take them.
const QStringList &toolkitOptionsWithValue()
{
    static const QStringList names{
        QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),     QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"), QStringLiteral("session"),           QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("geometry"),   QStringLiteral("title"),              QStringLiteral("icon"),
    };
    return names;
}

const QStringList &toolkitFlags()
{
    static const QStringList names{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("testability"),
                                   QStringLiteral("nograb"),  QStringLiteral("dograb"),      QStringLiteral("sync")};
    return names;
}

// The option's name without its dashes ("-style=x" and "--style" give "style"); empty when the
// argument is no toolkit-style option.
QString toolkitName(const QString &argument, bool &hasValue)
{
    hasValue = false;
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") || argument == QLatin1String("--"))
        return {};
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        hasValue = true;
        name.truncate(equals);
    }
    return name;
}

} // namespace

Arguments splitArguments(const QStringList &arguments)
{
    Arguments parted;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            parted.command += arguments.mid(i);
            break;
        }
        bool hasValue = false;
        const QString name = toolkitName(argument, hasValue);
        if (toolkitOptionsWithValue().contains(name)) {
            parted.toolkit << argument;
            // The value is the next argument, whatever it looks like, as the toolkit takes it.
            if (!hasValue && i + 1 < arguments.size())
                parted.toolkit << arguments[++i];
        } else if ((!hasValue && toolkitFlags().contains(name)) || (hasValue && name == QLatin1String("qmljsdebugger"))) {
            parted.toolkit << argument;
        } else {
            parted.command << argument;
        }
    }
    return parted;
}

QString usage()
{
    return QStringLiteral(
        "Usage: file-veskaroon [FILE…] [filevesk://inbox]\n"
        "       file-veskaroon --redact|--summarise|--sniff|--extract|--share [--reveal] FILE…\n"
        "       file-veskaroon --redact-text < TEXT\n"
        "       file-veskaroon --add-files | --redact-clipboard | --show-panel\n"
        "       file-veskaroon --help | --version\n"
        "\n"
        "Without options, the files join the batch in the main window.\n"
        "\n"
        "Runs in the running File Veskaroon (started when needed) and prints what it made:\n"
        "  --redact FILE…     redacted copies; prints the written files, one a line\n"
        "  --summarise FILE…  summaries, written as NAME.summary.md files; prints the summaries\n"
        "  --sniff FILE…      personal-data reports; prints the written files\n"
        "  --extract FILE…    the documents' text; prints the written files\n"
        "  --share FILE…      redacted copies shared as links, after you agree in the application;\n"
        "                     prints the links, one a line\n"
        "  --redact-text      redacts the text read from standard input and prints it\n"
        "  --reveal           shows the files written in the file manager when the run ends\n"
        "                     (otherwise the run's notification offers “Show in Files”)\n"
        "  --from-file-manager  for the file managers' actions: while you are signed out,\n"
        "                     File Veskaroon comes forward on its sign-in screen\n"
        "\n"
        "Other commands:\n"
        "  --add-files        opens the file chooser of the main window\n"
        "  --redact-clipboard redacts the clipboard's text in place\n"
        "  --show-panel       opens the quick panel (the one of the tray icon)\n"
        "  --help             shows this text\n"
        "  --version          shows the version\n"
        "\n"
        "The files are written into the folder chosen in Settings › Anywhere. What was done, or why\n"
        "not, is written to standard error, with each file that was skipped or failed and why. Exit\n"
        "status: 0 on success, 1 when the run failed or did nothing or File Veskaroon could not be\n"
        "reached, 2 when the command line was wrong (then nothing is done).\n"
        "You must be signed in to File Veskaroon.");
}

Plan plan(const QStringList &arguments, const QString &workingFolder)
{
    Plan result;
    QStringList rest;
    bool optionsEnded = false;
    bool redactText = false;
    bool reveal = false;
    bool fromFileManager = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            result.action = Action::help;
            return result;
        }
        if (!optionsEnded && argument == QLatin1String("--version")) {
            result.action = Action::version;
            return result;
        }
        if (!optionsEnded && argument == QLatin1String("--redact-text"))
            redactText = true;
        else if (!optionsEnded && argument == QLatin1String("--reveal"))
            reveal = true;
        else if (!optionsEnded && argument == QLatin1String("--from-file-manager"))
            fromFileManager = true;
        else
            rest << argument;
    }

    result.request = Inbox::parseArguments(workingFolder.isEmpty() ? rest : Inbox::absoluteArguments(rest, workingFolder));
    const Inbox::LaunchRequest &request = result.request;
    if (!request.refused.isEmpty()) {
        result.action = Action::refuse;
        result.reasons = request.refused;
        return result;
    }
    const bool anythingElse = !request.files.isEmpty() || request.inboxURLs > 0 || !request.commands.empty();
    if (redactText) {
        if (anythingElse || !request.operations.empty()) {
            result.action = Action::refuse;
            result.reasons << QStringLiteral("--redact-text reads standard input and takes no other arguments");
            return result;
        }
        result.action = Action::redactText;
        return result;
    }
    if ((reveal || fromFileManager) && request.operations.empty()) {
        result.action = Action::refuse;
        result.reasons << QStringLiteral("--reveal and --from-file-manager go with --redact, --summarise, --sniff, --extract or --share");
        return result;
    }
    result.reveal = reveal;
    result.fromFileManager = fromFileManager;
    if (request.operations.empty())
        return result;
    if (request.files.isEmpty()) {
        result.action = Action::refuse;
        result.reasons << Anywhere::runTitle(request.operations) + QStringLiteral(": no files given");
    } else if (request.inboxURLs > 0 || !request.commands.empty()) {
        result.action = Action::refuse;
        result.reasons << QStringLiteral("the options --redact, --summarise, --sniff, --extract and --share take files only");
    } else {
        result.action = Action::run;
    }
    return result;
}

Start start(const QStringList &arguments, const QString &workingFolder)
{
    Arguments parted = splitArguments(arguments);
    Start result;
    result.plan = plan(parted.command, workingFolder);
    result.handOver = Inbox::absoluteArguments(parted.command, workingFolder);
    result.toolkit = std::move(parted.toolkit);
    return result;
}

Outcome answer(const Plan &plan)
{
    Outcome outcome;
    switch (plan.action) {
    case Action::help:
        outcome.out << usage();
        break;
    case Action::version:
        outcome.out << program + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        break;
    case Action::refuse:
        for (const QString &reason : plan.reasons)
            outcome.err << prefixed(reason);
        outcome.err << QStringLiteral("Nothing was done. Try “file-veskaroon --help”.");
        outcome.status = 2;
        break;
    default:
        break;
    }
    return outcome;
}

QCoro::Task<Outcome> call(Plan plan, QString input, QDBusConnection bus, QString service, std::chrono::milliseconds limit)
{
    Outcome outcome;
    if (!bus.isConnected()) {
        outcome.status = 1;
        outcome.err << prefixed(QStringLiteral("There is no session bus to reach File Veskaroon."));
        co_return outcome;
    }
    QDBusMessage message;
    QString title;
    if (plan.action == Action::redactText) {
        message = QDBusMessage::createMethodCall(service, AnywhereBus::objectPath, AnywhereBus::interfaceName,
                                                 QStringLiteral("RedactText"));
        message.setArguments({input});
        title = QStringLiteral("Redact Text");
    } else {
        const Method method = methodFor(plan.request.operations, plan.reveal, plan.fromFileManager);
        QStringList paths;
        for (const QUrl &file : plan.request.files)
            paths << file.toLocalFile();
        message = QDBusMessage::createMethodCall(service, AnywhereBus::objectPath, AnywhereBus::interfaceName, method.name);
        QVariantList arguments = method.leading;
        arguments << paths;
        arguments += method.trailing;
        message.setArguments(arguments);
        title = Anywhere::runTitle(plan.request.operations);
    }

    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, int(std::min<qint64>(limit.count(), INT_MAX))));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        outcome.status = 1;
        if (isNoAnswer(reply)) {
            // No answer came: either the application is still at it, or it ended (a signal, a
            // crash, a quit) and the bus gave up on it. Which one, the bus tells: an application
            // that ended holds its name no more.
            const bool gone = co_await hasNoOwner(bus, service);
            outcome.err << prefixed(gone ? quitBeforeAnswering : unreachable(reply));
            co_return outcome;
        }
        if (reply.errorName() != AnywhereBus::failedError) {
            outcome.err << prefixed(unreachable(reply));
            co_return outcome;
        }
        // A run that did nothing gives every skip and failure, one a line.
        for (const QString &line : reply.errorMessage().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            outcome.err << prefixed(line);
        co_return outcome;
    }
    const QVariant value = reply.arguments().value(0);
    if (plan.action == Action::redactText) {
        // The text as it came: a script pipes it on, and a line end would change it.
        outcome.out << value.toString();
        outcome.asIs = true;
        outcome.err << prefixed(QStringLiteral("Redact Text finished."));
        co_return outcome;
    }
    if (value.metaType() == QMetaType::fromType<QStringList>())
        outcome.out = value.toStringList();
    else if (!value.toString().isEmpty())
        outcome.out << value.toString();
    const QStringList problems = reply.arguments().value(1).toStringList();
    for (const QString &problem : problems)
        outcome.err << prefixed(problem);
    const QString files = filesText(plan.request.files.size());
    if (outcome.out.isEmpty() && !problems.isEmpty()) {
        outcome.status = 1;
        outcome.err << prefixed(title + QStringLiteral(" did nothing with ") + files + QLatin1Char('.'));
    } else if (!problems.isEmpty()) {
        outcome.err << prefixed(title + QStringLiteral(" finished, except for the files listed above."));
    } else if (outcome.out.isEmpty()) {
        outcome.err << prefixed(title + QStringLiteral(" finished on ") + files + QStringLiteral("; nothing came of it to print."));
    } else {
        outcome.err << prefixed(title + QStringLiteral(" finished on ") + files + QLatin1Char('.'));
    }
    co_return outcome;
}

QString handedOver(const Inbox::LaunchRequest &request)
{
    QStringList parts;
    if (!request.files.isEmpty())
        // Only handed over: the batch leaves out files it already holds.
        parts << QStringLiteral("was handed ") + filesText(request.files.size()) + QStringLiteral(" for the batch");
    if (request.inboxURLs > 0)
        parts << QStringLiteral("took in the received files");
    for (const auto command : request.commands) {
        if (command == Inbox::LaunchRequest::Command::addFiles && request.files.isEmpty())
            parts << QStringLiteral("opened the file chooser");
        else if (command == Inbox::LaunchRequest::Command::redactClipboard)
            parts << QStringLiteral("is redacting the clipboard");
        else if (command == Inbox::LaunchRequest::Command::showPanel)
            parts << QStringLiteral("opened its quick panel");
    }
    if (parts.isEmpty())
        parts << QStringLiteral("came forward");
    return prefixed(QStringLiteral("File Veskaroon ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

QByteArray outBytes(const Outcome &outcome)
{
    if (outcome.asIs)
        return outcome.out.join(QString()).toLocal8Bit();
    QByteArray bytes;
    for (const QString &line : outcome.out)
        bytes += line.toLocal8Bit() + '\n';
    return bytes;
}

QByteArray errBytes(const Outcome &outcome)
{
    QByteArray bytes;
    for (const QString &line : outcome.err)
        bytes += line.toLocal8Bit() + '\n';
    return bytes;
}

int print(const Outcome &outcome)
{
    const QByteArray out = outBytes(outcome);
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
    const QByteArray err = errBytes(outcome);
    std::fwrite(err.constData(), 1, std::size_t(err.size()), stderr);
    std::fflush(stderr);
    return outcome.status;
}

} // namespace CommandLine

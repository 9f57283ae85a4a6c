#include "File_Veskaroon/Anywhere/Anywhere.h"
#include "File_Veskaroon/Anywhere/AnywhereBus.h"
#include "File_Veskaroon/Anywhere/AnywhereSettings.h"
#include "File_Veskaroon/Anywhere/CommandLine.h"
#include "File_Veskaroon/Anywhere/FileManagerActions.h"
#include "File_Veskaroon/Anywhere/OutsideCommands.h"
#include "File_Veskaroon/Shell/SingleInstance.h"

#include "AppModelFixture.h"
#include "Base/Async.h"
#include "Base/Files.h"
#include "VeskCore/FolderBookmarks.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDataStream>
#include <QLocalSocket>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QDBusReply>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace outside_commands_test {

using appmodel_test::patience;

// ---- the service, as far as these runs reach it ------------------------------------------------------

QStringList uploadedNames(const QByteArray &body)
{
    static const QRegularExpression name(QStringLiteral("filename=\"([^\"]*)\""));
    QStringList names;
    for (auto match = name.globalMatch(QString::fromUtf8(body)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

QByteArray resultsFor(const QStringList &names, const QByteArray &fields)
{
    QByteArrayList results;
    for (const QString &n : names)
        results << R"({"filename":")" + n.toUtf8() + R"(","success":true,)" + fields + "}";
    return R"({"results":[)" + results.join(',') + "]}";
}

// ---- the question ---------------------------------------------------------------------------------------

QMessageBox *openQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

bool anyQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(widget))
            return true;
    return false;
}

QPushButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == text)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

// The arguments of a desktop-entry Exec value (key-file escapes already undone): words apart by
// spaces, double quotes around words with reserved characters, a backslash before `"`, `` ` ``,
// `$` and `\` inside them.
QStringList execArguments(const QString &exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inWord = true;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// ---- every road in ----------------------------------------------------------------------------------

enum class Road {
    bus,                 // a call on the session bus, as a script or the desktop makes it
    socket,              // a message on the instance socket, in the form a start hands over
    start,               // a second start: file-veskaroon --share memo.txt …
    startToolkitFirst,   // file-veskaroon -platform offscreen --style=fusion --share memo.txt …
    startToolkitBetween, // file-veskaroon --share -style fusion memo.txt --platform=offscreen -reverse …
    desktopAction,       // the file manager's action, its Exec line with the selected files
};

const char *nameOf(Road road)
{
    switch (road) {
    case Road::bus:
        return "bus";
    case Road::socket:
        return "socket";
    case Road::start:
        return "start";
    case Road::startToolkitFirst:
        return "start with toolkit options first";
    case Road::startToolkitBetween:
        return "start with toolkit options among the files";
    case Road::desktopAction:
        return "desktop action";
    }
    return "?";
}

enum class Answer { share, cancel, escape, none };

// What the program that asked got back: a call's reply or error, a start's printed lines and
// status; a hand-over gets only its acknowledgement.
struct Got {
    int status = 0;
    QStringList out;
    QStringList err;
};

QCoro::Task<void> keepOutcome(QCoro::Task<CommandLine::Outcome> call, std::shared_ptr<std::optional<Got>> into)
{
    const CommandLine::Outcome outcome = co_await std::move(call);
    *into = Got{outcome.status, outcome.out, outcome.err};
}

class OutsideCommandsTest : public appmodel_test::AppModelFixture {
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        server.setHandler([this](const RecordedRequest &request) { return answer(request); });
        makeModel(QStringLiteral("device-key"));
        Async::syncWait(model->start());
        ASSERT_TRUE(signedIn());

        ASSERT_TRUE(QDir(dir.path()).mkpath("files"));
        for (const QString &name : fileNames)
            Files::writeAtomically(QDir(files).filePath(name), "Ann Smith rang about the budget.");
        settings = std::make_unique<AnywhereSettings>(model->settings());
        settings->setDestinationBookmark(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("results"))));
        Anywhere::Parts parts = Anywhere::partsFor(*model, *settings);
        parts.reveal = [this](const QList<QUrl> &shown) { revealed << shown; };
        anywhere = std::make_unique<Anywhere>(std::move(parts));

        Inbox::LaunchHandlers handlers;
        handlers.addToBatch = [this](const QList<QUrl> &urls) { batched << urls; };
        handlers.activate = [this] { ++activations; };
        commands = std::make_unique<OutsideCommands>(*anywhere, handlers);
        bus = std::make_unique<AnywhereBus>(*commands);
        // The object only: the well-known name may belong to a running application.
        ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus(), false));
        instance = std::make_unique<SingleInstance>();
        instance->setCheck(&OutsideCommands::refusal);
        ASSERT_EQ(instance->claim(socketPath, {}), SingleInstance::Role::primary);
        QObject::connect(instance.get(), &SingleInstance::received, commands.get(),
                         [this](const QStringList &arguments) { commands->take(arguments); });
        QGuiApplication::clipboard()->setText("kept");
    }

    void TearDown() override
    {
        if (bus)
            QDBusConnection::sessionBus().unregisterObject(AnywhereBus::objectPath);
        QDBusConnection::disconnectFromBus("outside-caller");
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(widget))
                delete widget;
        instance.reset();
        bus.reset();
        commands.reset();
        anywhere.reset();
        QLocale::setDefault(QLocale::system());
        AppModelFixture::TearDown();
    }

    ScriptedReply answer(const RecordedRequest &request)
    {
        const QByteArray route = request.method + ' ' + request.target;
        if (route.startsWith("POST /api/v1/pii/redact?"))
            return ScriptedReply::json(200, resultsFor(uploadedNames(request.body),
                                                       R"("redacted_content":"W1BlcnNvbl0gcmFuZy4=","original_format":"txt","redactions_count":1)"));
        if (route.startsWith("POST /api/v1/documents/extract"))
            return ScriptedReply::json(200, resultsFor(uploadedNames(request.body), R"("content":"The memo's text.")"));
        if (route == "POST /api/v1/documents") {
            const QByteArray id = "doc-" + QByteArray::number(++stored);
            return ScriptedReply::json(200, R"({"id":")" + id + R"(","filename":"a.txt","content_type":"text/plain",
                "size_bytes":4,"sha256":"ff","created_at":"2024-03-05T10:20:30Z"})");
        }
        if (route.startsWith("POST /api/v1/documents/") && route.endsWith("/shares")) {
            const QByteArray id = route.mid(QByteArray("POST /api/v1/documents/").size()).chopped(QByteArray("/shares").size());
            return ScriptedReply::json(200, R"({"id":"s-)" + id + R"(","document_id":")" + id + R"(",
                "created_at":"2024-03-05T10:20:30Z","expires_at":"2024-03-06T10:20:30Z","download_count":0,
                "url":"https://vesk.test/s/)" + id + R"(","max_downloads":null})");
        }
        if (route == "GET /api/v1/account")
            return ScriptedReply::json(200, appmodel_test::accountReply);
        if (route == "GET /api/v1/jobs")
            return ScriptedReply::json(200, "[]");
        return ScriptedReply::json(404, "{}");
    }

    // The requests that carry something to the service (the paths; the warm-up call carries nothing).
    QStringList uploads() const
    {
        QStringList routes;
        for (const RecordedRequest &r : server.requests()) {
            const QString path = QString::fromUtf8(r.target).section(QLatin1Char('?'), 0, 0);
            if (r.method == "POST" && path != QLatin1String("/api/v1/worker/wake"))
                routes << path;
        }
        return routes;
    }

    QStringList absolutePaths() const
    {
        QStringList paths;
        for (const QString &name : fileNames)
            paths << QDir(files).filePath(name);
        return paths;
    }

    // The action of the file managers' service menu that carries `option`, with the files selected.
    QStringList desktopActionArguments(const QString &option)
    {
        const QString data = dir.filePath("data");
        EXPECT_TRUE(FileManagerActions::add(data, "/usr/bin/file-veskaroon").failures.isEmpty());
        QFile menu(FileManagerActions::paths(data).value(0));
        EXPECT_TRUE(menu.open(QIODevice::ReadOnly));
        const QString id = option.mid(2);
        bool inAction = false;
        for (const QString &line : QString::fromUtf8(menu.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('[')))
                inAction = line == QStringLiteral("[Desktop Action ") + id + QLatin1Char(']');
            if (!inAction || !line.startsWith(QLatin1String("Exec=")))
                continue;
            QStringList words = execArguments(line.mid(5).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
            words.removeFirst(); // the program
            qsizetype field = words.indexOf(QStringLiteral("%F"));
            EXPECT_GE(field, 0);
            words.removeAt(field);
            for (const QString &path : absolutePaths())
                words.insert(field++, path);
            return words;
        }
        ADD_FAILURE() << "no action for " << option.toStdString();
        return {};
    }

    // Asks for `option` on the two files by `road`; what the asker got, once it has it.
    std::shared_ptr<std::optional<Got>> ask(Road road, const QString &option)
    {
        auto got = std::make_shared<std::optional<Got>>();
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "outside-caller");
        const QString app = QDBusConnection::sessionBus().baseService();
        if (road == Road::bus) {
            const QString method = option == "--share" ? "ShareFiles" : option == "--redact" ? "RedactFiles" : "ExtractFiles";
            QDBusMessage message =
                QDBusMessage::createMethodCall(app, AnywhereBus::objectPath, AnywhereBus::interfaceName, method);
            message.setArguments({absolutePaths()});
            auto *watcher = new QDBusPendingCallWatcher(caller.asyncCall(message, patience), commands.get());
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [got, watcher] {
                const QDBusMessage reply = watcher->reply();
                *got = reply.type() == QDBusMessage::ReplyMessage ? Got{0, reply.arguments().value(0).toStringList(), {}}
                                                                   : Got{1, {}, {reply.errorMessage()}};
                watcher->deleteLater();
            });
            return got;
        }
        if (road == Road::socket) {
            SingleInstance later;
            EXPECT_EQ(later.claim(socketPath, QStringList{option} + absolutePaths()), SingleInstance::Role::handedOver);
            *got = Got{};
            return got;
        }

        QStringList arguments;
        QString folder = files; // relative names are taken in the folder the start was made in
        switch (road) {
        case Road::start:
            arguments = QStringList{option} + fileNames;
            break;
        case Road::startToolkitFirst:
            arguments = QStringList{"-platform", "offscreen", "--style=fusion", option} + fileNames;
            break;
        case Road::startToolkitBetween:
            arguments = {option, "-style", "fusion", fileNames[0], "--platform=offscreen", "-reverse", fileNames[1]};
            break;
        default:
            arguments = desktopActionArguments(option);
            folder = dir.filePath("results");
            break;
        }
        // As the program's entry carries out a start: runs are called over the bus, anything else is
        // handed to the running instance.
        const CommandLine::Start start = CommandLine::start(arguments, folder);
        if (start.plan.action == CommandLine::Action::run) {
            Async::detach(keepOutcome(CommandLine::call(start.plan, {}, caller, app), got));
        } else {
            SingleInstance later;
            EXPECT_EQ(later.claim(socketPath, start.handOver), SingleInstance::Role::handedOver);
            *got = Got{2, {}, {QStringLiteral("handed over")}};
        }
        return got;
    }

    const QStringList fileNames{"memo.txt", "budget notes.txt"};
    QString files = dir.filePath("files");
    QString socketPath = dir.filePath("run/file-veskaroon/instance.socket");
    std::unique_ptr<AnywhereSettings> settings;
    std::unique_ptr<Anywhere> anywhere;
    std::unique_ptr<OutsideCommands> commands;
    std::unique_ptr<AnywhereBus> bus;
    std::unique_ptr<SingleInstance> instance;
    QList<QUrl> batched;
    QList<QUrl> revealed;
    int activations = 0;
    int stored = 0;
};

TEST_F(OutsideCommandsTest, EveryRoadAsksBeforeAShareAndRunsTheRestAsItWas)
{
    const QString declined = Anywhere::shareDeclined();
    struct Case {
        Road road;
        QString option;
        Answer answer;
    };
    std::vector<Case> cases;
    for (Road road : {Road::bus, Road::socket, Road::start, Road::startToolkitFirst, Road::startToolkitBetween,
                      Road::desktopAction}) {
        cases.push_back({road, "--share", Answer::share});
        cases.push_back({road, "--share", Answer::cancel});
        cases.push_back({road, "--share", Answer::escape});
        cases.push_back({road, "--redact", Answer::none});
        cases.push_back({road, "--extract", Answer::none});
    }

    for (const Case &c : cases) {
        const char *answers[] = {"Share", "Cancel", "Escape", "no question"};
        SCOPED_TRACE(std::string(nameOf(c.road)) + " " + c.option.toStdString() + ", " + answers[int(c.answer)]);
        const std::size_t postsBefore = notifier->posts.size();
        QGuiApplication::clipboard()->setText("kept");
        const QStringList uploadsBefore = uploads();

        const auto got = ask(c.road, c.option);
        if (c.answer != Answer::none) {
            // The question comes first, names the files, and nothing has gone to the service yet.
            ASSERT_TRUE(QTest::qWaitFor([] { return openQuestion() != nullptr; }, patience));
            QPointer<QMessageBox> box = openQuestion();
            EXPECT_EQ(box->text(), "Share 2 files as links?\n\n“memo.txt” and “budget notes.txt”");
            EXPECT_EQ(uploads(), uploadsBefore);
            EXPECT_FALSE(got->has_value() && c.road != Road::socket);
            if (c.answer == Answer::share)
                QTest::mouseClick(buttonOf(box, "Share"), Qt::LeftButton);
            else if (c.answer == Answer::cancel)
                QTest::mouseClick(buttonOf(box, "Cancel"), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
            // Gone once the run has its answer.
            ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, patience));
        }
        if (c.road == Road::socket && (c.answer == Answer::share || c.answer == Answer::none)) {
            // A hand-over's caller has gone; the run ends with its notification.
            ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->posts.size() > postsBefore; }, patience));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return got->has_value(); }, patience));
        EXPECT_FALSE(anyQuestion() && c.answer == Answer::none);

        const QStringList sent = uploads().mid(uploadsBefore.size());
        const Got &answer = **got;
        const bool printed = c.road != Road::socket;
        if (c.answer == Answer::cancel || c.answer == Answer::escape) {
            EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
            EXPECT_EQ(notifier->posts.size(), postsBefore);
            if (c.road == Road::bus) {
                EXPECT_EQ(answer.err, QStringList{declined});
            } else if (printed) {
                EXPECT_EQ(answer.err, QStringList{"file-veskaroon: " + declined});
            }
            EXPECT_EQ(answer.status, printed ? 1 : 0);
            continue;
        }

        EXPECT_EQ(answer.status, 0) << answer.err.join(" ").toStdString();
        if (c.option == "--share") {
            EXPECT_EQ(sent.count("/api/v1/pii/redact"), 1) << sent.join(", ").toStdString();
            EXPECT_EQ(sent.count("/api/v1/documents"), 2);
            EXPECT_EQ(sent.filter(QRegularExpression("^/api/v1/documents/doc-\\d+/shares$")).size(), 2);
            const QStringList links = QGuiApplication::clipboard()->text().split('\n');
            EXPECT_EQ(links.size(), 2);
            for (const QString &link : links) {
                EXPECT_TRUE(link.startsWith("https://vesk.test/s/doc-")) << link.toStdString();
            }
            if (printed) {
                EXPECT_EQ(answer.out, links);
            }
        } else {
            EXPECT_EQ(sent, QStringList{c.option == "--redact" ? "/api/v1/pii/redact" : "/api/v1/documents/extract"});
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
            if (printed) {
                ASSERT_EQ(answer.out.size(), 2);
                for (const QString &path : answer.out) {
                    EXPECT_TRUE(QFileInfo(path).isFile() && path.startsWith(dir.filePath("results"))) << path.toStdString();
                }
            }
        }
        if (printed && c.road != Road::bus) {
            EXPECT_EQ(answer.err.value(0).startsWith("file-veskaroon: "), true);
        }
        EXPECT_TRUE(batched.isEmpty());
    }
}

TEST(OutsideCommandsTexts, TheQuestionNamesTheFirstFilesAndCountsTheRest)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto urls = [](QStringList names) {
        QList<QUrl> list;
        for (const QString &name : names)
            list << QUrl::fromLocalFile("/home/ann/" + name);
        return list;
    };
    struct Case {
        QStringList names;
        QString text;
    };
    const std::vector<Case> cases{
        {{"a.pdf"}, "“a.pdf”"},
        {{"a.pdf", "b c.txt"}, "“a.pdf” and “b c.txt”"},
        {{"a.pdf", "b.pdf", "c.pdf"}, "“a.pdf”, “b.pdf”, and “c.pdf”"},
        {{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "<b>e</b>.pdf"}, "“a.pdf”, “b.pdf”, “c.pdf”, and 2 more"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Anywhere::shareFileNames(urls(c.names)), c.text);
    }
    QLocale::setDefault(QLocale::system());
}

TEST(OutsideCommandsTexts, TheCommandIsFoundWhereverToolkitOptionsStand)
{
    struct Case {
        QStringList arguments;
        QStringList toolkit;
        QStringList command;
    };
    const std::vector<Case> cases{
        {{"--share", "/a"}, {}, {"--share", "/a"}},
        {{"-platform", "offscreen", "--share", "/a"}, {"-platform", "offscreen"}, {"--share", "/a"}},
        {{"--platform", "offscreen", "--share", "/a"}, {"--platform", "offscreen"}, {"--share", "/a"}},
        {{"--platform=offscreen", "--share", "/a"}, {"--platform=offscreen"}, {"--share", "/a"}},
        {{"--share", "-style", "fusion", "/a", "-reverse", "-style=x"}, {"-style", "fusion", "-reverse", "-style=x"}, {"--share", "/a"}},
        {{"-display", ":1", "-qmljsdebugger=port:1", "-sync", "/a"}, {"-display", ":1", "-qmljsdebugger=port:1", "-sync"}, {"/a"}},
        // After "--" everything is the command's: a file may be called "-style".
        {{"--redact", "--", "-style", "x"}, {}, {"--redact", "--", "-style", "x"}},
        // What is not the toolkit's stays, and is refused by the command.
        {{"-x", "--help"}, {}, {"-x", "--help"}},
        {{"-h"}, {}, {"-h"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Arguments parted = CommandLine::splitArguments(c.arguments);
        EXPECT_EQ(parted.toolkit, c.toolkit);
        EXPECT_EQ(parted.command, c.command);
    }
    QTemporaryDir dir;
    Files::writeAtomically(dir.filePath("memo.txt"), "x");
    const CommandLine::Start start = CommandLine::start({"-platform", "offscreen", "--share", "memo.txt"}, dir.path());
    EXPECT_EQ(start.plan.action, CommandLine::Action::run);
    EXPECT_EQ(start.toolkit, (QStringList{"-platform", "offscreen"}));
    const CommandLine::Start files = CommandLine::start({"-style", "fusion", "memo.txt"}, dir.path());
    EXPECT_EQ(files.plan.action, CommandLine::Action::application);
    EXPECT_EQ(files.handOver, QStringList{dir.filePath("memo.txt")});
}

// ---- a start that starts the application -----------------------------------------------------------

// The program beside the test programs, as the build leaves it; empty when it is not there.
QString builtProgram()
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("../File_Veskaroon/file-veskaroon");
    return QFileInfo(program).isExecutable() ? QDir::cleanPath(program) : QString();
}

TEST(OutsideCommandsStart, AScriptCapturingACommandThatStartedTheApplicationGetsItsAnswer)
{
    const QString program = builtProgram();
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "needs the built program and dbus-daemon";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("home"));
    Files::writeAtomically(dir.filePath("memo.txt"), "Ann Smith rang.");
    // A session bus of its own: the application started there is signed out and leaves the bus
    // the test runs on alone.
    // Whatever the bus starts lives in the test's folders too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    environment.insert("HOME", dir.filePath("home"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess bus;
    bus.setProcessEnvironment(environment);
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(patience));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    const auto stopBus = qScopeGuard([&] {
        bus.kill();
        bus.waitForFinished();
    });
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(dir.path());
    script.start("/bin/sh", {"-c", "x=$(\"$0\" --redact memo.txt 2>err.txt); echo \"status $? [$x]\"; cat err.txt", program});
    // With the application holding the capture's pipe, the script would never end.
    ASSERT_TRUE(script.waitForFinished(patience));
    EXPECT_EQ(QString::fromUtf8(script.readAllStandardOutput()),
              "status 1 []\nfile-veskaroon: Open File Veskaroon and sign in first.\n");

    // The application runs on, with none of the command's streams.
    const auto forgetWatcher = qScopeGuard([] { QDBusConnection::disconnectFromBus("start-watcher"); });
    const QDBusReply<uint> pid = QDBusConnection::connectToBus(address, "start-watcher").interface()->servicePid(AnywhereBus::serviceName);
    ASSERT_TRUE(pid.isValid()) << pid.error().message().toStdString();
    const auto stopApplication = qScopeGuard([&] { ::kill(pid_t(pid.value()), SIGTERM); });
    for (int fd : {0, 1, 2}) {
        EXPECT_EQ(QFileInfo(QString("/proc/%1/fd/%2").arg(pid.value()).arg(fd)).symLinkTarget(), "/dev/null") << fd;
    }
}

// ---- the instance socket ----------------------------------------------------------------------------

mode_t modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode;
}

TEST(OutsideCommandsSocket, TheSocketAndItsFolderAreTheUsersAlone)
{
    EXPECT_TRUE(SingleInstance::defaultSocketPath().endsWith("/file-veskaroon/instance.socket"));

    QTemporaryDir dir;
    // A folder left open to others is closed before anything listens in it.
    const QString folder = dir.filePath("runtime/file-veskaroon");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    SingleInstance first;
    ASSERT_EQ(first.claim(folder + "/instance.socket", {}), SingleInstance::Role::primary);
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
    const mode_t socket = modeOf(folder + "/instance.socket");
    EXPECT_TRUE(S_ISSOCK(socket));
    EXPECT_EQ(socket & 077, 0u) << std::oct << (socket & 07777);

    // A folder made here is private from the start.
    SingleInstance fresh;
    ASSERT_EQ(fresh.claim(dir.filePath("new/file-veskaroon/instance.socket"), {}), SingleInstance::Role::primary);
    EXPECT_EQ(modeOf(dir.filePath("new/file-veskaroon")) & 07777, 0700u);

    // A link is never followed: nothing listens there and nothing is handed over through it.
    ASSERT_TRUE(QFile::link(folder, dir.filePath("linked")));
    SingleInstance through;
    QSignalSpy received(&first, &SingleInstance::received);
    EXPECT_EQ(through.claim(dir.filePath("linked/instance.socket"), {"/etc/hostname"}), SingleInstance::Role::failed);
    EXPECT_EQ(received.count(), 0);
}

QByteArray frame(const QByteArray &payload)
{
    QByteArray message;
    QDataStream header(&message, QIODevice::WriteOnly);
    header.setVersion(QDataStream::Qt_6_4);
    header << quint32(payload.size());
    return message + payload;
}

QByteArray argumentsMessage(const QStringList &arguments)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << arguments;
    return frame(payload);
}

QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

TEST(OutsideCommandsSocket, AHandOverIsTakenOnlyInTheFormsAStartSends)
{
    QTemporaryDir dir;
    Files::writeAtomically(dir.filePath("memo.txt"), "x");
    const QString memo = dir.filePath("memo.txt");
    const QString socketPath = dir.filePath("run/instance.socket");
    SingleInstance running;
    running.setCheck(&OutsideCommands::refusal);
    ASSERT_EQ(running.claim(socketPath, {}), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::received);

    struct Case {
        QByteArray bytes;
        QString logged; // empty: taken
    };
    const std::vector<Case> cases{
        {argumentsMessage({memo}), {}},
        {argumentsMessage({}), {}},
        {argumentsMessage({"--add-files", "filevesk://inbox", "--redact-clipboard", "--show-panel"}), {}},
        {argumentsMessage({"--share", "--", memo}), {}},
        {argumentsMessage({"--bogus"}), "--bogus: unknown option"},
        {argumentsMessage({"memo.txt"}), "memo.txt: not an absolute path"},
        {argumentsMessage({dir.filePath("gone.txt")}), "no such file"},
        {argumentsMessage({"--share"}), "no files given"},
        {argumentsMessage({"--redact", memo, "--add-files"}), "take files only"},
        {argumentsMessage({"--redact-text"}), "a start answers itself"},
        {argumentsMessage({"--help"}), "a start answers itself"},
        {argumentsMessage({"-platform", "offscreen", memo}), "-platform: not an absolute path"},
        {frame("not a list"), "not a list of arguments"},
        {argumentsMessage({memo}) + argumentsMessage({memo}), "more than one message"},
        // A count of two thousand million arguments in four bytes: refused, not made room for.
        {frame(QByteArray("\x7f\xff\xff\xff", 4)), "not a list of arguments"},
        {frame(QByteArray("\0\0\0\x01\0\0\0\x03", 8)), "not a list of arguments"},
        {QByteArray("\x7f\xff\xff\xff", 4), "more than a start sends"},
    };
    const QtMessageHandler previous = qInstallMessageHandler(&keepWarning);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().left(80).toStdString());
        warnings.clear();
        const int before = received.count();
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        ASSERT_TRUE(socket.waitForConnected(patience));
        socket.write(c.bytes);
        socket.flush();
        // Taken: the acknowledgement; refused: the connection ends without one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState; },
                                    patience));
        const QByteArray reply = socket.readAll();
        if (c.logged.isEmpty()) {
            EXPECT_EQ(reply, "1");
            ASSERT_TRUE(received.count() > before || received.wait(patience));
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" ").toStdString();
        } else {
            EXPECT_TRUE(reply.isEmpty());
            EXPECT_EQ(received.count(), before);
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].contains("refused a hand-over")) << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains(c.logged)) << warnings[0].toStdString();
        }
    }
    qInstallMessageHandler(previous);
}

} // namespace outside_commands_test

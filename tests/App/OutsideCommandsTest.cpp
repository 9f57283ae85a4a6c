/*
 * Checks how requests from outside the application are taken, asked about, run and answered. The
 * main fixture builds the real command objects over a scripted service and sends the same requests
 * over several roads. It answers the share question as a user would, then compares what the
 * service received, the clipboard, the notifications and the asker's reply. Other tests start the
 * built program on a bus of its own, or record what a file manager and a notification service are
 * asked. Both ends often live in this process, so waiting has to keep the event loop running.
 */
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

#include "File_Veskaroon/DocViewer/DocumentWindow.h"
#include "File_Veskaroon/Operations/FileList.h"
#include "File_Veskaroon/Results/RedactedResult.h"
#include "File_Veskaroon/Results/ResultsView.h"
#include "File_Veskaroon/Screens/RevealFiles.h"
#include "File_Veskaroon/Shell/Notifier.h"
#include "File_Veskaroon/Shell/Screens.h"
#include "DocumentFixtures.h"
#include <QAction>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QMenu>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace outside_commands_test {

using appmodel_test::patience;

// ---- the service, as far as these runs reach it ------------------------------------------------------

QStringList uploadedNames(const QByteArray &body)
{
    // Takes the file names out of the multipart body, so that the scripted reply speaks of the
    // files really sent. The capture stops at the closing quote: filename="budget notes.txt" gives
    // budget notes.txt, space included.
    static const QRegularExpression name(QStringLiteral("filename=\"([^\"]*)\""));
    QStringList names;
    for (auto match = name.globalMatch(QString::fromUtf8(body)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// Makes one successful entry for each name and puts `fields` in as it is, so `fields` must be JSON
// members without outer braces or a comma at the end. For the name a.txt and "content":"x" the
// entry is {"filename":"a.txt","success":true,"content":"x"}. Names are not escaped, so a quote in
// one would break the reply.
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
    // Only a visible box counts as an open question. One that is closed and merely waiting to be
    // deleted is passed over.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Unlike openQuestion, this finds hidden boxes as well, so it also notices a question that was
// closed but still exists.
bool anyQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(widget))
            return true;
    return false;
}

// Qt marks the shortcut letter in a button's text with "&", so the marks are taken out of a copy
// before comparing. The result is null when no button has the text, and the callers click it
// without asking.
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
    // `quoted` tells how to read the next character, `inWord` whether there is a word to hand
    // over. They differ after a closing quote: the word goes on until a space. So a "b c" d gives
    // the words a, b c and d.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // The character after the backslash is taken as it stands, so an escaped quote does
            // not close the word. A backslash at the very end has nothing to escape and falls
            // through to be kept as an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            // The quote itself starts the word, so an empty pair of quotes still yields an empty
            // argument.
            quoted = inWord = true;
        } else if (c == QLatin1Char(' ')) {
            // Several spaces in a row end one word only, because the flag is already down at the
            // second space.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // No space follows the last word, so it is handed over here.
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

// Names a road for the trace of a failing case. The switch has no default, so a compiler can warn
// when a new road is left without a name.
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

// `none` means that no question is expected. The values also index the array of answer names in
// the test over all roads, so the order here and there must agree: share is 0 and none is 3.
enum class Answer { share, cancel, escape, none };

// What the program that asked got back: a call's reply or error, a start's printed lines and
// status; a hand-over gets only its acknowledgement.
struct Got {
    int status = 0;
    QStringList out;
    QStringList err;
};

// Both parameters are taken by value, so the coroutine's frame owns them after the caller has
// returned. The slot is filled only when the call has ended, which lets a test wait on has_value()
// for the moment the asker has its answer.
QCoro::Task<void> keepOutcome(QCoro::Task<CommandLine::Outcome> call, std::shared_ptr<std::optional<Got>> into)
{
    const CommandLine::Outcome outcome = co_await std::move(call);
    *into = Got{outcome.status, outcome.out, outcome.err};
}

// Holds the outside parts of a running application in the test's own process. `bus` and `instance`
// receive requests, `commands` decides what they ask for, and `anywhere` carries out the runs.
// What would open a file manager, fill the batch or bring the window forward only leaves a trace
// in the members at the end.
class OutsideCommandsTest : public appmodel_test::AppModelFixture {
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        // A skip leaves this method at once with the pointers below still null. TearDown runs all
        // the same, which is why it tests `bus` before use.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // The question joins file names as a sentence in the user's language. With a fixed locale
        // the expected "“memo.txt” and “budget notes.txt”" does not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Set before the model exists, so the requests made while it starts already find their
        // answers.
        server.setHandler([this](const RecordedRequest &request) { return answer(request); });
        makeModel(QStringLiteral("device-key"));
        Async::syncWait(model->start());
        ASSERT_TRUE(signedIn());

        ASSERT_TRUE(QDir(dir.path()).mkpath("files"));
        for (const QString &name : fileNames)
            Files::writeAtomically(QDir(files).filePath(name), "Ann Smith rang about the budget.");
        settings = std::make_unique<AnywhereSettings>(model->settings());
        // Results go to a folder apart from the sources, so a path alone tells a written copy from
        // the file it came from.
        settings->setDestinationBookmark(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("results"))));
        Anywhere::Parts parts = Anywhere::partsFor(*model, *settings);
        // Replaced before the parts are moved into Anywhere, so a run records its files here and
        // opens no window of a file manager.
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
        // Set before the claim, so the check is in place before the first message can arrive.
        instance->setCheck(&OutsideCommands::refusal);
        ASSERT_EQ(instance->claim(socketPath, {}), SingleInstance::Role::primary);
        // `commands` is the context object of this connection, so Qt drops the connection when it
        // is destroyed and the lambda is not called after that.
        QObject::connect(instance.get(), &SingleInstance::received, commands.get(),
                         [this](const QStringList &arguments) { commands->take(arguments); });
        // A marker: as long as the clipboard still reads "kept", no run has put links there.
        QGuiApplication::clipboard()->setText("kept");
    }

    void TearDown() override
    {
        // The session bus connection outlives the fixture, so the object's path has to be given up
        // before the next test can register its own there.
        if (bus)
            QDBusConnection::sessionBus().unregisterObject(AnywhereBus::objectPath);
        QDBusConnection::disconnectFromBus("outside-caller");
        // A test that failed half way can leave its question open, and openQuestion would then
        // find it in the next test. The loop walks a list returned by value, so deleting a box
        // does not disturb it.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(widget))
                delete widget;
        // Reverse order of building: the two receivers go first, then the commands they were
        // given, then the runs those commands were built on.
        instance.reset();
        bus.reset();
        commands.reset();
        anywhere.reset();
        QLocale::setDefault(QLocale::system());
        AppModelFixture::TearDown();
    }

    // Plays the service. The route is the method and the target, so a query still hangs on the
    // redact route and is matched by prefix. Whatever is not listed gets a 404, which turns an
    // unexpected request into a failed run.
    ScriptedReply answer(const RecordedRequest &request)
    {
        const QByteArray route = request.method + ' ' + request.target;
        if (route.startsWith("POST /api/v1/pii/redact?"))
            return ScriptedReply::json(200, resultsFor(uploadedNames(request.body),
                                                       R"("redacted_content":"W1BlcnNvbl0gcmFuZy4=","original_format":"txt","redactions_count":1)"));
        if (route.startsWith("POST /api/v1/documents/extract"))
            return ScriptedReply::json(200, resultsFor(uploadedNames(request.body), R"("content":"The memo's text.")"));
        // Compared whole, because the extract and shares routes begin with the same text. The
        // counter gives each stored document its own id for the length of the test: doc-1, doc-2
        // and so on.
        if (route == "POST /api/v1/documents") {
            const QByteArray id = "doc-" + QByteArray::number(++stored);
            return ScriptedReply::json(200, R"({"id":")" + id + R"(","filename":"a.txt","content_type":"text/plain",
                "size_bytes":4,"sha256":"ff","created_at":"2024-03-05T10:20:30Z"})");
        }
        if (route.startsWith("POST /api/v1/documents/") && route.endsWith("/shares")) {
            // Cuts the id out from between the two fixed parts: "POST
            // /api/v1/documents/doc-3/shares" leaves doc-3. The link is built from it, so each
            // shared document has a link of its own.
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
        // Gives the whole history in order, repeats included. A caller notes its length before a
        // run and takes what came later with mid().
        QStringList routes;
        for (const RecordedRequest &r : server.requests()) {
            const QString path = QString::fromUtf8(r.target).section(QLatin1Char('?'), 0, 0);
            if (r.method == "POST" && path != QLatin1String("/api/v1/worker/wake"))
                routes << path;
        }
        return routes;
    }

    // For requests that do not carry the asker's folder: a bus call and a hand-over on the socket
    // pass paths only, and the socket refuses relative ones.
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
        // Writes the menus into a folder of the test and reads the first of them back, so the
        // arguments come from the file a file manager would read and not from a copy of it here.
        const QString data = dir.filePath("data");
        EXPECT_TRUE(FileManagerActions::add(data, "/usr/bin/file-veskaroon").failures.isEmpty());
        QFile menu(FileManagerActions::paths(data).value(0));
        EXPECT_TRUE(menu.open(QIODevice::ReadOnly));
        // Drops the two dashes: "--share" is looked for under "[Desktop Action share]".
        const QString id = option.mid(2);
        bool inAction = false;
        for (const QString &line : QString::fromUtf8(menu.readAll()).split(QLatin1Char('\n'))) {
            // Every heading decides afresh, so an Exec line of another action or of the main group
            // is passed over.
            if (line.startsWith(QLatin1Char('[')))
                inAction = line == QStringLiteral("[Desktop Action ") + id + QLatin1Char(']');
            if (!inAction || !line.startsWith(QLatin1String("Exec=")))
                continue;
            // The key file's own escaping lies outside the quoting of the command line, so doubled
            // backslashes are halved first and the words are split after that.
            QStringList words = execArguments(line.mid(5).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
            words.removeFirst(); // the program
            // A file manager puts each selected file in the place of %F as an argument of its own.
            // Counting `field` up keeps the files in order and leaves any words after %F behind
            // them.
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
        // The slot is shared because this method returns while the request is still under way:
        // whoever finishes the request fills it later, and the test watches it meanwhile.
        auto got = std::make_shared<std::optional<Got>>();
        // A second connection makes the caller another party on the bus, although it lives in the
        // same process.
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "outside-caller");
        // The application is addressed by its connection's unique name, since SetUp did not
        // register the well-known one.
        const QString app = QDBusConnection::sessionBus().baseService();
        if (road == Road::bus) {
            const QString method = option == "--share" ? "ShareFiles" : option == "--redact" ? "RedactFiles" : "ExtractFiles";
            QDBusMessage message =
                QDBusMessage::createMethodCall(app, AnywhereBus::objectPath, AnywhereBus::interfaceName, method);
            message.setArguments({absolutePaths()});
            // The call must not block: the object that answers it lives on this thread, and the
            // share question has to be clicked before there is a reply.
            auto *watcher = new QDBusPendingCallWatcher(caller.asyncCall(message, patience), commands.get());
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [got, watcher] {
                const QDBusMessage reply = watcher->reply();
                *got = reply.type() == QDBusMessage::ReplyMessage ? Got{0, reply.arguments().value(0).toStringList(), {}}
                                                                   : Got{1, {}, {reply.errorMessage()}};
                // Deleted later and not here, because the watcher is still sending the signal that
                // runs this code.
                watcher->deleteLater();
            });
            return got;
        }
        // Filled as soon as the message is taken, so on this road has_value() says nothing about
        // the run. The test waits for the run's notification instead.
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
        // Both ways of giving a value stand here: "-platform offscreen" as two words and
        // "--style=fusion" as one.
        case Road::startToolkitFirst:
            arguments = QStringList{"-platform", "offscreen", "--style=fusion", option} + fileNames;
            break;
        // The options stand among the files, so the split has to know that -style takes the next
        // word along while -reverse does not. Otherwise "fusion" would pass for a file, or the
        // second file would be lost.
        case Road::startToolkitBetween:
            arguments = {option, "-style", "fusion", fileNames[0], "--platform=offscreen", "-reverse", fileNames[1]};
            break;
        // Only the desktop action gets here, since the bus and the socket have returned above. Its
        // paths are absolute, and starting it in another folder shows that the folder does not
        // matter.
        default:
            arguments = desktopActionArguments(option);
            folder = dir.filePath("results");
            break;
        }
        // As the program's entry carries out a start: runs are called over the bus, anything else is
        // handed to the running instance.
        const CommandLine::Start start = CommandLine::start(arguments, folder);
        if (start.plan.action == CommandLine::Action::run) {
            // Started and let go: waiting here would keep the test from answering the question
            // that the run asks.
            Async::detach(keepOutcome(CommandLine::call(start.plan, {}, caller, app), got));
        } else {
            // For a start that is not understood as a run. The test expects status 0 or 1, so the
            // 2 makes such a case fail at once and does not leave it waiting.
            SingleInstance later;
            EXPECT_EQ(later.claim(socketPath, start.handOver), SingleInstance::Role::handedOver);
            *got = Got{2, {}, {QStringLiteral("handed over")}};
        }
        return got;
    }

    const QStringList fileNames{"memo.txt", "budget notes.txt"};
    // `dir` belongs to a base class and is therefore built before these initialisers use it.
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
    // Six roads with five cases each make 30 runs on one application. Notifications and requests
    // pile up over them, so each run is measured against what was there before it.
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
            // A QPointer turns null when its box is deleted, so the wait below can see the
            // question go without touching freed memory.
            QPointer<QMessageBox> box = openQuestion();
            EXPECT_EQ(box->text(), "Share 2 files as links?\n\n“memo.txt” and “budget notes.txt”");
            EXPECT_EQ(uploads(), uploadsBefore);
            // The asker must still be waiting while the question is open. The socket is left out
            // because its acknowledgement comes before any answer.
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
        // After this the reply can be read. For a socket case it holds at once, which is why its
        // run was waited for just above.
        ASSERT_TRUE(QTest::qWaitFor([&] { return got->has_value(); }, patience));
        EXPECT_FALSE(anyQuestion() && c.answer == Answer::none);

        // Only the requests of this run: with 7 before it and 11 now, the last 4.
        const QStringList sent = uploads().mid(uploadsBefore.size());
        const Got &answer = **got;
        const bool printed = c.road != Road::socket;
        if (c.answer == Answer::cancel || c.answer == Answer::escape) {
            // Declining sends nothing at all, so even the step that redacts the files must wait
            // for the user's consent.
            EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
            EXPECT_EQ(notifier->posts.size(), postsBefore);
            // The bus gives the bare text as its error. A start prints the same text with the
            // program's name in front.
            if (c.road == Road::bus) {
                EXPECT_EQ(answer.err, QStringList{declined});
            } else if (printed) {
                EXPECT_EQ(answer.err, QStringList{"file-veskaroon: " + declined});
            }
            // A hand-over was acknowledged before the user declined, so its status stays 0. The
            // other roads report the refusal as 1.
            EXPECT_EQ(answer.status, printed ? 1 : 0);
            continue;
        }

        EXPECT_EQ(answer.status, 0) << answer.err.join(" ").toStdString();
        if (c.option == "--share") {
            // Both files go out in a single redact request. After that each file is stored and
            // shared by itself, which makes two requests of each kind.
            EXPECT_EQ(sent.count("/api/v1/pii/redact"), 1) << sent.join(", ").toStdString();
            EXPECT_EQ(sent.count("/api/v1/documents"), 2);
            EXPECT_EQ(sent.filter(QRegularExpression("^/api/v1/documents/doc-\\d+/shares$")).size(), 2);
            const QStringList links = QGuiApplication::clipboard()->text().split('\n');
            EXPECT_EQ(links.size(), 2);
            for (const QString &link : links) {
                EXPECT_TRUE(link.startsWith("https://vesk.test/s/doc-")) << link.toStdString();
            }
            if (printed) {
                // The asker gets the same links, in the same order, as the clipboard holds.
                EXPECT_EQ(answer.out, links);
            }
        } else {
            // The comparison is with the whole list, so one request for both files is all that may
            // have been sent.
            EXPECT_EQ(sent, QStringList{c.option == "--redact" ? "/api/v1/pii/redact" : "/api/v1/documents/extract"});
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
            if (printed) {
                ASSERT_EQ(answer.out.size(), 2);
                for (const QString &path : answer.out) {
                    EXPECT_TRUE(QFileInfo(path).isFile() && path.startsWith(dir.filePath("results"))) << path.toStdString();
                }
            }
        }
        // Even a successful start writes its closing sentence to standard error, so that standard
        // output holds nothing but links or paths.
        if (printed && c.road != Road::bus) {
            EXPECT_EQ(answer.err.value(0).startsWith("file-veskaroon: "), true);
        }
        // A run asked for from outside does not put its files into the application's batch.
        EXPECT_TRUE(batched.isEmpty());
    }
}

TEST(OutsideCommandsTexts, TheQuestionNamesTheFirstFilesAndCountsTheRest)
{
    // The default locale belongs to the whole process, so it is set for the joining of the names
    // and put back at the end of the test.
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
    // Up to three names are given in full. With five files the first three are named and the other
    // two are counted, which keeps the question short for a large selection.
    const std::vector<Case> cases{
        {{"a.pdf"}, "“a.pdf”"},
        {{"a.pdf", "b c.txt"}, "“a.pdf” and “b c.txt”"},
        {{"a.pdf", "b.pdf", "c.pdf"}, "“a.pdf”, “b.pdf” and “c.pdf”"},
        {{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "<b>e</b>.pdf"}, "“a.pdf”, “b.pdf”, “c.pdf” and 2 more"},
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
    // Each case gives the arguments and the two lists they must be parted into, each in its
    // original order. In the fifth, -style takes "fusion" along, -reverse stands alone and
    // -style=x brings its own value, so "--share /a" is left for the command.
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
    // The relative name is looked up in the folder given as the second argument, so the start is
    // understood as a run although the test itself works elsewhere.
    const CommandLine::Start start = CommandLine::start({"-platform", "offscreen", "--share", "memo.txt"}, dir.path());
    EXPECT_EQ(start.plan.action, CommandLine::Action::run);
    EXPECT_EQ(start.toolkit, (QStringList{"-platform", "offscreen"}));
    // Files without an option are no run but something for the application. They are handed over
    // as absolute paths, since the receiver does not know the folder, and without the toolkit's
    // options.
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

// A session of its own for the built program: its own home, runtime folder and session bus, so
// the application a command starts there is signed out and leaves the bus the test runs on alone
// (whatever the bus starts lives in the test's folders too). That application ends with the test.
class OutsideCommandsStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = builtProgram();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "needs the built program and dbus-daemon";
        ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("home"));
        // The user's runtime folder, as the session makes it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("run")).constData(), 0700), 0);
        // Starts from the real environment, so that the program finds its libraries and tools, and
        // then replaces what would lead back to the user's own session.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        environment.insert("HOME", dir.filePath("home"));
        // Without these variables the usual places are looked for under HOME, which is now a
        // folder of the test.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        bus.setProcessEnvironment(environment);
        // With --nofork the daemon stays this object's child, so killing the process ends the bus.
        // --print-address=1 writes the address to standard output, where the next lines read it.
        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForReadyRead(patience));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        // Known only now that the bus is running. Scripts started later take it from this
        // environment, and so does the application they start.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    }

    void TearDown() override
    {
        // The application was started apart and is no child of the test, so it has to be found by
        // its process id. That is asked of the bus, which must therefore still be running.
        if (const auto pid = applicationPid())
            ::kill(pid_t(*pid), SIGTERM);
        // Gives up the connection that applicationPid opened under this name, before its bus is
        // killed.
        QDBusConnection::disconnectFromBus(watcherName);
        for (QProcess *process : {&script, &bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Runs the shell command `line`, with the program as $0, in the session's folder; what it
    // printed, or none when it did not end within `limit` ms.
    std::optional<QString> runScript(const QString &line, int limit = patience)
    {
        script.setProcessEnvironment(environment);
        script.setWorkingDirectory(dir.path());
        // With "sh -c" the argument after the command line becomes $0, so the program's path needs
        // no quoting inside the line.
        script.start("/bin/sh", {"-c", line, program});
        // A script that runs over its limit is left as it is; TearDown kills it.
        if (!script.waitForFinished(limit))
            return std::nullopt;
        return QString::fromUtf8(script.readAllStandardOutput());
    }

    // The process of the application on the session's bus.
    std::optional<uint> applicationPid() const
    {
        // TearDown asks as well when SetUp skipped or failed early, and then there is no bus to
        // connect to.
        if (address.isEmpty())
            return std::nullopt;
        // The bus itself knows which process owns the service name. When nobody owns it the reply
        // is invalid, which callers see as no application. Asking again under the same connection
        // name uses the connection already open.
        const QDBusReply<uint> pid = QDBusConnection::connectToBus(address, watcherName).interface()->servicePid(AnywhereBus::serviceName);
        return pid.isValid() ? std::optional<uint>(pid.value()) : std::nullopt;
    }

    // The application runs on, with none of the command's streams.
    void expectApartFromTheCommand() const
    {
        const auto pid = applicationPid();
        ASSERT_TRUE(pid) << "the application is not on the bus";
        // On Linux these entries are links to what a process has open. An inherited pipe would
        // show here, and would keep whoever reads its other end waiting for as long as the
        // application runs.
        for (int fd : {0, 1, 2}) {
            EXPECT_EQ(QFileInfo(QString("/proc/%1/fd/%2").arg(*pid).arg(fd)).symLinkTarget(), "/dev/null") << fd;
        }
    }

    static inline const QString watcherName = QStringLiteral("start-watcher");
    QTemporaryDir dir;
    QString program;
    QString address;
    QProcessEnvironment environment;
    QProcess bus;
    QProcess script;
};

TEST_F(OutsideCommandsStart, AScriptCapturingACommandThatStartedTheApplicationGetsItsAnswer)
{
    Files::writeAtomically(dir.filePath("memo.txt"), "Ann Smith rang.");
    // With the application holding the capture's pipe, the script would never end.
    const auto printed = runScript("x=$(\"$0\" --redact memo.txt 2>err.txt); echo \"status $? [$x]\"; cat err.txt");
    ASSERT_TRUE(printed);
    // The new home holds no sign-in, so the run is refused with status 1. The capture between the
    // brackets stays empty because the reason goes to standard error.
    EXPECT_EQ(*printed, "status 1 []\nfile-veskaroon: Open File Veskaroon and sign in first.\n");
    expectApartFromTheCommand();
}

// "--show-panel" with no application running starts the application in a process of its own, as a
// run does, and returns once the application has taken it: the caller is never the application, and
// the application keeps none of the caller's streams.
TEST_F(OutsideCommandsStart, ACommandWithNoApplicationRunningStartsItApartAndReturns)
{
    const auto printed = runScript("x=$(\"$0\" --show-panel 2>err.txt); echo \"status $? [$x]\"; cat err.txt", 60000);
    ASSERT_TRUE(printed) << "the command became the application and never returned";
    EXPECT_EQ(*printed, "status 0 []\nfile-veskaroon: File Veskaroon opened its quick panel.\n");
    expectApartFromTheCommand();

    // Given again, the command goes to the running application and returns at once.
    QProcess again;
    // The same environment leads to the same bus, and through it to the application that the first
    // command started.
    again.setProcessEnvironment(environment);
    again.start(program, {"--show-panel"});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(again.readAllStandardError()), "file-veskaroon: File Veskaroon opened its quick panel.\n");
}

// ---- the command line against the application ------------------------------------------------------

// The built program as scripts run it, against this process's application on a private session bus
// of its own (the service name is this application's there), with the fake service behind it.
class CommandLineTableTest : public OutsideCommandsTest {
protected:
    void SetUp() override
    {
        OutsideCommandsTest::SetUp();
        // A skip in the base class returns only from the base's own SetUp, so it has to be asked
        // for here before its members are used.
        if (IsSkipped())
            return;
        program = builtProgram();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "needs the built program and dbus-daemon";
        privateBus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(privateBus.waitForReadyRead(patience));
        address = QString::fromUtf8(privateBus.readLine()).trimmed();
        // The name given here is how TearDown gets at the same connection again.
        QDBusConnection connection = QDBusConnection::connectToBus(address, "command-line-table");
        ASSERT_TRUE(connection.isConnected());

        // A second set of parts over the base fixture's model and settings. It differs in
        // `signedIn`, which reads a flag, so one case can run signed out without changing the
        // model.
        Anywhere::Parts parts = Anywhere::partsFor(*model, *settings);
        parts.reveal = [this](const QList<QUrl> &shown) { revealed << shown; };
        parts.signedIn = [this] { return signedInNow; };
        tableAnywhere = std::make_unique<Anywhere>(std::move(parts));
        Inbox::LaunchHandlers handlers;
        handlers.addToBatch = [this](const QList<QUrl> &urls) { batched << urls; };
        tableCommands = std::make_unique<OutsideCommands>(*tableAnywhere, handlers);
        tableBus = std::make_unique<AnywhereBus>(*tableCommands);
        // With `true` the well-known name is registered as well, because the built program looks
        // for the application under it. On a private bus no other application can hold it.
        ASSERT_TRUE(tableBus->registerOn(connection, true));
        // Not a file that Extract takes, so the cases have something to skip.
        Files::writeAtomically(QDir(files).filePath("archive.gz"), "not text");
    }

    void TearDown() override
    {
        // Asking for a connection by a name already in use returns the open one, so this reaches
        // the object that SetUp registered.
        if (tableBus)
            QDBusConnection::connectToBus(address, "command-line-table").unregisterObject(AnywhereBus::objectPath);
        QDBusConnection::disconnectFromBus("command-line-table");
        tableBus.reset();
        tableCommands.reset();
        tableAnywhere.reset();
        if (privateBus.state() != QProcess::NotRunning) {
            privateBus.kill();
            privateBus.waitForFinished();
        }
        // Last, because the parts reset above were built from the model and settings that the base
        // fixture owns.
        OutsideCommandsTest::TearDown();
    }

    QString program;
    QString address;
    QProcess privateBus;
    // Read through the lambda at each request, so a case may switch it after the parts have been
    // built.
    bool signedInNow = true;
    std::unique_ptr<Anywhere> tableAnywhere;
    std::unique_ptr<OutsideCommands> tableCommands;
    std::unique_ptr<AnywhereBus> tableBus;
};

TEST_F(CommandLineTableTest, EachCommandPrintsItsAnswerAndEndsWithItsStatus)
{
    // Escaped because the expected outputs are patterns: a dot in a temporary path would otherwise
    // match any character.
    const QString p = QRegularExpression::escape("file-veskaroon: ");
    const QString results = QRegularExpression::escape(dir.filePath("results") + "/");
    struct Case {
        const char *name;
        QString command; // a shell command line; "$0" is the program
        QByteArray input;
        bool signedIn;
        Answer answer; // the question the application asks, and what the user does
        int status;
        QString out; // patterns of the whole of standard output and standard error
        QString err;
    };
    // The statuses tell the outcomes apart: 0 when at least one file was done, 1 when nothing was
    // done, 2 for a command line not understood. In the captured case the shell's own status is
    // that of echo, and the program's stands after the bracket. $(...) drops the last line break,
    // so the bracket follows the path directly.
    const std::vector<Case> cases{
        {"share declined", "\"$0\" --share memo.txt", {}, true, Answer::cancel, 1, "",
         p + QRegularExpression::escape(Anywhere::shareDeclined()) + "\n"},
        {"share accepted", "\"$0\" --share memo.txt 'budget notes.txt'", {}, true, Answer::share, 0,
         "https://vesk\\.test/s/doc-\\d+\nhttps://vesk\\.test/s/doc-\\d+\n", p + "Redact and Share finished on 2 files\\.\n"},
        {"share signed out", "\"$0\" --share memo.txt", {}, false, Answer::none, 1, "",
         p + QRegularExpression::escape(Anywhere::signedOutFailure()) + "\n"},
        {"captured by a script", "x=$(\"$0\" --redact memo.txt); s=$?; echo \"[$x] $s\"", {}, true, Answer::none, 0,
         "\\[" + results + "memo[^\n/]*\\.txt\\] 0\n", p + "Redact finished on 1 file\\.\n"},
        {"a skipped file", "\"$0\" --extract memo.txt archive.gz", {}, true, Answer::none, 0, results + "memo[^\n/]*\n",
         p + "archive\\.gz: Extract: [^\n]+\n" + p + "Extract finished, except for the files listed above\\.\n"},
        {"only skipped files", "\"$0\" --extract archive.gz", {}, true, Answer::none, 1, "",
         p + "archive\\.gz: Extract: [^\n]+\n" + p + "Extract did nothing with 1 file\\.\n"},
        {"text signed out", "\"$0\" --redact-text", "Ann rang", false, Answer::none, 1, "",
         p + QRegularExpression::escape(Anywhere::signedOutFailure()) + "\n"},
        {"the version", "\"$0\" --version", {}, true, Answer::none, 0, "file-veskaroon \\S+\n", ""},
        {"a wrong command line", "\"$0\" --redact", {}, true, Answer::none, 2, "",
         p + "Redact: no files given\nNothing was done\\. Try “file-veskaroon --help”\\.\n"},
    };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    // An English speaker's lists ("Redact and Share").
    environment.insert("LC_ALL", "en_US.UTF-8");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signedInNow = c.signedIn;
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setWorkingDirectory(files);
        script.start("/bin/sh", {"-c", c.command, program});
        ASSERT_TRUE(script.waitForStarted(patience));
        script.write(c.input);
        // Ends the input. A command that reads its text from standard input would otherwise go on
        // waiting for more.
        script.closeWriteChannel();
        if (c.answer != Answer::none) {
            // The question appears in this process, while the script waits for its answer on the
            // bus.
            ASSERT_TRUE(QTest::qWaitFor([] { return openQuestion() != nullptr; }, patience));
            QPointer<QMessageBox> box = openQuestion();
            QTest::mouseClick(buttonOf(box, c.answer == Answer::share ? "Share" : "Cancel"), Qt::LeftButton);
        }
        // Waits with the event loop running. QProcess::waitForFinished would hold up this thread,
        // which has to answer the script's call, and both would wait until the time ran out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, patience));
        EXPECT_FALSE(openQuestion() != nullptr);
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        const QString err = QString::fromUtf8(script.readAllStandardError());
        EXPECT_EQ(script.exitCode(), c.status) << err.toStdString();
        // Bound at both ends, so a further line of text fails the case as surely as a wrong one.
        // An empty pattern asks for no text at all.
        EXPECT_TRUE(QRegularExpression("^" + c.out + "$").match(out).hasMatch()) << out.toStdString();
        EXPECT_TRUE(QRegularExpression("^" + c.err + "$").match(err).hasMatch()) << err.toStdString();
    }
    // Nothing of it was shown in the file manager: a run from a script only offers its files.
    EXPECT_TRUE(revealed.isEmpty());
}

// ---- the instance socket ----------------------------------------------------------------------------

mode_t modeOf(const QString &path)
{
    // lstat describes a link itself and not its target, so a link in the place of a folder or
    // socket would show. After a failure the mode is 0, because the structure starts out zeroed.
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
    // Set explicitly because the mode that mkpath gives depends on the umask, and the test needs a
    // folder others can enter.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    SingleInstance first;
    ASSERT_EQ(first.claim(folder + "/instance.socket", {}), SingleInstance::Role::primary);
    // The mask keeps the permission bits and the three special bits and drops the file type, so
    // the comparison asks for exactly 0700.
    EXPECT_EQ(modeOf(folder) & 07777, 0700u);
    const mode_t socket = modeOf(folder + "/instance.socket");
    EXPECT_TRUE(S_ISSOCK(socket));
    // 077 picks out the bits of the group and of others, and none of them may be set. What the
    // owner may do is left open.
    EXPECT_EQ(socket & 077, 0u) << std::oct << (socket & 07777);

    // A folder made here is private from the start.
    SingleInstance fresh;
    ASSERT_EQ(fresh.claim(dir.filePath("new/file-veskaroon/instance.socket"), {}), SingleInstance::Role::primary);
    EXPECT_EQ(modeOf(dir.filePath("new/file-veskaroon")) & 07777, 0700u);

    // A link is never followed: nothing listens there and nothing is handed over through it.
    ASSERT_TRUE(QFile::link(folder, dir.filePath("linked")));
    SingleInstance through;
    // The link leads to the folder in which `first` listens, so a claim that followed it would
    // show up as a message there.
    QSignalSpy received(&first, &SingleInstance::received);
    EXPECT_EQ(through.claim(dir.filePath("linked/instance.socket"), {"/etc/hostname"}), SingleInstance::Role::failed);
    EXPECT_EQ(received.count(), 0);
}

// Puts the payload's length in front as four bytes, highest byte first, which is QDataStream's
// default order: the ten bytes of "not a list" follow 00 00 00 0a. The length counts the payload
// only, not itself.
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
    // The stream version is fixed, so the bytes do not change with the Qt release the test is
    // built with.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << arguments;
    return frame(payload);
}

// Outside the test because a message handler is a plain function pointer and cannot capture a
// local list.
QStringList warnings;

// Keeps the warnings and drops all other messages while it is installed, so a case can count
// exactly one refusal.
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
    // The check belongs to the receiver. Without it the cases about options and paths would not be
    // refused for the reasons listed.
    running.setCheck(&OutsideCommands::refusal);
    ASSERT_EQ(running.claim(socketPath, {}), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::received);

    struct Case {
        QByteArray bytes;
        QString logged; // empty: taken
    };
    // A case without a logged text must be taken; the others name a part of the reason for
    // refusal. The eight-byte payload announces one string of three bytes and then ends. It is
    // given with its length because a zero byte would cut it short. The last case is a header
    // alone, which announces 2147483647 bytes and must be refused before any payload comes.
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
    // The handler serves the whole process, so the earlier one is kept and put back after the
    // loop.
    const QtMessageHandler previous = qInstallMessageHandler(&keepWarning);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().left(80).toStdString());
        warnings.clear();
        const int before = received.count();
        // A plain socket in place of a second SingleInstance, so that bytes can be sent which a
        // start would not form.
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
            // The signal may have come during the wait for the reply, and wait() would then look
            // for a further one. Hence the count is asked first.
            ASSERT_TRUE(received.count() > before || received.wait(patience));
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" ").toStdString();
        } else {
            EXPECT_TRUE(reply.isEmpty());
            // A refused message must not reach the application at all, not even in part.
            EXPECT_EQ(received.count(), before);
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].contains("refused a hand-over")) << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains(c.logged)) << warnings[0].toStdString();
        }
    }
    qInstallMessageHandler(previous);
}

} // namespace outside_commands_test

// ---- "Show in Files", quiet runs and "Preview" ----------------------------------------------------

namespace show_in_files_test {

using appmodel_test::patience;

QStringList showInFilesUploadedNames(const QByteArray &body)
{
    // One name for each uploaded file, in the order of the body, so the reply answers for the
    // files as they were sent.
    static const QRegularExpression name(QStringLiteral("filename=\"([^\"]*)\""));
    QStringList names;
    for (auto match = name.globalMatch(QString::fromUtf8(body)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// Every "Show in Files" of the application goes through the one helper; here it records instead.
class ShowInFilesTest : public appmodel_test::AppModelFixture {
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        // The helper is shared by the whole application, so replacing it once records the requests
        // of every screen and every run in this fixture.
        replaceFileManager([this](const QList<QUrl> &files) { shown.push_back(files); });
        server.setHandler([this](const RecordedRequest &request) {
            const QByteArray route = request.method + ' ' + request.target;
            if (route.startsWith("POST /api/v1/pii/redact?")) {
                QByteArrayList results;
                for (const QString &n : showInFilesUploadedNames(request.body))
                    results << R"({"filename":")" + n.toUtf8()
                                   + R"(","success":true,"redacted_content":"W1BlcnNvbl0gcmFuZy4=","original_format":"txt","redactions_count":1})";
                return ScriptedReply::json(200, R"({"results":[)" + results.join(',') + "]}");
            }
            if (route == "GET /api/v1/account")
                return ScriptedReply::json(200, appmodel_test::accountReply);
            if (route == "GET /api/v1/jobs")
                return ScriptedReply::json(200, "[]");
            return ScriptedReply::json(404, "{}");
        });
        ASSERT_TRUE(QDir(dir.path()).mkpath("files"));
        for (const QString name : {"memo.txt", "budget notes.txt"}) {
            Files::writeAtomically(dir.filePath("files/" + name), "Ann Smith rang about the budget.");
            files << QUrl::fromLocalFile(dir.filePath("files/" + name));
        }
    }

    void TearDown() override
    {
        // Document windows belong to the application and not to the fixture. Left open, they would
        // be counted by the next test that asks for the open windows.
        for (DocumentWindow *window : DocumentWindow::openWindows())
            delete window;
        commands.reset();
        anywhere.reset();
        settings.reset();
        // The recorder captures this fixture, so it has to be taken out before the fixture goes.
        replaceFileManager({});
        AppModelFixture::TearDown();
    }

    // The application's own parts, with nothing put in place of the file manager's helper.
    void build(std::optional<QString> key)
    {
        // A key makes a signed-in application and nullopt a signed-out one, which is why building
        // is left to each test.
        makeModel(std::move(key));
        // Counts into the same number as `activate` below, so a test sees how often the window was
        // brought up, whichever way was used.
        model->setOpenPondWindow([this] { ++windowShown; });
        Async::syncWait(model->start());
        settings = std::make_unique<AnywhereSettings>(model->settings());
        settings->setDestinationBookmark(FolderBookmarks::bookmark(QUrl::fromLocalFile(dir.filePath("results"))));
        anywhere = std::make_unique<Anywhere>(Anywhere::partsFor(*model, *settings));
        Inbox::LaunchHandlers handlers;
        handlers.addToBatch = [this](const QList<QUrl> &urls) { batched << urls; };
        handlers.activate = [this] { ++windowShown; };
        commands = std::make_unique<OutsideCommands>(*anywhere, handlers);
    }

    QList<QUrl> files;
    std::vector<QList<QUrl>> shown;
    QList<QUrl> batched;
    int windowShown = 0;
    std::unique_ptr<AnywhereSettings> settings;
    std::unique_ptr<Anywhere> anywhere;
    std::unique_ptr<OutsideCommands> commands;
};

TEST_F(ShowInFilesTest, AScriptsRunShowsNothingUnlessAskedAndOneRunIsOneRequest)
{
    build(QStringLiteral("device-key"));
    ASSERT_TRUE(signedIn());
    // What tells the roads apart is who is watching. The tray drop and --reveal show the files at
    // once, while the other two only offer to.
    enum class Road { script, fileManager, scriptWithReveal, tray };
    struct Case {
        const char *name;
        Road road;
        bool shownAtOnce;
    };
    const std::vector<Case> cases{
        {"a script", Road::script, false},
        {"a file manager's action", Road::fileManager, false},
        {"a script with --reveal", Road::scriptWithReveal, true},
        {"a drop on the tray", Road::tray, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // Offers and posts gather over the cases, so both are counted before each run.
        const std::size_t offersBefore = notifier->offers.size();
        const std::size_t postsBefore = notifier->posts.size();
        QList<QUrl> written;
        // A drop on the tray goes to the runs directly and returns URLs. The other roads go
        // through the commands and return paths, which are turned into URLs so that all cases
        // compare alike.
        if (c.road == Road::tray) {
            const std::optional<QuickResult> result = Async::syncWait(anywhere->runAnywhere({Operation::piiRedact}, files));
            ASSERT_TRUE(result.has_value());
            written = result->written;
        } else {
            Anywhere::ScriptRun how;
            how.reveal = c.road == Road::scriptWithReveal;
            how.fromFileManager = c.road == Road::fileManager;
            const Anywhere::ScriptResult result = Async::syncWait(commands->run({Operation::piiRedact}, files, how));
            ASSERT_FALSE(result.failure.has_value()) << result.failure->toStdString();
            for (const QString &path : result.values)
                written << QUrl::fromLocalFile(path);
        }
        ASSERT_EQ(written.size(), 2);
        ASSERT_EQ(notifier->posts.size(), postsBefore + 1);
        EXPECT_EQ(notifier->posts.back().first, "Redact");
        if (c.shownAtOnce) {
            // Both files in one request: one window.
            EXPECT_EQ(shown, std::vector<QList<QUrl>>{written});
            EXPECT_EQ(notifier->offers.size(), offersBefore);
            continue;
        }
        EXPECT_TRUE(shown.empty()) << "no file manager window for a run nobody watches";
        ASSERT_EQ(notifier->offers.size(), offersBefore + 1);
        const auto &offer = notifier->offers.back();
        // An offer names its notification by position. With three posts before the run the new one
        // has index 3, so the old count is the expected value.
        EXPECT_EQ(offer.post, postsBefore);
        EXPECT_EQ(offer.title, "Show in Files");
        // Stands for the user's click on the button. Only now may the file manager be asked, and
        // again for both files at once.
        offer.chosen();
        EXPECT_EQ(shown, std::vector<QList<QUrl>>{written});
    }
}

TEST_F(ShowInFilesTest, SignedOutAFileManagersActionBringsTheWindowForwardAndSaysWhyAScriptGetsOnlyTheAnswer)
{
    build(std::nullopt);
    ASSERT_TRUE(signedOut());
    struct Case {
        const char *name;
        bool fromFileManager;
        int windows;
        std::vector<std::pair<QString, QString>> posts;
    };
    const std::vector<Case> cases{
        {"a script", false, 0, {}},
        {"a file manager's action", true, 1, {{"Sign in first", "Open File Veskaroon and sign in to use it from Files."}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        windowShown = 0;
        // The cases share one notifier, so the list is emptied for the comparison with exactly
        // what this case may post.
        notifier->posts.clear();
        Anywhere::ScriptRun how;
        how.fromFileManager = c.fromFileManager;
        const Anywhere::ScriptResult result = Async::syncWait(commands->run({Operation::piiRedact}, files, how));
        // Both askers get the same refusal. Only the file manager's user, who would not see that
        // answer, also gets the window and a notification.
        EXPECT_EQ(result.failure, Anywhere::signedOutFailure());
        EXPECT_EQ(windowShown, c.windows);
        EXPECT_EQ(notifier->posts, c.posts);
        EXPECT_TRUE(shown.empty());
    }

    // "Add to Pond" (files handed over, or the bus's AddToPond) adds them and brings the window
    // forward, signed in or not, also when the batch holds them already.
    windowShown = 0;
    // One absolute path and no option: files handed over like this are added to the batch and not
    // run.
    EXPECT_TRUE(commands->take({files[0].toLocalFile()}));
    EXPECT_EQ(batched, QList<QUrl>{files[0]});
    EXPECT_EQ(windowShown, 1);
    commands->addToPond(files);
    // The first file is passed on a second time, so three entries are recorded from the two calls.
    // Whether the batch already holds it is not decided here.
    EXPECT_EQ(batched, (QList<QUrl>{files[0], files[0], files[1]}));
    EXPECT_EQ(windowShown, 2);
}

TEST_F(ShowInFilesTest, EveryShowInFilesSelectsTheFileThroughTheOneHelper)
{
    build(QStringLiteral("device-key"));
    const QUrl copy = QUrl::fromLocalFile(dir.filePath("results/memo_redacted.txt"));
    Files::writeAtomically(copy.toLocalFile(), "[Person] rang.");

    // A result card of the drop screen, with the actions the application gives its screens.
    BatchItem item(FileUpload{files[0], "memo.txt", "text/plain", 32});
    // Builds a finished redaction by hand, so the card has a file to show without a run.
    item.ops = {{Operation::piiRedact,
                 OpState(OpState::Status::done, std::nullopt, OpResult::piiRedact({copy, 1, std::nullopt, std::nullopt, false, false}))}};
    ResultsView results(item, Screens::resultActions(*model));
    auto *reveal = results.findChild<QPushButton *>("reveal");
    ASSERT_NE(reveal, nullptr);
    reveal->click();
    EXPECT_EQ(shown, std::vector<QList<QUrl>>{{copy}});

    // The file list of the drop screen.
    model->batch()->add({files[1]});
    ASSERT_EQ(model->batch()->items().size(), 1u);
    FileList list(*model->batch());
    // The list hands over a new menu, and the pointer sees that it is deleted after its action has
    // been used.
    std::unique_ptr<QMenu> menu(list.menuFor(model->batch()->items()[0].id, nullptr));
    QAction *listReveal = menu->findChild<QAction *>("reveal");
    ASSERT_NE(listReveal, nullptr);
    listReveal->trigger();
    EXPECT_EQ(shown.back(), QList<QUrl>{files[1]});

    // The document window, as the pond screens open it.
    DocumentWindow::opener()(DocumentRef{files[0].toLocalFile(), "memo", std::nullopt, std::nullopt});
    ASSERT_EQ(DocumentWindow::openWindows().size(), 1);
    DocumentWindow::openWindows()[0]->showInFilesAction()->trigger();
    EXPECT_EQ(shown.back(), QList<QUrl>{files[0]});
    // Three places were used and three requests came, so none of them asked twice.
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(ShowInFilesTest, PreviewShowsPdfTextAndMarkdownInTheApplicationAndTheRestInTheirApplication)
{
    build(QStringLiteral("device-key"));
    // The viewer cases get files with fitting content. The .docx is plain text, which is enough
    // because it is only passed on to a recorder.
    Fixtures::writePdf(dir.filePath("results/letter_redacted.pdf"), {{{"Dear [Person],"}}});
    Files::writeAtomically(dir.filePath("results/notes_redacted.txt"), "[Person] rang.");
    Files::writeAtomically(dir.filePath("results/notes_redacted.md"), "# Notes\n\n[Person] rang.");
    Files::writeAtomically(dir.filePath("results/memo_redacted.docx"), "not really a document");
    enum class Shows { viewer, application, notice };
    struct Case {
        QString name;
        bool hasApplication;
        Shows shows;
    };
    // The Markdown case has an application and is still shown in the viewer, so the viewer comes
    // first. Only for the .docx does having an application decide between opening it and saying
    // why not.
    const std::vector<Case> cases{
        {"letter_redacted.pdf", false, Shows::viewer},
        {"notes_redacted.txt", false, Shows::viewer},
        {"notes_redacted.md", true, Shows::viewer},
        {"memo_redacted.docx", true, Shows::application},
        {"memo_redacted.docx", false, Shows::notice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.hasApplication ? " with" : " without") + " an application");
        // Clears the window of the case before, so that each case can expect exactly one window or
        // none.
        for (DocumentWindow *window : DocumentWindow::openWindows())
            delete window;
        const QUrl file = QUrl::fromLocalFile(dir.filePath("results/" + c.name));
        QList<QUrl> opened;
        QStringList told;
        // Begins with the application's own actions and replaces only what would leave the test:
        // starting another program, asking the desktop for one, and showing a message. The viewer
        // is opened by the real action.
        ResultActions actions = Screens::resultActions(*model);
        actions.openFile = [&](const QUrl &url) { opened << url; };
        actions.hasOpener = [&](const QUrl &) { return c.hasApplication; };
        actions.showNotice = [&](const QString &message, QWidget *) { told << message; };
        RedactedResult view({file, 1, std::nullopt, std::nullopt, false, false}, actions);
        view.findChild<QPushButton *>("quickLook")->click();
        const QList<DocumentWindow *> windows = DocumentWindow::openWindows();
        switch (c.shows) {
        case Shows::viewer:
            ASSERT_EQ(windows.size(), 1);
            EXPECT_EQ(windows[0]->ref().path, file.toLocalFile());
            EXPECT_FALSE(windows[0]->viewer()->moved());
            EXPECT_NE(windows[0]->viewer()->kind(), DocumentKind::quickLook);
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_TRUE(told.isEmpty());
            break;
        case Shows::application:
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_EQ(opened, QList<QUrl>{file});
            EXPECT_TRUE(told.isEmpty());
            break;
        case Shows::notice:
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(told, QStringList{"File Veskaroon can't show “memo_redacted.docx”, and no application on this "
                                        "computer opens files of its type."});
            break;
        }
    }
}

// The desktop's file manager, as far as the helper reaches it.
class RecordingFileManager final : public QDBusVirtualObject {
public:
    std::vector<QStringList> asked;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false leaves the call unhandled, and Qt then answers it with an error by
        // itself.
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        asked.push_back(message.arguments().value(0).toStringList());
        // An object that handles its messages itself must also send the reply, or the caller waits
        // for one in vain.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

TEST(RevealFilesHelper, AsksTheFileManagerOnceForOneFileOfEachFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("org.freedesktop.FileManager1");
    // A name on the bus has one owner at a time, so on a desktop with a running file manager this
    // recorder could not take its place.
    if (bus.interface()->isServiceRegistered(name))
        GTEST_SKIP() << "a file manager runs on this bus";
    RecordingFileManager fileManager;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(bus.registerService(name));
    // Declared after `fileManager`, so it runs first at the end of the test and the bus lets go of
    // the object while it still exists. It also covers an early return.
    const auto leave = qScopeGuard([&] {
        bus.unregisterService(name);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    });
    const QUrl a = QUrl::fromLocalFile("/tmp/results/a b.txt");
    const QUrl b = QUrl::fromLocalFile("/tmp/results/b.txt");
    const QUrl c = QUrl::fromLocalFile("/tmp/other/c.txt");
    // Nemo opens a window for every item it is asked to show: a run's two files in one folder
    // are one item.
    revealFiles({a, b, c});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.asked.empty(); }, patience));
    // The first call ends the wait above. This pause gives a second call, which must not come, the
    // time to arrive and be recorded.
    QTest::qWait(50);
    // a and b lie in the same folder, so only a stands for it, and c stands for the other. The
    // addresses are sent encoded: the space in "a b.txt" becomes %20.
    EXPECT_EQ(fileManager.asked, (std::vector<QStringList>{{a.toString(QUrl::FullyEncoded), c.toString(QUrl::FullyEncoded)}}));
}

// The desktop's notification service, as far as the application reaches it.
class RecordingNotifications final : public QDBusVirtualObject {
public:
    std::vector<QStringList> actions;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        // In a Notify call the argument at index 5 is the list of actions, in which each button
        // takes two entries: its key and then its label.
        actions.push_back(message.arguments().value(5).toStringList());
        // The list has already grown when the id is worked out, so the three notifications get 41,
        // 42 and 43. The signals below rely on these numbers.
        connection.send(message.createReply(QVariantList{uint(40 + actions.size())}));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
};

TEST(NotificationButtons, AClickOnShowInFilesReachesTheRunThatPostedIt)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    if (bus.interface()->isServiceRegistered(name))
        GTEST_SKIP() << "a notification service runs on this bus";
    RecordingNotifications service;
    ASSERT_TRUE(bus.registerVirtualObject(path, &service));
    ASSERT_TRUE(bus.registerService(name));
    // Runs before `service` is destroyed, because it was declared later, so the bus keeps no
    // pointer to an object that has gone.
    const auto leave = qScopeGuard([&] {
        bus.unregisterService(name);
        bus.unregisterObject(path);
    });
    DBusNotifier notifier;
    int plain = 0, chosen = 0;
    // Each post is waited for before the next one, so the recorded order and the ids match the
    // order of these lines.
    Async::syncWait(notifier.post("Extract", "1 file saved"));
    Async::syncWait(notifier.postWithAction("Redact", "2 files saved", "Show in Files", [&] { ++chosen; }));
    Async::syncWait(notifier.postWithAction("Redact", "1 file saved", "Show in Files", [&] { ++plain; }));
    ASSERT_EQ(service.actions.size(), 3u);
    // Posted without an action, so there is no button at all.
    EXPECT_TRUE(service.actions[0].isEmpty());
    ASSERT_EQ(service.actions[1].size(), 2);
    EXPECT_EQ(service.actions[1][1], "Show in Files");
    // Sends a signal as the notification service would. Entry 0 of a recorded list is the button's
    // key, which a click has to send back.
    const auto emitSignal = [&](const QString &member, const QVariantList &arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, name, member);
        signal.setArguments(arguments);
        bus.send(signal);
    };
    // The second notification's button: its run alone; a second click, or one after the
    // notification closed, does nothing.
    emitSignal("ActionInvoked", {uint(42), service.actions[1][0]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen == 1; }, patience));
    emitSignal("ActionInvoked", {uint(42), service.actions[1][0]});
    emitSignal("NotificationClosed", {uint(43), uint(2)});
    emitSignal("ActionInvoked", {uint(43), service.actions[2][0]});
    // That something does not happen can be seen only after a while: the three signals need time
    // to arrive before the counts are read.
    QTest::qWait(100);
    EXPECT_EQ(chosen, 1);
    // Counts clicks on the third notification, which was closed before its click was sent.
    EXPECT_EQ(plain, 0);
}

} // namespace show_in_files_test

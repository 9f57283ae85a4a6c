/*
 * Checks how files and launch arguments reach the running program. Draining moves entries from the
 * inbox folder to the received folder under names that are free; parsing sorts arguments into
 * files, operations, commands, inbox requests and refusals; handling turns a parsed request into
 * handler calls in a set order. The last part covers SingleInstance, where a lock decides who is
 * primary and a socket carries the arguments of later starts. Everything happens in a temporary
 * folder, and the handlers merely log their calls, so order and counts can be compared as plain
 * text.
 */
#include "File_Veskaroon/Shell/Inbox.h"
#include "File_Veskaroon/Shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders too, which is how the inbox and received folders come into being. An
// existing file is truncated. A failed assertion leaves only this helper, not the calling test,
// though it still marks the test as failed.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList names(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result << QFileInfo(url.toLocalFile()).fileName();
    return result;
}

// dir must stay first, because both paths are derived from it. The two folders are not created
// here.
class InboxTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString inbox = dir.filePath(QStringLiteral("Inbox"));
    QString received = dir.filePath(QStringLiteral("Received"));
};

TEST_F(InboxTest, DrainMovesUnderFreeNamesAndSkipsHiddenEntries)
{
    touch(inbox + QStringLiteral("/a.pdf"), "new");
    touch(inbox + QStringLiteral("/.hidden"));
    touch(inbox + QStringLiteral("/notes"));
    touch(inbox + QStringLiteral("/pack/inner.txt"));
    // With "a.pdf" and "a 2.pdf" both taken, the incoming file becomes "a 3.pdf", the number going
    // before the extension. "notes" has no extension and becomes "notes 2"; "pack" is free and
    // keeps its name, moving as a whole folder.
    touch(received + QStringLiteral("/a.pdf"), "old");
    touch(received + QStringLiteral("/a 2.pdf"), "old");
    touch(received + QStringLiteral("/notes"), "old");

    const QList<QUrl> moved = Inbox::drainInbox(inbox, received);
    EXPECT_EQ(names(moved), (QStringList{QStringLiteral("a 3.pdf"), QStringLiteral("notes 2"), QStringLiteral("pack")}));
    // The earlier file must keep its bytes: a clash renames the newcomer and does not overwrite.
    QFile kept(received + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    EXPECT_TRUE(QFile::exists(received + QStringLiteral("/pack/inner.txt")));
    EXPECT_TRUE(QFile::exists(inbox + QStringLiteral("/.hidden")));

    // A second drain in the same delivery finds nothing; a missing inbox gives nothing.
    EXPECT_TRUE(Inbox::drainInbox(inbox, received).isEmpty());
    EXPECT_TRUE(Inbox::drainInbox(dir.filePath(QStringLiteral("none")), received).isEmpty());
}

TEST_F(InboxTest, ArgumentsTakeOnlyExistingRegularFilesByAbsolutePath)
{
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    touch(file);
    QDir().mkpath(dir.filePath(QStringLiteral("folder")));

    struct Case {
        QString argument;
        bool accepted;
    };
    // An existing file passes as an absolute path or as a local file URL. Relative paths, folders,
    // missing files, file URLs naming another host, other schemes and unknown switches are
    // refused.
    const Case cases[] = {
        {file, true},
        {QUrl::fromLocalFile(file).toString(), true},
        {QStringLiteral("report.pdf"), false},
        {QStringLiteral("./report.pdf"), false},
        {dir.filePath(QStringLiteral("missing.pdf")), false},
        {dir.filePath(QStringLiteral("folder")), false},
        {QStringLiteral("file://otherhost") + file, false},
        {QStringLiteral("https://example.com/a.pdf"), false},
        {QStringLiteral("filevesk://other"), false},
        {QStringLiteral("--unknown"), false},
    };
    for (const Case &c : cases) {
        const Inbox::LaunchRequest request = Inbox::parseArguments({c.argument});
        EXPECT_EQ(request.files.size(), c.accepted ? 1 : 0) << c.argument.toStdString();
        // A refused argument is recorded once, not dropped, so files and refusals together account
        // for the single argument given.
        EXPECT_EQ(request.refused.size(), c.accepted ? 0 : 1) << c.argument.toStdString();
        EXPECT_EQ(request.inboxURLs, 0);
        if (c.accepted) {
            EXPECT_EQ(request.files.front(), QUrl::fromLocalFile(file));
        }
    }

    // Mixed arguments are sorted by kind whatever their order. "--redact" sets an operation to run
    // on the files, while the similar "--redact-clipboard" is a command of its own.
    const Inbox::LaunchRequest request = Inbox::parseArguments(
        {QStringLiteral("--redact"), QStringLiteral("filevesk://inbox"), file, QStringLiteral("--redact-clipboard")});
    EXPECT_EQ(request.inboxURLs, 1);
    EXPECT_EQ(request.operations, (OperationSet{Operation::piiRedact}));
    EXPECT_EQ(request.files.size(), 1);
    EXPECT_EQ(request.commands, std::vector{Inbox::LaunchRequest::Command::redactClipboard});

    // A second start resolves its relative paths against its own folder before handing them over.
    EXPECT_EQ(Inbox::absoluteArguments({QStringLiteral("report.pdf"), QStringLiteral("filevesk://inbox"),
                                        QStringLiteral("--add-files")},
                                       dir.path()),
              (QStringList{file, QStringLiteral("filevesk://inbox"), QStringLiteral("--add-files")}));
}

TEST_F(InboxTest, HandlingAddsFilesFirstThenDrainsAndActivatesForTheInbox)
{
    QStringList calls;
    Inbox::LaunchHandlers handlers;
    handlers.addToBatch = [&](const QList<QUrl> &urls) { calls << QStringLiteral("add %1").arg(urls.size()); };
    // Returns no files on purpose: the result is still passed on to addToBatch, which accounts for
    // the "add 0" in the expected log.
    handlers.drainInbox = [&] {
        calls << QStringLiteral("drain");
        return QList<QUrl>{};
    };
    handlers.activate = [&] { calls << QStringLiteral("activate"); };
    handlers.runOperations = [&](const OperationSet &, const QList<QUrl> &urls) {
        calls << QStringLiteral("run %1").arg(urls.size());
    };

    Inbox::LaunchRequest request;
    // These paths need not exist, since handle() only passes them to the logging handlers.
    request.files = {QUrl::fromLocalFile(QStringLiteral("/a.pdf")), QUrl::fromLocalFile(QStringLiteral("/b.pdf"))};
    request.inboxURLs = 1;
    Inbox::handle(request, handlers);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("add 2"), QStringLiteral("drain"), QStringLiteral("add 0"),
                                  QStringLiteral("activate")}));

    calls.clear();
    // The two files stay in the request, so only the inbox part is taken away. Files alone are
    // added without activating the window.
    request.inboxURLs = 0;
    Inbox::handle(request, handlers);
    EXPECT_EQ(calls, QStringList{QStringLiteral("add 2")});

    calls.clear();
    // With an operation set, the same two files go to runOperations instead of addToBatch.
    request.operations = {Operation::summarise};
    Inbox::handle(request, handlers);
    EXPECT_EQ(calls, QStringList{QStringLiteral("run 2")});

    calls.clear();
    // A plain start, with nothing to add or run, just brings the window forward.
    Inbox::handle(Inbox::LaunchRequest{}, handlers);
    EXPECT_EQ(calls, QStringList{QStringLiteral("activate")});

    // "--add-files" opens the chooser only when no files came with it.
    handlers.chooseFiles = [&] { calls << QStringLiteral("choose"); };
    Inbox::LaunchRequest add;
    add.commands = {Inbox::LaunchRequest::Command::addFiles};
    calls.clear();
    Inbox::handle(add, handlers);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("activate"), QStringLiteral("choose")}));
    add.files = {QUrl::fromLocalFile(QStringLiteral("/a.pdf"))};
    calls.clear();
    Inbox::handle(add, handlers);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("add 1"), QStringLiteral("activate")}));
}

TEST_F(InboxTest, ASecondInstanceHandsItsArgumentsToTheFirst)
{
    const QString socket = dir.filePath(QStringLiteral("instance.socket"));
    SingleInstance first;
    ASSERT_EQ(first.claim(socket, {}), SingleInstance::Role::primary);
    // The spy must be in place before the second instance claims, as a signal emitted earlier
    // would not be counted.
    QSignalSpy received(&first, &SingleInstance::received);

    SingleInstance second;
    // The umlaut and the space check that arguments arrive unchanged, neither split nor wrongly
    // encoded.
    const QStringList arguments{QStringLiteral("filevesk://inbox"), dir.filePath(QStringLiteral("ä b.pdf"))};
    EXPECT_EQ(second.claim(socket, arguments), SingleInstance::Role::handedOver);
    // Both instances live in one process, so the signal may already have come during the claim.
    // Calling wait() alone would then look for another one and time out.
    ASSERT_TRUE(received.count() == 1 || received.wait(10000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
}

TEST_F(InboxTest, ASocketLeftByAnEndedInstanceIsTakenOver)
{
    const QString socket = dir.filePath(QStringLiteral("instance.socket"));
    {
        // The inner scope ends this instance before the next one starts.
        SingleInstance ended;
        ASSERT_EQ(ended.claim(socket, {}), SingleInstance::Role::primary);
    }
    // Leave a file where the socket was, as a killed instance would.
    touch(socket);
    SingleInstance next;
    EXPECT_EQ(next.claim(socket, {QStringLiteral("x")}), SingleInstance::Role::primary);
}

TEST_F(InboxTest, AnInstanceThatCannotReachTheRunningOneNeverRunsBesideIt)
{
    const QString socket = dir.filePath(QStringLiteral("instance.socket"));
    // A running instance holds its lock, but its socket takes nothing (it is hung, or gone from
    // the folder): the next start does not become a second instance.
    QLockFile running(socket + QStringLiteral(".instance"));
    // Taken under the same name that claim() uses, the socket path plus ".instance", so the lock
    // looks held by a running instance.
    ASSERT_TRUE(running.tryLock(0));
    touch(socket);
    SingleInstance next;
    // The short limit keeps the test quick: the claim gives up after about 200 ms instead of its
    // default time. The result is failed, not primary, because the lock is still held.
    EXPECT_EQ(next.claim(socket, {QStringLiteral("x")}, std::chrono::milliseconds(200)), SingleInstance::Role::failed);
    EXPECT_TRUE(SingleInstance::unreachableMessage.contains(QStringLiteral("already running")));

    // Once it has ended, the next start runs.
    running.unlock();
    SingleInstance after;
    EXPECT_EQ(after.claim(socket, {}), SingleInstance::Role::primary);
    // And holds the lock for as long as it runs.
    QLockFile other(socket + QStringLiteral(".instance"));
    // Trying with 0 does not wait, so it fails at once while `after` is alive and holding the
    // lock.
    EXPECT_FALSE(other.tryLock(0));
}

} // namespace

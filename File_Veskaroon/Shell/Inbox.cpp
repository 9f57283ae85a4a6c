/*
 * Turns what reaches the application from outside into calls on its handlers, and moves entries
 * dropped into a shared folder into the application's own. parseArguments sorts raw arguments into
 * a LaunchRequest and only looks at the file system; handle then carries the request out through
 * callbacks. absoluteArguments belongs before parseArguments when the arguments go to another
 * process, because relative paths are refused there. The inbox side rests on moveToReceived, whose
 * rename either moves an entry whole or leaves it where it was. Nothing is remembered between
 * calls.
 */
#include "File_Veskaroon/Shell/Inbox.h"

#include "Base/Files.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace Inbox {

namespace {

const QString inboxScheme = QStringLiteral("filevesk");
const QString inboxHost = QStringLiteral("inbox");

// rename(2) that never replaces an existing entry; false (with errno) when it did not happen.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks for an existing target and renames in one step, failing with EEXIST when
    // the name is taken. Like every rename it does not copy across file systems, so such a move
    // fails and the source stays.
    return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
}

bool isInboxURL(const QUrl &url)
{
    return url.scheme() == inboxScheme && url.host() == inboxHost;
}

// The operation options and the operations they run.
std::optional<OperationSet> operationsOf(const QString &option)
{
    if (option == QLatin1String("--redact"))
        return OperationSet{Operation::piiRedact};
    if (option == QLatin1String("--summarise"))
        return OperationSet{Operation::summarise};
    if (option == QLatin1String("--sniff"))
        return OperationSet{Operation::piiDetect};
    if (option == QLatin1String("--extract"))
        return OperationSet{Operation::extract};
    // Sharing brings redaction with it: this one option asks for two operations.
    if (option == QLatin1String("--share"))
        return OperationSet{Operation::piiRedact, Operation::share};
    return std::nullopt;
}

// The local path an argument names, or the reason it is refused.
struct LocalPath {
    QString path;
    QString refusal;
};

LocalPath localPathOf(const QString &argument)
{
    // An embedded null would end the path early once it reaches a system call, so a different file
    // could be named than the one checked.
    if (argument.contains(QChar(0)))
        return {{}, QStringLiteral("not a file path")};
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            return {{}, QStringLiteral("not a valid file URL")};
        if (!url.host().isEmpty())
            return {{}, QStringLiteral("a file URL on another host")};
        if (url.hasQuery() || url.hasFragment())
            return {{}, QStringLiteral("not a plain file URL")};
        return {url.toLocalFile(), {}};
    }
    return {argument, {}};
}

} // namespace

QString appGroupIdentifier()
{
    static const QString identifier = QStringLiteral("com.talmerdata.filevesk");
    return identifier;
}

std::optional<QString> inboxFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return data + QLatin1Char('/') + appGroupIdentifier() + QStringLiteral("/Inbox");
}

QString receivedFolder()
{
    return Paths::applicationSupport() + QStringLiteral("/Received");
}

QList<QUrl> drainInbox()
{
    const auto inbox = inboxFolder();
    if (!inbox)
        return {};
    return drainInbox(*inbox, receivedFolder());
}

QList<QUrl> drainInbox(const QString &inbox, const QString &received)
{
    // A rename does not create missing folders; without this the first drain would move nothing.
    QDir().mkpath(received);
    // Hidden entries stay; a listing that fails is an empty one.
    const QFileInfoList entries = QDir(inbox).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                            QDir::Name);
    QList<QUrl> moved;
    // Entries are moved one by one, so a failure skips only that entry and the result lists just
    // those that moved.
    for (const QFileInfo &entry : entries) {
        if (const auto url = moveToReceived(QUrl::fromLocalFile(entry.absoluteFilePath()), received))
            moved << *url;
    }
    return moved;
}

std::optional<QUrl> moveToReceived(const QUrl &file, const QString &folder)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const QString source = file.toLocalFile();
    const QString name = QFileInfo(source).fileName();
    // A path ending in a slash, such as "/a/b/", has an empty file name and is refused here.
    if (name.isEmpty())
        return std::nullopt;
    // A name can be taken between the check and the move; the move never replaces, so try the
    // next free name then.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The free name is looked up again on each attempt, since the previous one may have just
        // been taken.
        const QString target = QDir(folder).filePath(Files::freeName(folder, name));
        if (renameNoReplace(source, target))
            return QUrl::fromLocalFile(target);
        // Only a taken name is worth another attempt; other errors, such as a missing source, end
        // the move at once.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

LaunchRequest parseArguments(const QStringList &arguments)
{
    LaunchRequest request;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // Options are tested first, then inbox URLs, then paths. After "--" the first two tests
        // are off, so an argument like "--redact" is read as a path.
        if (!optionsEnded && argument.startsWith(QLatin1String("--"))) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--add-files")) {
                request.commands.push_back(LaunchRequest::Command::addFiles);
            } else if (argument == QLatin1String("--redact-clipboard")) {
                request.commands.push_back(LaunchRequest::Command::redactClipboard);
            } else if (argument == QLatin1String("--show-panel")) {
                request.commands.push_back(LaunchRequest::Command::showPanel);
            } else if (const auto operations = operationsOf(argument)) {
                // Operation options add up: "--summarise --extract" asks for both on the same
                // files, wherever the options stand among them.
                request.operations.insert(operations->begin(), operations->end());
            } else {
                request.refused << argument + QStringLiteral(": unknown option");
            }
            continue;
        }
        if (!optionsEnded && argument.startsWith(inboxScheme + QLatin1Char(':'), Qt::CaseInsensitive)) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && isInboxURL(url) && (url.path().isEmpty() || url.path() == QLatin1String("/")))
                ++request.inboxURLs;
            else
                request.refused << argument + QStringLiteral(": not a URL this application opens");
            continue;
        }
        const auto path = localPathOf(argument);
        if (!path.refusal.isEmpty()) {
            request.refused << argument + QStringLiteral(": ") + path.refusal;
            continue;
        }
        const QString &local = path.path;
        if (local.isEmpty() || !QDir::isAbsolutePath(local)) {
            request.refused << argument + QStringLiteral(": not an absolute path");
            continue;
        }
        const QFileInfo info(local);
        // Both this check and the next follow symbolic links, so a link to a regular file is
        // accepted and a dangling one counts as missing.
        if (!info.exists()) {
            request.refused << argument + QStringLiteral(": no such file");
            continue;
        }
        if (!info.isFile()) {
            request.refused << argument + QStringLiteral(": not a regular file");
            continue;
        }
        request.files << QUrl::fromLocalFile(QDir::cleanPath(local));
    }
    return request;
}

QStringList absoluteArguments(const QStringList &arguments, const QString &workingFolder)
{
    QStringList result;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        const bool option = !optionsEnded && argument.startsWith(QLatin1String("--"));
        if (option && argument == QLatin1String("--"))
            optionsEnded = true;
        const bool url = !optionsEnded && QUrl(argument).scheme().size() > 1;
        // An empty argument stays empty; resolving it would give the working folder itself.
        // Otherwise "../a.pdf" from "/home/u/docs" becomes "/home/u/a.pdf".
        if (option || url || argument.isEmpty() || QDir::isAbsolutePath(argument))
            result << argument;
        else
            result << QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
    }
    return result;
}

void handle(const LaunchRequest &request, const LaunchHandlers &handlers)
{
    bool activated = false;
    const auto activate = [&] {
        activated = true;
        if (handlers.activate)
            handlers.activate();
    };

    if (!request.files.isEmpty()) {
        if (request.operations.empty()) {
            // Handlers are optional, and a step whose handler is not set is skipped.
            if (handlers.addToBatch)
                handlers.addToBatch(request.files);
        } else if (handlers.runOperations) {
            handlers.runOperations(request.operations, request.files);
        }
    }
    // With two inbox URLs the second drain usually finds nothing, and the batch handler is then
    // called with an empty list.
    for (int i = 0; i < request.inboxURLs; ++i) {
        const QList<QUrl> received = handlers.drainInbox ? handlers.drainInbox() : QList<QUrl>{};
        if (handlers.addToBatch)
            handlers.addToBatch(received);
        activate();
    }
    for (const auto command : request.commands) {
        switch (command) {
        case LaunchRequest::Command::addFiles:
            activate();
            // Files named with the option are the files to add: no chooser then.
            if (request.files.isEmpty() && handlers.chooseFiles)
                handlers.chooseFiles();
            break;
        case LaunchRequest::Command::redactClipboard:
            if (handlers.redactClipboard)
                handlers.redactClipboard();
            break;
        case LaunchRequest::Command::showPanel:
            if (handlers.showPanel)
                handlers.showPanel();
            break;
        }
    }
    // Operations and refused arguments do not count here: "--redact" without a file, or only
    // unknown options, still brings the window forward.
    const bool empty = request.files.isEmpty() && request.inboxURLs == 0 && request.commands.empty();
    if (empty && !activated)
        activate();
}

} // namespace Inbox

// vesk-mcp: the companion host of File Veskaroon's MCP request handler. It reads one JSON-RPC
// message per line from standard input and writes each reply as one line to standard output, in
// the order the messages came. Standard output carries protocol lines only: everything else the
// process or its libraries print goes to standard error.
//
//   vesk-mcp [--ponds <folder>]
//
// Without --ponds it serves the application's own Ponds folder. Pond databases are opened
// read-only; the host writes nothing.

#include "Base/Async.h"
#include "Platform/Paths.h"
#include "VeskGraph/DeviceEmbedder.h"
#include "VeskGraph/McpHandler.h"
#include "VeskGraph/McpLines.h"
#include "VeskGraph/SearchModel.h"

#include "Base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QMetaObject>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// The protocol stream: the original standard output, kept apart before fd 1 is pointed at
// standard error.
FILE *protocolOut = nullptr;

void logToStandardError(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool separateProtocolStream()
{
    std::fflush(stdout);
    const int protocolFd = dup(STDOUT_FILENO);
    if (protocolFd < 0)
        return false;
    protocolOut = fdopen(protocolFd, "w");
    if (!protocolOut)
        return false;
    // Whatever else writes to standard output now lands on standard error.
    return dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
}

void writeLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), protocolOut);
    std::fputc('\n', protocolOut);
    std::fflush(protocolOut);
}

// Takes the lines from the reader thread and answers them one after the other.
class Host : public QObject {
public:
    explicit Host(MCPServer &server) : m_server(server) {}

    void receive(QString line) { enqueue(Item{std::move(line), false}); }

    // A line refused before it reached the handler: its reply keeps its place in the order.
    void answer(QString reply) { enqueue(Item{std::move(reply), true}); }

    void endOfInput()
    {
        m_ended = true;
        if (!m_busy)
            QCoreApplication::quit();
    }

private:
    struct Item {
        QString text; // a message to handle, or a reply ready to write
        bool isReply;
    };

    void enqueue(Item item)
    {
        m_queue.push_back(std::move(item));
        if (!m_busy) {
            m_busy = true;
            Async::detach(drain(this));
        }
    }

    static QCoro::Task<void> drain(Host *self)
    {
        while (!self->m_queue.empty()) {
            Item item = std::move(self->m_queue.front());
            self->m_queue.pop_front();
            std::optional<QString> reply;
            if (item.isReply)
                reply = std::move(item.text);
            else
                reply = co_await self->m_server.handle(std::move(item.text));
            // An empty text is a reply that could not be written; a blank line would only
            // confuse the client.
            if (reply && !reply->isEmpty())
                writeLine(*reply);
        }
        self->m_busy = false;
        if (self->m_ended)
            QCoreApplication::quit();
    }

    MCPServer &m_server;
    std::deque<Item> m_queue;
    bool m_busy = false;
    bool m_ended = false;
};

void usage()
{
    std::fputs("usage: vesk-mcp [--ponds <folder>]\n"
               "Serves File Veskaroon's shared ponds to AI tools over the Model Context Protocol\n"
               "(one JSON-RPC message per line on standard input and output).\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(logToStandardError);
    if (!separateProtocolStream()) {
        std::fputs("vesk-mcp: standard output cannot be used\n", stderr);
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-mcp"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QString folder;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--ponds") && i + 1 < arguments.size()) {
            folder = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--ponds="))) {
            folder = argument.mid(8);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "vesk-mcp: unknown argument %s\n", qPrintable(argument));
            usage();
            return 2;
        }
    }
    if (folder.isEmpty())
        folder = Paths::pondsFolder();

    // The application's embedder: the search model when it is on disk, else the WordNet model.
    std::shared_ptr<DeviceEmbedder> embedder = DeviceEmbedder::create();
    const Settings settings(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                .filePath(QStringLiteral("File Veskaroon")));
    const QString models = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath(QStringLiteral("File Veskaroon/Models"));
    const QString modelProblem = SearchModel::useFromDisk(*embedder, &settings, models);
    if (!modelProblem.isEmpty())
        std::fprintf(stderr, "vesk-mcp: %s\n", qPrintable(modelProblem));
    // Searching is what the host is for: its first search should not wait for the lexicon.
    embedder->prepare();
    MCPServer server{PondDirectory(folder), embedder};
    Host host(server);
    std::fprintf(stderr, "vesk-mcp: serving the ponds in %s\n", qPrintable(folder));

    // Standard input is read on its own thread; every line goes to the main thread in order. The
    // host quits only after the end of input, so it outlives every line posted to it.
    Host *target = &host;
    QCoreApplication *context = &app;
    std::thread reader([target, context] {
        MCPLineReader lines;
        const MCPLineReader::Sink post = [target, context](MCPLineReader::Line line) {
            if (!line.reply.isEmpty()) {
                QMetaObject::invokeMethod(
                    context, [target, reply = std::move(line.reply)] { target->answer(reply); }, Qt::QueuedConnection);
                return;
            }
            QMetaObject::invokeMethod(
                context, [target, message = std::move(line.message)] { target->receive(message); }, Qt::QueuedConnection);
        };
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            lines.feed(buffer, qsizetype(got), post);
        }
        lines.finish(post);
        QMetaObject::invokeMethod(context, [target] { target->endOfInput(); }, Qt::QueuedConnection);
    });
    reader.detach();

    const int status = app.exec();
    // Work still on the pool is waited for, as Qt waits for its own pool.
    Async::workers()->waitForDone();
    return status;
}

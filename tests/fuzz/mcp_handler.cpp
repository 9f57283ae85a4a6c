// The MCP host's input: lines framed by the line reader and answered by the request handler, and
// the two state files the handler reads ("mcp.json" and "ponds.json").

#include "FuzzSupport.h"

#include "Base/Async.h"
#include "VeskGraph/McpHandler.h"
#include "VeskGraph/McpLines.h"
#include "VeskGraph/PondInfo.h"

#include <QTemporaryDir>

#include <cstdlib>

#include <memory>

namespace {

QTemporaryDir *folder = nullptr;
MCPServer *server = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    // An empty Ponds folder: tool calls read the policy and the list and fail quickly.
    folder = new QTemporaryDir;
    server = new MCPServer(PondDirectory(folder->path()));
    std::atexit([] {
        delete server;
        delete folder;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int which = Fuzz::variant(data, size, 4);
    const QByteArray input = Fuzz::bytes(data, size);
    if (which == 1) {
        (void)MCPPolicy::decode(input);
        return 0;
    }
    if (which == 2) {
        try {
            (void)Json::decode<std::vector<PondInfo>>(input, Json::KeyStyle::asIs);
        } catch (const Json::DecodeError &) {
        }
        return 0;
    }
    // A small line limit now and then, so that long lines are met too.
    MCPLineReader reader(which == 3 ? 64 : MCPLineReader::maxLineBytes);
    std::vector<QString> messages;
    const MCPLineReader::Sink sink = [&](MCPLineReader::Line line) {
        if (line.message.isEmpty() && !line.reply.isEmpty())
            return;
        messages.push_back(std::move(line.message));
    };
    reader.feed(input.constData(), input.size(), sink);
    reader.finish(sink);
    for (QString &message : messages) {
        const std::optional<QString> reply = Async::syncWait(server->handle(std::move(message)));
        if (reply && reply->contains(QLatin1Char('\n')))
            __builtin_trap(); // every reply is one line
    }
    return 0;
}

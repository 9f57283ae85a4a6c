#pragma once

// The Model Context Protocol request handler: takes the text of one JSON-RPC 2.0 message and gives
// the text of the reply, or nothing when no reply is due. It answers "initialize", "ping" and the
// protocol's tool listing and tool calling, with five read-only tools over the shared ponds. It
// keeps no state between messages: every tool call reads the policy and the pond list again and
// opens the pond's database anew, read-only. A batch (a JSON array) and an id that is not a string
// or a number are refused as invalid requests.

#include "Base/Error.h"
#include "Base/Json.h"
#include "VeskGraph/Embedder.h"
#include "VeskGraph/McpPolicy.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class MCPServer {
public:
    // A failed tool call, with the sentence shown to the AI tool's user.
    class ToolError : public MessageError {
    public:
        using MessageError::MessageError;
    };

    // Without an embedder the search tool uses full text only.
    explicit MCPServer(PondDirectory directory, std::shared_ptr<Embedder> embedder = nullptr)
        : m_directory(std::move(directory)), m_embedder(std::move(embedder)) {}

    const PondDirectory &directory() const { return m_directory; }
    const std::shared_ptr<Embedder> &embedder() const { return m_embedder; }

    // The reply to one message as compact JSON on one line, or nothing for a notification. Never
    // throws. The server must outlive the returned task.
    QCoro::Task<std::optional<QString>> handle(QString message);

    // Runs one tool and gives its text; throws ToolError (or the pond database's error) when the
    // tool fails. The server must outlive the returned task.
    QCoro::Task<QString> callTool(QString name, Json::Value arguments);

    // The protocol revisions this handler speaks; the first is the newest.
    static const std::vector<std::string> &protocolVersions();
    // The five tools with their descriptions and input schemas; built once.
    static const Json::Value &toolList();

private:
    QCoro::Task<Json::Value> toolResult(QString name, Json::Value arguments);

    // The tools (McpTools.cpp).
    QString listPonds(const std::vector<PondInfo> &ponds) const;
    QCoro::Task<QString> searchPond(PondInfo pond, std::shared_ptr<PondStore> store, Json::Value arguments);
    QString findEntities(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const;
    QString entityDetails(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const;
    QString timeline(const PondInfo &pond, PondStore &store, const Json::Value &arguments) const;

    PondDirectory m_directory;
    std::shared_ptr<Embedder> m_embedder;
};

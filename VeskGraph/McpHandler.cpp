/*
 * Answers one JSON-RPC message at a time for a Model Context Protocol server, turning message text
 * into reply text, or into no value where no reply is due. handle parses and checks the message,
 * then picks a branch by its method; a tool call goes on through toolResult to callTool, and the
 * text or exception from there becomes the tool's result. The free functions above it only build
 * JSON. The protocol versions and the tool list are built once and then shared; handle keeps no
 * record of an earlier initialize, so it answers requests in whatever order they come.
 */
#include "VeskGraph/McpHandler.h"

namespace {

// Sent in the initialize result. The tool named here has to match its name in buildToolList.
const char *const serverInstructions =
    "Search and read the user's File Veskaroon ponds: knowledge graphs of their own document folders, kept on "
    "their computer. Start with list_ponds. Cite document titles (and pages) when you use what you find.";

// Pass nullptr as the id when the request's own id could not be read; it is written as a JSON
// null. An error reply carries no "result" member.
Json::Value errorReply(const Json::Value &id, int code, const QString &message)
{
    Json::Value error = Json::Value::object();
    error["code"] = code;
    error["message"] = message.toStdString();
    Json::Value reply = Json::Value::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = std::move(error);
    return reply;
}

Json::Value successReply(const Json::Value &id, Json::Value result)
{
    Json::Value reply = Json::Value::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["result"] = std::move(result);
    return reply;
}

// Compact JSON on one line; line breaks inside strings are escaped, slashes are not.
QString replyText(const Json::Value &reply)
{
    // A reply that cannot be serialised becomes a null string. handle still returns that as a
    // present value, so it differs from the std::nullopt that means no reply.
    try {
        return QString::fromUtf8(Json::serialize(reply));
    } catch (const std::exception &) {
        return QString();
    }
}

// Makes one argument's entry in a tool's input schema; the type is a JSON Schema type name such as
// "string".
Json::Value property(const char *type, const char *description)
{
    Json::Value value = Json::Value::object();
    value["type"] = type;
    value["description"] = description;
    return value;
}

// Makes one entry of the tools/list answer. The names in "required" should be keys of the
// properties passed along with them, since nothing here compares the two.
Json::Value tool(const char *name, const char *description, Json::Value properties, std::vector<std::string> required)
{
    Json::Value schema = Json::Value::object();
    schema["type"] = "object";
    schema["properties"] = std::move(properties);
    // A tool without mandatory arguments, such as list_ponds, gets no "required" key at all rather
    // than an empty array.
    if (!required.empty()) {
        Json::Value names = Json::Value::array();
        for (const std::string &argument : required)
            names.push_back(argument);
        schema["required"] = std::move(names);
    }
    Json::Value annotations = Json::Value::object();
    // Set for whatever tool is built here, so a tool that changes data would need this made a
    // parameter.
    annotations["readOnlyHint"] = true;
    Json::Value value = Json::Value::object();
    value["name"] = name;
    value["description"] = description;
    value["inputSchema"] = std::move(schema);
    value["annotations"] = std::move(annotations);
    return value;
}

// The tool names and argument keys written here are what clients send back in tools/call. handle
// forwards both to callTool without checking them against these schemas, so a rename here has to
// be matched there.
Json::Value buildToolList()
{
    const char *const pond = "The pond's name, as list_ponds gives it";
    Json::Value tools = Json::Value::array();

    tools.push_back(tool("list_ponds",
                         "Lists the user's ponds (folders of documents File Veskaroon has indexed), with how many "
                         "documents and entities each has.",
                         Json::Value::object(), {}));

    Json::Value search = Json::Value::object();
    search["pond"] = property("string", pond);
    search["query"] = property("string", "What to look for");
    // The default and the upper bound are told to the client in words only; the schema itself
    // carries just the type.
    search["limit"] = property("integer", "How many passages (default 8, at most 25)");
    tools.push_back(tool("search_pond",
                         "Finds the passages in a pond's documents that best match a query, by words and meaning. "
                         "Returns each passage with its document title, page and file path.",
                         std::move(search), {"pond", "query"}));

    Json::Value entities = Json::Value::object();
    entities["pond"] = property("string", pond);
    entities["kind"] = property("string", "e.g. Person, Organization, Place, Date, Amount");
    entities["name"] = property("string", "Part of a name to match");
    tools.push_back(tool("find_entities",
                         "Lists the people, organisations, places, dates, amounts and other things a pond's documents "
                         "mention, most mentioned first. Filter by kind or by part of a name.",
                         std::move(entities), {"pond"}));

    Json::Value details = Json::Value::object();
    details["pond"] = property("string", pond);
    details["name"] = property("string", "The entity's name (or one of its other names)");
    tools.push_back(tool("entity_details",
                         "Everything a pond knows about one entity: other names it goes by, what it's connected to and "
                         "how, and the passages that mention it.",
                         std::move(details), {"pond", "name"}));

    Json::Value timeline = Json::Value::object();
    timeline["pond"] = property("string", pond);
    timeline["from"] = property("string", "Earliest day, YYYY-MM-DD");
    timeline["to"] = property("string", "Latest day, YYYY-MM-DD");
    tools.push_back(tool("timeline",
                         "Every date a pond's documents mention, in order, with what each passage is about. Optionally "
                         "between two days (YYYY-MM-DD).",
                         std::move(timeline), {"pond"}));
    return tools;
}

// Settles the protocol version and describes the server. A version asked for is echoed if it is in
// the list, otherwise the first of the list is offered: "2024-11-05" gets "2024-11-05", while
// "2023-01-01" or a missing or non-string value gets "2025-06-18".
Json::Value handshake(const Json::Value &params)
{
    std::string version = MCPServer::protocolVersions().front();
    if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
        const std::string &text = asked->get_ref<const std::string &>();
        for (const std::string &known : MCPServer::protocolVersions()) {
            if (text == known)
                version = known;
        }
    }
    Json::Value capabilities = Json::Value::object();
    // The empty object declares that tools are offered, with no optional tool features.
    capabilities["tools"] = Json::Value::object();
    Json::Value info = Json::Value::object();
    info["name"] = "file-veskaroon";
    info["title"] = "File Veskaroon Ponds";
    info["version"] = "0.1.0";
    Json::Value result = Json::Value::object();
    result["protocolVersion"] = version;
    result["capabilities"] = std::move(capabilities);
    result["serverInfo"] = std::move(info);
    result["instructions"] = serverInstructions;
    return result;
}

} // namespace

// The order matters: handshake falls back to the first entry, so the newest stays in front and the
// list must not be empty.
const std::vector<std::string> &MCPServer::protocolVersions()
{
    static const std::vector<std::string> versions{"2025-06-18", "2025-03-26", "2024-11-05"};
    return versions;
}

// The reference stays good until the program ends; handle copies the list into each reply.
const Json::Value &MCPServer::toolList()
{
    // Built once, on first use, under the language's one-time initialisation.
    static const Json::Value tools = buildToolList();
    return tools;
}

// Takes the message by value so that the coroutine owns it even when the caller's string is gone.
// An empty optional means that nothing is to be sent back.
QCoro::Task<std::optional<QString>> MCPServer::handle(QString message)
{
    const std::optional<Json::Value> parsed = Json::parse(message.toUtf8());
    // The protocol revisions spoken here have no batches: an array is a request we do not take.
    if (parsed && parsed->is_array())
        co_return replyText(errorReply(nullptr, -32600, QStringLiteral("Invalid request")));
    if (!parsed || !parsed->is_object())
        co_return replyText(errorReply(nullptr, -32700, QStringLiteral("Parse error")));
    // Refers into `parsed`, which lives in the coroutine's frame and so outlasts the wait for a
    // tool.
    const Json::Value &request = *parsed;

    // Stays empty when the message has no id, which marks it as a notification.
    std::optional<Json::Value> id;
    if (const auto found = request.find("id"); found != request.end()) {
        // A request id is a string or a number; anything else (null included) cannot be echoed
        // as an id, so the reply says null.
        if (!found->is_string() && !(found->is_number() && !found->is_boolean()))
            co_return replyText(errorReply(nullptr, -32600, QStringLiteral("Invalid request")));
        id = *found;
    }
    std::optional<std::string> method;
    if (const auto found = request.find("method"); found != request.end() && found->is_string())
        method = found->get<std::string>();
    // Without a usable method, a message with an id gets an error, and one without is dropped
    // silently.
    if (!method) {
        if (id)
            co_return replyText(errorReply(*id, -32600, QStringLiteral("Invalid request")));
        co_return std::nullopt;
    }
    // Missing or non-object params become an empty object, so the lookups below need no further
    // check.
    Json::Value params = Json::Value::object();
    if (const auto found = request.find("params"); found != request.end() && found->is_object())
        params = *found;
    // A notification is never answered, and a tool call without an id is not run.
    if (!id)
        co_return std::nullopt;

    if (*method == "initialize")
        co_return replyText(successReply(*id, handshake(params)));
    if (*method == "ping")
        co_return replyText(successReply(*id, Json::Value::object()));
    if (*method == "tools/list") {
        Json::Value result = Json::Value::object();
        result["tools"] = toolList();
        co_return replyText(successReply(*id, std::move(result)));
    }
    if (*method == "tools/call") {
        // A missing or non-string name is passed on as an empty string, leaving callTool to deal
        // with it.
        QString name;
        if (const auto found = params.find("name"); found != params.end() && found->is_string())
            name = QString::fromStdString(found->get<std::string>());
        Json::Value arguments = Json::Value::object();
        if (const auto found = params.find("arguments"); found != params.end() && found->is_object())
            arguments = *found;
        // A failed tool also comes back as an ordinary value here, so it is sent as a successful
        // JSON-RPC reply whose result has isError set.
        Json::Value result = co_await toolResult(std::move(name), std::move(arguments));
        co_return replyText(successReply(*id, std::move(result)));
    }
    co_return replyText(
        errorReply(*id, -32601, QStringLiteral("Method not found: ") + QString::fromStdString(*method)));
}

// Runs a tool and wraps its text as the protocol's tool result. Exceptions from callTool end here,
// so the client gets the failure as readable text instead of a broken call.
QCoro::Task<Json::Value> MCPServer::toolResult(QString name, Json::Value arguments)
{
    QString text;
    bool failed = false;
    try {
        text = co_await callTool(std::move(name), std::move(arguments));
    } catch (const std::exception &error) {
        text = describeError(error);
        failed = true;
    } catch (...) {
        // Something thrown that is not a std::exception has no message to read, hence the fixed
        // text.
        text = QStringLiteral("The tool failed.");
        failed = true;
    }
    Json::Value item = Json::Value::object();
    item["type"] = "text";
    item["text"] = text.toStdString();
    // The protocol wants a list of content items; there is exactly one here, even when the text is
    // empty.
    Json::Value content = Json::Value::array();
    content.push_back(std::move(item));
    Json::Value result = Json::Value::object();
    result["content"] = std::move(content);
    result["isError"] = failed;
    co_return result;
}

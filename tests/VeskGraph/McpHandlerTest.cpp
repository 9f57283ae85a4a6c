// The JSON-RPC side of the MCP handler: framing, errors, ids, the handshake and the tool list.

#include "McpPonds.h"

#include "Base/Async.h"
#include "VeskGraph/McpHandler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Every test gets a fresh instance of this fixture, with its own temporary folder and server. A
// test first writes ponds or a policy through folder if it needs them, then sends a JSON-RPC text
// to the server and checks the text or the parsed reply. The order of the fields matters: folder
// and server are built from the path of dir, and because members are destroyed in reverse, the
// directory is removed last.
class McpHandlerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Building this only makes sure the directory exists. "ponds.json" and "mcp.json" appear when
    // a test calls add or share, so a test that calls neither runs with no ponds and no policy.
    McpPonds::Folder folder{dir.path()};
    // Built before the test body runs, so the tests that add and share ponds afterwards also rely
    // on the server noticing files written after its construction.
    MCPServer server{PondDirectory(dir.path())};

    // Blocks until the asynchronous handler is done. An empty optional means that the message gets
    // no reply, which is different from an empty text.
    std::optional<QString> handle(const QString &message) { return Async::syncWait(server.handle(message)); }

    // The reply as an unordered JSON value, for comparisons that ignore key order.
    nlohmann::json reply(const QString &message)
    {
        const std::optional<QString> text = handle(message);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // give one back. A missing reply is recorded as a failure together with the message that
        // caused it.
        EXPECT_TRUE(text.has_value()) << message.toStdString();
        return text ? nlohmann::json::parse(text->toStdString()) : nlohmann::json();
    }
};

// Runs a table of raw messages, each sent to the same server. What decides first is the shape of
// the message, then whether it has an id, then whether that id is usable, and last the method.
TEST_F(McpHandlerTest, AnswersEachKindOfMessageAsJsonRpcSays)
{
    struct Case {
        const char *message;
        const char *reply; // nullptr: no reply at all
    };
    // A missing id and a null id are different cases. {} and {"method":12} have no id, so they
    // count as notifications and stay unanswered although their method is unusable; "id":null is
    // present, so it is a request and is refused with -32600. Among valid JSON that is no object,
    // an array gives -32600, while a bare string or number gives -32700.
    const Case cases[] = {
        // Not one JSON object: a parse error with a null id.
        {"", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"not json", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        // A batch is a request the protocol revisions spoken here do not have.
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {"[]", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"("ping")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"({"id":1,"method":"ping"} trailing)",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        // Notifications are never answered, whatever their method.
        {R"({"jsonrpc":"2.0","method":"ping"})", nullptr},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_ponds"}})", nullptr},
        {R"({"jsonrpc":"2.0","method":"no/such/method"})", nullptr},
        // A string or number id comes back exactly as sent.
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})", R"({"jsonrpc":"2.0","id":"a/b","result":{}})"},
        {R"({"jsonrpc":"2.0","id":-3,"method":"ping"})", R"({"jsonrpc":"2.0","id":-3,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":2.5,"method":"ping"})", R"({"jsonrpc":"2.0","id":2.5,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})"},
        // Any other id is refused, and the reply cannot echo it: its id is null. So is a tool call.
        {R"({"jsonrpc":"2.0","id":{"k":[1,"x"]},"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":[7],"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":false,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":{},"method":"tools/call","params":{"name":"list_ponds"}})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        // "jsonrpc" is never read; the reply says "2.0" anyway.
        {R"({"id":9,"method":"ping"})", R"({"jsonrpc":"2.0","id":9,"result":{}})"},
        {R"({"jsonrpc":"1.0","id":9,"method":"ping"})", R"({"jsonrpc":"2.0","id":9,"result":{}})"},
        // No method, or one that is not a string.
        {R"({"jsonrpc":"2.0","id":4})", R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":5,"method":12})",
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":null})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","method":12})", nullptr},
        {R"({})", nullptr},
        // Unknown methods, compared case-sensitively.
        {R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"Ping"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: Ping"}})"},
    };
    for (const Case &c : cases) {
        // Adds the message to any failure reported in this round of the loop, since the line
        // number alone would not tell the cases apart.
        SCOPED_TRACE(c.message);
        const std::optional<QString> text = handle(QString::fromUtf8(c.message));
        if (!c.reply) {
            // The text after << is evaluated only when the check fails, which is when the optional
            // holds a value, so dereferencing it here is fine.
            EXPECT_FALSE(text.has_value()) << text->toStdString();
            // Goes on to the next case, because the checks below dereference text and parse
            // c.reply, which is null here.
            continue;
        }
        // ASSERT ends the whole test here, so the lines below never dereference an empty optional;
        // the remaining cases are then not run.
        ASSERT_TRUE(text.has_value());
        // Checked on the raw text, because parsing skips line breaks between tokens and would hide
        // them.
        EXPECT_FALSE(text->contains(QLatin1Char('\n')));
        // Both sides are parsed, so key order and spacing don't matter, but a missing or extra
        // member does.
        EXPECT_EQ(nlohmann::json::parse(text->toStdString()), nlohmann::json::parse(c.reply));
    }
}

// Looks at the raw reply instead of using reply(), since JSON also allows a slash to be written as
// \/ and parsing would make both forms look the same.
TEST_F(McpHandlerTest, RepliesAreSingleLinesWithSlashesUnescaped)
{
    // A tool text of several lines, holding a slash, still comes back as one line.
    folder.add(QStringLiteral("Research/2024"));
    // Added second although it sorts first by name: the last check below expects it after
    // Research/2024, in the order of adding.
    folder.add(QStringLiteral("Letters"));
    // Has to come after both add calls, because share writes the ids of the ponds that exist at
    // that moment.
    folder.share(folder.ponds());
    const std::optional<QString> text =
        handle(QStringLiteral(R"({"jsonrpc":"2.0","id":"x/y","method":"tools/call","params":{"name":"list_ponds"}})"));
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->contains(QLatin1Char('\n')));
    EXPECT_TRUE(text->contains(QStringLiteral(R"("id":"x/y")")));
    EXPECT_TRUE(text->contains(QStringLiteral("- Research/2024: 0 documents")));
    // In a raw string literal \n is a backslash followed by the letter n, which is how JSON
    // escapes a line break inside a string. The match therefore shows that the tool text has two
    // lines while the reply has one.
    EXPECT_TRUE(text->contains(QStringLiteral(R"(entities (general)\n- Letters)")));
}

// A known protocolVersion comes back unchanged. An unknown one, a number, params that are an array
// and params left out all lead to 2025-06-18, and none of them is an error.
TEST_F(McpHandlerTest, InitializeSettlesOnOneOfThreeRevisions)
{
    struct Case {
        // A piece of JSON text with its own leading comma, placed between the method and the
        // closing brace. The empty string leaves params out altogether.
        const char *params;
        const char *version;
    };
    const Case cases[] = {
        {R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":"2099-01-01"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":20250326})", "2025-06-18"},
        {R"(,"params":["2025-03-26"])", "2025-06-18"},
        {"", "2025-06-18"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        const nlohmann::json answer =
            reply(QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"initialize")") + QString::fromUtf8(c.params) +
                  QLatin1Char('}'));
        // The empty object is spelled out as json::object() because plain {} would become null,
        // and "tools" has to be an object.
        const nlohmann::json expected = {
            {"protocolVersion", c.version},
            {"capabilities", {{"tools", nlohmann::json::object()}}},
            {"serverInfo", {{"name", "file-veskaroon"}, {"title", "File Veskaroon Ponds"}, {"version", "0.1.0"}}},
            {"instructions", "Search and read the user's File Veskaroon ponds: knowledge graphs of their own document "
                             "folders, kept on their computer. Start with list_ponds. Cite document titles (and pages) "
                             "when you use what you find."},
        };
        // Compares the whole result, so a member added to the handshake makes this fail too.
        EXPECT_EQ(answer["result"], expected);
        EXPECT_EQ(answer["id"], 1);
    }
}

// Compares the complete tool list, descriptions and schemas included, so any change of wording in
// the handler has to be made here as well.
TEST_F(McpHandlerTest, ListsTheFiveReadOnlyTools)
{
    const nlohmann::json answer = reply(QStringLiteral(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"));
    // Shared by the four tools that take a pond; list_ponds has no arguments.
    const char *pond = "The pond's name, as list_ponds gives it";
    auto prop = [](const char *type, const char *description) {
        return nlohmann::json{{"type", type}, {"description", description}};
    };
    const nlohmann::json readOnly = {{"readOnlyHint", true}};
    // nlohmann::json turns a braced list into an object only if each element is a pair that starts
    // with a string. So {"pond", "query"} under "required" becomes an array of two strings, while
    // the lists of pairs around it become objects.
    const nlohmann::json expected = nlohmann::json::array({
        {{"name", "list_ponds"},
         {"description", "Lists the user's ponds (folders of documents File Veskaroon has indexed), with how many "
                         "documents and entities each has."},
         {"inputSchema", {{"type", "object"}, {"properties", nlohmann::json::object()}}},
         {"annotations", readOnly}},
        {{"name", "search_pond"},
         {"description", "Finds the passages in a pond's documents that best match a query, by words and meaning. "
                         "Returns each passage with its document title, page and file path."},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"pond", prop("string", pond)},
             {"query", prop("string", "What to look for")},
             {"limit", prop("integer", "How many passages (default 8, at most 25)")}}},
           {"required", {"pond", "query"}}}},
         {"annotations", readOnly}},
        {{"name", "find_entities"},
         {"description", "Lists the people, organisations, places, dates, amounts and other things a pond's documents "
                         "mention, most mentioned first. Filter by kind or by part of a name."},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"pond", prop("string", pond)},
             {"kind", prop("string", "e.g. Person, Organization, Place, Date, Amount")},
             {"name", prop("string", "Part of a name to match")}}},
           {"required", {"pond"}}}},
         {"annotations", readOnly}},
        {{"name", "entity_details"},
         {"description", "Everything a pond knows about one entity: other names it goes by, what it's connected to "
                         "and how, and the passages that mention it."},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"pond", prop("string", pond)}, {"name", prop("string", "The entity's name (or one of its other names)")}}},
           {"required", {"pond", "name"}}}},
         {"annotations", readOnly}},
        {{"name", "timeline"},
         {"description", "Every date a pond's documents mention, in order, with what each passage is about. "
                         "Optionally between two days (YYYY-MM-DD)."},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"pond", prop("string", pond)},
             {"from", prop("string", "Earliest day, YYYY-MM-DD")},
             {"to", prop("string", "Latest day, YYYY-MM-DD")}}},
           {"required", {"pond"}}}},
         {"annotations", readOnly}},
    });
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(answer, (nlohmann::json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"tools", expected}}}}));
    // The order of the tools is part of the answer.
    std::vector<std::string> names;
    for (const auto &tool : answer["result"]["tools"])
        names.push_back(tool["name"]);
    // Arrays compare in order, so the check above already depends on it; comparing the names alone
    // gives a much shorter message when only the order has changed.
    EXPECT_EQ(names, (std::vector<std::string>{"list_ponds", "search_pond", "find_entities", "entity_details", "timeline"}));
}

// The failure is reported inside "result" with isError set, not as a JSON-RPC "error". No pond
// called "x" exists either, yet the text is about sharing, so that check comes before the pond is
// looked up.
TEST_F(McpHandlerTest, AFailingToolIsASuccessfulReplyWithOneErrorText)
{
    // No "mcp.json": sharing is off.
    const nlohmann::json answer = reply(
        QStringLiteral(R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"search_pond","arguments":{"pond":"x","query":"y"}}})"));
    const nlohmann::json expected = {
        {"jsonrpc", "2.0"},
        {"id", 11},
        {"result",
         {{"content", nlohmann::json::array({{{"type", "text"},
                                               {"text", "File Veskaroon's MCP server isn't turned on. Open File "
                                                        "Veskaroon \u203A Settings \u203A Ponds to allow it."}}})},
          {"isError", true}}},
    };
    // Comparing the whole reply also shows that there is no "error" member beside "result".
    EXPECT_EQ(answer, expected);
}

TEST_F(McpHandlerTest, ParamsThatAreNoObjectMeanAnEmptyToolName)
{
    folder.add(QStringLiteral("Research"));
    // Without this the call would stop at the sharing check and never get as far as the tool name.
    folder.share(folder.ponds());
    // One shared pond and no pond argument: the pond is chosen, then the empty name is no tool.
    const nlohmann::json answer =
        reply(QStringLiteral(R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":["list_ponds"]})"));
    // The text ends in a space because the empty name follows it. The "list_ponds" inside the
    // array is not taken as the name.
    EXPECT_EQ(answer["result"]["content"][0]["text"], "Unknown tool ");
    EXPECT_EQ(answer["result"]["isError"], true);
    // Arguments that are no object count as none.
    const nlohmann::json listed = reply(QStringLiteral(
        R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{"name":"list_ponds","arguments":[1,2]}})"));
    // The counts are zero because add creates an empty database, and "general" is the default
    // template name of add.
    EXPECT_EQ(listed["result"]["content"][0]["text"], "- Research: 0 documents, 0 entities (general)");
    // A successful call carries isError too, set to false.
    EXPECT_EQ(listed["result"]["isError"], false);
}

} // namespace

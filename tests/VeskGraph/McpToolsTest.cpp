// The five MCP tools and the sharing policy, over real pond databases in a temporary Ponds folder.

#include "McpPonds.h"
#include "VeskGraph/PondLibrary.h"

#include "Base/Async.h"
#include "VeskGraph/Extraction.h"
#include "VeskGraph/McpHandler.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using McpPonds::Folder;
using McpPonds::Passage;

// The whole refusal text, compared character for character for every tool, so rewording the
// server's message means changing it here too.
const QString switchedOff = QStringLiteral(
    "File Veskaroon's MCP server isn't turned on. Open File Veskaroon \u203A Settings \u203A Ponds to allow it.");

// Answers with a fixed vector and counts its calls; fails when asked to.
class StubEmbedder : public Embedder {
public:
    // Compared with the model name a pond keeps in its "embedder" entry; a test changes it to
    // stand for a model the pond was not built with.
    QString name = QStringLiteral("stub-1");
    // Equal to the vector stored for the "Meaning" passage in the embedding test, which makes that
    // passage the nearest one without sharing a word with the query.
    std::vector<float> vector{1, 0, 0};
    bool fail = false;
    int calls = 0;

    QString identifier() const override { return name; }
    // The co_return makes this a coroutine, so the EmbeddingError thrown inside reaches whoever
    // awaits the task. Taking the texts by value keeps them alive in the coroutine's own frame.
    QCoro::Task<std::vector<std::vector<float>>> embed(std::vector<QString> texts) override
    {
        // Counted before the failure check, so a failed attempt counts as a call too; the test
        // with the failing embedder expects exactly 1.
        ++calls;
        if (fail)
            throw EmbeddingError();
        // One copy of the vector per text, so the result always has as many entries as the input,
        // and none for an empty list.
        co_return std::vector<std::vector<float>>(texts.size(), vector);
    }
};

// What a tool call came to, unwrapped from the JSON-RPC reply. A tool that fails still replies
// with a text, and only isError tells it from a normal answer.
struct Answer {
    QString text;
    bool isError = false;
};

// Each test gets its own temporary folder, fills it through folder, and then asks tools through
// call(). The two halves meet only in the files on disk: call() builds a new server over the same
// path every time, so no server object carries anything from one call to the next.
class McpToolsTest : public ::testing::Test {
protected:
    // Must stay declared before folder, which is initialised from its path. Members are destroyed
    // in reverse order, so the directory is removed only after folder is gone.
    QTemporaryDir dir;
    Folder folder{dir.path()};

    // Runs one tool the way a client would: the name and arguments are wrapped in a "tools/call"
    // request, serialised to text, handled, and the reply is parsed back. Without an embedder,
    // search can match by words only.
    Answer call(const QString &tool, Json::Value arguments = Json::Value::object(),
                std::shared_ptr<Embedder> embedder = nullptr)
    {
        MCPServer server(PondDirectory(dir.path()), std::move(embedder));
        Json::Value params = Json::Value::object();
        params["name"] = tool.toStdString();
        params["arguments"] = std::move(arguments);
        Json::Value request = Json::Value::object();
        request["jsonrpc"] = "2.0";
        // The id makes this a request that is owed a reply; in JSON-RPC a message without one is a
        // notification and gets none.
        request["id"] = 1;
        request["method"] = "tools/call";
        request["params"] = std::move(params);
        // Blocks until the handler's coroutine has finished, so the tests can be written as plain
        // sequential code.
        const std::optional<QString> reply =
            Async::syncWait(server.handle(QString::fromUtf8(Json::serialize(request))));
        // Turned into an error answer so that a missing reply shows up as a readable mismatch in
        // the calling test instead of an access to an empty optional.
        if (!reply)
            return {QStringLiteral("(no reply)"), true};
        const Json::Value result = Json::parse(reply->toUtf8()).value()["result"];
        // Every tool answers with a single content item; the next line reads only the first, so a
        // second one would otherwise go unnoticed.
        EXPECT_EQ(result["content"].size(), 1u);
        return {QString::fromStdString(result["content"][0]["text"].get<std::string>()), result["isError"].get<bool>()};
    }

    // Builds the arguments from key and value pairs. If a key is repeated, the last value wins.
    static Json::Value args(std::initializer_list<std::pair<const char *, Json::Value>> members)
    {
        // Starting from an object rather than a default value makes args({}) an empty object, the
        // same as call()'s default arguments.
        Json::Value object = Json::Value::object();
        for (const auto &[key, value] : members)
            object[key] = value;
        return object;
    }

    // A pond "Research" with a small graph, shared alone.
    PondInfo research()
    {
        const PondInfo pond = folder.add(QStringLiteral("Research"));
        // As the only shared pond it is the one the tools choose when no "pond" argument is given,
        // which is why many tests below leave that argument out.
        folder.share({pond});
        return pond;
    }
};

// Nine policies times six tools. "summarise" is not a tool at all, yet it gets the same refusal,
// which pins the order: the policy is checked before the tool's name is looked at.
TEST_F(McpToolsTest, EveryToolIsRefusedWhileSharingIsOff)
{
    // The pond really exists and is named correctly in each call, so a refusal can come only from
    // the policy.
    const PondInfo pond = folder.add(QStringLiteral("Research"));
    const QByteArray id = pondIdText(pond.id).toUtf8();
    // Each entry misses one thing that sharing needs: the file itself, the access value "full", a
    // list of ponds, ids that are UUID texts, or valid JSON. A misshapen list switches everything
    // off rather than sharing whatever could be understood.
    const QByteArray policies[] = {
        QByteArray(), // no file at all
        R"({"access":"none","ponds":[")" + id + R"("]})",
        R"({"access":"partial","ponds":[")" + id + R"("]})",
        R"({"access":"full"})",
        R"({"ponds":[")" + id + R"("]})",
        R"({"access":"full","ponds":"all"})",
        R"({"access":"full","ponds":["not-a-uuid"]})",
        R"({"access":"full","ponds":[42]})",
        "not json",
    };
    const char *tools[] = {"list_ponds", "search_pond", "find_entities", "entity_details", "timeline", "summarise"};
    for (const QByteArray &policy : policies) {
        SCOPED_TRACE(policy.toStdString());
        // Clears the policy of the round before, so that the null entry is tested with no file
        // present.
        QFile::remove(QDir(dir.path()).filePath(QStringLiteral("mcp.json")));
        // isNull() holds only for the default-constructed entry, which stands for "write nothing";
        // an empty but non-null array would be written as an empty file.
        if (!policy.isNull())
            folder.writePolicyText(policy);
        for (const char *tool : tools) {
            const Answer answer = call(QString::fromLatin1(tool), args({{"pond", "Research"}, {"query", "x"}}));
            EXPECT_TRUE(answer.isError) << tool;
            EXPECT_EQ(answer.text, switchedOff) << tool;
        }
    }
    // Other keys are ignored, and ids may be written in lower case.
    folder.writePolicyText(R"({"access":"full","extra":1,"ponds":[")" + id.toLower() + R"("]})");
    // The policy now counts as switched on: the call lists the pond, although the file has an
    // unknown key and its id was put in lower case.
    EXPECT_EQ(call(QStringLiteral("list_ponds")).text, QStringLiteral("- Research: 0 documents, 0 entities (general)"));
}

// Follows a policy through its whole life: made from a list of ponds, encoded, decoded, written
// over a broken file, and written into a folder that has to be created.
TEST_F(McpToolsTest, PolicyIsWrittenWholeAndAnUnreadableOneIsKeptAside)
{
    PondInfo open = PondInfo::make(QStringLiteral("Open"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    PondInfo locked = PondInfo::make(QStringLiteral("Locked"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    locked.locked = true;
    // forPonds leaves out the locked pond although it was passed in, so on.ponds holds one id, not
    // two.
    const MCPPolicy on = MCPPolicy::forPonds(true, {open, locked});
    EXPECT_EQ(on.access, MCPPolicy::Access::full);
    EXPECT_EQ(on.ponds, std::vector<QUuid>{open.id});
    // With sharing off the ids are dropped as well: the result equals a default policy and
    // remembers nothing of what was shared.
    EXPECT_EQ(MCPPolicy::forPonds(false, {open, locked}), MCPPolicy());

    // The exact bytes are fixed: compact JSON with "access" before "ponds". The test above relies
    // on the same shape when it writes policies by hand.
    EXPECT_EQ(on.encode(), R"({"access":"full","ponds":[")" + pondIdText(open.id).toUtf8() + R"("]})");
    EXPECT_EQ(MCPPolicy::decode(on.encode()), on);

    folder.writePolicyText("{broken");
    // Writing must succeed even though the file in place cannot be parsed. The old content ends up
    // beside it under the name checked below, so a broken policy can still be recovered.
    ASSERT_TRUE(MCPPolicy::write(dir.path(), on));
    EXPECT_EQ(MCPPolicy::read(dir.path()), on);
    EXPECT_EQ(Files::readAll(QDir(dir.path()).filePath(QStringLiteral("mcp.json.unreadable"))), "{broken");
    // Into a folder that does not exist yet.
    const QString fresh = dir.filePath(QStringLiteral("new/Ponds"));
    // The parent "new" does not exist either, so both levels have to be created. A default policy
    // writes an explicit "none" with an empty list, not an empty file.
    ASSERT_TRUE(MCPPolicy::write(fresh, MCPPolicy()));
    EXPECT_EQ(Files::readAll(QDir(fresh).filePath(QStringLiteral("mcp.json"))), R"({"access":"none","ponds":[]})");
}

// Five ponds cover the cases one each: shared and empty, shared with content, not shared, shared
// but locked, and shared with its database deleted.
TEST_F(McpToolsTest, ListsSharedPondsInListOrderWithTheirCounts)
{
    const PondInfo letters = folder.add(QStringLiteral("Letters"), QStringLiteral("correspondence"));
    const PondInfo research = folder.add(QStringLiteral("Research"));
    const PondInfo hidden = folder.add(QStringLiteral("Hidden"));
    const PondInfo diary = folder.add(QStringLiteral("Diary"), QStringLiteral("general"), true); // locked
    const PondInfo gone = folder.add(QStringLiteral("Gone"));
    {
        auto store = folder.open(research);
        const auto passages = Folder::addDocument(*store, QStringLiteral("Notes"), {{QStringLiteral("one")}});
        Folder::addDocument(*store, QStringLiteral("More"), {{QStringLiteral("two")}});
        // One entity beside two documents also shows the singular "1 entity" next to the plural "2
        // documents".
        Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Ada"), passages);
    }
    // Deletes only the database; the pond stays in the list and, once shared below, in the policy.
    QFile::remove(QDir(dir.path()).filePath(pondIdText(gone.id) + QStringLiteral(".vesk")));
    // A pond in the policy but not in the list is not shared; one in the list but not in the
    // policy neither; a locked pond never is.
    const PondInfo stranger = PondInfo::make(QStringLiteral("Stranger"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    // Research is passed before Letters here, while the list has Letters first. The expected
    // answer follows the list, so the order of the policy has no effect.
    folder.share({research, stranger, letters, diary, gone});
    (void)hidden;

    const Answer answer = call(QStringLiteral("list_ponds"));
    EXPECT_FALSE(answer.isError);
    // Gone is listed with zero counts instead of failing the call, so one missing database does
    // not hide the other ponds.
    EXPECT_EQ(answer.text, QStringLiteral("- Letters: 0 documents, 0 entities (correspondence)\n"
                                          "- Research: 2 documents, 1 entity (general)\n"
                                          "- Gone: 0 documents, 0 entities (general)"));
    // The locked pond cannot be chosen either.
    const Answer locked = call(QStringLiteral("find_entities"), args({{"pond", "Diary"}}));
    EXPECT_TRUE(locked.isError);
    // A locked pond gets the same message as a name that does not exist, and it is left out of the
    // names offered.
    EXPECT_EQ(locked.text, QStringLiteral("No pond called \"Diary\". Ponds: Letters, Research, Gone."));
    // A shared pond whose database is missing fails with the opening's own error.
    const Answer missing = call(QStringLiteral("find_entities"), args({{"pond", "Gone"}}));
    EXPECT_TRUE(missing.isError);
    EXPECT_FALSE(missing.text.isEmpty());
    // Trying to open the missing pond must not create an empty database in its place.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(pondIdText(gone.id) + QStringLiteral(".vesk"))));
}

TEST_F(McpToolsTest, NothingSharedGivesTheEmptyListAndNoPond)
{
    folder.add(QStringLiteral("Research"));
    // Shares an empty list, which is a different state from sharing being off: the answers below
    // are about ponds, not the switchedOff text.
    folder.share({});
    EXPECT_EQ(call(QStringLiteral("list_ponds")).text, QStringLiteral("No ponds are shared with AI tools yet."));
    const Answer search = call(QStringLiteral("search_pond"), args({{"pond", "Research"}, {"query", "x"}}));
    EXPECT_TRUE(search.isError);
    // The names are joined into the sentence even when there are none, which leaves "Ponds: ." as
    // the exact text.
    EXPECT_EQ(search.text, QStringLiteral("No pond called \"Research\". Ponds: ."));
}

// A pond list that cannot be read, or is gone, hides no pond from AI tools: the databases say
// which ponds there are, and the policy still says which of them are shared. It shows no pond the
// user locked either: not one locked after it was made, nor one whose database predates the
// records and so cannot say, whatever a policy written earlier still shares.
TEST_F(McpToolsTest, APondListThatCannotBeReadIsFoundAgainInTheDatabases)
{
    PondInfo research = PondInfo::make(QStringLiteral("Research"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    PondInfo diary = PondInfo::make(QStringLiteral("Diary"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    diary.locked = true;
    PondInfo letters = PondInfo::make(QStringLiteral("Letters"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    PondInfo journal = PondInfo::make(QStringLiteral("Journal"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    const PondInfo older = PondInfo::make(QStringLiteral("Older"), {}, PondInfo::Mode::local, QStringLiteral("general"));
    {
        // The library lives only within this block, so it is gone before the pond list is damaged
        // and cannot write the list again.
        PondLibrary library(dir.path());
        library.add(research);
        library.add(diary);
        library.add(letters);
        library.add(journal);
        // Shared while it was open, then locked: the policy is rewritten only later.
        folder.share({research, diary, journal, older});
        journal.locked = true;
        // The spy has to exist before update() is called, or a signal sent during that call would
        // be missed.
        QSignalSpy written(&library, &PondLibrary::recordWritten);
        library.update(journal);
        // Covers both timings: the record may already be written when update() returns, or it may
        // need the event loop, which wait() runs for up to 30 seconds. Going on earlier could
        // leave Journal's database without its lock.
        ASSERT_TRUE(written.count() > 0 || written.wait(30000));
        // A database of an earlier version knows only its name, mode and template.
        auto store = PondStore::open(library.databasePath(older.id));
        store->setMeta(QStringLiteral("name"), older.name);
        store->setMeta(QStringLiteral("mode"), QStringLiteral("local"));
        store->setMeta(QStringLiteral("template"), QStringLiteral("general"));
    }
    const QString list = QDir(dir.path()).filePath(QStringLiteral("ponds.json"));
    // Two rounds over the same databases: "[{" is written as a list that cannot be parsed, and the
    // empty array means the file is removed.
    for (const QByteArray &broken : {QByteArray("[{"), QByteArray()}) {
        SCOPED_TRACE(broken.isEmpty() ? "missing" : "unreadable");
        if (broken.isEmpty())
            QFile::remove(list);
        else
            Files::writeAtomically(list, broken);
        // Research alone passes both tests, being open by its own database and shared by the
        // policy. Diary, Journal and Older are in the policy but stay hidden; Letters is found but
        // not shared.
        EXPECT_EQ(call(QStringLiteral("list_ponds")).text, QStringLiteral("- Research: 0 documents, 0 entities (general)"));
        for (const QString &locked : {QStringLiteral("Journal"), QStringLiteral("Older")}) {
            Json::Value arguments = Json::Value::object();
            arguments["pond"] = locked.toStdString();
            arguments["query"] = "anything";
            const Answer answer = call(QStringLiteral("search_pond"), arguments);
            EXPECT_TRUE(answer.isError) << locked.toStdString();
            // Naming a hidden pond directly does not reach it either, and the names offered are
            // the same ones list_ponds gives.
            EXPECT_EQ(answer.text, QStringLiteral("No pond called \"%1\". Ponds: Research.").arg(locked));
        }
    }
}

// Uses find_entities as the probe: its answer shows at once whether the pond was chosen, because
// the pond holds exactly one entity.
TEST_F(McpToolsTest, ChoosesThePondByNameInAnyCaseOrTheOnlyOne)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    const auto passages = Folder::addDocument(*store, QStringLiteral("Notes"), {{QStringLiteral("Ada")}});
    Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Ada"), passages);
    const QString found = QStringLiteral("- Ada (Person, 1 mention)");
    // A missing value for pond leaves the argument out of the call, which is a different case from
    // passing an empty string or a null.
    struct Case {
        std::optional<Json::Value> pond;
        QString text;
    };
    // Spaces and tabs around the name are trimmed and its case is ignored, so "  research\t" finds
    // Research. A line break is not trimmed, so "research\n" fails and is repeated with its break.
    // A part of a name such as "Resear" does not match. A name that comes out empty means the only
    // shared pond.
    const Case single[] = {
        {std::nullopt, found},
        {Json::Value(""), found},
        {Json::Value(" \t "), found},
        {Json::Value(42), found}, // not a string: the empty text
        {Json::Value("RESEARCH"), found},
        {Json::Value("  research\t"), found},
        {Json::Value("research\n"), QStringLiteral("No pond called \"research\n\". Ponds: Research.")},
        {Json::Value("Resear"), QStringLiteral("No pond called \"Resear\". Ponds: Research.")},
        {Json::Value("Other"), QStringLiteral("No pond called \"Other\". Ponds: Research.")},
    };
    for (const Case &c : single) {
        SCOPED_TRACE(c.pond ? c.pond->dump() : "(none)");
        Json::Value arguments = Json::Value::object();
        if (c.pond)
            arguments["pond"] = *c.pond;
        const Answer answer = call(QStringLiteral("find_entities"), arguments);
        EXPECT_EQ(answer.text, c.text);
        // The found text is the only success in the table; every other expected text is an error.
        EXPECT_EQ(answer.isError, c.text != found);
    }

    // With two shared ponds a name is needed; full case folding matches "STRASSE" to "Straße".
    const PondInfo second = folder.add(QStringLiteral("Straße"));
    folder.share(folder.ponds());
    // The same call succeeded while one pond was shared. With two there is no default, and the
    // empty name is reported like any unknown one.
    EXPECT_EQ(call(QStringLiteral("find_entities")).text,
              QStringLiteral("No pond called \"\". Ponds: Research, Straße."));
    // A success, not an error: the pond was chosen and merely has no entities. The answer uses the
    // pond's own spelling, not the one in the argument.
    EXPECT_EQ(call(QStringLiteral("find_entities"), args({{"pond", "STRASSE"}})).text,
              QStringLiteral("No matching entities in Straße."));
    (void)second;
}

// Fixes the order of the checks after the policy: first the pond, then the tool's name. Two ponds
// are shared so that leaving the name out is a failure of its own.
TEST_F(McpToolsTest, UnknownToolFailsOnlyAfterThePondIsChosen)
{
    folder.add(QStringLiteral("Research"));
    folder.add(QStringLiteral("Letters"));
    folder.share(folder.ponds());
    const Answer named = call(QStringLiteral("summarise"), args({{"pond", "letters"}}));
    EXPECT_TRUE(named.isError);
    EXPECT_EQ(named.text, QStringLiteral("Unknown tool summarise"));
    const Answer unnamed = call(QStringLiteral("summarise"));
    EXPECT_TRUE(unnamed.isError);
    // The tool is just as unknown here, but the pond could not be chosen, so that is the error
    // reported.
    EXPECT_EQ(unnamed.text, QStringLiteral("No pond called \"\". Ponds: Research, Letters."));
}

TEST_F(McpToolsTest, SearchClampsItsLimit)
{
    const PondInfo pond = research();
    std::vector<Passage> passages;
    // Thirty matching passages are more than the highest limit of 25, so the cap can be told apart
    // from simply running out of matches.
    for (int i = 0; i < 30; ++i)
        passages.push_back({QStringLiteral("harbour report %1").arg(i)});
    Folder::addDocument(*folder.open(pond), QStringLiteral("Log"), passages);

    struct Case {
        std::optional<Json::Value> limit;
        int hits;
    };
    // A whole number is clamped to 1 to 25: 0 and -5 give 1, 100 gives 25. Anything else falls
    // back to the default of 8: no value, a fraction, a string, a boolean, null, or 1e300. A
    // number written as 5.0 counts as whole and gives 5.
    const Case cases[] = {
        {std::nullopt, 8},       {Json::Value(0), 1},       {Json::Value(-5), 1},     {Json::Value(3), 3},
        {Json::Value(100), 25},  {Json::Value(2.5), 8},     {Json::Value("5"), 8},    {Json::Value(5.0), 5},
        {Json::Value(true), 8},  {Json::Value(1e300), 8},   {Json::Value(nullptr), 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit ? c.limit->dump() : "(none)");
        Json::Value arguments = args({{"query", "harbour"}});
        if (c.limit)
            arguments["limit"] = *c.limit;
        const Answer answer = call(QStringLiteral("search_pond"), arguments);
        EXPECT_FALSE(answer.isError);
        // Hits are separated by an empty line and each starts with "[", so n hits hold n - 1 such
        // separators; 8 hits give 7, plus 1. No passage here contains an empty line that could
        // upset the count.
        EXPECT_EQ(answer.text.count(QStringLiteral("\n\n[")) + 1, c.hits) << answer.text.toStdString();
    }
}

// Fixes the layout of a hit: number, title, page if there is one, path in brackets, then the
// passage with its own line breaks.
TEST_F(McpToolsTest, SearchWritesEachPassageWithItsSource)
{
    const PondInfo pond = research();
    // The first passage carries page 3 and the second none. The second has no word of the query
    // and must not turn up among the hits.
    Folder::addDocument(*folder.open(pond), QStringLiteral("Survey"),
                        {{QStringLiteral("The harbour wall\nwas rebuilt."), 3}, {QStringLiteral("Unrelated text")}});
    Folder::addDocument(*folder.open(pond), QStringLiteral("Memo"), {{QStringLiteral("harbour fees")}});

    const Answer answer = call(QStringLiteral("search_pond"), args({{"pond", "Research"}, {"query", "harbour"}}));
    EXPECT_FALSE(answer.isError);
    // Splitting at empty lines leaves the single line break inside the harbour passage alone, so
    // there is one block per hit.
    const QStringList blocks = answer.text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << answer.text.toStdString();
    // Which of the two documents ranks first is left open, so the Survey passage may be number 1
    // or 2; everything after the number is exact.
    EXPECT_TRUE(blocks.contains(QStringLiteral("[1] Survey, page 3 (/home/user/Documents/Survey.txt)\nThe harbour wall\nwas rebuilt.")) ||
                blocks.contains(QStringLiteral("[2] Survey, page 3 (/home/user/Documents/Survey.txt)\nThe harbour wall\nwas rebuilt.")))
        << answer.text.toStdString();
    EXPECT_TRUE(answer.text.contains(QStringLiteral("] Memo (/home/user/Documents/Memo.txt)\nharbour fees")));

    // Quotation marks in the query are taken as text: they cause no error and come back unchanged
    // in the answer. Finding nothing is a normal answer, not a failure.
    const Answer none = call(QStringLiteral("search_pond"), args({{"query", "zebra \"stripes\""}}));
    EXPECT_FALSE(none.isError);
    EXPECT_EQ(none.text, QStringLiteral("Nothing in Research matches \"zebra \"stripes\"\"."));
}

TEST_F(McpToolsTest, SearchEmbedsTheQueryOnlyWithThePondsOwnModel)
{
    const PondInfo pond = research();
    {
        auto store = folder.open(pond);
        // Found only by meaning: its vector is the stub's query vector, and it shares no word.
        Folder::addDocument(*store, QStringLiteral("Meaning"),
                            {{QStringLiteral("quay masonry"), std::nullopt, std::vector<float>{1, 0, 0}}});
        Folder::addDocument(*store, QStringLiteral("Words"),
                            {{QStringLiteral("harbour"), std::nullopt, std::vector<float>{0, 1, 0}}});
        // Records which model the stored vectors came from. Search compares this with the
        // embedder's identifier() before it embeds the query.
        store->setMeta(QStringLiteral("embedder"), QStringLiteral("stub-1"));
    }
    const Json::Value query = args({{"query", "harbour"}});

    auto same = std::make_shared<StubEmbedder>();
    // With the matching model, one embedding of the query brings in "Meaning" by its vector, while
    // "Words" contains the query word itself.
    const Answer both = call(QStringLiteral("search_pond"), query, same);
    EXPECT_EQ(same->calls, 1);
    EXPECT_TRUE(both.text.contains(QStringLiteral("Meaning"))) << both.text.toStdString();
    EXPECT_TRUE(both.text.contains(QStringLiteral("Words")));

    auto other = std::make_shared<StubEmbedder>();
    other->name = QStringLiteral("stub-2");
    auto failing = std::make_shared<StubEmbedder>();
    failing->fail = true;
    // Three ways to end up with a word search only: an embedder with another name, one that
    // throws, and none at all.
    const std::shared_ptr<StubEmbedder> fullTextOnly[] = {other, failing, nullptr};
    for (const auto &embedder : fullTextOnly) {
        const Answer answer = call(QStringLiteral("search_pond"), query, embedder);
        EXPECT_FALSE(answer.isError);
        // The exact text proves that "Meaning" is absent, and that a failing embedder costs only
        // the hits by meaning and not the whole answer.
        EXPECT_EQ(answer.text, QStringLiteral("[1] Words (/home/user/Documents/Words.txt)\nharbour"));
    }
    // Vectors of different models cannot be compared, so the query is not even embedded. The
    // failing embedder has the right name, so it is tried once.
    EXPECT_EQ(other->calls, 0);
    EXPECT_EQ(failing->calls, 1);
}

TEST_F(McpToolsTest, FindsEntitiesByKindAndName)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    // An entity's mention count in the answers is the number of these passages it is added with: 3
    // for Alice Smith, 2 for Acme Ltd, 1 for Paris.
    const auto p = Folder::addDocument(*store, QStringLiteral("Notes"),
                                       {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
    Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Alice Smith"), {p[0], p[1], p[2]},
                      {QStringLiteral("A. Smith"), QStringLiteral("Ali")});
    Folder::addEntity(*store, QStringLiteral("Organization"), QStringLiteral("Acme Ltd"), {p[0], p[1]});
    Folder::addEntity(*store, QStringLiteral("Place"), QStringLiteral("Paris"), {p[2]});

    struct Case {
        Json::Value arguments;
        QString text;
    };
    // The kind must match exactly: "place" finds nothing, and neither does an empty string, which
    // still counts as a filter. A kind that is not a string is ignored, so 3 with "ACME" filters
    // by name alone. The name ignores case and surrounding spaces, and a blank one is no filter.
    const Case cases[] = {
        {args({}), QStringLiteral("- Alice Smith (Person, 3 mentions), also A. Smith, Ali\n"
                                  "- Acme Ltd (Organization, 2 mentions)\n"
                                  "- Paris (Place, 1 mention)")},
        {args({{"kind", "Place"}}), QStringLiteral("- Paris (Place, 1 mention)")},
        {args({{"kind", "place"}}), QStringLiteral("No matching entities in Research.")},
        {args({{"kind", ""}}), QStringLiteral("No matching entities in Research.")},
        {args({{"kind", 3}, {"name", "ACME"}}), QStringLiteral("- Acme Ltd (Organization, 2 mentions)")},
        {args({{"name", "  ali  "}}), QStringLiteral("- Alice Smith (Person, 3 mentions), also A. Smith, Ali")},
        {args({{"name", "   "}}), QStringLiteral("- Alice Smith (Person, 3 mentions), also A. Smith, Ali\n"
                                                 "- Acme Ltd (Organization, 2 mentions)\n"
                                                 "- Paris (Place, 1 mention)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        const Answer answer = call(QStringLiteral("find_entities"), c.arguments);
        EXPECT_FALSE(answer.isError);
        EXPECT_EQ(answer.text, c.text);
    }

    // At most 100, most mentioned first.
    for (int i = 0; i < 110; ++i)
        Folder::addEntity(*store, QStringLiteral("Topic"), QStringLiteral("topic %1").arg(i, 3, 10, QLatin1Char('0')), {});
    // The three named entities come first and leave room for 97 topics without mentions, "topic
    // 000" to "topic 096". The number is padded to three digits so that name order and number
    // order agree.
    const QStringList lines = call(QStringLiteral("find_entities")).text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), QStringLiteral("- Alice Smith (Person, 3 mentions), also A. Smith, Ali"));
    EXPECT_EQ(lines.last(), QStringLiteral("- topic 096 (Topic, 0 mentions)"));
}

// One entity is given every kind of link: a relation going out, a relation coming in, and a
// neighbour it merely shares a passage with.
TEST_F(McpToolsTest, DescribesAnEntityWithConnectionsAndPassages)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    // 395 letters and six accented ones, each written as "e" plus a combining accent: 401
    // characters to a reader, but 407 code units. A cut at 400 characters has to drop the last
    // accented letter whole.
    const QString longText = QString(395, QLatin1Char('x')) + QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");
    const auto a = Folder::addDocument(*store, QStringLiteral("Annual report"),
                                       {{QStringLiteral("Alice works for Acme."), 2}, {longText, 5}});
    const auto b = Folder::addDocument(*store, QStringLiteral("Board minutes"), {{QStringLiteral("Bob met Alice.")}});
    const qint64 alice = Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Alice Smith"),
                                           {a[0], a[1], b[0]}, {QStringLiteral("A. Smith")});
    const qint64 acme = Folder::addEntity(*store, QStringLiteral("Organization"), QStringLiteral("Acme"), {a[0]});
    const qint64 bob = Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Bob"), {b[0]});
    const qint64 paris = Folder::addEntity(*store, QStringLiteral("Place"), QStringLiteral("Paris"), {a[1]});
    // The same relation is stored from two passages. It counts as one stronger link and appears
    // once, ahead of Bob's single one.
    Folder::relate(*store, alice, QStringLiteral("works_for"), acme, a[0]);
    Folder::relate(*store, alice, QStringLiteral("works_for"), acme, a[1]); // the strongest link comes first
    // Alice is the target here, so the line has to be written from Bob's side, ending in "this".
    Folder::relate(*store, bob, QStringLiteral("knows"), alice, b[0]);
    (void)paris;

    // Found through the alias "A. Smith" in another case; the answer is headed by the entity's
    // main name.
    const Answer answer = call(QStringLiteral("entity_details"), args({{"name", "a. SMITH"}}));
    EXPECT_FALSE(answer.isError);
    // Acme and Bob share passages with Alice as well, but already appear through their relations,
    // so only Paris gets a "mentioned with" line. The long passage is cut to 395 letters and five
    // accented ones; left() counts code units, hence 395 + 10.
    const QString lines[] = {
        QStringLiteral("Alice Smith (Person), mentioned in 3 passages."),
        QStringLiteral("Also written: A. Smith."),
        QString(),
        QStringLiteral("Connections:"),
        QStringLiteral("- works_for \u2192 Acme (Organization)"),
        QStringLiteral("- Bob (Person) \u2192 knows \u2192 this"),
        QStringLiteral("- mentioned with Paris (Place), 1\u00D7"),
        QString(),
        QStringLiteral("Mentioned in:"),
        QStringLiteral("- Annual report, page 2: Alice works for Acme."),
        QStringLiteral("- Annual report, page 5: ") + longText.left(395 + 10), // 400 characters, accents kept whole
        QStringLiteral("- Board minutes: Bob met Alice."),
    };
    EXPECT_EQ(answer.text, QStringList(std::begin(lines), std::end(lines)).join(QLatin1Char('\n')));

    // No neighbours: no connections, but the passages heading stays even without passages.
    const qint64 lonely = Folder::addEntity(*store, QStringLiteral("Topic"), QStringLiteral("Lonely"), {});
    (void)lonely;
    EXPECT_EQ(call(QStringLiteral("entity_details"), args({{"name", "lonely"}})).text,
              QStringLiteral("Lonely (Topic), mentioned in 0 passages.\n\nMentioned in:"));
    // A fragment inside other names picks the most mentioned candidate; no name picks the most
    // mentioned entity of the pond.
    EXPECT_TRUE(call(QStringLiteral("entity_details"), args({{"name", "i"}})).text.startsWith(QStringLiteral("Alice Smith (Person)")));
    EXPECT_TRUE(call(QStringLiteral("entity_details")).text.startsWith(QStringLiteral("Alice Smith (Person)")));
    // An exact name wins over a more mentioned candidate.
    Folder::addEntity(*store, QStringLiteral("Person"), QStringLiteral("Smith"), {b[0]});
    // "SMITH" is the whole name of the new entity, with 1 mention, and only a part of Alice Smith,
    // with 3. The text also fixes the singular "1 passage".
    EXPECT_TRUE(call(QStringLiteral("entity_details"), args({{"name", "SMITH"}}))
                    .text.startsWith(QStringLiteral("Smith (Person), mentioned in 1 passage.\n")));

    const Answer unknown = call(QStringLiteral("entity_details"), args({{"name", "Zed"}}));
    EXPECT_TRUE(unknown.isError);
    EXPECT_EQ(unknown.text, QStringLiteral("Research doesn't mention \"Zed\"."));
}

TEST_F(McpToolsTest, EntityDetailsOnAnEmptyPondFails)
{
    research();
    // With no entities there is no most mentioned one to fall back on, so the call fails as for an
    // unknown name, here the empty one. On such a pond find_entities answers without an error.
    const Answer answer = call(QStringLiteral("entity_details"));
    EXPECT_TRUE(answer.isError);
    EXPECT_EQ(answer.text, QStringLiteral("Research doesn't mention \"\"."));
}

TEST_F(McpToolsTest, TimelineKeepsDaysWithinInclusiveTextBounds)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    const auto p = Folder::addDocument(*store, QStringLiteral("Diary"),
                                       {{QStringLiteral("one")}, {QStringLiteral("two")}, {QStringLiteral("three")}});
    // The name is the date as written in the passage and the last argument its ISO form. Timeline
    // lines start with the ISO form, which the bounds are compared with, and show the written one
    // in brackets.
    Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("3 March 2023"), {p[0]}, {}, QStringLiteral("2023-03-03"));
    Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("1 May 2024"), {p[1]}, {}, QStringLiteral("2024-05-01"));
    // This one has a month but no day, and none of the expected answers below contains it: only
    // full days become timeline lines.
    Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("June 2024"), {p[2]}, {}, QStringLiteral("2024-06"));
    Folder::addEntity(*store, QStringLiteral("Date"), QStringLiteral("9 Jan 2025"), {p[2]}, {}, QStringLiteral("2025-01-09"));
    const char *others[] = {"Ann", "Ben", "Cy", "Dee", "Eve", "Fay"};
    // Six people share the passage of 1 May 2024, one more than a line names, so Fay is missing
    // from the expected text.
    for (const char *name : others)
        Folder::addEntity(*store, QStringLiteral("Person"), QString::fromLatin1(name), {p[1]});

    const QString first = QStringLiteral("- 2023-03-03 (3 March 2023): Diary");
    const QString second = QStringLiteral("- 2024-05-01 (1 May 2024): Diary, with Ann, Ben, Cy, Dee, Eve");
    const QString third = QStringLiteral("- 2025-01-09 (9 Jan 2025): Diary");
    const QString none = QStringLiteral("No dates in Research for that period.");
    struct Case {
        Json::Value arguments;
        QString text;
    };
    // Bounds are compared as text, and a shorter text sorts before a longer one it begins. So
    // "from" 2024 keeps all days of 2024, while "to" 2024 drops them, since "2024-05-01" comes
    // after "2024". Bounds in reverse order give an empty period, not an error, and a bound that
    // is not a string is ignored.
    const Case cases[] = {
        {args({}), first + QLatin1Char('\n') + second + QLatin1Char('\n') + third},
        {args({{"from", "2024"}}), second + QLatin1Char('\n') + third},
        {args({{"from", "2024-05-01"}, {"to", "2024-05-01"}}), second},
        {args({{"to", "2024-05-01"}}), first + QLatin1Char('\n') + second},
        {args({{"to", "2024"}}), first},
        {args({{"from", "2025-01-01"}, {"to", "2024-01-01"}}), none},
        {args({{"from", 2024}}), first + QLatin1Char('\n') + second + QLatin1Char('\n') + third},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        const Answer answer = call(QStringLiteral("timeline"), c.arguments);
        EXPECT_FALSE(answer.isError);
        EXPECT_EQ(answer.text, c.text);
    }

    // A bound shaped as a day or a month that does not exist is an error, not an empty period.
    const Case impossible[] = {
        {args({{"from", "2025-13-45"}}), "\"2025-13-45\" isn't a day: give \"from\" as YYYY-MM-DD."},
        {args({{"to", "2023-02-29"}}), "\"2023-02-29\" isn't a day: give \"to\" as YYYY-MM-DD."},
        {args({{"from", "2024-01-01"}, {"to", "2024-00"}}), "\"2024-00\" isn't a day: give \"to\" as YYYY-MM-DD."},
    };
    // Month 13, 29 February in a year that is not a leap year, and month 00. The message repeats
    // the value and names the argument at fault, even when the other one is valid.
    for (const Case &c : impossible) {
        SCOPED_TRACE(c.arguments.dump());
        const Answer answer = call(QStringLiteral("timeline"), c.arguments);
        EXPECT_TRUE(answer.isError);
        EXPECT_EQ(answer.text, c.text);
    }
    // 29 February exists in 2024, and a month alone is a valid bound. "2024-05-01" sorts before
    // "2024-12" and "2025-01-09" after it, so only the May day remains.
    EXPECT_EQ(call(QStringLiteral("timeline"), args({{"from", "2024-02-29"}, {"to", "2024-12"}})).text, second);
}

// Passages read by the on-device extractor and stored as the graph pass stores them: the days they
// write without a year do not fill this year's timeline, and a build number is no day.
TEST_F(McpToolsTest, TimelineOfThisYearHoldsNoDaysWrittenWithoutAYear)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    const std::vector<std::pair<QString, std::vector<Passage>>> documents = {
        {QStringLiteral("Notes"),
         {{QStringLiteral("The office is closed on January 1 and on the 2nd of January.")},
          {QStringLiteral("Mon Feb 28: standup moved to the small room.")},
          {QStringLiteral("Install the .NET Framework 1.1.4322 runtime first.")}}},
        {QStringLiteral("Letter"), {{QStringLiteral("Letter from Ann dated 3 March 2024: pay by 31 July.")}}},
    };
    const DeviceExtractor extractor;
    const Ontology &general = Ontology::templateNamed(QStringLiteral("general"));
    for (const auto &[title, texts] : documents) {
        const auto p = Folder::addDocument(*store, title, texts);
        // Findings belong to the passage they were read from: texts[i] was stored as p[i], so the
        // two lists must be walked with the same index.
        for (std::size_t i = 0; i < texts.size(); ++i)
            store->storeFindings(extractor.findings(texts[i].text, general), p[i]);
    }
    // Marks each document as done once its findings are in, to leave the pond in the state it has
    // after a finished graph pass.
    for (const PondDocument &document : store->documents())
        store->markGraphed(document.id.value(), QDateTime::currentDateTimeUtc());

    // Taken from the clock, so the period asked for is always the current year, the one a date
    // without a year could wrongly be given.
    const int year = QDate::currentDate().year();
    const Answer thisYear = call(QStringLiteral("timeline"), args({{"from", QStringLiteral("%1-01-01").arg(year).toStdString()},
                                                                   {"to", QStringLiteral("%1-12-31").arg(year).toStdString()}}));
    EXPECT_EQ(thisYear.text, QStringLiteral("No dates in Research for that period."));
    const QStringList lines = call(QStringLiteral("timeline")).text.split(QLatin1Char('\n'));
    // Of all the dates in the passages only the two in the letter remain; January 1, the 2nd of
    // January, Feb 28 and the build number leave no line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("- 2024-03-03 (3 March 2024): Letter, with Ann"))) << lines[0].toStdString();
    // "31 July" has no year of its own but stands in a letter dated 3 March 2024, and it is placed
    // in 2024. The brackets show the text as it was found, full stop included.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("- 2024-07-31 (31 July.): Letter, with Ann"))) << lines[1].toStdString();
}

// 250 days, one passage and one date each, are more than the 200 lines a timeline may have.
TEST_F(McpToolsTest, TimelineStopsAt200Lines)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    std::vector<Passage> passages(250, Passage{QStringLiteral("dated")});
    const auto p = Folder::addDocument(*store, QStringLiteral("Ledger"), passages);
    for (int i = 0; i < 250; ++i) {
        // Passage i holds the day i days after 1 January 2020, so expected lines can be worked out
        // from the index.
        const QDate day = QDate(2020, 1, 1).addDays(i);
        Folder::addEntity(*store, QStringLiteral("Date"), day.toString(Qt::ISODate), {p[std::size_t(i)]}, {},
                          day.toString(Qt::ISODate));
    }
    const QStringList lines = call(QStringLiteral("timeline")).text.split(QLatin1Char('\n'));
    // The cut is made at the late end: the first line is still the earliest day.
    EXPECT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), QStringLiteral("- 2020-01-01 (2020-01-01): Ledger"));
    // The window moves with the lower bound.
    const QStringList later = call(QStringLiteral("timeline"), args({{"from", "2020-03-01"}})).text.split(QLatin1Char('\n'));
    // 2020 is a leap year, so January and February hold 31 + 29 = 60 days. The 190 that follow fit
    // under the cap of 200, so none is cut.
    EXPECT_EQ(later.size(), 250 - 60);
}

// With more than 500 dated mentions the range still reaches the later days: it is applied before
// the cap, not to the first 500 days.
TEST_F(McpToolsTest, TimelineAppliesItsRangeBeforeTheCap)
{
    const PondInfo pond = research();
    auto store = folder.open(pond);
    std::vector<Passage> passages(600, Passage{QStringLiteral("dated")});
    const auto p = Folder::addDocument(*store, QStringLiteral("Ledger"), passages);
    for (int i = 0; i < 600; ++i) {
        const QDate day = QDate(2020, 1, 1).addDays(i);
        Folder::addEntity(*store, QStringLiteral("Date"), day.toString(Qt::ISODate), {p[std::size_t(i)]}, {},
                          day.toString(Qt::ISODate));
    }
    // 1 July 2021 is day 366 + 181 = 547 counted from zero, so the whole month lies past the first
    // 500 days and would be missing if the cap came first.
    const QStringList july = call(QStringLiteral("timeline"), args({{"from", "2021-07-01"}, {"to", "2021-07-31"}}))
                                 .text.split(QLatin1Char('\n'));
    ASSERT_EQ(july.size(), 31);
    EXPECT_EQ(july.first(), QStringLiteral("- 2021-07-01 (2021-07-01): Ledger"));
    EXPECT_EQ(july.last(), QStringLiteral("- 2021-07-31 (2021-07-31): Ledger"));
    // From a day on: every later day up to the last (2021-08-22), 114 of them.
    const QStringList later = call(QStringLiteral("timeline"), args({{"from", "2021-05-01"}})).text.split(QLatin1Char('\n'));
    // 1 May 2021 is day 366 + 120 = 486 counted from zero, and 600 - 486 = 114. That stays below
    // the 200-line limit, so the last line really is the last day stored.
    ASSERT_EQ(later.size(), 114);
    EXPECT_EQ(later.last(), QStringLiteral("- 2021-08-22 (2021-08-22): Ledger"));
}

} // namespace

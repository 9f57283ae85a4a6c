// Input built by an attacker: JSON nested far deeper than anything real, MCP lines that are too
// long or not UTF-8, special files where the state files and pond databases belong, and text
// that made the masker's patterns backtrack. None of it may crash, hang or fill the memory.

#include "McpPonds.h"

#include "Base/Async.h"
#include "Base/Files.h"
#include "VeskGraph/Masker.h"
#include "VeskGraph/McpHandler.h"
#include "VeskGraph/McpLines.h"
#include "VeskGraph/PondLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

// `levels` arrays, one inside the other, around a number.
std::string deepArray(int levels)
{
    return std::string(std::size_t(levels), '[') + "1" + std::string(std::size_t(levels), ']');
}

// `levels` objects, one inside the other.
std::string deepObject(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += R"({"a":)";
    text += "1";
    text += std::string(std::size_t(levels), '}');
    return text;
}

const char *const parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

class HostileInput : public ::testing::Test {
protected:
    QTemporaryDir dir;
    McpPonds::Folder folder{dir.path()};
    MCPServer server{PondDirectory(dir.path())};

    std::optional<QString> handle(const std::string &message)
    {
        return Async::syncWait(server.handle(QString::fromStdString(message)));
    }
    QString path(const char *name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    void makeFifo(const QString &at) const { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }
    void linkToZero(const QString &at) const { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at)); }
};

TEST_F(HostileInput, DeepJsonInEveryPartOfAnMcpMessageIsAParseError)
{
    const std::string deep = deepArray(100'000);
    const std::string deepObjects = deepObject(100'000);
    const std::string messages[] = {
        R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + deepObjects + "}",
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_ponds","arguments":{"x":)" + deep + "}}}",
        // A notification gets no reply when it can be read; this one cannot.
        R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{"x":)" + deep + "}}",
        // A deep value followed by another key.
        R"({"a":)" + deep + R"(,"id":2,"method":"ping"})",
        deep,
        deepObjects,
        // Unbalanced: opened and never closed.
        std::string(100'000, '['),
    };
    for (const std::string &message : messages) {
        SCOPED_TRACE(message.substr(0, 80));
        EXPECT_EQ(handle(message), QString::fromLatin1(parseError));
    }
    // Nesting real clients use is read as always (an array is no id, so the request is refused
    // after it was read, not as a parse error).
    EXPECT_EQ(handle(R"({"id":[[[[["x"]]]]],"method":"ping","params":{"x":)" + deepArray(500) + "}}"),
              QStringLiteral(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"));
    EXPECT_EQ(handle(R"({"id":"n","method":"ping","params":{"x":)" + deepArray(500) + "}}"),
              QStringLiteral(R"({"jsonrpc":"2.0","id":"n","result":{}})"));
    // Brackets inside strings are text, not nesting.
    const std::string brackets(100'000, '[');
    EXPECT_EQ(handle(R"({"id":")" + brackets + R"(","method":"ping"})"),
              QString::fromStdString(R"({"jsonrpc":"2.0","id":")" + brackets + R"(","result":{}})"));
}

TEST_F(HostileInput, McpLinesThatCannotBeMessagesAreAnsweredWithoutBeingRead)
{
    MCPLineReader reader;
    std::vector<MCPLineReader::Line> lines;
    const MCPLineReader::Sink sink = [&](MCPLineReader::Line line) { lines.push_back(std::move(line)); };
    auto feed = [&](const QByteArray &bytes) {
        // In pieces, as reads from a pipe come.
        for (qsizetype at = 0; at < bytes.size(); at += 65'536)
            reader.feed(bytes.constData() + at, std::min<qsizetype>(65'536, bytes.size() - at), sink);
    };

    feed(R"({"id":1,"method":"ping"})" "\r\n");
    feed(QByteArray(R"({"id":")") + QByteArray(5 * 1024 * 1024, 'x') + R"(","method":"ping"})" "\n");
    feed(QByteArray(R"({"id":"caf)") + "\xE9\xFF" + R"(","method":"ping"})" "\n");
    feed(QByteArray(R"({"id":"Zoë 😀","method":"ping"})") + "\n" + R"({"id":2,)");
    feed(R"("method":"ping"})");
    reader.finish(sink);

    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].message, QStringLiteral(R"({"id":1,"method":"ping"})"));
    EXPECT_EQ(lines[1].reply, QStringLiteral(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"));
    EXPECT_TRUE(lines[1].message.isEmpty());
    EXPECT_EQ(lines[2].reply, QString::fromLatin1(parseError)) << "invalid UTF-8 is refused, never altered";
    EXPECT_EQ(lines[4].message, QStringLiteral(R"({"id":2,"method":"ping"})")) << "the line after a refused one";
    for (const MCPLineReader::Line &line : lines)
        ASSERT_TRUE(nlohmann::json::accept(line.message.isEmpty() ? line.reply.toStdString() : line.message.toStdString()));

    // A non-ASCII id comes back byte for byte.
    const std::optional<QString> reply = Async::syncWait(server.handle(lines[3].message));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->toUtf8(), QByteArray(R"({"jsonrpc":"2.0","id":"Zoë 😀","result":{}})"));

    // A line of exactly the limit is still a message (and gets its parse error from the handler).
    MCPLineReader small(8);
    lines.clear();
    small.feed("12345678\n123456789\n", 19, sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, QStringLiteral("12345678"));
    EXPECT_EQ(lines[1].reply, MCPLineReader::tooLongReply());
}

TEST_F(HostileInput, StateFilesThatAreDeepSpecialOrEndlessCountAsUnreadable)
{
    const PondInfo pond = folder.add(QStringLiteral("Research"));
    folder.share({pond});
    ASSERT_EQ(PondDirectory(dir.path()).sharedPonds().size(), 1u);
    const QByteArray original = Files::readAll(path("ponds.json"));

    // mcp.json: deep, a FIFO (which would block a reader for ever), a link to a FIFO, a link to
    // an endless device. Each reads as sharing switched off.
    const QString policy = path("mcp.json");
    const QString fifo = path("a-fifo");
    makeFifo(fifo);
    using Make = std::function<void()>;
    const std::vector<std::pair<const char *, Make>> policies = {
        {"deep", [&] { folder.writePolicyText(QByteArray::fromStdString(R"({"access":"full","ponds":[],"x":)" + deepArray(100'000) + "}")); }},
        {"deep key after", [&] { folder.writePolicyText(QByteArray::fromStdString(R"({"x":)" + deepObject(100'000) + R"(,"access":"full","ponds":[]})")); }},
        {"fifo", [&] { makeFifo(policy); }},
        {"link to fifo", [&] { ASSERT_TRUE(QFile::link(fifo, policy)); }},
        {"/dev/zero", [&] { linkToZero(policy); }},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(policy)); }},
    };
    for (const auto &[name, make] : policies) {
        SCOPED_TRACE(name);
        QFile::remove(policy);
        QDir().rmdir(policy);
        make();
        EXPECT_EQ(MCPPolicy::read(dir.path()), MCPPolicy());
        EXPECT_TRUE(PondDirectory(dir.path()).sharedPonds().empty());
    }
    QDir().rmdir(policy);
    QFile::remove(policy);
    folder.share({pond});

    // ponds.json the same way: nothing is shared, and the library starts empty and keeps the
    // file aside before it writes its own.
    const QString list = path("ponds.json");
    const std::vector<std::pair<const char *, Make>> lists = {
        {"deep", [&] { Files::writeAtomically(list, QByteArray::fromStdString("[" + deepObject(100'000) + "]")); }},
        {"fifo", [&] { makeFifo(list); }},
        {"/dev/zero", [&] { linkToZero(list); }},
    };
    for (const auto &[name, make] : lists) {
        SCOPED_TRACE(name);
        QFile::remove(list);
        make();
        EXPECT_TRUE(PondDirectory(dir.path()).sharedPonds().empty());
        PondLibrary library(dir.path());
        EXPECT_TRUE(library.ponds().empty());
    }
    QFile::remove(list);
    Files::writeAtomically(list, original);
    EXPECT_EQ(PondDirectory(dir.path()).sharedPonds().size(), 1u);
}

TEST_F(HostileInput, APondDatabaseThatIsNotARegularFileFailsTheToolCall)
{
    const PondInfo pond = folder.add(QStringLiteral("Research"));
    folder.share({pond});
    const QString database = QDir(dir.path()).filePath(pondIdText(pond.id) + QStringLiteral(".vesk"));
    const QString fifo = path("a-fifo");
    makeFifo(fifo);
    const char *const request =
        R"({"id":1,"method":"tools/call","params":{"name":"search_pond","arguments":{"pond":"Research","query":"x"}}})";
    const std::vector<std::pair<const char *, std::function<void()>>> makers = {
        {"fifo", [&] { makeFifo(database); }},
        {"link to fifo", [&] { ASSERT_TRUE(QFile::link(fifo, database)); }},
        {"/dev/zero", [&] { linkToZero(database); }},
    };
    for (const auto &[name, make] : makers) {
        SCOPED_TRACE(name);
        QFile::remove(database);
        make();
        const std::optional<QString> reply = handle(request);
        ASSERT_TRUE(reply);
        const nlohmann::json value = nlohmann::json::parse(reply->toStdString());
        EXPECT_EQ(value["result"]["isError"], true);
        EXPECT_NE(value["result"]["content"][0]["text"].get<std::string>().find("not a regular file"), std::string::npos)
            << value.dump();
    }
}

TEST(HostileText, AnEmailRunWithoutEndMasksInLinearTimeWithTheSameResults)
{
    const PersonalDataMasker masker(false);
    // 80 KB of address characters around an "@": the pattern once tried every start in the run
    // and took most of a minute. Nothing here is an address.
    const QString run = QString(40'000, QLatin1Char('a')) + u'@' + QString(40'000, QLatin1Char('a'));
    EXPECT_EQ(masker.mask(run), run);
    const QString dots = QString(40'000, QLatin1Char('a')) + u'@' + QString(20'000, QLatin1Char('a')).replace(u'a', QStringLiteral("a."));
    EXPECT_EQ(masker.mask(dots), dots) << "a domain without a two-letter ending is no address";
    // The same run with an ending is one address.
    EXPECT_EQ(masker.mask(run + QStringLiteral(".com and more")), QStringLiteral("[Email] and more"));

    // What ordinary text gives is unchanged, including a match that starts where the one
    // before ended and one that starts after a character of the run.
    const struct {
        const char *text;
        const char *masked;
    } cases[] = {
        {"Write to jo.bloggs+news@example.co.uk today.", "Write to [Email] today."},
        {"a@b.cc%x@d.ee", "[Email][Email]"},
        {"a@b.c@d.ee", "a@[Email]"},
        {"<JO@EXAMPLE.ORG>", "<[Email]>"},
        {"x@y@z.io", "x@[Email]"},
        {"name@host.x", "name@host.x"},
        {"@example.com", "@example.com"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(masker.mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

// A name of a house or a street can start at every capital: a run of hyphenated capitals, or of
// capitalised words without a street's kind, is searched to its end once, not once per capital
// (the search gave up on 40 KB of "A-A-A-…").
TEST(HostileText, RunsOfCapitalsMaskWithoutTheSearchGivingUp)
{
    const PersonalDataMasker masker(false);
    for (const QString &run : {QStringLiteral("A-").repeated(20'000), QStringLiteral("Rose Old Ivy ").repeated(3'000),
                               QStringLiteral("Ab-Cd ").repeated(7'000)})
        EXPECT_EQ(masker.mask(run), run);
}

} // namespace

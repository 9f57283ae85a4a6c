// JSON nested without end or hundreds of thousands of keys wide, special files where whole files
// are read, and a pattern that backtracks without bound: each is read in one pass, or refused or
// stopped with an error, never a crash or a hang.

#include "Base/Database.h"
#include "Base/Files.h"
#include "Base/Json.h"
#include "Base/Text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::string nested(int levels, const char *open, const char *close, const char *inner = "1")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

struct Record {
    QString name;
    Json::Value extra;
    static Record fromJson(const Json::Reader &reader)
    {
        return {reader.get<QString>("name"), reader.value<Json::Value>("extra", nullptr)};
    }
};

TEST(HostileJson, TextsNestedBeyondTheLimitAreRefusedBeforeAnyValueIsBuilt)
{
    const std::string deepTexts[] = {
        nested(100'000, "[", "]"),
        nested(100'000, R"({"a":)", "}"),
        // A deep value followed by another key: the case that copied the value while the
        // object's keys grew.
        R"({"extra":)" + nested(100'000, "[", "]") + R"(,"name":"x"})",
        nested(100'000, R"({"a":[)", "]}"),
        std::string(1'000'000, '['),
        nested(Json::maxNesting + 1, "[", "]"),
    };
    for (const std::string &text : deepTexts) {
        SCOPED_TRACE(text.substr(0, 40));
        const QByteArray bytes = QByteArray::fromStdString(text);
        EXPECT_FALSE(Json::parse(bytes).has_value());
        EXPECT_THROW(Json::parseOrThrow(text), Json::DecodeError);
        EXPECT_THROW(Json::decode<Json::Value>(bytes, Json::KeyStyle::asIs), Json::DecodeError);
        EXPECT_THROW(Json::decode<Record>(bytes, Json::KeyStyle::snakeCase), Json::DecodeError);
    }

    // At the limit, and with brackets and escaped quotes inside strings, the text reads as always.
    const std::string atLimit = nested(Json::maxNesting, "[", "]");
    ASSERT_TRUE(Json::parse(QByteArray::fromStdString(atLimit)).has_value());
    EXPECT_EQ(Json::serialize(*Json::parse(QByteArray::fromStdString(atLimit))), QByteArray::fromStdString(atLimit));
    const std::string brackets = R"({"name":")" + std::string(100'000, '[') + R"(\"[{","extra":[1]})";
    const Record record = Json::decode<Record>(QByteArray::fromStdString(brackets), Json::KeyStyle::asIs);
    EXPECT_EQ(record.name.size(), 100'003);
    EXPECT_EQ(record.extra, Json::Value::array({1}));
    EXPECT_FALSE(Json::nestedDeeperThan(brackets.data(), brackets.data() + brackets.size(), 2));
    EXPECT_TRUE(Json::nestedDeeperThan(brackets.data(), brackets.data() + brackets.size(), 1));
}

TEST(HostileJson, WideTextsReadInOnePassAsTheLibraryReadsThem)
{
    // Small texts read exactly as nlohmann's own parser reads them: key order, and a key given
    // twice keeps its first place and its last value.
    const std::string shapes[] = {
        R"({"b":1,"a":2,"b":3})",
        R"({"a":{"x":1,"x":[1,{"y":2,"y":{}}]},"c":"\u00e9","a":null,"d":-1.5e3,"e":18446744073709551615,"f":-7})",
        R"([{},[],{"":0,"":1},"text",true,false,null])",
        R"("just a text")",
        R"(  42  )",
    };
    for (const std::string &text : shapes) {
        SCOPED_TRACE(text);
        const std::optional<Json::Value> read = Json::parse(QByteArray::fromStdString(text));
        ASSERT_TRUE(read.has_value());
        const Json::Value expected = Json::Value::parse(text);
        EXPECT_EQ(*read, expected);
        EXPECT_EQ(Json::serialize(*read), Json::serialize(expected));
        EXPECT_EQ(Json::parseOrThrow(text), expected);
    }

    // Faults read as before, with the parser's own words.
    const std::string faults[] = {"{\"a\":1,}", "[1,2", "{\"a\" 1}", "[1] [2]", ""};
    for (const std::string &text : faults) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Json::parse(QByteArray::fromStdString(text)).has_value());
        std::string expected;
        try {
            const Json::Value read = Json::Value::parse(text);
            ADD_FAILURE() << "the library read " << read.dump();
        } catch (const Json::Value::exception &error) {
            expected = error.what();
        }
        try {
            (void)Json::parseOrThrow(text);
            ADD_FAILURE() << "read";
        } catch (const Json::DecodeError &error) {
            EXPECT_EQ(error.description().toStdString(), expected);
        }
    }

    // 300,000 keys: every one kept, in order; an object and a list of that width.
    std::string wide = "{";
    for (int i = 0; i < 300'000; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += ",\"k7\":\"again\"}";
    const std::optional<Json::Value> object = Json::parse(QByteArray::fromStdString(wide));
    ASSERT_TRUE(object.has_value());
    ASSERT_EQ(object->size(), 300'000u);
    EXPECT_EQ(object->begin().key(), "k0");
    EXPECT_EQ(std::prev(object->end()).key(), "k299999");
    EXPECT_EQ(std::next(object->begin(), 7).value(), "again");
    std::string numbers = "[0";
    for (int i = 1; i < 300'000; ++i)
        numbers += ",0";
    numbers += "]";
    EXPECT_EQ(Json::parseOrThrow(numbers).size(), 300'000u);
}

class HostileFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    void makeFifo(const QString &at) const { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }
};

TEST_F(HostileFiles, WholeFileReadsTakeOnlyRegularFilesUpToTheirLimit)
{
    makeFifo(path("fifo"));
    ASSERT_TRUE(QFile::link(path("fifo"), path("link-to-fifo")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("link-to-zero")));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    // A FIFO with no writer would block a plain open for ever; /dev/zero never ends.
    for (const char *name : {"fifo", "link-to-fifo", "link-to-zero", "folder"}) {
        SCOPED_TRACE(name);
        try {
            Files::readAll(path(name));
            ADD_FAILURE() << "read";
        } catch (const Files::FileError &error) {
            EXPECT_TRUE(error.description().contains(QStringLiteral("not a regular file"))) << error.description().toStdString();
        }
    }

    Files::writeAtomically(path("state.json"), QByteArray(1000, 'x'));
    EXPECT_EQ(Files::readAll(path("state.json"), 1000).size(), 1000);
    EXPECT_THROW(Files::readAll(path("state.json"), 999), Files::FileError);
    ASSERT_TRUE(QFile::link(path("state.json"), path("link-to-state")));
    EXPECT_EQ(Files::readAll(path("link-to-state")).size(), 1000) << "a link to a regular file is read";
    EXPECT_TRUE(Files::isRegularFile(path("link-to-state")));
    EXPECT_FALSE(Files::isRegularFile(path("link-to-zero")));
}

TEST_F(HostileFiles, ADatabaseIsOpenedOnlyFromARegularFile)
{
    makeFifo(path("fifo.vesk"));
    ASSERT_TRUE(QFile::link(path("fifo.vesk"), path("link.vesk")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.vesk")));
    for (const char *name : {"fifo.vesk", "link.vesk", "zero.vesk"}) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(name) + (readOnly ? " read-only" : " read-write"));
            Db::Database::Options options;
            options.readOnly = readOnly;
            EXPECT_THROW(Db::Database::open(path(name), options), Db::DatabaseError);
        }
    }
    // A new file is still created, and a link to a real database still opens.
    EXPECT_NO_THROW(Db::Database::open(path("new.vesk"), {}));
    ASSERT_TRUE(QFile::link(path("new.vesk"), path("to-new.vesk")));
    EXPECT_NO_THROW(Db::Database::open(path("to-new.vesk"), {}));
}

TEST(HostileText, APatternThatBacktracksWithoutBoundStopsWithAnError)
{
    // Nested repetition backtracks exponentially on a run without the final "b".
    const Text::Regex runaway(QStringLiteral("(a+)+b"));
    ASSERT_TRUE(runaway.isValid());
    EXPECT_THROW(runaway.matches(QString(40, QLatin1Char('a'))), Text::RegexTimeout);
    // Ordinary searches over long texts stay well inside their budget.
    const Text::Regex word(QStringLiteral("\\bb\\w*"));
    const QString text = QStringLiteral("a bee and a ").repeated(100'000);
    EXPECT_EQ(word.matches(text).size(), 100'000);
}

} // namespace

#include "Base/Json.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char *text;
    qint64 msecsSinceEpoch; // -1: must fail
    int offsetSeconds;
};

TEST(JsonDates, ServiceDateRule)
{
    const qint64 base = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC).toMSecsSinceEpoch();
    const DateCase cases[] = {
        {"2024-03-05T10:20:30Z", base, 0},
        {"2024-03-05T10:20:30", base, 0},
        {"2024-03-05T10:20:30+01:00", base - 3600 * 1000, 3600},
        {"2024-03-05T10:20:30-0230", base + 9000 * 1000, -9000},
        {"2024-03-05T10:20:30.5Z", base + 500, 0},
        {"2024-03-05T10:20:30.123456Z", base + 123, 0},
        {"2024-03-05T10:20:30.12Z", base + 120, 0},
        {"2024-03-05T10:20:30.12", base + 120, 0},
        {"2024-03-05", -1, 0},
        {"2024-03-05 10:20:30Z", -1, 0},
        {"2024-03-05T10:20:30z", -1, 0},
        {"2024-02-30T10:20:30Z", -1, 0},
        {"", -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (c.msecsSinceEpoch < 0) {
            EXPECT_FALSE(Json::parseISO8601Date(text));
            try {
                Json::decodeISO8601Date(text);
                ADD_FAILURE() << "no failure";
            } catch (const Json::DecodeError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Not an ISO 8601 date: ") + text);
            }
            continue;
        }
        auto date = Json::parseISO8601Date(text);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->toMSecsSinceEpoch(), c.msecsSinceEpoch);
        EXPECT_EQ(date->offsetFromUtc(), c.offsetSeconds);
    }
}

TEST(JsonKeys, SnakeCaseAndBack)
{
    const std::pair<const char *, const char *> toSnake[] = {
        {"sizeBytes", "size_bytes"},       {"durationSeconds", "duration_seconds"},
        {"keepDataset", "keep_dataset"},   {"conversationSummary", "conversation_summary"},
        {"expiresIn", "expires_in"},       {"sha256", "sha256"},
        {"myURLProperty", "my_url_property"}, {"text", "text"},
        {"documentID", "document_id"},
    };
    for (const auto &[field, key] : toSnake)
        EXPECT_EQ(Json::snakeCaseKey(field), key) << field;

    const std::pair<const char *, const char *> toCamel[] = {
        {"document_id", "documentId"}, {"part_bytes", "partBytes"}, {"sizeBytes", "sizeBytes"},
        {"_private_key_", "_privateKey_"}, {"a__b", "aB"}, {"URL_VALUE", "urlValue"}, {"text", "text"},
    };
    for (const auto &[key, field] : toCamel)
        EXPECT_EQ(Json::camelCaseKey(key), field) << key;
}

struct Upload {
    QString documentId;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> createdAt;
    std::map<QString, int> counts;
    bool keepDataset = false;

    static Upload fromJson(const Json::Reader &r)
    {
        Upload u;
        u.documentId = r.get<QString>("documentId");
        u.sizeBytes = r.get<qint64>("sizeBytes");
        u.createdAt = r.optional<QDateTime>("createdAt");
        u.counts = r.value<std::map<QString, int>>("counts", {});
        u.keepDataset = r.value<bool>("keepDataset", false);
        return u;
    }
    void toJson(Json::Writer &w) const
    {
        w.set("documentId", documentId);
        w.set("sizeBytes", sizeBytes);
        w.set("keepDataset", keepDataset);
        w.set("counts", counts);
    }
};

TEST(JsonRecords, ReadsSnakeAndCamelKeysButNotMapKeys)
{
    for (const char *body : {R"({"document_id":"d1","size_bytes":12,"counts":{"first_name":2}})",
                             R"({"documentId":"d1","sizeBytes":12.0,"counts":{"first_name":2},"created_at":null})"}) {
        SCOPED_TRACE(body);
        auto u = Json::decode<Upload>(body, Json::KeyStyle::snakeCase);
        EXPECT_EQ(u.documentId, "d1");
        EXPECT_EQ(u.sizeBytes, 12);
        EXPECT_FALSE(u.createdAt);
        EXPECT_EQ(u.counts.count("first_name"), 1u) << "map keys are data and stay as they are";
    }
}

TEST(JsonRecords, WritesSnakeCaseKeysInOrder)
{
    Upload u{"d1", 3, std::nullopt, {{"first_name", 1}}, true};
    EXPECT_EQ(Json::encode(u, Json::KeyStyle::snakeCase),
              R"({"document_id":"d1","size_bytes":3,"keep_dataset":true,"counts":{"first_name":1}})");
    EXPECT_EQ(Json::encode(u, Json::KeyStyle::asIs),
              R"({"documentId":"d1","sizeBytes":3,"keepDataset":true,"counts":{"first_name":1}})");
    EXPECT_THROW(Json::encodeValue(std::numeric_limits<double>::infinity(), Json::KeyStyle::asIs), Json::EncodeError);
}

TEST(JsonRecords, FailuresNameThePath)
{
    struct Case {
        const char *body;
        const char *expected;
    } cases[] = {
        {R"([{"size_bytes":1}])", R"(No value for key "documentId" (at "[0]"))"},
        {R"([{"document_id":"a","size_bytes":"x"}])", R"(Expected a number but found a string (at "[0].sizeBytes"))"},
        {R"([{"document_id":"a","size_bytes":1.5}])", R"(Expected a whole number, found 1.5 (at "[0].sizeBytes"))"},
        {R"([{"document_id":"a","size_bytes":1,"created_at":"2024-03-05"}])",
         R"(Not an ISO 8601 date: 2024-03-05 (at "[0].createdAt"))"},
        {R"({"document_id":"a"})", "Expected a list but found an object"},
        {"not json", "The data is not valid JSON"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        try {
            Json::decode<std::vector<Upload>>(c.body, Json::KeyStyle::snakeCase);
            ADD_FAILURE() << "no failure";
        } catch (const Json::DecodeError &error) {
            EXPECT_EQ(error.description(), QString::fromUtf8(c.expected));
        }
    }
}

TEST(JsonRecords, AccountKeysAreMatchedExactly)
{
    struct Account {
        bool isAnonymous;
        static Account fromJson(const Json::Reader &r) { return {r.get<bool>("isAnonymous")}; }
    };
    EXPECT_TRUE(Json::decode<Account>(R"({"isAnonymous":true})", Json::KeyStyle::asIs).isAnonymous);
    EXPECT_THROW(Json::decode<Account>(R"({"is_anonymous":true})", Json::KeyStyle::asIs), Json::DecodeError);
}

TEST(JsonDates, ReferenceSecondsRoundTrip)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 20, 30, 250), Qt::UTC);
    EXPECT_DOUBLE_EQ(Json::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), 0.0);
    EXPECT_EQ(Json::fromReferenceSeconds(Json::referenceSeconds(date)), date);
}

} // namespace

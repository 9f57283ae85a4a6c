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

// A record coded through its field list, with each kind of field the coder knows.
struct ListedPart {
    std::optional<qint64> judged;
    std::optional<double> score;
    static constexpr auto jsonFields = std::tuple{
        Json::field("judged", &ListedPart::judged),
        Json::field("score", &ListedPart::score),
    };
    bool operator==(const ListedPart &) const = default;
};

struct Listed {
    QUuid id;
    QString documentId;
    std::optional<qint64> sizeBytes;
    std::optional<QString> note;
    QDateTime createdAt;
    std::vector<ListedPart> parts;
    ListedPart flat;

    static constexpr auto jsonFields = std::tuple{
        Json::field<Json::UuidCoding>("id", &Listed::id),
        Json::field("documentId", &Listed::documentId),
        Json::field("sizeBytes", &Listed::sizeBytes),
        Json::field("note", &Listed::note).orNull(),
        Json::field<Json::ReferenceSecondsCoding>("createdAt", &Listed::createdAt),
        Json::field("parts", &Listed::parts),
        Json::flattened(&Listed::flat),
    };
    bool operator==(const Listed &) const = default;
};

const char *const listedId = "0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40";

TEST(JsonFieldLists, WriteKeysInListOrderAndLeaveOutNoneUnlessNull)
{
    Listed full{QUuid::fromString(QLatin1String(listedId)), "d1", 12, "n", Json::fromReferenceSeconds(1.5), {{2, std::nullopt}}, {3, 4.5}};
    EXPECT_EQ(Json::encode(full, Json::KeyStyle::snakeCase),
              R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d1","size_bytes":12,"note":"n","created_at":1.5,"parts":[{"judged":2}],"judged":3,"score":4.5})");
    Listed bare{QUuid::fromString(QLatin1String(listedId)), "d1", std::nullopt, std::nullopt, Json::fromReferenceSeconds(0), {}, {}};
    EXPECT_EQ(Json::encode(bare, Json::KeyStyle::asIs),
              R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","documentId":"d1","note":null,"createdAt":0.0,"parts":[]})");
    EXPECT_EQ(Json::decode<Listed>(Json::encode(full, Json::KeyStyle::snakeCase), Json::KeyStyle::snakeCase), full);
    EXPECT_EQ(Json::decode<Listed>(Json::encode(bare, Json::KeyStyle::asIs), Json::KeyStyle::asIs), bare);
}

TEST(JsonFieldLists, AbsentAndNullReadAlikeForOptionalFields)
{
    const auto absent = Json::decode<Listed>(R"({"id":"0e3c5c8d-3f1e-4c52-9c4d-2a8c1b2e3f40","document_id":"d","created_at":0,"parts":[]})",
                                             Json::KeyStyle::snakeCase);
    const auto null = Json::decode<Listed>(R"({"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","size_bytes":null,"note":null,"created_at":0,"parts":[],"judged":null})",
                                           Json::KeyStyle::snakeCase);
    EXPECT_EQ(absent, null);
    EXPECT_FALSE(absent.sizeBytes);
    EXPECT_FALSE(absent.note);
    EXPECT_EQ(absent.flat, ListedPart{});
    EXPECT_EQ(absent.id, QUuid::fromString(QLatin1String(listedId)));
}

TEST(JsonFieldLists, FailuresNameThePathInListOrder)
{
    struct Case {
        const char *body;
        const char *expected;
    } cases[] = {
        {R"([{"document_id":"d"}])", R"(No value for key "id" (at "[0]"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":null,"created_at":0,"parts":[]}])", R"(No value for key "documentId" (at "[0]"))"},
        {R"([{"id":"{0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40}","document_id":"d"}])", R"(Not a UUID: "{0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40}" (at "[0].id"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","size_bytes":"x","created_at":"y"}])",
         R"(Expected a number but found a string (at "[0].sizeBytes"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","created_at":"y","parts":[]}])",
         R"(Expected a number but found a string (at "[0].createdAt"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","created_at":0,"parts":[{},{"judged":1.5}]}])",
         R"(Expected a whole number, found 1.5 (at "[0].parts[1].judged"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","created_at":0,"parts":[],"score":true}])",
         R"(Expected a number but found a truth value (at "[0].score"))"},
        {R"([{"id":"0E3C5C8D-3F1E-4C52-9C4D-2A8C1B2E3F40","document_id":"d","created_at":0,"parts":[7]}])",
         R"(Expected an object but found a number (at "[0].parts[0]"))"},
        {R"(["d"])", R"(Expected an object but found a string (at "[0]"))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        try {
            Json::decode<std::vector<Listed>>(c.body, Json::KeyStyle::snakeCase);
            ADD_FAILURE() << "no failure";
        } catch (const Json::DecodeError &error) {
            EXPECT_EQ(error.description(), QString::fromUtf8(c.expected));
        }
    }
}

// A record whose reading checks more than its fields: its own fromJson reads, the list writes.
struct CheckedListed {
    qint64 parts = 0;
    static constexpr auto jsonFields = std::tuple{Json::field("parts", &CheckedListed::parts)};
    static CheckedListed fromJson(const Json::Reader &r)
    {
        CheckedListed c = Json::readFields<CheckedListed>(r);
        if (c.parts < 0)
            throw Json::DecodeError(QStringLiteral("A part count of %1 is not possible").arg(c.parts), r.pathOf("parts"));
        return c;
    }
};

TEST(JsonFieldLists, OwnReadingRunsBesideTheList)
{
    EXPECT_EQ(Json::encode(CheckedListed{3}, Json::KeyStyle::asIs), R"({"parts":3})");
    EXPECT_EQ(Json::decode<CheckedListed>(R"({"parts":3})", Json::KeyStyle::asIs).parts, 3);
    try {
        Json::decode<CheckedListed>(R"({"parts":-1})", Json::KeyStyle::asIs);
        ADD_FAILURE() << "no failure";
    } catch (const Json::DecodeError &error) {
        EXPECT_EQ(error.description(), R"(A part count of -1 is not possible (at "parts"))");
    }
}

} // namespace

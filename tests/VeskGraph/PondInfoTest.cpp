/*
 * Checks how a pond's record is written to JSON and read back, and what makes two records equal.
 * The tests start from one fixed record, change a field or a key, and send it through a pair of
 * helpers that share one key style. The exact bytes are compared as well as the round trip, so a
 * change in key names, key order or number format fails here even if reading and writing still
 * agree with each other.
 */
#include "VeskGraph/PondInfo.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

PondInfo sample()
{
    PondInfo pond;
    pond.id = QUuid::fromString(QStringLiteral("6f1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b"));
    pond.name = QStringLiteral("Contracts");
    // Folders are raw bytes, not text: the second holds a zero byte and 0xff, which is not valid
    // UTF-8. The length 2 is needed, since otherwise the array would end at the zero byte.
    pond.folders = {QByteArray("/home/a/Contracts"), QByteArray("\x00\xff", 2)};
    pond.mode = PondInfo::Mode::cloud;
    pond.templateName = QStringLiteral("legal");
    // Seconds count from the start of 2001 in UTC, so this is 2024-01-02 00:00:00.125. The
    // fraction .125 is exact in binary, which keeps the written number short.
    pond.createdAt = Json::fromReferenceSeconds(725846400.125);
    return pond;
}

QByteArray encoded(const PondInfo &pond)
{
    return Json::encode(pond, Json::KeyStyle::asIs);
}

PondInfo decoded(const QByteArray &json)
{
    return Json::decode<PondInfo>(json, Json::KeyStyle::asIs);
}

TEST(PondInfo, WritesTheRecordWithOptionalKeysLeftOut)
{
    // The id comes out in upper case though it was given in lower case, folders as base64, and
    // templateName under the key "template".
    const QByteArray written = encoded(sample());
    EXPECT_EQ(written, QByteArray(R"({"id":"6F1C2B3A-4D5E-4F60-8A9B-0C1D2E3F4A5B","name":"Contracts",)"
                                  R"("folders":["L2hvbWUvYS9Db250cmFjdHM=","AP8="],"mode":"cloud",)"
                                  R"("template":"legal","createdAt":725846400.125})"));
    const PondInfo back = decoded(written);
    EXPECT_EQ(back, sample());
    // These three are optionals, so the checks ask whether a value is there at all, not whether it
    // is false.
    EXPECT_FALSE(back.masking);
    EXPECT_FALSE(back.locked);
    EXPECT_FALSE(back.mappingPaused);
}

TEST(PondInfo, OptionalSwitchesRoundTripAndFalseIsNotAbsent)
{
    struct Case {
        std::optional<PondInfo::Masking> masking;
        std::optional<bool> locked;
        std::optional<bool> mappingPaused;
        // All that follows the creation date, closing brace included, so a stray optional key or a
        // changed order fails the comparison.
        const char *tail;
    } cases[] = {
        {PondInfo::Masking::details, std::nullopt, std::nullopt, R"("masking":"details"})"},
        {PondInfo::Masking::detailsAndNames, true, false, R"("masking":"detailsAndNames","locked":true,"mappingPaused":false})"},
        {std::nullopt, false, std::nullopt, R"("locked":false})"},
        {std::nullopt, std::nullopt, true, R"("mappingPaused":true})"},
    };
    for (const auto &c : cases) {
        PondInfo pond = sample();
        pond.masking = c.masking;
        pond.locked = c.locked;
        pond.mappingPaused = c.mappingPaused;
        const QByteArray written = encoded(pond);
        EXPECT_TRUE(written.endsWith(QByteArray(R"("createdAt":725846400.125,)") + c.tail)) << written.toStdString();
        EXPECT_EQ(decoded(written), pond) << written.toStdString();
    }

    PondInfo unlocked = sample();
    // Set to false is a different record from not set, for equality and for the hash alike.
    unlocked.locked = false;
    EXPECT_NE(unlocked, sample());
    EXPECT_NE(qHash(unlocked), qHash(sample()));
}

TEST(PondInfo, CreationDatesKeepTheirFractionsAndCountForEquality)
{
    PondInfo later = sample();
    // One millisecond is the smallest step a QDateTime holds: .125 becomes .126 and must survive
    // the trip through a double.
    later.createdAt = later.createdAt.addMSecs(1);
    EXPECT_NE(later, sample());
    EXPECT_EQ(decoded(encoded(later)).createdAt, later.createdAt);
    EXPECT_DOUBLE_EQ(Json::referenceSeconds(decoded(encoded(later)).createdAt), 725846400.126);

    // A whole number of seconds, as another writer may store it, reads too.
    const PondInfo whole = decoded(R"({"id":"6F1C2B3A-4D5E-4F60-8A9B-0C1D2E3F4A5B","name":"n","folders":[],)"
                                   R"("mode":"local","template":"general","createdAt":0})");
    EXPECT_EQ(whole.createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

    QSet<PondInfo> set{sample(), later, sample()};
    EXPECT_EQ(set.size(), 2);
}

TEST(PondInfo, MalformedRecordsFailToRead)
{
    const QByteArray good = encoded(sample());
    // Parses the good record afresh on each call and changes one key, so every failure has a
    // single cause. The value is JSON text, so a string carries its own quotes; a null pointer
    // removes the key.
    auto with = [&good](const std::string &key, const char *value) {
        Json::Value object = *Json::parse(good);
        if (value)
            object[key] = Json::Value::parse(value);
        else
            object.erase(key);
        return Json::serialize(object);
    };
    // Mode names are case-sensitive, and an optional key may be absent but not of the wrong type:
    // 1 does not pass for true.
    const std::pair<std::string, const char *> cases[] = {
        {"id", nullptr},
        {"id", R"("not-a-uuid")"},
        {"name", nullptr},
        {"name", "7"},
        {"folders", nullptr},
        {"folders", R"(["not base64!"])"},
        {"mode", nullptr},
        {"mode", R"("hybrid")"},
        {"mode", R"("Local")"},
        {"template", nullptr},
        {"createdAt", nullptr},
        {"createdAt", R"("2024-01-01T00:00:00Z")"},
        {"masking", R"("names")"},
        {"locked", R"("yes")"},
        {"mappingPaused", "1"},
    };
    for (const auto &[key, value] : cases)
        EXPECT_THROW(decoded(with(key, value)), Json::DecodeError) << key << " " << (value ? value : "missing");

    // A lower-case id reads and is written back upper-case.
    const PondInfo lower = decoded(with("id", R"("6f1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b")"));
    EXPECT_EQ(lower.id, sample().id);
    EXPECT_TRUE(encoded(lower).startsWith(R"({"id":"6F1C2B3A-)"));
}

TEST(PondInfo, ANewPondHasAFreshIdAndNoSwitches)
{
    // Both calls get the same arguments, so the ids can differ only if make creates a new one each
    // time.
    const PondInfo a = PondInfo::make("A", {}, PondInfo::Mode::local, "general");
    const PondInfo b = PondInfo::make("A", {}, PondInfo::Mode::local, "general");
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_TRUE(a.createdAt.isValid());
    EXPECT_FALSE(a.masking || a.locked || a.mappingPaused);
}

} // namespace

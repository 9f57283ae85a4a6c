#include "VeskCore/RunOptions.h"

#include <gtest/gtest.h>

namespace {

RunOptions decode(const QByteArray &json)
{
    return Json::decode<RunOptions>(json, Json::KeyStyle::asIs);
}

TEST(RunOptions, DefaultsRoundTripWithoutTheDownloadLimit)
{
    const QByteArray json = Json::encode(RunOptions(), Json::KeyStyle::asIs);
    const auto object = *Json::parse(json);
    EXPECT_EQ(object.size(), 8u);
    EXPECT_FALSE(object.contains("shareMaxDownloads"));
    EXPECT_EQ(json, R"({"piiGroup":"common_pii","faces":false,"imageStyle":"solid","audioMode":"bleep","includeWords":[],"keepWords":[],"summaryLength":"medium","shareExpiry":86400})");
    EXPECT_EQ(decode(json), RunOptions());
}

TEST(RunOptions, StrictReading)
{
    const QByteArray full = R"({"piiGroup":"financial","faces":true,"imageStyle":"pixelate","audioMode":"mute","includeWords":["Ann"],"keepWords":[],"summaryLength":"short","shareExpiry":900)";
    const RunOptions limitless = decode(full + R"(,"shareMaxDownloads":null})");
    EXPECT_FALSE(limitless.shareMaxDownloads);
    EXPECT_EQ(limitless.piiGroup, PiiGroup::financial);
    EXPECT_EQ(limitless.shareExpiry, ShareExpiry::fifteenMinutes);
    const RunOptions three = decode(full + R"(,"shareMaxDownloads":3,"unknown":1})");
    EXPECT_EQ(three.shareMaxDownloads, 3);
    EXPECT_TRUE(Json::encode(three, Json::KeyStyle::asIs).endsWith(R"("shareMaxDownloads":3})"));

    for (const QByteArray &bad : {QByteArray(R"({"piiGroup":"common_pii"})"),
                                 QByteArray(full).replace("\"mute\"", "\"Mute\"") + "}",
                                 QByteArray(full).replace("\"mute\"", "\"Bleep\"") + "}",
                                 QByteArray(full).replace(":900", ":7200") + "}",
                                 QByteArray(full).replace("true", "1") + "}",
                                 full + R"(,"shareMaxDownloads":2.5})"}) {
        EXPECT_THROW(decode(bad), Json::DecodeError) << bad.constData();
    }
}

TEST(RunOptions, WordOrderMatters)
{
    RunOptions a, b;
    a.includeWords = {"x", "y"};
    b.includeWords = {"y", "x"};
    EXPECT_NE(a, b);
    b.includeWords = {"x", "y"};
    EXPECT_EQ(a, b);
    b.shareMaxDownloads = 1;
    EXPECT_NE(a, b);
}

} // namespace

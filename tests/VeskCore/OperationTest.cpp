/*
 * Pins down the fixed lists of operations and share expiries: raw values, order, texts, JSON
 * forms, and which files each operation takes. Both fromRawValue and the JSON forms go through the
 * raw values, so a changed spelling or number makes earlier JSON unreadable. The order counts too,
 * since sorting and the encoding of an OperationSet follow it.
 */
#include "VeskCore/Operation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// No such file is created, so accepts has only the name to go by.
QUrl inputFile(const char *name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/in/") + QString::fromUtf8(name)); }

TEST(Operation, CasesRawValuesAndTextsInOrder)
{
    std::vector<std::string> raw;
    for (Operation op : Operation::allCases()) {
        raw.push_back(op.rawValue().toStdString());
        EXPECT_EQ(Operation::fromRawValue(op.rawValue()), op);
        EXPECT_EQ(op.id(), op.rawValue());
        EXPECT_FALSE(op.title().isEmpty());
        EXPECT_FALSE(op.blurb().isEmpty());
        EXPECT_FALSE(op.symbol().isEmpty());
    }
    // Fixes both the spelling and the place of each operation; a new one has to be added here at
    // its place.
    EXPECT_EQ(raw, (std::vector<std::string>{"extract", "chunk", "summarise", "chat", "pii-detect", "pii-redact", "share"}));
    EXPECT_EQ(Operation(Operation::piiDetect).title(), "Sniff PII");
    EXPECT_EQ(Operation(Operation::piiRedact).blurb(), "Black out the sensitive bits, or bleep audio and video");
    EXPECT_EQ(Operation(Operation::chat).symbol(), "bubble.left.and.bubble.right");

    // Sorted by place, not by raw value ("chat" would come before "chunk").
    std::vector<Operation> ops = {Operation::share, Operation::chat, Operation::chunk, Operation::extract};
    std::sort(ops.begin(), ops.end());
    EXPECT_EQ(ops, (std::vector<Operation>{Operation::extract, Operation::chunk, Operation::chat, Operation::share}));

    for (Operation op : Operation::allCases()) {
        EXPECT_EQ(op.usesModel(), op == Operation::summarise || op == Operation::chat) << op.rawValue().toStdString();
        // This relies on the order: everything up to chat counts as analysis. pii-detect comes
        // after chat and so does not, although it accepts the same files in AcceptsByKind.
        EXPECT_EQ(op.isAnalysis(), op <= Operation::chat) << op.rawValue().toStdString();
    }
}

TEST(Operation, FromRawValueIsExact)
{
    // Case, surrounding spaces and the C++ spelling all matter. Text that doesn't match gives no
    // value, not a default.
    const std::pair<const char *, std::optional<Operation>> cases[] = {
        {"pii-detect", Operation::piiDetect}, {"PII-detect", std::nullopt}, {"piiDetect", std::nullopt},
        {" extract", std::nullopt},           {"extract ", std::nullopt},   {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Operation::fromRawValue(QString::fromUtf8(text)), expected) << '"' << text << '"';
}

TEST(Operation, JsonForms)
{
    const auto list = Json::decode<std::vector<Operation>>(R"(["share","extract"])", Json::KeyStyle::asIs);
    EXPECT_EQ(list, (std::vector<Operation>{Operation::share, Operation::extract}));
    // A set drops the second "share" and writes its members in operation order, while the vector
    // above keeps the order it was given.
    const auto set = Json::decode<OperationSet>(R"(["share","extract","share"])", Json::KeyStyle::asIs);
    EXPECT_EQ(Json::encode(set, Json::KeyStyle::asIs), R"(["extract","share"])");

    // An unknown name and a value of the wrong type fail with the same error.
    EXPECT_THROW(Json::decode<Operation>(R"("Extract")", Json::KeyStyle::asIs), Json::DecodeError);
    EXPECT_THROW(Json::decode<Operation>("3", Json::KeyStyle::asIs), Json::DecodeError);

    // Written as a bare number of seconds: 7 × 86400 = 604800.
    EXPECT_EQ(Json::encode(ShareExpiry(ShareExpiry::week), Json::KeyStyle::asIs), "604800");
    EXPECT_EQ(Json::decode<ShareExpiry>("900", Json::KeyStyle::asIs), ShareExpiry::fifteenMinutes);
    // Two hours is a sensible number but not one of the cases, and it is not rounded to the
    // nearest.
    EXPECT_THROW(Json::decode<ShareExpiry>("7200", Json::KeyStyle::asIs), Json::DecodeError);
}

TEST(Operation, AcceptsByKind)
{
    struct Case {
        const char *name;
        std::vector<Operation> accepting; // every other operation refuses the file
    };
    const std::vector<Operation> analysis = {Operation::extract, Operation::chunk, Operation::summarise, Operation::chat,
                                             Operation::piiDetect};
    // Works on a copy, so the shared analysis list stays the same for each row.
    auto with = [&](std::initializer_list<Operation> extra) {
        std::vector<Operation> ops = analysis;
        ops.insert(ops.end(), extra);
        return ops;
    };
    // The suffix is compared without regard to case (scan.PNG). The middle kinds differ: page.html
    // can be analysed but not redacted, and notes.log the reverse. A name with no suffix, or an
    // archive, can only be shared.
    const std::vector<Case> cases = {
        {"report.pdf", with({Operation::piiRedact, Operation::share})},
        {"scan.PNG", with({Operation::piiRedact, Operation::share})},
        {"talk.m4a", with({Operation::piiRedact, Operation::share})},
        {"page.html", with({Operation::share})},
        {"notes.log", {Operation::piiRedact, Operation::share}},
        {"Makefile", {Operation::share}},
        {"archive.zip", {Operation::share}},
    };
    for (const Case &c : cases) {
        for (Operation op : Operation::allCases()) {
            // Compares in both directions, so an operation that accepts too much fails here as
            // well.
            const bool expected = std::find(c.accepting.begin(), c.accepting.end(), op) != c.accepting.end();
            EXPECT_EQ(op.accepts(inputFile(c.name)), expected) << c.name << " / " << op.rawValue().toStdString();
        }
    }
}

TEST(ShareExpiry, CasesInOrder)
{
    std::vector<std::pair<qint64, std::string>> seen;
    for (ShareExpiry e : ShareExpiry::allCases())
        seen.emplace_back(e.rawValue(), e.label().toStdString());
    // Runs from the shortest to the longest, each raw value being the length in seconds.
    EXPECT_EQ(seen, (std::vector<std::pair<qint64, std::string>>{
                        {900, "15 min"}, {3600, "1 hour"}, {86400, "24 hours"}, {604800, "7 days"}}));
    EXPECT_EQ(ShareExpiry::fromRawValue(7200), std::nullopt);
    EXPECT_EQ(ShareExpiry::fromRawValue(86400), ShareExpiry::day);
    EXPECT_EQ(ShareExpiry::defaultExpiry(), ShareExpiry::day);
}

} // namespace

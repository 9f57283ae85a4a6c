/*
 * Checks the values a batch item is made of: raw strings for enums, byte limits, equality, and the
 * two questions asked of an item's recorded states, whether it timed out and whether it contains
 * PII. Small builders make items and states in memory with a size given by hand, so no service or
 * fixture is needed. The larger tests are tables, and the name or why text of a row identifies it
 * when it fails.
 */
#include "VeskCore/Batch.h"

#include <gtest/gtest.h>

namespace {

using Status = OpState::Status;

BatchItem itemNamed(const QString &name, qint64 size = 100)
{
    return BatchItem(FileUpload{QUrl::fromLocalFile("/data/" + name), name, "application/octet-stream", size});
}

BatchItem withStates(BatchItem item, std::map<Operation, OpState> ops)
{
    item.ops = std::move(ops);
    return item;
}

PiiEntity entity(const QString &text) { return PiiEntity{text, "person", std::nullopt, 0.9, 0, text.size(), {}, {}}; }

// A faces value of std::nullopt means no count, which differs from a count of zero, though neither
// is a find on its own.
OpState detected(std::vector<PiiEntity> entities, std::optional<qint64> faces)
{
    return OpState(Status::done, std::nullopt, OpResult::piiDetect(std::move(entities), faces));
}

OpState redacted(std::optional<qint64> count)
{
    return OpState(Status::done, std::nullopt,
                   OpResult::piiRedact(OpResult::Redacted{QUrl::fromLocalFile("/out/a_redacted.pdf"), count, {}, {}, false, false}));
}

TEST(BatchItem, StatusIsBuiltFromItsExactRawValue)
{
    // The lookup is exact and case sensitive, and an unknown string gives std::nullopt rather than
    // a default status.
    EXPECT_EQ(fromRawValue<Status>("skipped"), Status::skipped);
    EXPECT_EQ(fromRawValue<Status>("queued"), Status::queued);
    EXPECT_EQ(fromRawValue<Status>("SKIPPED"), std::nullopt);
    EXPECT_EQ(fromRawValue<Status>(""), std::nullopt);
    EXPECT_EQ(rawValue(Status::error), "error");
}

TEST(BatchItem, ShareSourceCodesAsItsRawValue)
{
    EXPECT_EQ(Json::decode<ShareSource>(R"("original")", Json::KeyStyle::asIs), ShareSource::original);
    // In JSON a wrong case is an error, not a missing value: decoding throws where fromRawValue
    // would return std::nullopt.
    EXPECT_THROW(Json::decode<ShareSource>(R"("Original")", Json::KeyStyle::asIs), Json::DecodeError);
    EXPECT_EQ(Json::serialize(Json::encodeValue(ShareSource::redacted, Json::KeyStyle::asIs)), R"("redacted")");
}

TEST(BatchItem, ByteLimitByKindAndOperation)
{
    // The limit depends on the file kind and, for video, on the operation: redaction raises it to
    // 500 MiB (500 * 1,048,576 = 524,288,000), while the same clip.mp4 gets 100 MiB for
    // extraction. Audio has 100 MiB and a PDF 20 MiB for both operations tried here. The talk.MP3
    // row shows that the case of the extension does not matter.
    const struct {
        const char *name;
        Operation op;
        qint64 limit;
    } cases[] = {
        {"clip.mp4", Operation::piiRedact, 524'288'000},
        {"clip.webm", Operation::piiRedact, 524'288'000},
        {"clip.mp4", Operation::extract, 104'857'600},
        {"talk.MP3", Operation::piiRedact, 104'857'600},
        {"talk.flac", Operation::summarise, 104'857'600},
        {"report.pdf", Operation::piiRedact, 20'971'520},
        {"report.pdf", Operation::share, 20'971'520},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemNamed(c.name).byteLimit(c.op), c.limit) << c.name << " " << c.op.rawValue().toStdString();
}

TEST(BatchItem, EqualityIsByValueAndCase)
{
    EXPECT_NE(OpResult::extract("text", std::nullopt), OpResult::chat("text", 0));
    EXPECT_EQ(OpResult::extract("text", 2), OpResult::extract("text", 2));
    EXPECT_NE(OpResult::extract("text", 2), OpResult::extract("text", std::nullopt));
    // Entities compare as a sequence, so the same two in another order make a different result.
    EXPECT_NE(OpResult::piiDetect({entity("Ann"), entity("Bob")}, std::nullopt),
              OpResult::piiDetect({entity("Bob"), entity("Ann")}, std::nullopt));
    EXPECT_EQ(OpResult::summarise("s").operation(), Operation::summarise);
    EXPECT_EQ(redacted(1).result->operation(), Operation::piiRedact);

    EXPECT_NE(OpState(Status::error), OpState(Status::error, "why"));

    const FileUpload file{QUrl::fromLocalFile("/data/a.pdf"), "a.pdf", "application/pdf", 1};
    const BatchItem first(file);
    const BatchItem second(file);
    EXPECT_NE(first, second); // fresh ids
    EXPECT_EQ(first, first);
    EXPECT_TRUE(first.ops.empty());
    EXPECT_FALSE(first.extracted);
    EXPECT_FALSE(first.duration);
}

TEST(BatchItemChecks, TimedOut)
{
    const QString gatewayText = "The vesk took too long to chew this (its GPU may be waking up). Please try again in a minute.";
    const std::vector<Operation> detect{Operation::piiDetect};
    // A timeout needs three things: the state is an error, its message contains a known phrase in
    // any letter case, and its operation is in ops. The words alone do not count on a done or
    // queued state. The list may name other operations before the matching one, as in the last
    // row.
    const struct {
        const char *why;
        OpState state;
        std::vector<Operation> ops;
        bool timedOut;
    } cases[] = {
        {"the gateway text", OpState(Status::error, gatewayText), detect, true},
        {"capitals", OpState(Status::error, "SERVICE IS TAKING TOO LONG"), detect, true},
        {"mixed case", OpState(Status::error, "it Didn't Answer In Time"), detect, true},
        {"other error", OpState(Status::error, "Redaction failed"), detect, false},
        {"error without message", OpState(Status::error), detect, false},
        {"done with the words", OpState(Status::done, "took too long"), detect, false},
        {"queued with the words", OpState(Status::queued, "took too long"), detect, false},
        {"no operations", OpState(Status::error, gatewayText), {}, false},
        {"another operation", OpState(Status::error, gatewayText), {Operation::extract}, false},
        {"later in the list", OpState(Status::error, gatewayText), {Operation::extract, Operation::piiDetect}, true},
    };
    for (const auto &c : cases) {
        const BatchItem item = withStates(itemNamed("a.pdf"), {{Operation::piiDetect, c.state}});
        EXPECT_EQ(Batch::hasTimedOut(item, c.ops), c.timedOut) << c.why;
    }
}

TEST(BatchItemChecks, ContainsPii)
{
    // Either operation can give a yes. Detection needs an entity or at least one face. Redaction
    // counts unless its count is known to be 0, so a count of std::nullopt gives true even after
    // an empty detection. A failed detection has no result to look at and gives false.
    const struct {
        const char *why;
        std::map<Operation, OpState> ops;
        bool found;
    } cases[] = {
        {"no states", {}, false},
        {"nothing found, redaction count 0",
         {{Operation::piiDetect, detected({}, std::nullopt)}, {Operation::piiRedact, redacted(0)}}, false},
        {"nothing found, redaction without count",
         {{Operation::piiDetect, detected({}, std::nullopt)}, {Operation::piiRedact, redacted(std::nullopt)}}, true},
        {"faces only", {{Operation::piiDetect, detected({}, 2)}}, true},
        {"zero faces", {{Operation::piiDetect, detected({}, 0)}}, false},
        {"an entity", {{Operation::piiDetect, detected({entity("Ann")}, std::nullopt)}}, true},
        {"redaction with count", {{Operation::piiRedact, redacted(3)}}, true},
        {"failed detection", {{Operation::piiDetect, OpState(Status::error, "PII detection failed")}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withStates(itemNamed("a.pdf"), c.ops).containsPii(), c.found) << c.why;
}

} // namespace

/*
 * Runs a batch against a fake service and checks what the detection phase sends, how each reply
 * lands on its item, and how the combined summary before it behaves. The fixture's handler notes
 * the file names and options of a request, then answers with whatever the test has put in the
 * shared reply. A test therefore fills in items, selection and reply first, waits for the run to
 * end, and reads the states by item id.
 */
#include "BatchFixture.h"
#include "PhaseHelpers.h"

#include "ServiceClient/VeskError.h"

namespace {

using PhaseHelpers::answer;
using PhaseHelpers::failWith;

class DetectionPhaseTest : public BatchFixture {
protected:
    // Holds one entry per request, with the names in the order they were sent. The handler fills
    // both lists together, so an index here fits the options list as well.
    std::vector<std::vector<QString>> detectCalls;
    std::vector<VeskClient::PiiOptions> detectOptions;
    PiiResponse detectReply;

    void SetUp() override
    {
        // Captures the fixture rather than a reply, so the reply is read when the request arrives
        // and a test can still change it after set-up.
        fake->on_detectPii = [this](std::vector<FileUpload> files, VeskClient::PiiOptions options, std::stop_token) {
            std::vector<QString> names;
            for (const FileUpload &f : files)
                names.push_back(f.filename);
            detectCalls.push_back(names);
            detectOptions.push_back(options);
            return answer(detectReply);
        };
    }

    // Gives the ids in the batch's current order, as copies. Take them before a run that removes
    // items: afterwards the positions have shifted.
    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const BatchItem &i : batch->items())
            out.push_back(i.id);
        return out;
    }

    // Only the text varies, so an entity sent in a reply and one built for the expected state
    // match when their texts do.
    static PiiEntity entity(const QString &text) { return PiiEntity{text, "person", std::nullopt, 0.9, 0, 3, {}, {}}; }

    static OpState summarised(const QString &text) { return OpState(Status::done, std::nullopt, OpResult::summarise(text)); }
};

TEST_F(DetectionPhaseTest, CombinedSummaryNeedsTwoSummaries)
{
    // One summary done, one failed: nothing to combine.
    batch->setItems({item("a.pdf", 1, {{Operation::summarise, summarised("first")}}),
                     item("b.pdf", 1, {{Operation::summarise, OpState(Status::error, "The summary failed")}})});
    batch->setSelected({Operation::summarise});
    // If the failed file is tried again, this reply gives it text but still no summary, so the
    // number of finished summaries stays at one.
    fake->on_extractDocuments = [](std::vector<FileUpload>, VeskClient::ExtractOptions, std::stop_token) {
        DocumentResult r;
        r.success = true;
        r.content = DocumentResult::Content::makeText("text");
        r.llmError = "Still failing";
        return answer(ExtractResponse{{r}});
    };
    Async::syncWait(batch->run(true));
    // With one summary there must be no request and also no stored state: an error here would be
    // as wrong as a result.
    EXPECT_EQ(callsOf("combineSummaries"), 0);
    EXPECT_EQ(batch->combinedSummary(), std::nullopt);
}

TEST_F(DetectionPhaseTest, FailedCombinedSummaryLeavesTheLaterPhasesRunning)
{
    batch->setItems({item("a.pdf", 1, {{Operation::summarise, summarised("first")}}),
                     item("b.pdf", 1, {{Operation::summarise, summarised("second")}})});
    batch->setSelected({Operation::summarise, Operation::piiDetect});
    fake->on_combineSummaries = [](std::vector<std::pair<QString, QString>>, SummaryLength, std::stop_token) {
        return failWith<QString>(std::make_exception_ptr(VeskError::offline()));
    };
    // Succeeds with no entities and no face list, which has to end as done with an empty result,
    // not as a failure.
    PiiResult found;
    found.success = true;
    detectReply.results = {found, found};

    Async::syncWait(batch->run(true));

    // The combined summary keeps its own error, while detection still goes out once for both
    // files.
    EXPECT_EQ(batch->combinedSummary(), OpState(Status::error, VeskError::offline().description()));
    ASSERT_EQ(detectCalls.size(), 1u);
    for (const QUuid &id : ids())
        EXPECT_EQ(stateOf(id, Operation::piiDetect), OpState(Status::done, std::nullopt, OpResult::piiDetect({}, std::nullopt)));
}

TEST_F(DetectionPhaseTest, ResultsGoByPositionWithFacesCounted)
{
    // The zip can't be analysed and is left out of the request, so five items give four uploads.
    // Reply positions count the uploads.
    batch->add({file("a.pdf"), file("b.png"), file("c.pdf"), file("d.pdf"), file("e.zip")});
    batch->setSelected({Operation::piiDetect});
    batch->setPiiGroup(PiiGroup::financial);
    batch->setIncludeWords({"Project Owl"});
    batch->setFaces(true);

    PiiResult people; // named after another file: position counts, not the name
    people.filename = "c.pdf";
    people.success = true;
    people.entities = {entity("Ann"), entity("Bob")};
    PiiResult faces;
    faces.success = true;
    // Only the number of faces reaches the result: three here become 3, while a reply without a
    // face list stays nullopt rather than 0.
    faces.faces = std::vector<DetectedFace>(3);
    PiiResult refused;
    refused.success = false;
    detectReply.results = {people, faces, refused}; // nothing for the fourth file

    Async::syncWait(batch->run(false));

    ASSERT_EQ(detectCalls.size(), 1u);
    EXPECT_EQ(detectCalls[0], (std::vector<QString>{"a.pdf", "b.png", "c.pdf", "d.pdf"}));
    EXPECT_EQ(detectOptions[0], batch->piiOptions());
    // Checked by itself because the comparison above would also hold if the batch had ignored the
    // chosen group on both sides.
    EXPECT_EQ(detectOptions[0].group, PiiGroup::financial);
    const std::vector<QUuid> id = ids();
    EXPECT_EQ(stateOf(id[0], Operation::piiDetect),
              OpState(Status::done, std::nullopt, OpResult::piiDetect({entity("Ann"), entity("Bob")}, std::nullopt)));
    EXPECT_EQ(stateOf(id[1], Operation::piiDetect), OpState(Status::done, std::nullopt, OpResult::piiDetect({}, 3)));
    EXPECT_EQ(stateOf(id[2], Operation::piiDetect), OpState(Status::error, "PII detection failed"));
    // A file the reply doesn't reach ends with the same message as one refused without a reason,
    // so it isn't left waiting.
    EXPECT_EQ(stateOf(id[3], Operation::piiDetect), OpState(Status::error, "PII detection failed"));
    EXPECT_EQ(stateOf(id[4], Operation::piiDetect), OpState(Status::skipped, "The vesk can't chew this file type"));

    // The service's own reason wins over the fallback.
    refused.error = "Encrypted file";
    detectReply.results = {refused};
    // The selection made above still holds. The new item has a new id, which is why the ids are
    // read again below.
    batch->setItems({item("x.pdf", 1)});
    Async::syncWait(batch->run(false));
    EXPECT_EQ(stateOf(ids()[0], Operation::piiDetect), OpState(Status::error, "Encrypted file"));
}

TEST_F(DetectionPhaseTest, ItemRemovedWhileTheRequestIsOutIsPassedOver)
{
    batch->setItems({item("a.pdf", 1), item("b.pdf", 1)});
    batch->setSelected({Operation::piiDetect});
    const std::vector<QUuid> id = ids();
    PiiResult first;
    first.success = true;
    first.entities = {entity("first")};
    PiiResult second = first;
    second.entities = {entity("second")};
    detectReply.results = {first, second};
    // Replaces the handler from set-up and removes the first item after the files were handed over
    // but before the answer. The reply still has two results, so the remaining item must take the
    // one at index 1, although it is now first in the batch.
    fake->on_detectPii = [this, id](std::vector<FileUpload>, VeskClient::PiiOptions, std::stop_token) {
        batch->remove(id[0]);
        return answer(detectReply);
    };
    Async::syncWait(batch->run(false));
    ASSERT_EQ(batch->items().size(), 1u);
    EXPECT_EQ(stateOf(id[1], Operation::piiDetect),
              OpState(Status::done, std::nullopt, OpResult::piiDetect({entity("second")}, std::nullopt)));
}

} // namespace

/*
 * Runs a batch against a fake service and checks which requests its extract, chunk, summarise and
 * chat operations send, and what state the items end in. The fixture's handlers record the
 * requests they get and answer through reply or textReply, which a test sets before
 * Async::syncWait drives the run to its end. Files go out through extractDocuments, while text
 * that is already held goes through extractTexts. The recorded calls and the item states are
 * compared afterwards.
 */
#include "BatchFixture.h"
#include "PhaseHelpers.h"

#include "ServiceClient/VeskError.h"

namespace {

using PhaseHelpers::answer;

class AnalysisPhaseTest : public BatchFixture {
protected:
    struct ExtractCall {
        std::vector<QString> files;
        VeskClient::ExtractOptions options;
    };
    struct TextCall {
        std::vector<std::pair<QString, std::vector<QString>>> documents;
        bool summarise = false;
        bool enrich = false;
        int window = 0;
    };
    std::vector<ExtractCall> extractCalls;
    std::vector<TextCall> textCalls;

    // Answers every file with its result from `reply` (by file name), in the order the files came.
    std::function<DocumentResult(const FileUpload &)> reply = [](const FileUpload &f) { return text(f.filename); };
    // Has no default: a test that lets the batch call extractTexts must set it first, since
    // calling an empty std::function throws std::bad_function_call.
    std::function<ExtractResponse(const TextCall &)> textReply;

    void SetUp() override
    {
        batch->setCombineSummaries(false);
        fake->on_extractDocuments = [this](std::vector<FileUpload> files, VeskClient::ExtractOptions options, std::stop_token) {
            ExtractCall call{{}, options};
            ExtractResponse response;
            // The results built here carry no file name, so the batch can pair them with its items
            // only by position. One result per file, in the same order, keeps each answer with its
            // own item.
            for (const FileUpload &f : files) {
                call.files.push_back(f.filename);
                response.results.push_back(reply(f));
            }
            extractCalls.push_back(call);
            return answer(response);
        };
        fake->on_extractTexts = [this](std::vector<std::pair<QString, std::vector<QString>>> documents, bool summarise,
                                       SummaryLength, bool enrich, int window, std::stop_token) {
            textCalls.push_back(TextCall{documents, summarise, enrich, window});
            return answer(textReply(textCalls.back()));
        };
    }

    // Each result gets one page and, unless told otherwise, 7 tokens; the tests expect these
    // numbers back in OpResult::extract and Extracted.
    static DocumentResult text(const QString &content, std::optional<qint64> tokens = 7)
    {
        DocumentResult r;
        r.success = true;
        r.content = DocumentResult::Content::makeText(content);
        r.tokens = tokens;
        r.pageCount = 1;
        return r;
    }

    // Follows the batch's item order, so id[0] belongs to the first file. Call it after the items
    // are set, since each new BatchItem gets a fresh id.
    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const BatchItem &i : batch->items())
            out.push_back(i.id);
        return out;
    }

    static OpState done(OpResult result) { return OpState(Status::done, std::nullopt, std::move(result)); }
};

TEST_F(AnalysisPhaseTest, TwelveFilesGoInTwoRequestsWithPlainOptions)
{
    QList<QUrl> urls;
    // Zero padding gives f00.txt to f11.txt. Without summaries a request takes ten files, so 12
    // split into 10 and the last two, f10.txt and f11.txt.
    for (int i = 0; i < 12; ++i)
        urls << file(QString("f%1.txt").arg(i, 2, 10, QChar('0')));
    batch->add(urls);
    batch->setSelected({Operation::extract});

    Async::syncWait(batch->run(false));

    ASSERT_EQ(extractCalls.size(), 2u);
    EXPECT_EQ(extractCalls[0].files.size(), 10u);
    EXPECT_EQ(extractCalls[1].files, (std::vector<QString>{"f10.txt", "f11.txt"}));
    for (const ExtractCall &call : extractCalls) {
        EXPECT_TRUE(call.options.chunks);
        EXPECT_TRUE(call.options.countTokens);
        EXPECT_FALSE(call.options.enrich);
        EXPECT_FALSE(call.options.summarise);
    }
    for (const BatchItem &i : batch->items()) {
        ASSERT_TRUE(i.state(Operation::extract));
        EXPECT_EQ(*i.state(Operation::extract), done(OpResult::extract(i.file.filename, 1)));
        EXPECT_EQ(i.extracted, (Extracted{{i.file.filename}, 1, 7}));
    }
}

TEST_F(AnalysisPhaseTest, SummariesInGroupsOfThreeAskedOnlyWhileNeeded)
{
    // The first three files kept their summaries from an earlier run, but their text was lost.
    std::vector<BatchItem> items;
    for (int i = 0; i < 4; ++i) {
        const QString name = QString("f%1.pdf").arg(i);
        const QUrl url = file(name);
        BatchItem made(FileUpload::make(url));
        // A finished summary without extracted text still forces an upload for the extract
        // operation. With three files to a group, f0 to f2 travel together and f3 goes alone, so
        // each request shows its own summarise flag.
        if (i < 3)
            made.ops[Operation::summarise] = done(OpResult::summarise("old " + name));
        items.push_back(made);
    }
    batch->setItems(items);
    batch->setSelected({Operation::extract, Operation::summarise});
    reply = [](const FileUpload &f) {
        DocumentResult r = text(f.filename);
        // The fake returns a summary even when none was asked for, so the check on id[0] also
        // shows that a kept summary is not overwritten by the one in the reply.
        r.summary = "summary of " + f.filename;
        return r;
    };

    Async::syncWait(batch->run(true));

    ASSERT_EQ(extractCalls.size(), 2u);
    EXPECT_EQ(extractCalls[0].files.size(), 3u);
    EXPECT_FALSE(extractCalls[0].options.summarise) << "every summary of the group is kept";
    EXPECT_EQ(extractCalls[1].files, std::vector<QString>{"f3.pdf"});
    EXPECT_TRUE(extractCalls[1].options.summarise);
    EXPECT_EQ(extractCalls[1].options.summaryLength, SummaryLength::medium);
    const std::vector<QUuid> id = ids();
    EXPECT_EQ(stateOf(id[0], Operation::summarise), done(OpResult::summarise("old f0.pdf")));
    EXPECT_EQ(stateOf(id[3], Operation::summarise), done(OpResult::summarise("summary of f3.pdf")));
    EXPECT_TRUE(textCalls.empty());
}

TEST_F(AnalysisPhaseTest, KeptTextIsNotUploadedAgain)
{
    batch->setItems({item("a.pdf", 10), item("b.pdf", 10)});
    const std::vector<QUuid> id = ids();
    // Extracted holds the chunks, the page count and the token count, in that order: 3 pages and
    // 11 tokens here. Having it set is enough to send text instead of the file.
    batch->updateItem(id[0], [](BatchItem &i) { i.extracted = Extracted{{"one", "two"}, 3, 11}; });
    batch->updateItem(id[1], [](BatchItem &i) { i.extracted = Extracted{{"three"}, std::nullopt, 4}; });
    batch->setSelected({Operation::extract, Operation::chunk, Operation::summarise, Operation::chat});
    textReply = [](const TextCall &) {
        DocumentResult r;
        r.success = true;
        r.summary = "short";
        return ExtractResponse{{r}}; // one result for two documents
    };

    Async::syncWait(batch->run(false));

    EXPECT_TRUE(extractCalls.empty());
    ASSERT_EQ(textCalls.size(), 1u);
    // Chunks travel as separate strings. They are joined only for the extract and chat results
    // below, with a blank line between them, while the chunk result keeps them apart.
    EXPECT_EQ(textCalls[0].documents, (std::vector<std::pair<QString, std::vector<QString>>>{
                                          {"a.pdf", {"one", "two"}}, {"b.pdf", {"three"}}}));
    EXPECT_TRUE(textCalls[0].summarise);
    EXPECT_FALSE(textCalls[0].enrich);

    EXPECT_EQ(stateOf(id[0], Operation::extract), done(OpResult::extract("one\n\ntwo", 3)));
    EXPECT_EQ(stateOf(id[0], Operation::chat), done(OpResult::chat("one\n\ntwo", 11)));
    EXPECT_EQ(stateOf(id[0], Operation::chunk), done(OpResult::chunk({"one", "two"}, std::nullopt)));
    EXPECT_EQ(stateOf(id[0], Operation::summarise), done(OpResult::summarise("short")));
    // The document without a result: its summary failed, its text results stand.
    EXPECT_EQ(stateOf(id[1], Operation::summarise), OpState(Status::error, "Nothing could be extracted"));
    EXPECT_EQ(stateOf(id[1], Operation::extract), done(OpResult::extract("three", std::nullopt)));
}

TEST_F(AnalysisPhaseTest, EnrichedChunksComeWithContextsOrTheModelsExcuse)
{
    batch->add({file("a.txt"), file("b.txt")});
    batch->setEnrichChunks(true);
    batch->setEnrichWindow(4);
    batch->setSelected({Operation::chunk});
    reply = [](const FileUpload &f) {
        DocumentResult r;
        r.success = true;
        r.content = DocumentResult::Content::makeChunks({"x", "y"});
        // Contexts line up with chunks by index: "about x" belongs to "x", and std::nullopt says
        // that "y" has none. The gap has to survive into the result, or a later context would
        // shift onto the wrong chunk.
        if (f.filename == "a.txt")
            r.chunkContexts = std::vector<std::optional<QString>>{"about x", std::nullopt};
        else
            r.llmError = "The model is resting";
        return r;
    };

    Async::syncWait(batch->run(false));

    ASSERT_EQ(extractCalls.size(), 1u);
    EXPECT_TRUE(extractCalls[0].options.enrich);
    EXPECT_EQ(extractCalls[0].options.window, 4);
    const std::vector<QUuid> id = ids();
    EXPECT_EQ(stateOf(id[0], Operation::chunk),
              done(OpResult::chunk({"x", "y"}, std::vector<std::optional<QString>>{"about x", std::nullopt})));
    // A failed enrichment does not cost the chunks: the state is still done, it carries the
    // model's message, and the contexts are absent altogether rather than a list of empty ones.
    EXPECT_EQ(stateOf(id[1], Operation::chunk),
              OpState(Status::done, "The model is resting", OpResult::chunk({"x", "y"}, std::nullopt)));
}

TEST_F(AnalysisPhaseTest, TokenCountFallsBackToAThirdOfTheCharacters)
{
    // The third is rounded down: 5 characters give 1. Chunks are counted as joined text, so "ab"
    // and "cd" make 2 + 2 + 2 = 6 and give 2. In accents.txt each e with its combining accent
    // counts as one character; its six UTF-16 units would give 2 instead of 1.
    const struct {
        const char *name;
        DocumentResult::Content content;
        qint64 tokens;
    } cases[] = {
        {"three.txt", DocumentResult::Content::makeText("abc"), 1},
        {"five.txt", DocumentResult::Content::makeText("abcde"), 1},
        {"six.txt", DocumentResult::Content::makeChunks({"ab", "cd"}), 2}, // the blank line counts 2
        {"accents.txt", DocumentResult::Content::makeText(QString::fromUtf8("e\u0301e\u0301e\u0301")), 1},
    };
    QList<QUrl> urls;
    for (const auto &c : cases)
        urls << file(c.name);
    batch->add(urls);
    batch->setSelected({Operation::extract, Operation::chat});
    // The result leaves tokens unset, which is what brings in the estimate. Capturing cases by
    // reference works because syncWait finishes the run while the array is still in scope.
    reply = [&cases](const FileUpload &f) {
        for (const auto &c : cases) {
            if (f.filename == c.name) {
                DocumentResult r;
                r.success = true;
                r.content = c.content;
                return r;
            }
        }
        return DocumentResult{};
    };

    Async::syncWait(batch->run(false));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const BatchItem &it = batch->items()[i];
        ASSERT_TRUE(it.extracted) << cases[i].name;
        EXPECT_EQ(it.extracted->tokens, cases[i].tokens) << cases[i].name;
        EXPECT_EQ(it.extracted->chunks, cases[i].content.allChunks());
        const auto *chat = it.state(Operation::chat)->result->as<OpResult::Chat>();
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->tokens, cases[i].tokens);
    }
    EXPECT_EQ(batch->items()[0].state(Operation::extract)->result, OpResult::extract("abc", std::nullopt));
}

TEST_F(AnalysisPhaseTest, FailedResultsAndMissingSummaries)
{
    batch->add({file("bad.pdf"), file("nosummary.pdf"), file("excuse.pdf"), file("empty.pdf"), file("lost.pdf")});
    batch->setSelected({Operation::extract, Operation::summarise});
    int call = 0;
    // Replaces the handler from SetUp, so nothing is recorded in extractCalls. With summaries
    // selected, five files split into groups of three and two, and the counter tells the two
    // requests apart.
    fake->on_extractDocuments = [&call](std::vector<FileUpload> files, VeskClient::ExtractOptions, std::stop_token) {
        ExtractResponse response;
        if (call++ == 0) {
            DocumentResult bad;
            bad.success = false;
            bad.error = "The vesk choked on this PDF";
            DocumentResult noSummary = text("body");
            DocumentResult excuse = text("body");
            excuse.llmError = "Summaries are asleep";
            response.results = {bad, noSummary, excuse};
        } else {
            DocumentResult empty; // success without content
            empty.success = true;
            response.results = {empty}; // and nothing for the last file
            EXPECT_EQ(files.size(), 2u);
        }
        return answer(response);
    };

    Async::syncWait(batch->run(false));

    const std::vector<QUuid> id = ids();
    const OpState nothing(Status::error, "Nothing could be extracted");
    EXPECT_EQ(stateOf(id[0], Operation::extract), OpState(Status::error, "The vesk choked on this PDF"));
    EXPECT_EQ(stateOf(id[0], Operation::summarise), OpState(Status::error, "The vesk choked on this PDF"));
    EXPECT_FALSE(batch->items()[0].extracted);
    EXPECT_EQ(stateOf(id[1], Operation::extract), done(OpResult::extract("body", 1)));
    // A missing summary fails only the summary, and the text result stands. The message is the
    // model's excuse when llmError is given, and a fixed sentence otherwise.
    EXPECT_EQ(stateOf(id[1], Operation::summarise), OpState(Status::error, "The summary failed"));
    EXPECT_EQ(stateOf(id[2], Operation::summarise), OpState(Status::error, "Summaries are asleep"));
    EXPECT_EQ(stateOf(id[3], Operation::extract), nothing);
    EXPECT_EQ(stateOf(id[4], Operation::extract), nothing);
    EXPECT_EQ(stateOf(id[4], Operation::summarise), nothing);
}

TEST_F(AnalysisPhaseTest, TimedOutSummaryIsSentAgainAsText)
{
    batch->add({file("a.pdf")});
    batch->setSelected({Operation::extract, Operation::summarise});
    reply = [](const FileUpload &) {
        DocumentResult r = text("body");
        // A message saying that the model took too long is treated as a timeout: the summary is
        // asked for once more through extractTexts, with the text already received, so the file is
        // not uploaded twice. An excuse such as "Summaries are asleep" becomes the error at once.
        r.llmError = "The model took too long";
        return r;
    };
    textReply = [](const TextCall &) {
        DocumentResult r;
        // This answer brings no content, and the extract state must still show "body" and 1 page
        // from the first one.
        r.summary = "late summary";
        return ExtractResponse{{r}};
    };

    Async::syncWait(batch->run(false));

    ASSERT_EQ(extractCalls.size(), 1u);
    ASSERT_EQ(textCalls.size(), 1u);
    EXPECT_EQ(textCalls[0].documents, (std::vector<std::pair<QString, std::vector<QString>>>{{"a.pdf", {"body"}}}));
    const QUuid id = batch->items()[0].id;
    EXPECT_EQ(stateOf(id, Operation::summarise), done(OpResult::summarise("late summary")));
    EXPECT_EQ(stateOf(id, Operation::extract), done(OpResult::extract("body", 1)));
}

} // namespace

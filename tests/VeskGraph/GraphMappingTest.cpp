#include "IngestFixture.h"

using namespace IngestTesting;

namespace {

class GraphMappingTest : public IngestFixture {
protected:
    GraphMappingTest() { store->saveOntology(Ontology::templateNamed("general")); }

    std::shared_ptr<RecordingExtractor> extractor = std::make_shared<RecordingExtractor>();

    // A ready document of `passages` passages, stored directly; gives its id.
    qint64 seed(const QString &title, int passages)
    {
        PondDocument document;
        document.path = dir.filePath("Seed/" + title + ".txt");
        document.folder = dir.filePath("Seed");
        document.title = title;
        document.modifiedAt = QDateTime::currentDateTimeUtc();
        document.ingestedAt = document.modifiedAt;
        std::vector<PondChunk> chunks;
        for (int i = 0; i < passages; ++i)
            chunks.push_back({i, std::nullopt, QStringLiteral("%1 passage %2").arg(title).arg(i), 2, std::nullopt});
        return *store->saveDocument(document, chunks).id;
    }
    bool mapped(qint64 id) { return store->document(id)->graphAt.has_value(); }
    std::vector<int> callSizes()
    {
        std::vector<int> sizes;
        for (const auto &call : extractor->calls)
            sizes.push_back(int(call.size()));
        return sizes;
    }
};

TEST_F(GraphMappingTest, SendsADocumentInBatchesWithTheTitleOnlyOnTheFirstText)
{
    const qint64 id = seed("Minutes", 40);
    const qint64 empty = seed("Empty", 0);
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(extractor->calls[0][0], "Minutes.\n\nMinutes passage 0");
    EXPECT_EQ(extractor->calls[0][1], "Minutes passage 1");
    EXPECT_EQ(extractor->calls[1][0], "Minutes passage 16");
    EXPECT_EQ(extractor->calls[2][0], "Minutes passage 32");
    EXPECT_TRUE(mapped(id));
    EXPECT_TRUE(mapped(empty));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 40);
    EXPECT_EQ(store->metaValue("extractor"), "recording-1");
    EXPECT_EQ(pond->graphProgress().total, 2);
    EXPECT_EQ(pond->graphProgress().done, 2);
    EXPECT_EQ(pond->graphProgress().current, std::nullopt);
    EXPECT_EQ(pond->pendingGraphCount(), 0);
}

TEST_F(GraphMappingTest, AFailingBatchKeepsEarlierFindingsAndLeavesTheDocumentPending)
{
    const qint64 id = seed("Minutes", 40);
    extractor->failOnCall = 2;
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 16);
    EXPECT_FALSE(mapped(id));
    EXPECT_EQ(pond->graphProgress().failed, (std::map<QString, QString>{{"Minutes", "The graph service is down."}}));
    EXPECT_EQ(pond->graphProgress().done, 1);

    // The next pass sends every batch again.
    extractor->failOnCall = -1;
    extractor->calls.clear();
    Async::syncWait(pond->mapGraph());
    EXPECT_EQ(callSizes(), (std::vector<int>{16, 16, 8}));
    EXPECT_TRUE(mapped(id));
}

TEST_F(GraphMappingTest, PausingLetsTheCurrentDocumentFinish)
{
    const qint64 first = seed("First", 20);
    const qint64 second = seed("Second", 5);
    auto pond = ingestor(nullptr, extractor);
    extractor->onCall = [&pond](int) { pond->setGraphPaused(true); };
    Async::syncWait(pond->mapGraph());

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 4}));
    EXPECT_TRUE(mapped(first));
    EXPECT_FALSE(mapped(second));
    EXPECT_EQ(pond->graphProgress().total, 2);
    EXPECT_EQ(pond->graphProgress().done, 1);
    EXPECT_EQ(pond->graphProgress().current, std::nullopt);
}

TEST_F(GraphMappingTest, AnExtractorChangeWhilePausedResetsTheGraph)
{
    seed("First", 3);
    seed("Second", 3);
    auto pond = ingestor(nullptr, extractor);
    Async::syncWait(pond->mapGraph());
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM entities"), 6);
    ASSERT_EQ(pond->pendingGraphCount(), 0);

    pond->setGraphPaused(true);
    auto other = std::make_shared<RecordingExtractor>();
    other->name = "recording-2";
    pond->setGraphExtractor(other);
    Async::syncWait(pond->mapGraph());
    EXPECT_TRUE(other->calls.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM entities"), 0);
    EXPECT_EQ(store->metaValue("extractor"), "recording-2");
    EXPECT_EQ(pond->pendingGraphCount(), 2);
}

TEST_F(GraphMappingTest, ASecondRequestWhileMappingStartsNoSecondPass)
{
    const qint64 id = seed("Minutes", 20);
    auto pond = ingestor(nullptr, extractor);
    extractor->gate->close();
    QCoro::Task<void> first = pond->mapGraph();
    ASSERT_TRUE(waitFor([&] { return extractor->gate->waiting == 1; }));
    EXPECT_TRUE(pond->mapping());

    QCoro::Task<void> second = pond->mapGraph();
    EXPECT_TRUE(second.isReady());
    extractor->gate->release();
    Async::syncWait(std::move(first));

    EXPECT_EQ(callSizes(), (std::vector<int>{16, 4}));
    EXPECT_TRUE(mapped(id));
    EXPECT_FALSE(pond->mapping());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM mentions"), 20);
}

} // namespace

/*
 * Checks a Batch outside a run: its defaults, which setters and list changes send signals, how
 * files are added, when the service is woken or the model warmed, and what the queries about the
 * items return. Each test gets a new batch from the fixture, whose fake service notes its calls by
 * name and whose now is the clock the batch reads. Signal spies count from the moment they are
 * created, so their place among the steps decides what the expected numbers mean.
 */
#include "BatchFixture.h"

#include <QSignalSpy>

namespace {

using BatchTest = BatchFixture;

TEST_F(BatchTest, NewBatchDefaults)
{
    EXPECT_TRUE(batch->items().empty());
    EXPECT_EQ(batch->selected(), OperationSet{Operation::extract});
    EXPECT_EQ(batch->piiGroup(), PiiGroup::commonPii);
    EXPECT_EQ(batch->audioMode(), AudioMode::bleep);
    EXPECT_FALSE(batch->faces());
    EXPECT_EQ(batch->imageStyle(), ImageStyle::solid);
    EXPECT_TRUE(batch->includeWords().empty());
    EXPECT_TRUE(batch->keepWords().empty());
    EXPECT_EQ(batch->shareExpiry(), ShareExpiry::day);
    EXPECT_EQ(batch->shareMaxDownloads(), std::nullopt);
    EXPECT_EQ(batch->shareSource(), ShareSource::redacted);
    EXPECT_FALSE(batch->enrichChunks());
    EXPECT_EQ(batch->enrichWindow(), 2);
    EXPECT_EQ(batch->summaryLength(), SummaryLength::medium);
    EXPECT_TRUE(batch->combineSummaries());
    EXPECT_EQ(batch->combinedSummary(), std::nullopt);
    EXPECT_FALSE(batch->running());
    EXPECT_EQ(batch->startedAt(), std::nullopt);
    EXPECT_FALSE(batch->onFinished());
    EXPECT_EQ(batch->lastWake(), std::nullopt);
    // An operation is selected from the start, so here it is the empty list that keeps the batch
    // from running.
    EXPECT_FALSE(batch->canRun());
    // Creating a batch sends nothing to the service; the first wake-up comes with add.
    EXPECT_TRUE(fake->calls.isEmpty());
}

TEST_F(BatchTest, SettersNotifyOnlyOnChange)
{
    QSignalSpy faces(batch.get(), &Batch::facesChanged);
    // The value equals the default, so even the first call of a setter can be silent.
    batch->setFaces(false);
    EXPECT_EQ(faces.count(), 0);
    batch->setFaces(true);
    batch->setFaces(true);
    EXPECT_EQ(faces.count(), 1);

    QSignalSpy selected(batch.get(), &Batch::selectedChanged);
    batch->setSelected({Operation::extract});
    EXPECT_EQ(selected.count(), 0);
    QSignalSpy words(batch.get(), &Batch::includeWordsChanged);
    batch->setIncludeWords({"Ann"});
    batch->setIncludeWords({"Ann"});
    EXPECT_EQ(words.count(), 1);
    QSignalSpy downloads(batch.get(), &Batch::shareMaxDownloadsChanged);
    // No limit is already the default, so of these three calls only the first one with 5 is a
    // change.
    batch->setShareMaxDownloads(std::nullopt);
    batch->setShareMaxDownloads(5);
    batch->setShareMaxDownloads(5);
    EXPECT_EQ(downloads.count(), 1);
    QSignalSpy summary(batch.get(), &Batch::combinedSummaryChanged);
    // The comparison goes by content: two states built separately with the same status and message
    // count as equal.
    batch->setCombinedSummary(OpState(Status::error, "x"));
    batch->setCombinedSummary(OpState(Status::error, "x"));
    EXPECT_EQ(summary.count(), 1);

    // A hook cannot be compared: setting the same one again notifies.
    QSignalSpy hook(batch.get(), &Batch::onFinishedChanged);
    const Batch::FinishHook finished = [](const std::vector<BatchItem> &, const std::optional<OpState> &) {};
    batch->setOnFinished(finished);
    batch->setOnFinished(finished);
    EXPECT_EQ(hook.count(), 2);
}

// The list signal fires for add, remove and clear even when nothing changed, while setItems
// compares first. The signals for single items fire only for items that really exist.
TEST_F(BatchTest, ListChangesAlwaysNotify)
{
    batch->add({file("a.txt"), file("b.txt")});
    const std::vector<BatchItem> before = batch->items();
    QSignalSpy items(batch.get(), &Batch::itemsChanged);
    QSignalSpy removed(batch.get(), &Batch::itemRemoved);
    QSignalSpy summary(batch.get(), &Batch::combinedSummaryChanged);

    // An unknown id leaves the list as it was. The list signal still fires, but no item is
    // reported as removed.
    batch->remove(QUuid::createUuid());
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(batch->items(), before);

    QSignalSpy changed(batch.get(), &Batch::itemChanged);
    // The result tells whether the id was found. For an unknown id the function returns false and
    // neither signal is sent, so the list count goes from 1 to 2 and not to 3.
    EXPECT_TRUE(batch->updateItem(before[1].id, [](BatchItem &item) { item.duration = 3.5; }));
    EXPECT_FALSE(batch->updateItem(QUuid::createUuid(), [](BatchItem &) {}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QUuid>(), before[1].id);
    EXPECT_EQ(items.count(), 2);

    batch->setItems(batch->items()); // equal list: nothing
    EXPECT_EQ(items.count(), 2);

    batch->clear(); // no combined summary: only the list notifies
    EXPECT_EQ(items.count(), 3);
    // Clearing sends one signal for the list but one removal for each item, here two.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(summary.count(), 0);
    // Clearing an empty list still notifies, which takes the count from 3 to 4.
    batch->clear();
    EXPECT_EQ(items.count(), 4);
}

TEST_F(BatchTest, AddSkipsPresentAndUnreadableFiles)
{
    const QUrl a = file("a.txt", 10);
    const QUrl b = file("b.pdf", 20);
    // Added before the spies exist, so its signals are not part of the counts below.
    batch->add({a});
    QSignalSpy added(batch.get(), &Batch::itemAdded);
    QSignalSpy items(batch.get(), &Batch::itemsChanged);

    // Four addresses, two new items: the first is already present and the second cannot be read.
    // Presence is judged by the list as it stood before the call, which is why the repeated file
    // goes in twice.
    batch->add({a, QUrl::fromLocalFile(dir.filePath("missing.txt")), b, b});
    ASSERT_EQ(batch->items().size(), 3u);
    EXPECT_EQ(batch->items()[0].file.url, a);
    // Name, content type and size are worked out from the file when it is added; the caller gives
    // only its address.
    EXPECT_EQ(batch->items()[1].file, (FileUpload{b, "b.pdf", "application/pdf", 20}));
    EXPECT_EQ(batch->items()[2].file.url, b); // twice in one call: added twice
    EXPECT_NE(batch->items()[1].id, batch->items()[2].id);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(items.count(), 2); // once per appended item
}

// The interval counts from the last wake-up that was sent, not from the last attempt. If the
// refused attempt at 239'900 had restarted the clock, the one at 240'000 would not wake. The next
// wake-up is due at 480'000, so 479'900 is again 100 ms too early.
TEST_F(BatchTest, WakeUpAtMostEvery240Seconds)
{
    const QDateTime start = now;
    const struct {
        qint64 msAfterStart;
        bool wakes;
    } steps[] = {{0, true}, {239'900, false}, {240'000, true}, {479'900, false}, {480'000, true}};
    const QUrl a = file("a.txt");
    qsizetype wakes = 0;
    for (const auto &step : steps) {
        // Moves the clock by hand, so the test covers eight minutes without waiting.
        now = start.addMSecs(step.msAfterStart);
        // The first step adds an empty list and still has to wake the worker: the wake-up depends
        // on the call, not on new files.
        batch->add(step.msAfterStart == 0 ? QList<QUrl>{} : QList<QUrl>{a}); // a present file still wakes
        if (step.wakes)
            ++wakes;
        EXPECT_EQ(callsOf("wakeWorker"), wakes) << step.msAfterStart;
    }
    EXPECT_EQ(batch->lastWake(), start.addMSecs(480'000));
    EXPECT_EQ(batch->items().size(), 1u);

    // Each batch keeps its own clock.
    auto other = makeBatch();
    other->add({});
    EXPECT_EQ(callsOf("wakeWorker"), wakes + 1);
}

TEST_F(BatchTest, ToggleWarmsTheModelForModelWork)
{
    // Extract is selected by default. Left in place, the first toggle of its case would switch it
    // off instead of on.
    batch->setSelected({});
    const struct {
        // Summaries and chat need the model in any case, and chunking only with enrichment.
        // Extract with enrichment on shows that the setting alone does not cause a warm-up.
        Operation op;
        bool enrich;
        bool warms;
    } cases[] = {
        {Operation::summarise, false, true}, {Operation::chat, false, true},       {Operation::chunk, false, false},
        {Operation::chunk, true, true},      {Operation::extract, true, false},    {Operation::piiDetect, false, false},
        {Operation::piiRedact, false, false}, {Operation::share, false, false},
    };
    for (const auto &c : cases) {
        // The recorded calls are emptied for each case, so the expected count is 0 or 1 and not a
        // running total.
        fake->calls.clear();
        batch->setEnrichChunks(c.enrich);
        QSignalSpy selected(batch.get(), &Batch::selectedChanged);
        batch->toggle(c.op);
        EXPECT_TRUE(batch->selected().contains(c.op));
        EXPECT_EQ(callsOf("warmModel"), c.warms ? 1 : 0) << c.op.rawValue().toStdString();
        batch->toggle(c.op); // off again: never warms
        EXPECT_FALSE(batch->selected().contains(c.op));
        EXPECT_EQ(callsOf("warmModel"), c.warms ? 1 : 0);
        EXPECT_EQ(selected.count(), 2);
    }
    // Switching enrichment on with chunk already selected sends nothing.
    batch->setEnrichChunks(false);
    // Chunk without enrichment sends nothing when it is selected. The warm-up is decided at the
    // toggle, so a later change of the setting does not make up for it.
    batch->toggle(Operation::chunk);
    fake->calls.clear();
    batch->setEnrichChunks(true);
    EXPECT_TRUE(fake->calls.isEmpty());
}

// A batch can run when at least one selected operation accepts at least one of its files. The web
// page cannot be redacted but can be shared, so adding share makes the second case runnable; no
// operation selected for the archive accepts it.
TEST_F(BatchTest, CanRun)
{
    const struct {
        const char *file;
        qint64 size;
        OperationSet selected;
        bool canRun;
    } cases[] = {
        {"page.html", 10, {Operation::piiRedact}, false},
        {"page.html", 10, {Operation::piiRedact, Operation::share}, true},
        {"film.mp4", 2'000'000'000, {Operation::extract}, true}, // the run refuses the size, not canRun
        {"notes.txt", 10, {}, false},
        {"archive.zip", 10, {Operation::extract, Operation::summarise, Operation::piiRedact}, false},
    };
    for (const auto &c : cases) {
        auto b = makeBatch();
        EXPECT_FALSE(b->canRun());
        b->add({file(c.file, c.size)});
        b->setSelected(c.selected);
        EXPECT_EQ(b->canRun(), c.canRun) << c.file;
    }
    batch->add({file("notes.txt")});
    batch->setRunning(true);
    // The text file and the default selection would be enough to run, so the running flag alone
    // decides here.
    EXPECT_FALSE(batch->canRun());
}

TEST_F(BatchTest, ChatDocumentsFromKeptText)
{
    batch->setItems({item("a.pdf", 1), item("b.pdf", 1), item("c.pdf", 1)});
    EXPECT_TRUE(batch->chatDocuments().empty());
    // Only this item gets text, so the other two must be missing from the documents instead of
    // appearing empty.
    batch->updateItem(batch->items()[1].id, [](BatchItem &i) { i.extracted = Extracted{{"one", "two"}, 2, 5}; });
    const std::vector<ChatDocument> documents = batch->chatDocuments();
    ASSERT_EQ(documents.size(), 1u);
    // The parts of the text are joined with a blank line between them, in their order.
    EXPECT_EQ(documents[0], (ChatDocument{"b.pdf", "one\n\ntwo"}));
}

TEST_F(BatchTest, QueuedVideoItems)
{
    const OpState queued(Status::queued);
    // The capital extension still counts as video, and the audio file does not although it is
    // queued. The mkv file is already done, and the last item has no state at all.
    batch->setItems({
        item("a.MOV", 1, {{Operation::piiRedact, queued}}),
        item("talk.mp3", 1, {{Operation::piiRedact, queued}}),
        item("b.mkv", 1, {{Operation::piiRedact, OpState(Status::done)}}),
        item("c.webm", 1, {{Operation::piiDetect, OpState(Status::error)}, {Operation::piiRedact, queued}}),
        item("d.mp4", 1),
    });
    const auto &items = batch->items();
    // The ids come in list order, which makes them the first and the fourth item.
    EXPECT_EQ(batch->queuedVideoItems({Operation::piiRedact}), (std::vector<QUuid>{items[0].id, items[3].id}));
    // The webm file has a state for this operation, but it is an error and not queued, so having
    // an entry is not enough.
    EXPECT_TRUE(batch->queuedVideoItems({Operation::piiDetect}).empty());
    EXPECT_TRUE(batch->queuedVideoItems({}).empty());
}

} // namespace

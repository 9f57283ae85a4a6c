/*
 * Drives a Batch through whole runs and single passes, and checks the state of each item's
 * operations, the grouping of requests, the retry after a timeout and the finish hook. Whole-run
 * tests call watch before run, so the start of the run leaves a snapshot of the items and the hook
 * records how it ended. Pass tests queue states by hand and give runInGroups a Request coroutine
 * that stands for the service call: it writes states, throws, or changes the list meanwhile.
 * Async::syncWait carries each coroutine to its end before the checks, so the lambdas may capture
 * locals by reference.
 */
#include "BatchFixture.h"

#include "Base/Error.h"
#include "ServiceClient/VeskError.h"
#include "VeskCore/FileKinds.h"

#include <QSignalSpy>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Adds observation of a run to the shared fixture. The fields keep their defaults until watch has
// been called on a batch and that batch runs.
class BatchRunTest : public BatchFixture {
protected:
    // The items as they stand when the run starts its phases (right after the state set-up).
    std::vector<BatchItem> itemsAtStart;
    // A count and not a flag, so a hook that fired twice in one run would show. It adds up over
    // all runs of a test.
    int finishedCalls = 0;
    std::vector<BatchItem> finishedItems;
    // Empty both when the hook has not fired and when it was given no summary, so it says
    // something only together with finishedCalls.
    std::optional<OpState> finishedSummary;

    // Must come before run, or the snapshot is missed. It takes the batch's finish hook, so a test
    // that uses it cannot set a hook of its own on the same batch.
    void watch(Batch &b)
    {
        // The batch is also the context object, so Qt drops the connection when the batch is
        // destroyed.
        QObject::connect(&b, &Batch::runningChanged, &b, [this, &b] {
            // The signal comes again when the run ends. Without this check the final states would
            // overwrite the snapshot.
            if (b.running())
                itemsAtStart = b.items();
        });
        b.setOnFinished([this](const std::vector<BatchItem> &items, const std::optional<OpState> &summary) {
            ++finishedCalls;
            finishedItems = items;
            finishedSummary = summary;
        });
    }

    // A finished summary without a message, equal to what a successful summarise leaves behind.
    // Tests plant it as earlier work and also compare results with it.
    static OpState summarised(const QString &text) { return OpState(Status::done, std::nullopt, OpResult::summarise(text)); }

    // Queued and running count as pending; done, error and skipped are final. An item without
    // operations has nothing pending.
    static bool anyPending(const std::vector<BatchItem> &items)
    {
        for (const BatchItem &i : items) {
            for (const auto &[op, state] : i.ops) {
                if (state.status == Status::queued || state.status == Status::running)
                    return true;
            }
        }
        return false;
    }

    // Ids in the current list order. Tests take them before the action, because positions shift
    // when items are added or removed while ids do not.
    std::vector<QUuid> ids() const
    {
        std::vector<QUuid> out;
        for (const BatchItem &i : batch->items())
            out.push_back(i.id);
        return out;
    }
};

TEST_F(BatchRunTest, StateSetUpByKindAndSize)
{
    watch(*batch);
    // The first two sizes sit on the two sides of the document limit: 20'971'520 bytes is still
    // accepted, one byte more is refused.
    batch->add({file("exact.txt", 20'971'520), file("over.txt", 20'971'521), file("page.html"),
                file("clip.mp4", 300 * 1'048'576), file("film.mov", 2'000'000'000)});
    batch->setSelected({Operation::extract, Operation::piiRedact});
    const std::vector<QUuid> id = ids();

    Async::syncWait(batch->run(false));

    ASSERT_EQ(itemsAtStart.size(), 5u);
    const OpState queued(Status::queued);
    // The message counts in decimal megabytes and rounds: 20'971'520 bytes is 20.97 MB and reads
    // as 21.
    const OpState docTooBig(Status::error, "Too big for the vesk (21 MB max)");
    const OpState mediaTooBig(Status::error, "Too big for the vesk (104.9 MB max)");
    const OpState jobTooBig(Status::error, "Too big for the vesk (524.3 MB max)");
    const OpState unaccepted(Status::skipped, "The vesk can't chew this file type");
    // One row per file, in the order of add. The limit depends on the operation as well as the
    // kind: the clip has 314'572'800 bytes, which is over the 104.9 MB for extract but under the
    // 524.3 MB for piiRedact. The film, with 2'000 MB, is over both.
    const std::map<Operation, OpState> expected[] = {
        {{Operation::extract, queued}, {Operation::piiRedact, queued}},
        {{Operation::extract, docTooBig}, {Operation::piiRedact, docTooBig}},
        {{Operation::extract, queued}, {Operation::piiRedact, unaccepted}},
        {{Operation::extract, mediaTooBig}, {Operation::piiRedact, queued}},
        {{Operation::extract, mediaTooBig}, {Operation::piiRedact, jobTooBig}},
    };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(itemsAtStart[i].ops, expected[i]) << itemsAtStart[i].file.filename.toStdString();

    // Work no phase reached does not stay waiting.
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(anyPending(batch->items()));
    // Refusals given at the set-up are final: neither the phases nor the end of the run may
    // replace them with another message.
    EXPECT_EQ(stateOf(id[1], Operation::extract), docTooBig);
    EXPECT_EQ(stateOf(id[2], Operation::piiRedact), unaccepted);
}

// A file of no bytes is skipped by every operation, a share link included, and nothing of it
// reaches the service.
TEST_F(BatchRunTest, AnEmptyFileIsSkippedByEveryOperation)
{
    watch(*batch);
    batch->add({file("empty.pdf", 0), file("notes.txt", 0)});
    // Filled from allCases, so an operation added later is covered here without a change to the
    // test.
    OperationSet all;
    for (Operation op : Operation::allCases())
        all.insert(op);
    batch->setSelected(all);
    const std::vector<QUuid> id = ids();

    Async::syncWait(batch->run(false));

    ASSERT_EQ(itemsAtStart.size(), 2u);
    const OpState empty(Status::skipped, "The file is empty.");
    for (std::size_t i = 0; i < 2; ++i) {
        // Needed before the loop below, which would pass without checking anything if the map of
        // operations were empty.
        ASSERT_EQ(itemsAtStart[i].ops.size(), Operation::allCases().size());
        for (const auto &[op, state] : itemsAtStart[i].ops)
            EXPECT_EQ(state, empty) << itemsAtStart[i].file.filename.toStdString() << " " << op.rawValue().toStdString();
        for (Operation op : Operation::allCases())
            EXPECT_EQ(stateOf(id[i], op), empty) << op.rawValue().toStdString();
    }
    // At most the worker was woken: nothing was sent.
    for (const QString &call : fake->calls)
        EXPECT_TRUE(call == "wakeWorker" || call == "warmModel") << call.toStdString();
    EXPECT_EQ(finishedCalls, 1);
}

// One item carries four outcomes from earlier work: a finished summary, a failed extract, a
// finished share that is no longer selected, and a skipped redaction. The same item is run with
// and without keeping finished work.
TEST_F(BatchRunTest, KeepFinishedKeepsDoneAndRequeuesErrors)
{
    const OpState summary = summarised("short");
    const OpState skipped(Status::skipped, Batch::unacceptedMessage());
    const OpState overview = summarised("overview");
    const auto setUp = [&](Batch &b) {
        b.setItems({item("a.pdf", 10, {{Operation::summarise, summary},
                                       {Operation::extract, OpState(Status::error, "Nothing could be extracted")},
                                       {Operation::share, OpState(Status::done)},
                                       {Operation::piiRedact, skipped}})});
        // The kept text and the duration are not operation states. Both values of keep must leave
        // them alone, since the set-up of a run rewrites only the states.
        b.updateItem(b.items()[0].id, [](BatchItem &i) {
            i.extracted = Extracted{{"kept"}, 1, 1};
            i.duration = 2.0;
        });
        b.setSelected({Operation::extract, Operation::summarise, Operation::piiRedact});
        b.setCombinedSummary(overview);
    };

    for (const bool keep : {true, false}) {
        // A fresh batch for each value, because the first run has already changed the states of
        // its own items.
        auto b = makeBatch();
        watch(*b);
        setUp(*b);
        Async::syncWait(b->run(keep));
        ASSERT_EQ(itemsAtStart.size(), 1u);
        const BatchItem &at = itemsAtStart[0];
        EXPECT_EQ(at.ops.size(), 3u) << "share is no longer selected";
        EXPECT_FALSE(at.state(Operation::share));
        // The failed extract is queued again in both cases: keeping applies to done and skipped,
        // not to errors.
        EXPECT_EQ(*at.state(Operation::extract), OpState(Status::queued));
        EXPECT_EQ(*at.state(Operation::summarise), keep ? summary : OpState(Status::queued));
        EXPECT_EQ(*at.state(Operation::piiRedact), keep ? skipped : OpState(Status::queued)); // a pdf is redactable
        EXPECT_EQ(at.extracted, (Extracted{{"kept"}, 1, 1}));
        EXPECT_EQ(at.duration, 2.0);
        // Read after the run, so it also shows that a single item brought no new overview in place
        // of the old one.
        EXPECT_EQ(b->combinedSummary(), keep ? std::optional(overview) : std::nullopt);
        EXPECT_FALSE(anyPending(b->items()));
    }
}

// Three reasons to refuse, each met on its own: no items, no selected operation, and a run already
// under way. The refusal gives no error and does not call the finish hook.
TEST_F(BatchRunTest, RunThatCannotStartDoesNothing)
{
    watch(*batch);
    Async::syncWait(batch->run(false)); // empty
    batch->add({file("a.txt")});
    batch->setSelected({});
    Async::syncWait(batch->run(false)); // nothing selected
    batch->setSelected({Operation::extract});
    // Sets the flag by hand, so the next call meets a running batch without a second coroutine.
    batch->setRunning(true);
    Async::syncWait(batch->run(false)); // already running
    EXPECT_EQ(finishedCalls, 0);
    // The file was in the list for the last two calls, so empty states show that the refusal comes
    // before the state set-up.
    EXPECT_TRUE(batch->items()[0].ops.empty());
}

TEST_F(BatchRunTest, GroupsByCountAndBytes)
{
    const OpState queued(Status::queued);
    const struct {
        int files;
        qint64 size;
        int groupSize;
        std::vector<std::size_t> groups;
    } cases[] = {
        {11, 1'000, 10, {10, 1}},
        {3, 90 * 1'048'576, 10, {2, 1}},
        {2, 300 * 1'048'576, 10, {1, 1}}, // larger than a request alone: still sent, one per group
        {7, 1'000, 3, {3, 3, 1}},
    };
    for (const auto &c : cases) {
        std::vector<BatchItem> items;
        for (int i = 0; i < c.files; ++i)
            items.push_back(item(QString("f%1.pdf").arg(i), c.size, {{Operation::piiDetect, queued}}));
        batch->setItems(items);
        std::vector<std::size_t> sizes;
        std::vector<QUuid> order;
        // The group comes by value, so the coroutine frame owns it and it stays valid across a
        // suspension.
        Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
            sizes.push_back(group.size());
            order.insert(order.end(), group.begin(), group.end());
            // The request itself has to finish the states; the pass does not set them to done
            // after a request that returns normally.
            batch->setStates(group, {Operation::piiDetect}, OpState(Status::done));
            co_return;
        };
        // The empty predicate filters nothing: every queued item is taken.
        Async::syncWait(batch->runInGroups({Operation::piiDetect}, c.groupSize, {}, request));
        EXPECT_EQ(sizes, c.groups) << c.files << " files";
        // The groups laid end to end give the list again, so nothing was lost, sent twice or
        // reordered.
        EXPECT_EQ(order, ids());
    }

    // An id whose item has gone weighs nothing.
    batch->setItems({item("a.pdf", 150 * 1'048'576), item("b.pdf", 150 * 1'048'576)});
    const std::vector<QUuid> two = ids();
    const QUuid gone = QUuid::createUuid();
    // The unknown id stays in its group and adds no bytes. The first group holds 150 * 1'048'576
    // bytes; the second file would double that, so it opens a new group.
    EXPECT_EQ(batch->requestGroups({two[0], gone, two[1]}, 10),
              (std::vector<std::vector<QUuid>>{{two[0], gone}, {two[1]}}));
}

TEST_F(BatchRunTest, PassOnlySendsQueuedItemsMatchingThePredicate)
{
    // Only a.pdf may be sent. The video fails the predicate, c.pdf is already done, and d.pdf is
    // queued for a different operation.
    batch->setItems({
        item("a.pdf", 1, {{Operation::piiRedact, OpState(Status::queued)}}),
        item("b.mp4", 1, {{Operation::piiRedact, OpState(Status::queued)}}),
        item("c.pdf", 1, {{Operation::piiRedact, OpState(Status::done)}}),
        item("d.pdf", 1, {{Operation::piiDetect, OpState(Status::queued)}}),
    });
    const std::vector<QUuid> id = ids();
    std::vector<std::vector<QUuid>> sent;
    Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
        sent.push_back(group);
        co_return;
    };
    // The predicate narrows the queued items and does not replace the queued check: c.pdf
    // satisfies it and is still left out.
    const Batch::Predicate notVideo = [](const BatchItem &i) { return !FileKinds::isVideo(i.file.url); };
    Async::syncWait(batch->runInGroups({Operation::piiRedact}, 10, notVideo, request));
    EXPECT_EQ(sent, (std::vector<std::vector<QUuid>>{{id[0]}}));
    // The request wrote nothing: the frame leaves the state as the request left it.
    EXPECT_EQ(stateOf(id[0], Operation::piiRedact), OpState(Status::running));
    // An item held back by the predicate stays queued, so a later pass can still pick it up.
    EXPECT_EQ(stateOf(id[1], Operation::piiRedact), OpState(Status::queued));
}

// Three files in groups of two give one group that fails half-way and one that succeeds. The
// failure must stay within its group.
TEST_F(BatchRunTest, FailedGroupMarksItsUnfinishedWorkAndTheNextGroupStillRuns)
{
    const OpState queued(Status::queued);
    std::vector<BatchItem> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(item(QString("f%1.pdf").arg(i), 1, {{Operation::extract, queued}, {Operation::summarise, queued}}));
    batch->setItems(items);
    const std::vector<QUuid> id = ids();
    int calls = 0;
    Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
        ++calls;
        co_await Async::sleep(1ms);
        // Read after the sleep, so it holds only while groups are sent one after the other. With
        // overlapping groups the count would already be 2 here and nothing would throw.
        if (calls == 1) {
            // The first item's extract finished before the failure.
            batch->updateItem(group[0], [](BatchItem &i) { i.ops[Operation::extract] = OpState(Status::done); });
            throw VeskError::http(500, "Internal error");
        }
        batch->setStates(group, {Operation::extract, Operation::summarise}, OpState(Status::done));
    };
    Async::syncWait(batch->runInGroups({Operation::extract, Operation::summarise}, 2, {}, request));
    EXPECT_EQ(calls, 2);
    // The state shows the description of the thrown error, so the expected text is taken from an
    // equal error.
    const OpState failed(Status::error, VeskError::http(500, "Internal error").description());
    // A failure marks only work that is still queued or running. What the request finished before
    // it threw stays done.
    EXPECT_EQ(stateOf(id[0], Operation::extract), OpState(Status::done));
    EXPECT_EQ(stateOf(id[0], Operation::summarise), failed);
    EXPECT_EQ(stateOf(id[1], Operation::extract), failed);
    EXPECT_EQ(stateOf(id[1], Operation::summarise), failed);
    EXPECT_EQ(stateOf(id[2], Operation::extract), OpState(Status::done));
}

// Both items fit one group, so a second call can only be the retry. The two rounds cover a retry
// that succeeds and one that times out again.
TEST_F(BatchRunTest, TimedOutGroupIsSentOnceMore)
{
    for (const bool secondTimesOut : {false, true}) {
        batch->setItems({item("a.pdf", 1, {{Operation::piiDetect, OpState(Status::queued)}}),
                         item("b.pdf", 1, {{Operation::piiDetect, OpState(Status::queued)}})});
        const std::vector<QUuid> id = ids();
        int calls = 0;
        std::vector<OpState> seenBetween;
        Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
            ++calls;
            // Looks at the second item, to show that the whole group is marked as running again
            // before the retry is sent, not just its first item.
            if (calls == 2)
                seenBetween.push_back(*stateOf(id[1], Operation::piiDetect));
            co_await Async::sleep(1ms);
            // The error carries only a text, so the timeout has to be recognised by its words,
            // here in upper case. The status 500 in the test above is not repeated.
            if (calls == 1 || secondTimesOut)
                throw MessageError("THE VESK TOOK TOO LONG TO ANSWER");
            batch->setStates(group, {Operation::piiDetect}, OpState(Status::done));
        };
        std::vector<OpState> shown;
        // The states are read inside the signal, because steps such as the retry notice are
        // overwritten before runInGroups returns.
        const QMetaObject::Connection watching = QObject::connect(batch.get(), &Batch::itemChanged, batch.get(), [&](const QUuid &changedId) {
            if (changedId == id[0])
                shown.push_back(*stateOf(id[0], Operation::piiDetect));
        });
        Async::syncWait(batch->runInGroups({Operation::piiDetect}, 10, {}, request));

        EXPECT_EQ(calls, 2) << "no third attempt";
        const OpState expected = secondTimesOut ? OpState(Status::error, "THE VESK TOOK TOO LONG TO ANSWER") : OpState(Status::done);
        EXPECT_EQ(stateOf(id[0], Operation::piiDetect), expected);
        EXPECT_EQ(stateOf(id[1], Operation::piiDetect), expected);
        ASSERT_EQ(seenBetween.size(), 1u);
        EXPECT_EQ(seenBetween[0], OpState(Status::running));
        // running, error, queued with the notice, running, and the outcome.
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[2], OpState(Status::queued, "Retrying: the GPU was waking up"));
        EXPECT_EQ(shown[3], OpState(Status::running));
        // The batch lives on into the next round, while the lambda refers to locals of this one.
        // Left connected, the next setItems or state change could reach dead references.
        QObject::disconnect(watching);
    }
}

TEST_F(BatchRunTest, NothingIsLeftWaitingAfterTheRetry)
{
    const QString timeout = "The service didn't answer in time";
    // A video whose own road timed out is not part of the file pass, so it is not re-queued.
    // A document whose retry the second pass no longer picks up ends with its first failure.
    batch->setItems({
        item("clip.mp4", 1, {{Operation::piiRedact, OpState(Status::error, timeout)}}),
        item("a.pdf", 1, {{Operation::piiRedact, OpState(Status::queued)}}),
        item("b.pdf", 1, {{Operation::piiRedact, OpState(Status::queued)}}),
    });
    const std::vector<QUuid> id = ids();
    int calls = 0;
    // Unlike the test above, this request returns normally and writes the timeout into the states
    // itself. The retry therefore has to look at the states and not only at a thrown error.
    Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
        ++calls;
        co_await Async::sleep(1ms);
        for (const QUuid &sentId : group)
            batch->updateItem(sentId, [&](BatchItem &i) {
                // Keeping text makes the predicate below false for this item, so the second pass
                // finds nothing to send although the item is queued again.
                i.extracted = Extracted{{"text"}, 1, 1};
                i.ops[Operation::piiRedact] = OpState(Status::error, timeout);
            });
    };
    const Batch::Predicate notVideoNotKept = [](const BatchItem &i) {
        return !FileKinds::isVideo(i.file.url) && !i.extracted;
    };
    Async::syncWait(batch->runInGroups({Operation::piiRedact}, 10, notVideoNotKept, request));
    // The retry was prepared but no second request followed, because neither document passed the
    // predicate any more.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stateOf(id[0], Operation::piiRedact), OpState(Status::error, timeout));
    // After the pass alone the document still waits with the retry notice. Only finish, called
    // further down, settles it.
    EXPECT_EQ(stateOf(id[1], Operation::piiRedact), OpState(Status::queued, Batch::retryNotice()));

    // Adds an item that is still running and has no earlier failure, so that finish meets both
    // kinds of leftover work.
    batch->setItems([&] {
        auto items = batch->items();
        items.push_back(item("late.pdf", 1, {{Operation::extract, OpState(Status::running)}}));
        return items;
    }());
    // Leftover work gets an error either way: an item waiting for its retry gets its first failure
    // back, and one without a failure gets the message that it was not reached.
    batch->finish();
    EXPECT_FALSE(anyPending(batch->items()));
    EXPECT_EQ(stateOf(id[1], Operation::piiRedact), OpState(Status::error, timeout));
    EXPECT_EQ(stateOf(id[2], Operation::piiRedact), OpState(Status::error, timeout));
    // The ids are read again, since the list taken earlier does not hold the item added later.
    EXPECT_EQ(stateOf(ids()[3], Operation::extract), OpState(Status::error, Batch::notReachedMessage()));
}

// With one file per group, the three groups are fixed before the first request is sent. The list
// then shrinks while the pass goes through them.
TEST_F(BatchRunTest, ItemRemovedDuringARequestIsPassedOver)
{
    const OpState queued(Status::queued);
    batch->setItems({item("a.pdf", 1, {{Operation::piiDetect, queued}}), item("b.pdf", 1, {{Operation::piiDetect, queued}}),
                     item("c.pdf", 1, {{Operation::piiDetect, queued}})});
    const std::vector<QUuid> id = ids();
    std::vector<std::size_t> uploaded;
    Batch::Request request = [&](std::vector<QUuid> group) -> QCoro::Task<void> {
        if (group[0] == id[0])
            batch->remove(id[2]); // before the second group's request is built
        uploaded.push_back(batch->uploads(group).size());
        // The request removes its own item before it fails, so the pass has to mark a failure on
        // an id that no longer exists.
        batch->remove(group[0]);
        co_await Async::sleep(1ms);
        throw VeskError::offline();
    };
    Async::syncWait(batch->runInGroups({Operation::piiDetect}, 1, {}, request));
    // The third request is still made for the id of the removed c.pdf, but uploads finds no file
    // for it and returns an empty list.
    EXPECT_EQ(uploaded, (std::vector<std::size_t>{1, 1, 0}));
    ASSERT_EQ(batch->items().size(), 0u);
}

TEST_F(BatchRunTest, FinishHookOnceWithTheItemsAtTheEnd)
{
    watch(*batch);
    QSignalSpy running(batch.get(), &Batch::runningChanged);
    // Both summaries are already done and the run keeps them, which leaves the overview as the
    // only work before the hook.
    batch->setItems({item("a.pdf", 1, {{Operation::summarise, summarised("first")}}),
                     item("b.pdf", 1, {{Operation::summarise, summarised("second")}})});
    batch->setSelected({Operation::summarise});
    const std::vector<QUuid> id = ids();
    const QUrl late = file("late.txt");
    std::optional<QDateTime> startedDuring;
    // Runs in the middle of the run, which makes it the place to read startedAt and to change the
    // list under the run's feet.
    fake->on_combineSummaries = [&](std::vector<std::pair<QString, QString>> items, SummaryLength length,
                                    std::stop_token) -> QCoro::Task<QString> {
        // The overview gets pairs of file name and summary in list order, collected before the
        // changes made below.
        EXPECT_EQ(items, (std::vector<std::pair<QString, QString>>{{"a.pdf", "first"}, {"b.pdf", "second"}}));
        EXPECT_EQ(length, SummaryLength::medium);
        startedDuring = batch->startedAt();
        co_await Async::sleep(1ms);
        batch->add({late});
        batch->remove(id[1]);
        co_return QStringLiteral("overview");
    };

    Async::syncWait(batch->run(true));

    EXPECT_EQ(startedDuring, now);
    EXPECT_EQ(finishedCalls, 1);
    // The hook gets the list as it is at the end: b.pdf is gone and late.txt has joined, although
    // the overview was made from a.pdf and b.pdf.
    ASSERT_EQ(finishedItems.size(), 2u);
    EXPECT_EQ(finishedItems[0].id, id[0]);
    EXPECT_EQ(finishedItems[1].file.url, late);
    EXPECT_TRUE(finishedItems[1].ops.empty()); // added during the run: not part of it
    EXPECT_EQ(finishedSummary, summarised("overview"));
    EXPECT_EQ(batch->combinedSummary(), summarised("overview"));
    // One change to running and one back. Adding and removing files in between does not touch the
    // flag.
    EXPECT_EQ(running.count(), 2);
    EXPECT_FALSE(batch->running());
    EXPECT_EQ(batch->startedAt(), std::nullopt);

    // Kept and done: the overview is not asked for again.
    Async::syncWait(batch->run(true));
    EXPECT_EQ(callsOf("combineSummaries"), 1);
    EXPECT_EQ(finishedCalls, 2);
}

TEST_F(BatchRunTest, FailedOverviewIsAnErrorAndTheRunFinishes)
{
    watch(*batch);
    batch->setItems({item("a.pdf", 1, {{Operation::summarise, summarised("first")}}),
                     item("b.pdf", 1, {{Operation::summarise, summarised("second")}})});
    batch->setSelected({Operation::summarise});
    // Throws after a suspension, so the error reaches the run through the awaited task and not
    // directly from the call.
    fake->on_combineSummaries = [](std::vector<std::pair<QString, QString>>, SummaryLength, std::stop_token) -> QCoro::Task<QString> {
        co_await Async::sleep(1ms);
        throw VeskError::http(504, "The vesk took too long");
    };
    Async::syncWait(batch->run(true));
    // The failed overview does not break off the run: the hook still fires, and the error is kept
    // as the state of the overview.
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(batch->combinedSummary(), OpState(Status::error, VeskError::http(504, "The vesk took too long").description()));
}

TEST_F(BatchRunTest, BatchDestroyedWhileARunWaitsIsLeftAlone)
{
    watch(*batch);
    batch->setItems({item("a.pdf", 1, {{Operation::summarise, summarised("first")}}),
                     item("b.pdf", 1, {{Operation::summarise, summarised("second")}})});
    batch->setSelected({Operation::summarise});
    // Captures the fixture and not the batch, so the handler can go on after it has destroyed the
    // batch.
    fake->on_combineSummaries = [this](std::vector<std::pair<QString, QString>>, SummaryLength, std::stop_token) -> QCoro::Task<QString> {
        co_await Async::sleep(1ms);
        batch.reset();
        // The run resumes only after this second wait, when its batch is already gone. It must
        // notice that before it touches a member.
        co_await Async::sleep(1ms);
        co_return QStringLiteral("overview");
    };
    // A QCoro task starts when it is created, so the run is already under way before syncWait
    // waits for it.
    QCoro::Task<void> running = batch->run(true);
    Async::syncWait(std::move(running));
    EXPECT_FALSE(batch);
    // No hook for a destroyed batch: its owner has let go of it and expects no result.
    EXPECT_EQ(finishedCalls, 0);

    // The same inside the frame: the pass ends quietly.
    batch = makeBatch();
    batch->setItems({item("a.pdf", 1, {{Operation::piiDetect, OpState(Status::queued)}}),
                     item("b.pdf", 1, {{Operation::piiDetect, OpState(Status::queued)}})});
    int calls = 0;
    Batch::Request request = [&](std::vector<QUuid>) -> QCoro::Task<void> {
        ++calls;
        batch.reset();
        co_await Async::sleep(1ms);
        // This wording would normally bring a retry, and a second group is waiting too. A single
        // call shows that neither is tried once the batch is gone.
        throw MessageError("took too long");
    };
    Async::syncWait(batch->runInGroups({Operation::piiDetect}, 1, {}, request));
    EXPECT_EQ(calls, 1);
}

} // namespace

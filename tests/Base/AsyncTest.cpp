/*
 * Drives coroutine helpers from ordinary test bodies: Async::syncWait runs a task to its end and
 * hands back its value or throws its exception, so plain assertions can check the result.
 * Cancellation travels through std::stop_token and comes out as Async::Cancelled. Channels carry
 * items from a sender or producer to a receiver, which the drain coroutine empties into a vector.
 */
#include "Base/Async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The source is taken by value: copies share one stop state, so the request reaches the caller's
// tokens, and the detached coroutine keeps that state alive on its own.
QCoro::Task<void> cancelLater(std::stop_source source, std::chrono::milliseconds after)
{
    co_await Async::sleep(after);
    source.request_stop();
}

TEST(Async, CancelledSleepThrowsPromptly)
{
    std::stop_source source;
    Async::detach(cancelLater(source, 20ms));
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(Async::syncWait(Async::sleep(10s, source.get_token())), Async::Cancelled);
    EXPECT_LT(clock.elapsed(), 2000);

    // An already stopped token throws before waiting at all.
    EXPECT_THROW(Async::syncWait(Async::sleep(10s, source.get_token())), Async::Cancelled);
}

TEST(Async, SleepWaitsAtLeastItsDuration)
{
    QElapsedTimer clock;
    clock.start();
    Async::syncWait(Async::sleep(30ms));
    // elapsed() counts whole milliseconds, so one is allowed for rounding.
    EXPECT_GE(clock.elapsed(), 29);
}

QCoro::Task<bool> runAndCheckThread()
{
    const QThread *mainThread = QThread::currentThread();
    const QThread *workerThread = co_await Async::run([] { return QThread::currentThread(); });
    // The second currentThread() is evaluated after the co_await and so names the thread that
    // resumed the coroutine, not the one that ran the lambda.
    co_return workerThread != mainThread && QThread::currentThread() == mainThread;
}

TEST(Async, RunWorksOffTheMainThreadAndResumesOnIt)
{
    EXPECT_TRUE(Async::syncWait(runAndCheckThread()));
}

TEST(Async, RunPassesFailuresBack)
{
    auto failing = [] () -> int { throw std::runtime_error("disk on fire"); };
    try {
        Async::syncWait(Async::run(failing));
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk on fire");
    }
}

TEST(Async, CallbackIsResumedOnceEvenWhenAnsweredTwiceOrFromAnotherThread)
{
    std::function<void(Async::Completion<int>)> start = [](Async::Completion<int> done) {
        // The thread holds its own copy of done, since the parameter is gone once start returns.
        // The first answer wins: the waiter gets 1, and neither the 2 nor the late rejection may
        // resume it again.
        QThread *thread = QThread::create([done] {
            done.resolve(1);
            done.resolve(2);
            done.reject(std::make_exception_ptr(std::runtime_error("late")));
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    };
    // The callback comes in as a parameter because parameters are kept in the coroutine frame,
    // while a lambda's captures stay in the lambda object.
    auto task = [](std::function<void(Async::Completion<int>)> s) -> QCoro::Task<int> {
        co_return co_await Async::awaitCallback<int>(std::move(s));
    };
    EXPECT_EQ(Async::syncWait(task(start)), 1);

    // A completion dropped without an answer resumes the waiter with Cancelled.
    std::function<void(Async::Completion<int>)> dropping = [](Async::Completion<int>) {};
    EXPECT_THROW(Async::syncWait(task(dropping)), Async::Cancelled);
}

// Reads until next() yields an empty optional. A failure goes out through error instead of being
// thrown, so the items read before it are still returned; error has to outlive the task.
QCoro::Task<std::vector<int>> drain(Async::Receiver<int> receiver, std::exception_ptr *error)
{
    std::vector<int> seen;
    try {
        while (auto item = co_await receiver.next())
            seen.push_back(*item);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return seen;
}

TEST(Async, ChannelDeliversBufferedItemsInOrderThenTheError)
{
    auto [sender, receiver] = Async::makeChannel<int>();
    sender.send(1);
    sender.send(2);
    sender.send(3);
    sender.fail(std::make_exception_ptr(std::runtime_error("stream broke")));
    sender.send(4); // after the end: dropped

    std::exception_ptr error;
    auto seen = Async::syncWait(drain(std::move(receiver), &error));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST(Async, ChannelEndsWhenTheProducerFinishes)
{
    auto receiver = Async::produce<int>([](Async::Sender<int> tx, std::stop_token stop) -> QCoro::Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await Async::sleep(5ms, stop);
            tx.send(i);
        }
    });
    std::exception_ptr error;
    EXPECT_EQ(Async::syncWait(drain(std::move(receiver), &error)), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(error);
}

TEST(Async, DroppingTheReceiverStopsTheProducer)
{
    auto stopped = std::make_shared<bool>(false);
    auto produced = std::make_shared<int>(0);
    {
        auto receiver = Async::produce<int>([stopped, produced](Async::Sender<int> tx, std::stop_token stop) -> QCoro::Task<void> {
            try {
                while (true) {
                    co_await Async::sleep(5ms, stop);
                    tx.send(++*produced);
                }
            } catch (const Async::Cancelled &) {
                *stopped = true;
            }
        });
        auto first = [](Async::Receiver<int> &r) -> QCoro::Task<std::optional<int>> { co_return co_await r.next(); };
        EXPECT_EQ(Async::syncWait(first(receiver)), std::optional<int>(1));
    }
    Async::syncWait(Async::sleep(50ms));
    EXPECT_TRUE(*stopped);
    // Running on for 50 ms at 5 ms an item would give about ten. Two are allowed, as one more may
    // be sent between the first read and the drop.
    EXPECT_LE(*produced, 2);
}

TEST(Async, TaskHandleRunsOneAtATimeAndCancels)
{
    Async::TaskHandle handle;
    int finishedSignals = 0;
    QObject::connect(&handle, &Async::TaskHandle::finished, [&] { ++finishedSignals; });
    auto cancelledSeen = std::make_shared<bool>(false);

    Async::TaskHandle::Body body = [cancelledSeen](std::stop_token stop) -> QCoro::Task<void> {
        try {
            co_await Async::sleep(10s, stop);
        } catch (const Async::Cancelled &) {
            *cancelledSeen = true;
            throw;
        }
    };
    EXPECT_TRUE(handle.start(body));
    EXPECT_TRUE(handle.isRunning());
    EXPECT_FALSE(handle.start(body)) << "a second start while running is ignored";

    handle.cancel();
    // The run may end only after cancel() has returned. The limit of 100 rounds, about 500 ms of
    // sleeping, turns a hang into a failed check.
    for (int i = 0; i < 100 && handle.isRunning(); ++i)
        Async::syncWait(Async::sleep(5ms));
    EXPECT_FALSE(handle.isRunning());
    EXPECT_TRUE(*cancelledSeen);
    EXPECT_EQ(finishedSignals, 1);

    // After it ended, a new run may start.
    Async::TaskHandle::Body quick = [](std::stop_token) -> QCoro::Task<void> { co_return; };
    // This body never suspends, so it is over before start() returns: isRunning() is false at once
    // and the signal count goes from 1 to 2.
    EXPECT_TRUE(handle.start(quick));
    EXPECT_FALSE(handle.isRunning());
    EXPECT_EQ(finishedSignals, 2);
}

} // namespace

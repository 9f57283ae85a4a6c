// glib before Qt: its headers use names Qt defines as macros.
#include <glib.h>

#include "File_Veskaroon/Shell/MainLoopWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = MainLoopWatch::Clock;

struct Watch {
    std::atomic<bool> running{false};
    GMainContext *context = nullptr;
    GPollFunc previous = nullptr;
    // Written by the main thread in its poll, read by the watcher.
    std::atomic<bool> waiting{false};
    std::atomic<Clock::rep> busySince{0};
    std::atomic<Clock::rep> longestEnded{0};
    // Main thread only.
    Clock::duration longest{0};
    // The watcher sleeps here while the loop waits.
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> sleeping{false};
};

Watch g_watch;

Clock::rep ticks(Clock::time_point at) { return at.time_since_epoch().count(); }
Clock::time_point at(Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); }

std::chrono::milliseconds millis(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

// The main loop's poll: the stretch since the last one ends here; a poll that may block is a
// wait, and the watcher asleep is woken once the wait is over.
gint watchedPoll(GPollFD *descriptors, guint count, gint timeout)
{
    const Clock::time_point entered = Clock::now();
    const Clock::duration stretch = entered - at(g_watch.busySince.load());
    g_watch.longest = std::max(g_watch.longest, stretch);
    Clock::rep ended = g_watch.longestEnded.load();
    while (ended < stretch.count() && !g_watch.longestEnded.compare_exchange_weak(ended, stretch.count())) {
    }
    const bool mayBlock = timeout != 0;
    if (mayBlock)
        g_watch.waiting.store(true);
    const gint result = g_watch.previous(descriptors, count, timeout);
    // The stretch begins before the wait is over, so a watcher that sees the wait over also sees
    // when the stretch began.
    g_watch.busySince.store(ticks(Clock::now()));
    if (mayBlock) {
        g_watch.waiting.store(false);
        if (g_watch.sleeping.load()) {
            const std::lock_guard lock(g_watch.mutex);
            g_watch.wake.notify_all();
        }
    }
    return result;
}

} // namespace

namespace MainLoopWatch {

bool start()
{
    auto *app = QCoreApplication::instance();
    if (g_watch.running || !app || QThread::currentThread() != app->thread())
        return false;
    // The main thread's glib dispatcher iterates the default context; another dispatcher polls on
    // its own and cannot be watched this way.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return false;
    g_watch.context = g_main_context_default();
    g_watch.previous = g_main_context_get_poll_func(g_watch.context);
    if (!g_watch.previous)
        return false;
    g_watch.waiting = false;
    g_watch.busySince = ticks(Clock::now());
    g_watch.longestEnded = 0;
    g_watch.longest = Clock::duration(0);
    g_main_context_set_poll_func(g_watch.context, &watchedPoll);
    g_watch.running = true;
    return true;
}

void stop()
{
    if (!g_watch.running)
        return;
    // Left alone when someone set a poll function of their own over ours.
    if (g_main_context_get_poll_func(g_watch.context) == &watchedPoll)
        g_main_context_set_poll_func(g_watch.context, g_watch.previous);
    g_watch.running = false;
    g_watch.waiting = false;
    wake();
}

bool running() { return g_watch.running; }

bool waiting() { return g_watch.waiting; }

std::chrono::milliseconds busyFor(Clock::time_point now)
{
    if (g_watch.waiting)
        return std::chrono::milliseconds(0);
    return std::max(std::chrono::milliseconds(0), millis(now - at(g_watch.busySince.load())));
}

std::chrono::milliseconds takeLongestEnded() { return millis(Clock::duration(g_watch.longestEnded.exchange(0))); }

std::chrono::milliseconds longest() { return millis(g_watch.longest); }

void resetLongest() { g_watch.longest = Clock::duration(0); }

void waitForWork(const std::function<bool()> &stopped)
{
    std::unique_lock lock(g_watch.mutex);
    g_watch.sleeping = true;
    // A stretch that ended since the watcher last took one is work too: the loop may have come back
    // to wait between the watcher's look and this wait.
    g_watch.wake.wait(lock, [&] { return stopped() || !g_watch.waiting || g_watch.longestEnded.load() != 0; });
    g_watch.sleeping = false;
}

void wake()
{
    const std::lock_guard lock(g_watch.mutex);
    g_watch.wake.notify_all();
}

} // namespace MainLoopWatch

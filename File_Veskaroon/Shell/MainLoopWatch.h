#pragma once

// The main thread's event loop as another thread sees it: whether the loop waits for events, since
// when it has been busy, and the longest stretch it went without coming back for events. Seen
// through the glib main loop's poll function, so watching costs nothing while the loop waits and
// a watcher can sleep until the loop has work. One watch per process.

#include <chrono>
#include <functional>

namespace MainLoopWatch {

using Clock = std::chrono::steady_clock;

// Starts watching the main thread's loop; false when it cannot be watched (its event dispatcher
// is not glib's, or the watch runs already), and nothing changes then. Main thread only.
bool start();
// Ends the watch started by start(). Main thread only.
void stop();
bool running();

// The loop waits for events (it is in a poll that may block). Any thread.
bool waiting();
// How long the loop has been busy without coming back for events; zero while it waits. Any thread.
std::chrono::milliseconds busyFor(Clock::time_point now = Clock::now());
// The longest stretch between two returns of the loop for events that ended since the last call,
// and zero when none did. Any thread (meant for one watcher).
std::chrono::milliseconds takeLongestEnded();
// The longest such stretch since start() or resetLongest(). Main thread only.
std::chrono::milliseconds longest();
void resetLongest();

// Blocks the calling thread while the loop waits for events and no stretch has ended since the
// last takeLongestEnded(), until the loop has work or `stopped` says so; wake() makes it ask
// `stopped` again. Not on the main thread.
void waitForWork(const std::function<bool()> &stopped);
void wake();

} // namespace MainLoopWatch

/*
 * Runs writes to a pond's store on a worker, one at a time and in the order they were started. A
 * started job joins a queue that a single coroutine drains: it tries the head, retries it while
 * the database is busy, then reports the outcome and takes the next, even after a failure. The
 * pending count per store is shared between StoreWrite objects, so a job counted in must be
 * counted out exactly once, whether it ends, is cancelled or goes with its owner.
 */
#include "File_Veskaroon/Ponds/StoreWrite.h"

#include "Base/Async.h"
#include "Base/Database.h"
#include "Base/Error.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>

namespace {

enum class Outcome { written, busy, failed };

// What one try of a write came to; a failure's description in `failure`.
Outcome tried(const std::exception_ptr &error, QString &failure)
{
    if (!error)
        return Outcome::written;
    try {
        std::rethrow_exception(error);
    } catch (const Db::DatabaseError &database) {
        if (database.isBusy())
            return Outcome::busy;
        failure = database.description();
    } catch (const std::exception &other) {
        failure = describeError(other);
    } catch (...) {
        failure = QStringLiteral("The change couldn't be saved.");
    }
    return Outcome::failed;
}

// Writes pending per store, for `writing`. Main thread only.
std::map<const PondStore *, int> &pendingWrites()
{
    static std::map<const PondStore *, int> pending;
    return pending;
}

} // namespace

bool StoreWrite::writing(const PondStore *store)
{
    return store && pendingWrites().count(store) > 0;
}

// An entry is erased at zero, so its mere presence answers `writing`: two queued jobs make 2, and
// after one ends the 1 left still marks the store.
void StoreWrite::count(const PondStore *store, int change)
{
    int &pending = pendingWrites()[store];
    pending += change;
    if (pending <= 0)
        pendingWrites().erase(store);
}

StoreWrite::StoreWrite(QObject *parent) : QObject(parent) {}

// Stopping wakes a retry that sleeps; jobs still queued are dropped without their `done` being
// called.
StoreWrite::~StoreWrite()
{
    m_stop.request_stop();
    for (const Job &job : m_jobs)
        count(job.store.get(), -1);
}

void StoreWrite::start(std::shared_ptr<PondStore> store, Write write, Done done)
{
    // Counted before the next line moves `store` away.
    count(store.get(), 1);
    m_jobs.push_back({std::move(store), std::move(write), std::move(done)});
    if (m_running)
        return;
    m_running = true;
    Async::detach(drain(QPointer<StoreWrite>(this), m_stop.get_token()));
}

void StoreWrite::cancel()
{
    // The head may be on a worker now: it stays until its answer comes, the rest goes.
    const auto from = m_running && !m_jobs.empty() ? m_jobs.begin() + 1 : m_jobs.begin();
    for (auto job = from; job != m_jobs.end(); ++job)
        count(job->store.get(), -1);
    m_jobs.erase(from, m_jobs.end());
    m_stop.request_stop();
    // Later jobs need an unstopped source; the running drain keeps the old token until its head is
    // done with.
    m_stop = std::stop_source();
    setWaiting(false);
}

void StoreWrite::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingForPondChanged(waiting);
}

QCoro::Task<void> StoreWrite::drain(QPointer<StoreWrite> self, std::stop_token stop)
{
    int busyTries = 0;
    while (self && !self->m_jobs.empty()) {
        const std::shared_ptr<PondStore> store = self->m_jobs.front().store;
        // Copies, so the worker's try outlives the queue if the screen goes meanwhile.
        const Write write = self->m_jobs.front().write;
        auto attempt = [store, write] { write(*store); };
        std::exception_ptr error;
        try {
            co_await Async::run(std::move(attempt));
        } catch (...) {
            // Kept for later, as a coroutine may not co_await inside a catch block.
            error = std::current_exception();
        }
        if (!self)
            co_return;
        QString failure;
        const Outcome outcome = tried(error, failure);
        if (outcome == Outcome::busy && !stop.stop_requested()) {
            // Kept at the head: nothing behind it may overtake it.
            self->setWaiting(true);
            // Waits 500, 1000, 2000, 4000, then 8000 ms for the fifth and later tries; the inner
            // cap bounds the shift.
            const auto delay = std::chrono::milliseconds(std::min(8000, 500 << std::min(busyTries, 4)));
            ++busyTries;
            try {
                co_await Async::sleep(delay, stop);
            } catch (const Async::Cancelled &) {
            }
            if (!self)
                co_return;
            if (!stop.stop_requested())
                continue;
        }
        busyTries = 0;
        if (self->m_jobs.empty())
            break;
        Job job = std::move(self->m_jobs.front());
        self->m_jobs.pop_front();
        count(job.store.get(), -1);
        // Busy here means cancelled, and `cancel` has already cleared the waiting state.
        if (outcome != Outcome::busy)
            self->setWaiting(false);
        if (job.done) {
            if (outcome == Outcome::written)
                job.done(std::nullopt);
            else if (outcome == Outcome::failed)
                job.done(failure);
            else
                job.done(busyText); // cancelled while the pond stayed busy
        }
        if (!self)
            co_return;
        emit self->finished();
        if (stop.stop_requested()) {
            // Cancelled: what was started after the cancel runs under a fresh token.
            stop = self->m_stop.get_token();
        }
    }
    if (self) {
        self->m_running = false;
        self->setWaiting(false);
    }
}

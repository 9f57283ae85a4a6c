#pragma once

// A pond screen's writes of the user's edits (a saved ontology, an answered merge proposal), made
// on the worker pool so that the window never waits for the pond's database: a write waits there
// for our own pass's batch and for another program's write lock (up to the database's busy
// timeout). Writes run one at a time in the order they were started. One that meets another
// program's lock is kept and tried again, after 0.5 s, 1 s, 2 s… (at most 8 s between tries),
// until it goes through; meanwhile `waitingForPond` is set and `busyText` is the screen's words
// for it. Any other failure ends the write and is handed to its `done` with its description.
//
// Lives on the main thread; `done` runs there. Writes still queued when the object goes are not
// made (one under way on a worker ends there; its answer is dropped).

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class PondStore;

class StoreWrite : public QObject {
    Q_OBJECT
public:
    // Runs on a worker with the store; throws the database's error.
    using Write = std::function<void(PondStore &)>;
    // Runs on the main thread when the write has ended: no value when it went through, else why
    // it failed (never a busy database, which is tried again).
    using Done = std::function<void(std::optional<QString> failure)>;

    static inline const QString busyText =
        QStringLiteral("Another program is using this pond's database. The vesk tries again in a moment.");

    explicit StoreWrite(QObject *parent = nullptr);
    ~StoreWrite() override;

    void start(std::shared_ptr<PondStore> store, Write write, Done done);
    // Whether a write of some screen is queued, under way or waiting for `store`: a read of it on
    // the main thread would wait for that write (the store's queue is held meanwhile).
    static bool writing(const PondStore *store);
    // Drops the writes not yet under way and stops trying again; the one on a worker ends there
    // and its `done` still runs.
    void cancel();

    // Whether a write is queued, under way or waiting to be tried again.
    bool pending() const { return !m_jobs.empty(); }
    // Whether the write at the head met another program's lock at its last try.
    bool waitingForPond() const { return m_waiting; }

signals:
    void waitingForPondChanged(bool waiting);
    // A write ended (it went through or failed for good).
    void finished();

private:
    struct Job {
        std::shared_ptr<PondStore> store;
        Write write;
        Done done;
    };
    static void count(const PondStore *store, int change);
    void setWaiting(bool waiting);
    static QCoro::Task<void> drain(QPointer<StoreWrite> self, std::stop_token stop);

    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_waiting = false;
    std::stop_source m_stop;
};

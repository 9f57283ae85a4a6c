#pragma once

// A pond screen's read of the pond's store, kept off the main thread while the pond is being
// written. During an ingest or graph pass the pond's writer holds the store's queue for a batch of
// documents at a time, so a read on the main thread would keep the window from answering until
// the write ends. While the pond is busy a `StoreRead` runs the read on the worker pool and hands
// its value to the screen on the main thread when it comes; requests made while a read is under
// way collapse into one more read after it, so a storm of progress signals costs at most two
// reads. While the pond is idle the read runs at once, so the screen shows the store as it is.
//
//     StoreRead<int> m_count{this};
//     m_count.request(StoreRead<int>::busy(ingestor), [store] { return store->documentCount(); },
//                     [this](int count) { m_label->setNum(count); });

#include "Base/Async.h"
#include "File_Veskaroon/Ponds/StoreWrite.h"
#include "VeskGraph/PondIngestor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

template <typename T>
class StoreRead {
public:
    // Runs on any thread; it must not touch the screen. A read that throws applies nothing, so
    // a screen that must show something for a failed read (its empty state) catches in its read.
    using Read = std::function<T()>;
    // Runs on the main thread with the value read.
    using Apply = std::function<void(T)>;

    // `context` is the screen: answers that come after it went are dropped.
    explicit StoreRead(QObject *context) : m_state(std::make_shared<State>()) { m_state->context = context; }
    StoreRead(const StoreRead &) = delete;
    StoreRead &operator=(const StoreRead &) = delete;

    // Whether the pond behind `ingestor` is being written: a pass reads or maps, or a screen
    // stores a user's edit.
    static bool busy(const PondIngestor *ingestor)
    {
        return ingestor && (ingestor->running() || ingestor->mapping() || StoreWrite::writing(ingestor->store().get()));
    }

    // Reads and applies: at once (`offThread` false), else on the worker pool. An answer older
    // than one already applied is dropped.
    void request(bool offThread, Read read, Apply apply)
    {
        State &state = *m_state;
        const quint64 generation = ++state.requested;
        if (!offThread) {
            state.pending.reset();
            std::optional<T> value = attempt(read);
            state.applied = generation;
            if (value)
                apply(std::move(*value));
            return;
        }
        Job job{generation, std::move(read), std::move(apply)};
        if (state.running) {
            state.pending = std::move(job);
            return;
        }
        start(m_state, std::move(job));
    }

    // Whether a read is under way on the worker pool.
    bool reading() const { return m_state->running; }

private:
    struct Job {
        quint64 generation = 0;
        Read read;
        Apply apply;
    };
    struct State {
        QPointer<QObject> context;
        quint64 requested = 0;
        quint64 applied = 0;
        bool running = false;
        std::optional<Job> pending;
    };

    static std::optional<T> attempt(const Read &read)
    {
        try {
            return read();
        } catch (...) {
            return std::nullopt;
        }
    }

    static void start(const std::shared_ptr<State> &state, Job job)
    {
        state->running = true;
        auto shared = std::make_shared<Job>(std::move(job));
        // Ahead of the pass's own work on the pool, so the screen does not wait for the pass.
        Async::workers()->start(
            [state, shared] {
                Async::detail::enterWorker();
                auto value = std::make_shared<std::optional<T>>(attempt(shared->read));
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [state, shared, value] { finish(state, *shared, std::move(*value)); },
                    Qt::QueuedConnection);
            },
            1);
    }

    static void finish(const std::shared_ptr<State> &state, Job &job, std::optional<T> value)
    {
        state->running = false;
        if (!state->context)
            return;
        if (value && job.generation > state->applied) {
            state->applied = job.generation;
            job.apply(std::move(*value));
        }
        if (state->pending && state->context && !state->running) {
            Job next = std::move(*state->pending);
            state->pending.reset();
            start(state, std::move(next));
        }
    }

    std::shared_ptr<State> m_state;
};

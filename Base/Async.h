#pragma once

// The asynchronous runtime: cancellation, sleeping, awaiting callbacks, work off the main thread,
// streams between a producer and one consumer, and the task handle that owners keep.
//
// Coroutines are QCoro tasks. A coroutine started on a thread with an event loop resumes on that
// thread after every wait made through this header.

#include <QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

namespace Async {

// Thrown when a cancellable operation sees its stop token stopped. It is never shown to the user.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const std::stop_token &token)
{
    if (token.stop_requested())
        throw Cancelled();
}

// The pool the application's own work runs on (`run`, the screens' reads, the passes), twice the
// machine's cores. It is not Qt's global pool: the raster engine splits a large fill over that one
// while the main thread waits for it, so work of ours waiting there on a database another program
// holds would hold a paint of the window for as long. Never destroyed. Any thread.
QThreadPool *workers();

namespace detail {

// A QObject that lives in the calling thread; resumptions are posted to it.
QObject *threadContext();
// Called by every piece of work on the worker pool before it runs: each pool thread that runs our
// work moves to nice 10 for good.
void enterWorker();
void post(QObject *context, std::function<void()> fn);

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct CallbackState {
    std::mutex mutex;
    bool completed = false;
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    std::coroutine_handle<> handle;
    QPointer<QObject> context;

    void complete(std::optional<Stored<T>> v, std::exception_ptr e)
    {
        std::coroutine_handle<> h;
        {
            std::lock_guard lock(mutex);
            if (completed)
                return;
            completed = true;
            value = std::move(v);
            error = e;
            h = handle;
        }
        if (h && context)
            post(context, [h] { h.resume(); });
    }
};

template <typename T>
struct CompletionGuard {
    std::shared_ptr<CallbackState<T>> state;
    ~CompletionGuard()
    {
        // Every copy was dropped without an answer: the operation was torn down.
        if (state)
            state->complete(std::nullopt, std::make_exception_ptr(Cancelled()));
    }
};

} // namespace detail

// The one-shot answer of a callback-style operation. Copies share the answer: the first call wins,
// later ones are ignored; when the last copy goes without an answer the waiter gets Cancelled.
// Thread-safe: it may be called from any thread; the waiter resumes on its own thread.
template <typename T>
class Completion {
public:
    explicit Completion(std::shared_ptr<detail::CallbackState<T>> state)
        : m_guard(std::make_shared<detail::CompletionGuard<T>>())
    {
        m_guard->state = std::move(state);
    }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void resolve(U value) const
    {
        m_guard->state->complete(std::optional<detail::Stored<T>>(std::move(value)), nullptr);
    }

    template <typename U = T>
        requires std::is_void_v<U>
    void resolve() const
    {
        m_guard->state->complete(std::optional<detail::Stored<T>>(std::monostate{}), nullptr);
    }

    void reject(std::exception_ptr error) const { m_guard->state->complete(std::nullopt, error); }

    bool isCompleted() const
    {
        std::lock_guard lock(m_guard->state->mutex);
        return m_guard->state->completed;
    }

private:
    std::shared_ptr<detail::CompletionGuard<T>> m_guard;
};

// Awaits a callback-style operation: `start` is called once with the completion, which must be
// answered exactly once (from any thread). The awaiting coroutine is resumed exactly once.
template <typename T>
class CallbackAwaiter {
public:
    explicit CallbackAwaiter(std::function<void(Completion<T>)> start)
        : m_start(std::move(start)), m_state(std::make_shared<detail::CallbackState<T>>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->handle = handle;
            m_state->context = detail::threadContext();
        }
        auto start = std::move(m_start);
        try {
            start(Completion<T>(m_state));
        } catch (...) {
            m_state->complete(std::nullopt, std::current_exception());
        }
    }

    T await_resume()
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

private:
    std::function<void(Completion<T>)> m_start;
    std::shared_ptr<detail::CallbackState<T>> m_state;
};

template <typename T>
CallbackAwaiter<T> awaitCallback(std::function<void(Completion<T>)> start)
{
    return CallbackAwaiter<T>(std::move(start));
}

// Waits for `duration` on the steady clock; throws Cancelled promptly when the token stops.
QCoro::Task<void> sleep(std::chrono::milliseconds duration, std::stop_token token = {});

// Runs `fn` on the worker pool and resumes on the calling thread with its value or its exception.
template <typename F>
auto run(F fn) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    auto shared = std::make_shared<F>(std::move(fn));
    std::function<void(Completion<R>)> start = [shared](Completion<R> done) {
        workers()->start([shared, done]() {
            detail::enterWorker();
            try {
                if constexpr (std::is_void_v<R>) {
                    (*shared)();
                    done.resolve();
                } else {
                    done.resolve((*shared)());
                }
            } catch (...) {
                done.reject(std::current_exception());
            }
        });
    };
    if constexpr (std::is_void_v<R>) {
        co_await awaitCallback<R>(std::move(start));
    } else {
        R value = co_await awaitCallback<R>(std::move(start));
        co_return value;
    }
}

// Lets a task go on by itself; its result and any failure are dropped.
template <typename T>
void detach(QCoro::Task<T> &&task)
{
    QCoro::Task<T> dropped = std::move(task);
    (void)dropped;
}

// ---------------------------------------------------------------------------------------------
// Channel: an unbounded, ordered stream from a producer to one consumer. After the buffered items
// the consumer sees the end, or the producer's error. Dropping the receiver stops the producer's
// stop token, so it can abort its transfer.

template <typename T>
class Sender;
template <typename T>
class Receiver;

namespace detail {

template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> items;
    bool finished = false;
    std::exception_ptr error;
    std::optional<Completion<std::optional<T>>> waiter;
    std::stop_source stop;

    void push(T item)
    {
        std::optional<Completion<std::optional<T>>> w;
        {
            std::lock_guard lock(mutex);
            if (finished || stop.stop_requested())
                return;
            if (waiter) {
                w = std::move(waiter);
                waiter.reset();
            } else {
                items.push_back(std::move(item));
                return;
            }
        }
        w->resolve(std::optional<T>(std::move(item)));
    }

    void close(std::exception_ptr e)
    {
        std::optional<Completion<std::optional<T>>> w;
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            error = e;
            if (waiter) {
                w = std::move(waiter);
                waiter.reset();
            }
        }
        if (!w)
            return;
        if (e)
            w->reject(e);
        else
            w->resolve(std::optional<T>());
    }

    // Answers at once when something is buffered or the stream has ended; otherwise parks.
    void take(Completion<std::optional<T>> done)
    {
        std::unique_lock lock(mutex);
        if (!items.empty()) {
            T item = std::move(items.front());
            items.pop_front();
            lock.unlock();
            done.resolve(std::optional<T>(std::move(item)));
        } else if (finished) {
            auto e = error;
            lock.unlock();
            if (e)
                done.reject(e);
            else
                done.resolve(std::optional<T>());
        } else {
            waiter = std::move(done);
        }
    }
};

template <typename T>
struct SenderGuard {
    std::shared_ptr<ChannelState<T>> state;
    ~SenderGuard()
    {
        if (state)
            state->close(nullptr);
    }
};

} // namespace detail

template <typename T>
class Sender {
public:
    void send(T item) const { m_guard->state->push(std::move(item)); }
    void finish() const { m_guard->state->close(nullptr); }
    void fail(std::exception_ptr error) const { m_guard->state->close(error); }
    std::stop_token stopToken() const { return m_guard->state->stop.get_token(); }
    bool isStopped() const { return m_guard->state->stop.stop_requested(); }

private:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state)
        : m_guard(std::make_shared<detail::SenderGuard<T>>())
    {
        m_guard->state = std::move(state);
    }
    std::shared_ptr<detail::SenderGuard<T>> m_guard;
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> makeChannel();
};

template <typename T>
class Receiver {
public:
    Receiver() = default;
    Receiver(Receiver &&) noexcept = default;
    Receiver &operator=(Receiver &&other) noexcept
    {
        if (this != &other) {
            release();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;
    ~Receiver() { release(); }

    // The next item; nothing at the end of the stream; the producer's error after the last item.
    CallbackAwaiter<std::optional<T>> next()
    {
        auto state = m_state;
        return CallbackAwaiter<std::optional<T>>([state](Completion<std::optional<T>> done) {
            if (!state)
                done.resolve(std::optional<T>());
            else
                state->take(std::move(done));
        });
    }

    bool isValid() const { return bool(m_state); }

private:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
    void release()
    {
        if (m_state)
            m_state->stop.request_stop();
        m_state.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> m_state;
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> makeChannel();
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> makeChannel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

namespace detail {
template <typename T, typename F>
QCoro::Task<void> runProducer(F producer, Sender<T> sender)
{
    try {
        co_await producer(sender, sender.stopToken());
        sender.finish();
    } catch (...) {
        sender.fail(std::current_exception());
    }
}
} // namespace detail

// Starts `producer(sender, stopToken)` (a coroutine) and returns the consumer's end at once.
// The producer's failure becomes the stream's terminal error.
template <typename T, typename F>
Receiver<T> produce(F producer)
{
    auto [sender, receiver] = makeChannel<T>();
    detach(detail::runProducer<T, F>(std::move(producer), sender));
    return std::move(receiver);
}

// ---------------------------------------------------------------------------------------------
// The task an owner keeps: one run at a time, a stop source, and a finished notification.
class TaskHandle : public QObject {
    Q_OBJECT
public:
    using Body = std::function<QCoro::Task<void>(std::stop_token)>;

    explicit TaskHandle(QObject *parent = nullptr);
    ~TaskHandle() override;

    // Starts `body` unless a run is under way; returns whether it started.
    bool start(Body body);
    // Asks the running body to stop; it ends at its next check.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void finished();

private:
    static QCoro::Task<void> runBody(QPointer<TaskHandle> self, Body body, std::stop_token token, quint64 generation);
    void bodyEnded(quint64 generation);

    bool m_running = false;
    quint64 m_generation = 0;
    std::stop_source m_source;
};

// ---------------------------------------------------------------------------------------------
// For tests and command-line tools: runs the event loop until `task` ends; returns its value or
// rethrows its failure.
namespace detail {
template <typename T>
struct SyncState {
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template <typename T>
QCoro::Task<void> syncBody(QCoro::Task<T> task, SyncState<T> *state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value.emplace();
        } else {
            T v = co_await task;
            state->value.emplace(std::move(v));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}
} // namespace detail

template <typename T>
T syncWait(QCoro::Task<T> task)
{
    detail::SyncState<T> state;
    QEventLoop loop;
    state.loop = &loop;
    auto body = detail::syncBody<T>(std::move(task), &state);
    if (!state.done)
        loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}

// ---- a stream's next item, or a stop ----------------------------------------------------------
namespace detail {
template <typename T>
QCoro::Task<void> forwardNext(CallbackAwaiter<std::optional<T>> pending, Completion<std::optional<T>> done)
{
    try {
        std::optional<T> item = co_await pending;
        done.resolve(std::move(item));
    } catch (...) {
        done.reject(std::current_exception());
    }
}
} // namespace detail

// The stream's next item (nothing at its end, its failure after the last item); throws
// Cancelled as soon as `stop` is requested, even while the producer is silent. A wait
// abandoned that way ends when the stream is dropped or ends.
template <typename T>
QCoro::Task<std::optional<T>> nextOrStop(Receiver<T> &receiver, std::stop_token stop)
{
    throwIfCancelled(stop);
    auto pending = receiver.next();
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    std::function<void(Completion<std::optional<T>>)> start = [&pending, &onStop,
                                                                       stop](Completion<std::optional<T>> done) {
        detach(detail::forwardNext<T>(std::move(pending), done));
        std::function<void()> cancel = [done] { done.reject(std::make_exception_ptr(Cancelled())); };
        onStop.emplace(stop, std::move(cancel));
    };
    std::optional<T> item = co_await awaitCallback<std::optional<T>>(std::move(start));
    co_return item;
}

} // namespace Async

#include "Base/Async.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Async {
namespace detail {

void enterWorker()
{
    // Work on the pool yields to the main thread and the threads that compose the window: under
    // a full load (an ingest on every core) the window's composition waited on starved drawing
    // threads. At nice 4 one pass in four still had a wait over 45 ms; at 10 none over 40, and a
    // pass on an idle machine takes as long (the pool still has every core nobody else wants).
    // Threads the work starts inherit the level. The level stays with the pool thread (an
    // unprivileged thread may not raise its priority again), so Qt's own painting work on these
    // threads runs at it too: it competes with our work as before, no longer with the main thread.
    thread_local bool yielding = false;
    if (!yielding) {
        yielding = true;
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    }
}

} // namespace detail

QThreadPool *workers()
{
    // Twice the cores, so that work keeping every core busy (an ingest pass) still leaves threads
    // for a screen's read. Left at the end rather than destroyed: a worker still inside a library
    // call must not hold the process's end.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, 2 * QThread::idealThreadCount()));
        return made;
    }();
    return pool;
}

namespace detail {

QObject *threadContext()
{
    if (auto *app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
        return app;
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

void post(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace detail

QCoro::Task<void> sleep(std::chrono::milliseconds duration, std::stop_token token)
{
    throwIfCancelled(token);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    std::function<void(Completion<void>)> start = [&](Completion<void> done) {
        QObject::connect(&timer, &QTimer::timeout, [done] { done.resolve(); });
        onStop.emplace(token, std::function<void()>([done] { done.reject(std::make_exception_ptr(Cancelled())); }));
        timer.start(std::max(duration, std::chrono::milliseconds(0)));
    };
    co_await awaitCallback<void>(std::move(start));
}

TaskHandle::TaskHandle(QObject *parent) : QObject(parent) {}

TaskHandle::~TaskHandle()
{
    m_source.request_stop();
}

bool TaskHandle::start(Body body)
{
    if (m_running)
        return false;
    m_running = true;
    m_source = std::stop_source();
    const quint64 generation = ++m_generation;
    detach(runBody(QPointer<TaskHandle>(this), std::move(body), m_source.get_token(), generation));
    return true;
}

void TaskHandle::cancel()
{
    m_source.request_stop();
}

QCoro::Task<void> TaskHandle::runBody(QPointer<TaskHandle> self, Body body, std::stop_token token, quint64 generation)
{
    try {
        co_await body(token);
    } catch (...) {
        // The body reports its own failures in its model; a cancellation ends it quietly.
    }
    if (self)
        self->bodyEnded(generation);
}

void TaskHandle::bodyEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_running = false;
    emit finished();
}

} // namespace Async

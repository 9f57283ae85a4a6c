#include "Platform/ReadingBudget.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <utility>

ReadingBudget::Share::Share(Share &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

ReadingBudget::Share &ReadingBudget::Share::operator=(Share &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

ReadingBudget::Share::~Share()
{
    giveBack();
}

void ReadingBudget::Share::giveBack()
{
    if (m_budget)
        m_budget->give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

ReadingBudget::ReadingBudget(qint64 capacity) : m_capacity(capacity) {}

template <typename T>
T ReadingBudget::locked(const T &value) const
{
    std::lock_guard guard(m_lock);
    return value;
}

ReadingBudget::Share ReadingBudget::take(qint64 bytes)
{
    bytes = std::max<qint64>(0, bytes);
    // A reading on the main thread (a document shown on its own) is counted but never kept
    // waiting: the window must not stop for a pass's readings.
    const QCoreApplication *application = QCoreApplication::instance();
    const bool mayWait = !application || QThread::currentThread() != application->thread();
    std::unique_lock guard(m_lock);
    ++m_waiting;
    m_returned.wait(guard, [&] { return !mayWait || m_held == 0 || m_held + bytes <= m_capacity; });
    --m_waiting;
    m_held += bytes;
    m_mostHeld = std::max(m_mostHeld, m_held);
    m_mostShares = std::max(m_mostShares, ++m_shares);
    return Share(this, bytes);
}

void ReadingBudget::give(qint64 bytes)
{
    {
        std::lock_guard guard(m_lock);
        m_held -= bytes;
        --m_shares;
    }
    m_returned.notify_all();
}

qint64 ReadingBudget::capacity() const
{
    std::lock_guard guard(m_lock);
    return m_capacity;
}

void ReadingBudget::setCapacity(qint64 capacity)
{
    {
        std::lock_guard guard(m_lock);
        m_capacity = capacity;
    }
    m_returned.notify_all();
}

qint64 ReadingBudget::held() const
{
    return locked(m_held);
}

qint64 ReadingBudget::mostHeld() const
{
    return locked(m_mostHeld);
}

void ReadingBudget::resetMostHeld()
{
    std::lock_guard guard(m_lock);
    m_mostHeld = m_held;
    m_mostShares = m_shares;
}

int ReadingBudget::mostShares() const
{
    return locked(m_mostShares);
}

int ReadingBudget::waiting() const
{
    return locked(m_waiting);
}

ReadingBudget &ReadingBudget::documents()
{
    // With the recognition budget and what a pass holds besides its readings (passages waiting
    // to be stored, the embedding model), a pass stays within a gigabyte above its start.
    static ReadingBudget budget(512 * MiB);
    return budget;
}

ReadingBudget &ReadingBudget::recognition()
{
    static ReadingBudget budget(256 * MiB);
    return budget;
}

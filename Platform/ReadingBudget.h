#pragma once

// The memory the document readers of this process may hold at once. A reader takes a share of a
// budget for the most it expects to hold, before it reads, and gives it back when it is done;
// a share that does not fit waits until enough has been given back, so readings of large files
// running on many workers wait for one another instead of adding up. A share larger than the
// whole budget is given once nothing else is held, so every reading ends.

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

class ReadingBudget {
public:
    // A share taken from a budget; given back when it goes.
    class Share {
    public:
        Share() = default;
        Share(Share &&other) noexcept;
        Share &operator=(Share &&other) noexcept;
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;
        ~Share();
        qint64 bytes() const { return m_bytes; }

    private:
        friend class ReadingBudget;
        Share(ReadingBudget *budget, qint64 bytes) : m_budget(budget), m_bytes(bytes) {}
        void giveBack();
        ReadingBudget *m_budget = nullptr;
        qint64 m_bytes = 0;
    };

    explicit ReadingBudget(qint64 capacity);
    ReadingBudget(const ReadingBudget &) = delete;
    ReadingBudget &operator=(const ReadingBudget &) = delete;

    // Waits until `bytes` fit beside what is held (or nothing is held) and takes them. Blocks on
    // a worker thread; never call it while holding another share of the same budget. On the
    // application's main thread it takes them at once, without waiting.
    Share take(qint64 bytes);

    qint64 capacity() const;
    // Changes the capacity; shares already given stay. For tests and measurements.
    void setCapacity(qint64 capacity);
    qint64 held() const;
    // The most bytes and the most shares held at once since the last resetMostHeld(), and how
    // many takers wait now.
    qint64 mostHeld() const;
    int mostShares() const;
    void resetMostHeld();
    int waiting() const;

    // The budget of whole documents: every reader takes its share of it for the file it reads.
    static ReadingBudget &documents();
    // The budget of text recognition: each PDF page drawn for it, and each picture, takes its
    // share while it is drawn and recognised. Recognition runs inside the reading of a document,
    // so it has a budget of its own, and a holder of a share of it waits for nothing else.
    static ReadingBudget &recognition();

    static constexpr qint64 MiB = 1024 * 1024;

private:
    void give(qint64 bytes);
    // A field read under the lock.
    template <typename T>
    T locked(const T &value) const;

    mutable std::mutex m_lock;
    std::condition_variable m_returned;
    qint64 m_capacity;
    qint64 m_held = 0;
    qint64 m_mostHeld = 0;
    int m_shares = 0;
    int m_mostShares = 0;
    int m_waiting = 0;
};

#pragma once

// Holds a database's write lock from another connection, on a thread of its own, until released,
// as a long write of another process would: a writer of the database waits for it meanwhile.
//
//     HeldWriteLock held(path); ... held.release();

#include "Base/Database.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString &path)
    {
        m_thread = std::thread([this, path] {
            Db::Database::Options options;
            options.writeAheadLog = true;
            options.create = false;
            auto database = Db::Database::open(path, options);
            database->write([this](Db::Connection &db) {
                db.executeScript("INSERT INTO meta(key, value) VALUES ('held', 'yes') "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
                std::unique_lock lock(m_mutex);
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
            });
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;
    ~HeldWriteLock() { release(); }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::thread m_thread;
};

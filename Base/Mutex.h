#pragma once

#include <mutex>
#include <utility>

// One value behind a lock. Users lock `lock`, read or replace `value`, and unlock; `withLock`
// does the three for a piece of work.
template <typename T>
struct Mutex {
    T value{};
    std::mutex lock;

    template <typename Work>
    auto withLock(Work &&work)
    {
        std::lock_guard guard(lock);
        return std::forward<Work>(work)(value);
    }
};

#pragma once

// Answers for the recording fake service in the batch phase tests. Handlers are plain lambdas that
// record what they were given and return one of these tasks, so no coroutine holds a capture.

#include "Base/Async.h"

#include <QCoroTask>

#include <chrono>
#include <exception>

namespace PhaseHelpers {

// The value, after a real suspension (as a network reply would come).
template <typename T>
QCoro::Task<T> answer(T value)
{
    co_await Async::sleep(std::chrono::milliseconds(1));
    co_return value;
}

inline QCoro::Task<void> answerVoid()
{
    co_await Async::sleep(std::chrono::milliseconds(1));
}

// The failure, after a real suspension.
template <typename T>
QCoro::Task<T> failWith(std::exception_ptr error)
{
    co_await Async::sleep(std::chrono::milliseconds(1));
    std::rethrow_exception(error);
}

} // namespace PhaseHelpers

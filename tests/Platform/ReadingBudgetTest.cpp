// The memory budget the document readers share: a share that does not fit waits until enough is
// given back, and one larger than the whole budget is given once nothing else is held.

#include "Platform/ReadingBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Waits (yielding) until `condition` holds: the other thread's state, not a delay.
template <typename Condition>
void waitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(ReadingBudget, AShareThatDoesNotFitWaitsUntilEnoughIsGivenBack)
{
    ReadingBudget budget(100);
    std::optional<ReadingBudget::Share> first = budget.take(60);
    ReadingBudget::Share small = budget.take(40); // fits beside it
    EXPECT_EQ(budget.held(), 100);

    std::atomic<bool> taken = false;
    std::thread second([&] {
        const ReadingBudget::Share share = budget.take(50);
        taken = true;
        EXPECT_LE(budget.held(), 100);
    });
    waitUntil([&] { return budget.waiting() == 1; });
    EXPECT_FALSE(taken);
    EXPECT_EQ(budget.held(), 100);
    first.reset();
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.mostHeld(), 100);
    EXPECT_EQ(budget.mostShares(), 2);
    EXPECT_EQ(budget.held(), 40);
}

TEST(ReadingBudget, AShareLargerThanTheWholeIsGivenWhenNothingElseIsHeld)
{
    ReadingBudget budget(100);
    std::optional<ReadingBudget::Share> held = budget.take(10);
    std::atomic<bool> taken = false;
    std::thread large([&] {
        const ReadingBudget::Share share = budget.take(500);
        taken = true;
        EXPECT_EQ(budget.held(), 500);
    });
    waitUntil([&] { return budget.waiting() == 1; });
    EXPECT_FALSE(taken);
    held.reset();
    large.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.held(), 0);
    EXPECT_EQ(budget.mostShares(), 1);
}

TEST(ReadingBudget, AMovedShareIsGivenBackOnce)
{
    ReadingBudget budget(100);
    {
        ReadingBudget::Share share = budget.take(30);
        ReadingBudget::Share moved = std::move(share);
        EXPECT_EQ(moved.bytes(), 30);
        share = budget.take(20);
        EXPECT_EQ(budget.held(), 50);
    }
    EXPECT_EQ(budget.held(), 0);
}

} // namespace

// The share phase.

#include "VeskCore/Batch.h"

// Runs when the run list holds share. `runList` decides the copy shared: the redacted one (by the
// batch's `shareSource`) only when the same run redacts.
//
// What it is to do: for each item whose share state is queued (`pendingIDs({share})`, taken
// once), one after another: store the chosen copy with `storeDocument`, create its link with
// `createShare` and record the link in the item's share state, found again by id after each call.
// Nothing here is retried.
QCoro::Task<void> Batch::shareQueued(std::vector<Operation> runList)
{
    co_return;
}

// The personal-data detection phase.

#include "VeskCore/Batch.h"

// Runs when the run list holds piiDetect.
//
// What it is to do: `runInGroups` with {piiDetect}, groups of 10, every item, and as request a
// call of `detectPii` with `uploads(ids)` of the ids whose items still exist and `piiOptions()`;
// the i-th result of the reply belongs to the i-th file sent and becomes that item's piiDetect
// state (done with the entities and the number of faces, or an error).
QCoro::Task<void> Batch::detectPersonalData()
{
    co_return;
}

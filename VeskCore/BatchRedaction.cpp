// The redaction phase, with the video path.

#include "VeskCore/Batch.h"

// Runs when the run list holds piiRedact.
//
// What it is to do: first the videos whose redaction is queued (`queuedVideoItems({piiRedact})`),
// one at a time through a cloud job, each to its end; then every other file through
// `runInGroups` with {piiRedact}, groups of 10, the condition that the file is not a video, and a
// request that calls `redact` with `uploads(ids)` and `piiOptions()` and writes each returned copy
// into `outputs()` under a free name.
QCoro::Task<void> Batch::redactQueued()
{
    co_return;
}

// The analysis phase: extract, chunk, summarise and chat.

#include "VeskCore/Batch.h"

// Runs when the run list holds extract, chunk, summarise or chat. `runList` is the run's
// operations in their fixed order; the phase works on those of them that need a document's text.
//
// What it is to do: write the results of items that already hold kept text (`extracted`) without
// a request; send the other items' files through `runInGroups` (10 per group, 3 when the language
// model works on them) with `extractDocuments`, keeping each item's text on the way; and send the
// model work on kept text (summaries, chunk contexts) through a second `runInGroups` with
// `extractTexts`. Each request finds its items again by id after its call.
QCoro::Task<void> Batch::analyse(std::vector<Operation> runList)
{
    co_return;
}

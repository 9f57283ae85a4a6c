#pragma once

// A stage of name masking: what each run of words in a name's position is. A run is a person
// unless something positive says it is not: a word used as a word (the text also writes it in
// small letters, or it opens a sentence and is no given name, or it is an ordinary word and no
// name of the lexicon), a place (the gazetteer, WordNet, the tagger's own reading), an
// organisation, a program or a product, a month or a day, an acronym in capitals. A title, a
// kinship word or a greeting before it makes it a person whatever it is. Any thread.

#include "Platform/Masking/MaskingText.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/NameTagger.h"

#include <QList>

namespace NameMasking {

class NameWords;

// word: used as a word; noun: a noun of a German text; thing: a name after an article ("the
// Calder") or before a common noun ("Warburtons bread"); the others name what the run is.
// header: a cell of a table's header row.
enum class Reading { person, word, noun, thing, place, organisation, product, calendar, acronym, header };

// `tagged`: the tagger's own name tokens of the text, in text order.
QList<Reading> readRuns(const MaskingText &text, const NameWords &words, const QList<NameRun> &runs,
                        const QList<NameTagger::Token> &tagged);

} // namespace NameMasking

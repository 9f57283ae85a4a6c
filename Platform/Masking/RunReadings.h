#pragma once

// A stage of name masking: what each run of words in a name's position is. One reading per run
// weighs what says person (a given name of the lexicon and names after it, a surname, a title or a
// kinship word before it, a person's verb beside it, a post-nominal after it, a team sheet's
// number, "Thanks to …,", the tagger's own reading) against what says safe (a legal form, a word of
// the lists of firms', institutions' and products' words, a place's context, a title of a work,
// a common noun of the paragraph's language at the head of the name, the same word in small
// letters elsewhere, the tagger's firm), and the stronger wins; a hand list never outweighs the
// name lexicon alone. Where neither side speaks, the run's words decide: a word used as a word, a
// month, a day or a feast, an acronym, a heading, a table's header or a word before the number
// it names is safe; a name-like run is a person. Linear in the text. Any thread.

#include "Platform/Masking/MaskingText.h"
#include "Platform/Masking/NameRuns.h"
#include "Platform/NameTagger.h"

#include <QList>

namespace NameMasking {

class NameWords;

// word: used as a word; noun: a noun of a German text; thing: a name after an article ("the
// Calder") or before a common noun ("Warburtons bread"); the others name what the run is.
// header: a cell of a table's header row; heading: words in capitals with words of the language
// among them and no given name ("COUNTY COURT AT BRISTOL", "DER ZERBROCHNE KRUG").
enum class Reading { person, word, noun, thing, place, organisation, product, calendar, acronym, header, heading };

// `tagged`: the tagger's own name tokens of the text, in text order.
QList<Reading> readRuns(const MaskingText &text, const NameWords &words, const QList<NameRun> &runs,
                        const QList<NameTagger::Token> &tagged);

} // namespace NameMasking

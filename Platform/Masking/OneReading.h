#pragma once

// A stage of name masking: one reading per document. A word that is part of a person masked
// anywhere in the text is masked at each of its occurrences: in any case, before a possessive,
// after "@" or after an initial ("Imogen Trevelyan" … "Trevelyan", "@imogen", "I. Trevelyan").
// A name that is also a word ("Will", "Grace") is masked again only where it stands as a name:
// capitalised inside a sentence, or at a sentence's start where the text never writes it small, in
// capitals, or small where a person stands ("ask juniper about it"). A handle made of masked names
// is masked whole ("@imogen.trevelyan", "@itrevelyan"). Linear in the text. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>

namespace NameMasking {

class NameWords;

// The further occurrences of the words of `people`, as ranges of single words.
QList<Range> otherMentions(const MaskingText &text, const NameWords &words, const QList<Range> &people);

} // namespace NameMasking

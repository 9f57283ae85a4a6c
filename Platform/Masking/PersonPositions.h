#pragma once

// A stage of name masking: the names that their form or their place gives away, whatever their
// case. Surname-first forms ("QUENNELL T" and "Marsh, Juniper" lines of a list), family-name-first
// names with a hyphenated given name ("Yeom Tae-gyun"), @handles made of names of the lexicon
// ("@juniper.quennell", "@juniperquennell"), and given names written small where a person stands ("at
// juniper's", "ask juniper about it", "went with juniper to"). Each reader looks only where its shape can
// be (a capital letter after a word in capitals, a comma, a hyphen, an "@", a cue word), in one
// pass. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>
#include <QStringList>

namespace NameMasking {

class NameWords;

QList<Range> positionedPeople(const MaskingText &text, const NameWords &words);

// Whether the small-letter unit stands where a person does: after "at", "to" or "from" with a
// possessive ("at juniper's"), or after a verb of dealing with someone or "with" and before the end of
// the clause ("ask juniper about it", "with juniper to the market"). `withToo`: "with" counts.
bool smallPersonPosition(const MaskingText &text, qsizetype unit, bool withToo);

// A verb of dealing with someone that a person's name follows: "ask", "told", "rang", "cc".
bool dealingVerb(const QString &lower);

// The @handles of the text: the range of each handle's name after its "@" (not an e-mail
// address's domain), with its parts in small letters ("juniper.quennell" gives "juniper",
// "quennell"; "hq92" gives "hq").
struct Handle {
    Range range;
    QString letters; // the handle's letters alone, in small letters
    QStringList parts;
};
QList<Handle> handles(const QString &text);

} // namespace NameMasking

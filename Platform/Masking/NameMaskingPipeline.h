#pragma once

// The people a masker hides in a text, erring towards hiding: the stages of name masking run in
// order. (1) nameRuns: the runs of words in a name's position; (2) readRuns: each is read once, by
// weighing what says person against what says safe (a word used as a word, a place, an
// organisation, a product, a month); the tagger's own people, less the greetings, pronouns and
// post-nominals it took in, join them unless the run reads as a firm, a place, a product or a date;
// (3) structuredPeople: the people of rows, speakers, fields and blocks; (4) otherMentions: every
// other mention of their words, but before a street's word ("… Road"). Linear in the text. Any thread.

#include "Platform/NameTagger.h"

#include <QList>
#include <QString>

class LanguageTagger;

namespace NameMasking {

// The people's names of `text`, in text order, each tagged personalName; ranges do not overlap.
QList<NameTagger::Token> maskedPeople(const LanguageTagger &tagger, const QString &text);

} // namespace NameMasking

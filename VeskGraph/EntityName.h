#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rules by which the knowledge graph decides that names denote the same thing: the key an
// entity is stored under, the day a date names, and the likeness test behind merge proposals.
namespace EntityName {

// The title words left out at the start of a name: mr, mrs, ms, miss, dr, prof, sir, dame, the.
const QSet<QString> &titleWords();
// The company suffixes left out at the end of an organisation's name ("ltd", "inc", "gmbh", ...).
const QSet<QString> &companySuffixes();

// The stored key of a name of kind `type` (possibly empty): a "Date" that names a day gives that
// day (a day and month without a year only with `yearIfMissing`); otherwise the folded words
// without leading titles (and, for an "Organization", without company suffixes; for a topic,
// "Topic", "Concept", "Subject" or "Theme", each word in the singular).
QString normalize(const QString &name, const QString &type, std::optional<int> yearIfMissing = std::nullopt);

// Whether the kind is one of the topic kinds: "Topic", "Concept", "Subject", "Theme".
bool topicKind(const QString &type);

// An English plural reduced by its spelling alone ("sockets" → "socket", "libraries" → "library",
// "classes" → "class"); other words unchanged ("status", "analysis", "class", "été").
QString singular(const QString &word);

// The first date in the text as "yyyy-MM-dd", or nothing: also nothing when that date is a day
// and month without a year and no `yearIfMissing` is given.
std::optional<QString> isoDay(const QString &text, std::optional<int> yearIfMissing = std::nullopt);

// Whether two normalised names of one kind should be proposed for merging. Only names whose
// likeness keys meet (see below) can be alike; among those, a person's name that is the leading or
// trailing words of the other (or the other without its middle names) is alike, and so is an
// organisation's or a place's name that starts the other; people, organisations and places whose
// names are spelt almost the same (Jaro-Winkler of at least 0.9, five or more characters, as many
// words, the same first or last word and the other within one character of its length; for people, each word spelt almost as the other's, within one character of its length,
// and not the other's with an "s" added, as "robert" and "roberts") are alike;
// other kinds (topics) are alike only when their words are the same words in another number or
// spelling. Names that carry different numbers are never alike, nor are dates and amounts.
// (The store proposes a person's lone first name or surname only with its one full name.)
bool likelySame(const QString &a, const QString &b, const QString &type);
// `likelySame` for two names whose likeness keys are known to meet (one was found among the
// other's candidates): the same answer, without working the keys out again.
bool likelySameMeeting(const QString &a, const QString &b, const QString &type);

// The keys that decide which stored names of a kind a new name is compared with. A name is stored
// under its `likenessKeys` and looks for names stored under its `likenessLookups`; two names can be
// alike only when one's lookups meet the other's keys. For people, organisations and places, keys
// are the whole name ("n:"); for several words, the first word with the last word's first two
// characters and length ("fl:") and the last word with the first word's first two characters and
// length ("lf:"); for one word, its first four characters and length ("s:"); a person's name is
// also keyed by its first and last words ("fm:"). Lookups are the keys, the same with the length one
// longer and one shorter, and the whole-name keys of every leading and trailing run of the name's
// words. A topic's one key is the first two letters of each of its words ("t:"). Dates and amounts
// have none. Each key is narrow, so a store that looks up its candidates meets few names however
// many it holds.
QStringList likenessKeys(const QString &normalized, const QString &type);
QStringList likenessLookups(const QString &normalized, const QString &type);
// The lookups of a name that are whole-name keys of its leading and trailing runs of words. All
// other lookups are symmetric: when one of a name's meets another's keys, one of the other's meets
// its keys too. An index need keep only these for names to find the names their lookups meet.
QStringList likenessPartLookups(const QString &normalized, const QString &type);

// Jaro-Winkler similarity over user-perceived characters, from 0 to 1.
double jaroWinkler(const QString &a, const QString &b);

// Case, diacritic and width folding, independent of the locale.
QString fold(const QString &text);

} // namespace EntityName

#pragma once

// A stage of name masking: the people that records name in their fields, and the labels and keys
// of those fields, which stay in clear. iCalendar properties and parameters ("ORGANIZER;CN=…",
// "ATTENDEE;…;CN=…", folded lines), vCard fields with their ";" parts ("FN:", "N:family;given;;;",
// "NICKNAME:"), JSON values and YAML values under keys that name a person ("author", "maintainers",
// "name" inside an "owner" object or under an "authors" list). Each reader runs only where the text
// can hold its shape and reads it in one pass. Any thread.

#include "Platform/Masking/MaskingText.h"

#include <QList>

#include <utility>

namespace NameMasking {

class NameWords;

struct RecordReading {
    QList<Range> people; // the words of the names the records give
    QList<Range> labels; // the labels and keys of the fields read: no person's range may cover them
};

RecordReading readRecords(const MaskingText &text, const NameWords &words);

// `people` less every part a label covers, each piece a label cut trimmed of what is no letter at
// its ends; in text order.
QList<Range> outsideLabels(const QString &text, QList<Range> people, QList<Range> labels);

// Whether the lower-cased key of a record or label of a field names a person: the people's fields
// of forms, the keys of software records ("maintainer", "assignee", "reviewers") and every
// "…-by" of a trailer or a form ("signed-off-by", "co-authored-by", "approved by").
bool personKey(const QString &lowerKey);

// The shape of a unit's letters whatever stands around them: "Quilla" in "Owner:Quilla" is
// capitalised, though glued to its label it reads as code; other for digits or a code word.
Shape letterShape(const Unit &unit);

// Words that fill a person's field or a speaker's place without naming anyone ("unassigned",
// "admin", "bot").
bool fillerName(const QString &lower);

// Whether a unit of a name is one of its masked words: no title, kinship word, function word,
// particle, possessive or single letter.
bool maskedNameWord(const Unit &unit, const NameWords &words);

// The units [first, last) that lie inside [start, end) of the text.
std::pair<qsizetype, qsizetype> unitsWithin(const MaskingText &text, qsizetype start, qsizetype end);

} // namespace NameMasking

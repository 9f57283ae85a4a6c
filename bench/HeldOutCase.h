#pragma once

// One text of a held-out masking set, with what a careful reader masks and keeps in it. Each string
// is spelled exactly as in the text and counts at each of its occurrences as a whole word, the
// longest string of a list first. Every other word of the text is an ordinary word that the masked
// text must still hold.

#include <initializer_list>

namespace HeldOut {

struct Case {
    const char *genre;
    const char *language; // "en", "de", "fr", "es", "nl", "it", "pl", "pt"
    int persons;          // distinct people named in the text
    const char *text;
    std::initializer_list<const char *> people;        // every mention of a person
    std::initializer_list<const char *> keep;          // what a careful reader keeps
    std::initializer_list<const char *> lines;         // numbered lines to keep whole at the names level
    std::initializer_list<const char *> detailsMasked; // contact, account and identity details
    std::initializer_list<const char *> numbersKept;   // prices, quantities, dates, times, references
};

} // namespace HeldOut

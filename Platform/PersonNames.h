#pragma once

#include <QStringView>

// The name lexicon: tens of thousands of given names and surnames of many languages, built into
// the program from the npm packages @faker-js/faker (its locales' name lists) and
// @cspell/dict-people-names. Read once on first use; safe from any thread.
namespace PersonNames {

// Whether the lower-cased word is a given name of the lexicon, with or without its accents
// ("jürgen", "jurgen"; "søren", "soren"; "weiß", "weiss").
bool given(QStringView lowerWord);
// Whether it is a surname, or a name the lexicon does not place as given or family name.
bool surname(QStringView lowerWord);
// Whether it is any name of the lexicon.
bool known(QStringView lowerWord);

} // namespace PersonNames

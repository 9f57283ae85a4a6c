#pragma once

#include <QString>
#include <QStringView>

// The plain spelling of a word or a name, as the name lexicon and the place gazetteer are looked
// up by: lower-cased, accents and other marks dropped, and the letters that carry no separable mark
// written as their plain letters ("Jürgen" → "jurgen", "Weiß" → "weiss", "Søren" → "soren",
// "Łódź" → "lodz", "Æsa" → "aesa"). Pure; any thread.
QString plainSpelling(QStringView text);

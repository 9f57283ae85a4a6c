#pragma once

#include <QStringView>

// The place gazetteer: names of countries, regions, towns and cities of many languages, built into
// the program from a maintained gazetteer package. Read once on first use; safe from any thread.
namespace PlaceNames {

// Whether `name` (one word or several, as written in a text) names a place of the gazetteer,
// ignoring case and accents.
bool contains(QStringView name);

} // namespace PlaceNames

#pragma once

#include <QStringView>

// The place gazetteer: names of countries in many languages, their capitals, first- and
// second-level regions, and every town of 1000 people or more (GeoNames), built into the program
// from maintained gazetteer packages. Read once on first use; safe from any thread.
//
// Many towns share their name with people ("Chester", "Florence", "Houston", "Jordan"): a reader
// that keeps a gazetteer word unmasked would keep those people too. So the gazetteer has two
// readings. `contains` leaves out a one-word place name that is also a common given name or
// surname (a town's name on the name list of any language; a country's, a region's or a capital's
// on those of three languages or more, so that "France", "London" and "Kenya" stay places);
// `containsAny` answers for every place.
namespace PlaceNames {

// Whether `name` (one word or several, as written in a text) names a place of the gazetteer that
// is not also a common name of people, ignoring case, accents, and dashes against spaces
// ("Saint-Étienne", "saint etienne").
bool contains(QStringView name);

// Whether `name` names any place of the gazetteer, also one that is a common name of people too
// ("Chester", "Paris", "Victoria").
bool containsAny(QStringView name);

} // namespace PlaceNames

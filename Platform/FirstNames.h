#pragma once

#include <QStringView>

// Common given names (English-speaking countries and Europe), the strongest single hint that a
// capitalised run of words names a person.
namespace FirstNames {

// Whether the lower-cased word is a common given name, with or without its accents ("raphaël").
bool contains(QStringView lowerWord);

} // namespace FirstNames

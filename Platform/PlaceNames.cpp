#include "Platform/PlaceNames.h"

namespace PlaceNames {

// Until the gazetteer is built in, no word is known as a place.
bool contains(QStringView) { return false; }

} // namespace PlaceNames

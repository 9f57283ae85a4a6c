#pragma once

// Stand-in until the sealed set's part is written.

#include "HeldOutCase.h"

namespace MaskerSealedSet {

inline const HeldOut::Case partA[] = {
    {"stand-in", "en", 0, "", {}, {}, {}, {}, {}},
};

} // namespace MaskerSealedSet

#pragma once

#include <string_view>

namespace stlutils
{

// Natural order of two texts: true when a sorts before b. Equal leading characters are
// skipped; at the first difference two digits compare their whole runs of digits as numbers
// (a run beyond a signed 64-bit number is logged in "common" and counts as the largest value),
// anything else compares the two characters as bytes; a prefix of the other text sorts first.
bool NaturalCompare(std::string_view a, std::string_view b);

} // namespace stlutils

#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::MappingTools
{

class PotardMappingHolder;

// The decimals a value is shown with when no precision is set: more for small magnitudes.
int32_t PrecisionForMagnitude(double value);

// The text of a mapped value with the given number of decimals, rounded half away from zero.
// A precision of -1 picks the decimals from the value's magnitude; results too small to
// tell from zero in single precision print as zero (never "-0").
std::string FormatValueText(double value, int32_t precision);

// The text of a value of the holder: its display precision, or its fine precision when the
// fine digits of the value are not zero.
std::string FormatHolderValueText(const PotardMappingHolder& holder, float value);

} // namespace Tarvel::MappingTools

#pragma once

#include <string>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

// The mapping a slider takes when its description gives a range but no mapping name.
// Any thread; every call returns the same object.
const std::string& DefaultMappingName();

// The fine part of a value that rounding it at the holder's display precision would drop
// (see PotardMappingHolder::GetFinePrecisionDelta): sliders keep it across coarse steps.
float RoundingRemainder(const MappingTools::PotardMappingHolder& holder, float value);

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The easing curves by name, for animated layouts: "Linear", "InQuad" ... "BounceEaseInOut".

#include <cstdint>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

// The index of the name in the list of 31 curves (exact comparison); 0, "Linear", for a name
// that is not in the list.
int32_t ParseEasingType(std::string_view name);

// The eased value of t in 0 ... 1; an unknown type is linear.
float EvaluateEasing(float t, int32_t type);

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The easing curves by name, for animated layouts and tabbed groups: "Linear", "InQuad" ...
// "BounceEaseInOut". Stateless; single-precision arithmetic throughout.

#include <cstdint>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

// 0 ("Linear") to 30 ("BounceEaseInOut"), in the order of the names.
using EasingType = int32_t;

// The number of the name (exact comparison); 0, "Linear", for any other text.
EasingType ParseEasingType(std::string_view name);

// The curve at progress p, unclamped; a type outside 1..30 gives p.
float EvaluateEasing(float p, EasingType type);

} // namespace Tarvel::JuceTarvelLib

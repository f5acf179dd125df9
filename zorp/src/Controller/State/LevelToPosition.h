#pragma once

#include <algorithm>

namespace Tarvel::Baltaro
{

// The normalised position (0 to 1) of a level within lo..hi, clamped; lo < hi.
inline float LevelToPosition(float level, float lo, float hi)
{
    return std::clamp((level - lo) / (hi - lo), 0.0f, 1.0f);
}

} // namespace Tarvel::Baltaro

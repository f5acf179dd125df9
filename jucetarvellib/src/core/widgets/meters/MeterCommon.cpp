/*
 * Maps linear levels to bar positions through straight pieces in log10, and milliseconds to
 * clamped tick counts; neither function keeps state.
 */
#include "core/widgets/meters/MeterCommon.h"

#include <cmath>
#include <limits>

namespace Tarvel::JuceTarvelLib
{

float ToPpmPosition(float level)
{
    const float x = level;
    if (!(x > 0.00031622776f))
        return 0.0f;
    // Neighbouring pieces meet at their limits: at 0.1 the log is -1, and both 0.5 * -1 + 1 and
    // 0.4 * -1 + 0.9 give 0.5.
    const float l = std::log10(x);
    if (x > 0.1f)
        return 0.5f * l + 1.0f;
    if (x > 0.031622775f)
        return 0.4f * l + 0.9f;
    if (x > 0.01f)
        return 0.3f * l + 0.75f;
    if (x > 0.0031622776f)
        return 0.15f * l + 0.45f;
    if (x > 0.001f)
        return 0.05f * l + 0.2f;
    return 0.1f * l + 0.35f;
}

int32_t MillisecondsToTicks(double milliseconds)
{
    const double ticks = milliseconds * 0.025;
    if (std::isnan(ticks))
        return 0;
    // The limits are tested before the cast because casting an out-of-range double to an integer
    // is undefined.
    if (ticks >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (ticks <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ticks);
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Maps a position on the axis to a value by raising 10 to the interpolated decade, then limits the
 * result.
 */
#include "rest/widgets/axes/LogAxis.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

float LogAxis::NormalizedToValue(float x) const
{
    if (std::isnan(x) || x < 0.0f)
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    // With offset 1 and span 2, x = 0.5 gives 10^2 = 100.
    const float y = std::pow(10.0f, x * span + offset);
    if (std::isnan(y) || y < minValue)
        return minValue;
    if (y > maxValue)
        return maxValue;
    return y;
}

} // namespace Tarvel::JuceTarvelLib

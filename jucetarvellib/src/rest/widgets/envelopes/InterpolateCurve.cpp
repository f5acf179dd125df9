/*
 * Evaluates one bent segment at x with a normalised exponential, after separate branches for
 * zero-width, straight and extremely bent segments have kept divisions by zero and overflow out of
 * it.
 */
#include "rest/widgets/envelopes/InterpolateCurve.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

float InterpolateCurve(float x1, float y1, float x2, float y2, float x, float curvature)
{
    // A vertical step has no single value at its x, so the midpoint is used.
    if (x1 == x2)
        return (y1 + y2) / 2.0f;
    const float low = std::min(y1, y2);
    const float high = std::max(y1, y2);
    float y;
    if (curvature == 0.0f)
        y = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
    else if (curvature >= 1000.0f)
        return y1;
    else if (curvature <= -1000.0f)
        return y2;
    else if (curvature < 0.0f)
        y = y1 + (y2 - y1) * std::expm1(curvature * ((x - x1) / (x2 - x1))) / std::expm1(curvature);
    else
        // The mirrored form keeps expm1 on a negative argument, where it stays precise.
        y = y2 + (y1 - y2) * std::expm1(-curvature * ((x2 - x) / (x2 - x1))) / std::expm1(-curvature);
    // A NaN would pass through std::clamp unchanged, so an end value replaces it first.
    if (std::isnan(y))
        return curvature > 0.0f ? y1 : y2;
    return std::clamp(y, low, high);
}

} // namespace Tarvel::JuceTarvelLib

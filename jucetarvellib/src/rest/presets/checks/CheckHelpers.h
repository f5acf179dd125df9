#pragma once

// Small helpers of the validation checks. Internal to the checks.

#include <cmath>
#include <cstdio>
#include <string>

namespace Tarvel::JuceTarvelLib::CheckHelpers
{

// Fixed notation with six decimals, as the findings show values ("1.010000").
inline std::string Fixed6(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

// The integer part of scale × value in single precision, within 0 .. limit; NaN counts as 0,
// so a damaged value cannot reach the conversion.
inline int ScaledIndex(float scale, float value, int limit)
{
    float scaled = std::trunc(scale * value);
    if (std::isnan(scaled))
        scaled = 0.0f;
    return static_cast<int>(std::fmax(0.0f, std::fmin(scaled, static_cast<float>(limit))));
}

} // namespace Tarvel::JuceTarvelLib::CheckHelpers

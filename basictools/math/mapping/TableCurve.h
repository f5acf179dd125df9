#pragma once

#include <cstddef>

// Piecewise-linear curves through a fixed table of values at evenly spaced positions.
// Callers handle the ends and NaN first, so x and y here lie strictly inside the table.
namespace Tarvel::MappingTools::TableCurve
{

template <std::size_t N>
inline float Interpolate(const float (&table)[N], float x)
{
    const float t = x * static_cast<float>(N - 1);
    std::size_t i = static_cast<std::size_t>(t);
    if (i > N - 2) // rounding at the top end must not read past the table
        i = N - 2;
    const float f = t - static_cast<float>(i);
    return (1.f - f) * table[i] + f * table[i + 1];
}

// step is the table's position spacing, 1 / (N - 1) in single precision.
template <std::size_t N>
inline float Invert(const float (&table)[N], float y, float step)
{
    std::size_t i = 0;
    while (i < N - 2 && !(y <= table[i + 1]))
        ++i;
    return ((y - table[i]) / (table[i + 1] - table[i]) + static_cast<float>(i)) * step;
}

} // namespace Tarvel::MappingTools::TableCurve

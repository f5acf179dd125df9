/*
 * Turns values into display text: the holder supplies one of two precisions, a negative precision
 * is replaced by one chosen from the magnitude, and the value is rounded before it is printed.
 */
#include "ValueFormatting.h"

#include <cmath>
#include <cstdio>

#include "PotardMappingHolder.h"

namespace Tarvel::MappingTools
{

int32_t PrecisionForMagnitude(double value)
{
    const double magnitude = std::fabs(value);
    // Values that three decimals would round to zero get two: 0.0004 shows as 0.00.
    if (magnitude < 0.0005)
        return 2;
    if (magnitude < 1.0)
        return 3;
    if (magnitude < 10.0)
        return 2;
    if (magnitude < 100.0)
        return 1;
    return 0;
}

std::string FormatValueText(double value, int32_t precision)
{
    if (precision < 0)
        precision = PrecisionForMagnitude(value);
    // printf never needs more than this many decimals for a float value.
    if (precision > 60)
        precision = 60;
    const double scale = std::pow(10.0, precision);
    // Rounding first settles ties: 0.125 with two decimals goes through 12.5 and 13 to 0.13, where
    // printf alone can give 0.12.
    double rounded = std::round(value * scale) / scale;
    // For huge values value * scale can overflow to infinity; those are printed unrounded.
    if (!std::isfinite(rounded))
        rounded = value;
    if (std::fabs(rounded) < 1.1920929e-7)
        rounded = 0.0;
    // The longest double needs 309 digits, sign, point, 60 decimals and the final zero, 372
    // characters in all.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, rounded);
    return buffer;
}

std::string FormatHolderValueText(const PotardMappingHolder& holder, float value)
{
    if (holder.GetFinePrecisionDelta(value) != 0.f)
        return FormatValueText(value, holder.precisionFinetune);
    return FormatValueText(value, holder.precision);
}

} // namespace Tarvel::MappingTools

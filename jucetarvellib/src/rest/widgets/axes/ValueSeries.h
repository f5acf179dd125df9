#pragma once

// Evenly spaced series of values between two ends, for frequency axes and band layouts.

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

// Writes values[0 .. count-1] from first towards last: mode 0 with equal differences, mode 1
// with equal ratios in octaves (base 2), any other mode with equal ratios in decades (base
// 10). Single precision throughout; each value is built from the previous one, so rounding
// accumulates. A count of 0 writes nothing. The ratio modes need first and last above 0.
void FillValueSeries(float first, float last, int mode, float* values, uint32_t count);

} // namespace Tarvel::JuceTarvelLib

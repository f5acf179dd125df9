/*
 * Fills an array with a running sum or a running product, so both ends are reached by repeating
 * one step computed up front. The logarithmic modes find that step as a power of the base.
 */
#include "rest/widgets/axes/ValueSeries.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

void FillValueSeries(float first, float last, int mode, float* values, uint32_t count)
{
    if (count == 0 || values == nullptr)
        return;
    if (mode == 0)
    {
        values[0] = first;
        if (count <= 1)
            return;
        const float step = (last - first) / static_cast<float>(count - 1);
        for (uint32_t i = 1; i < count; ++i)
            values[i] = values[i - 1] + step;
        return;
    }
    const bool octaves = mode == 1;
    const float base = octaves ? 2.0f : 10.0f;
    const float lf = octaves ? std::log2(first) : std::log10(first);
    const float ll = octaves ? std::log2(last) : std::log10(last);
    values[0] = std::pow(base, lf);
    if (count <= 1)
        return;
    // From 100 to 800 in octaves with count 4, the ratio is 2^(3/3) = 2, giving 100, 200, 400,
    // 800.
    const float ratio = std::pow(base, (ll - lf) / static_cast<float>(count - 1));
    for (uint32_t i = 1; i < count; ++i)
        values[i] = values[i - 1] * ratio;
}

} // namespace Tarvel::JuceTarvelLib

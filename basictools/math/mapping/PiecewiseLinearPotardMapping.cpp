/*
 * Maps with two straight lines joined at (0.75, a), and inverts them by comparing the value with
 * a.
 */
#include "PiecewiseLinearPotardMapping.h"

#include <cmath>

namespace Tarvel::MappingTools
{

PiecewiseLinearPotardMapping::PiecewiseLinearPotardMapping(float a)
    : m_a(a)
{
}

float PiecewiseLinearPotardMapping::Map(float x) const
{
    const float a = m_a;
    if (x >= 0.75f)
        return (x - 0.75f) * 4.f * (1.f - a) + a;
    // With a = 0.6, x = 0.375 gives 0.375 * 4 / 3 * 0.6 = 0.3, and Unmap returns 0.3 / 0.6 * 0.75
    // = 0.375.
    return x * 1.33333337f * a;
}

float PiecewiseLinearPotardMapping::Unmap(float y) const
{
    const float a = m_a;
    float v;
    if (y >= a)
    {
        const float rest = 1.f - a;
        if (rest != 0.f)
            v = (y - a) / rest * 0.25f + 0.75f;
        else // flat top piece (a = 1): a itself is first reached at three quarters
            v = y > a ? 1.f : 0.75f;
    }
    else
    {
        v = y / a * 0.75f;
    }
    // Map does not clamp, but this direction does; fmaxf drops a NaN operand, so a NaN v ends as
    // 0.
    return fminf(1.f, fmaxf(0.f, v));
}

void PiecewiseLinearPotardMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = PiecewiseLinearPotardMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools

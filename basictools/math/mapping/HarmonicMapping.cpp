/*
 * Maps positions to ratios with two pieces that meet at 1 in the centre, and inverts them by
 * comparing the ratio with 1. The vector version computes both pieces for all four lanes and picks
 * per lane, so its acceptance test lets any input through.
 */
#include "HarmonicMapping.h"

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

HarmonicMapping::HarmonicMapping(float n)
    : m_n(n)
{
}

float HarmonicMapping::Map(float x) const
{
    const float n = m_n;
    // For n = 4, x = 0 gives 1 / 4, x = 0.25 gives 1 / (0.5 * -3 + 4) = 0.4, and x = 1 gives 4.
    if (x < 0.5f)
        return 1.f / (2.f * x * (1.f - n) + n);
    return (2.f * x - 1.f) * (n - 1.f) + 1.f;
}

float HarmonicMapping::Unmap(float y) const
{
    const float n = m_n;
    if (y < 1.f)
        return 0.5f / (1.f - n) * (1.f / y - n);
    return 0.5f / (n - 1.f) * (y - 1.f) + 0.5f;
}

void HarmonicMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    const Float4 n = Splat(m_n);
    MapFourAtATime(
        values, count, [](Float4) { return true; },
        [n](Float4 x) {
            const Float4 twoX = Splat(2.f) * x;
            const Float4 lower = Splat(1.f) / (twoX * (Splat(1.f) - n) + n);
            const Float4 upper = (twoX - Splat(1.f)) * (n - Splat(1.f)) + Splat(1.f);
            return x < Splat(0.5f) ? lower : upper;
        },
        [this](float x) { return HarmonicMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

/*
 * Applies the curve of the base class to the distance from the centre, once upwards and once
 * mirrored downwards. Map and Unmap handle one value; MapBlock does the work of Map on an array in
 * place, four values at a time where possible.
 */
#include "BipolarExpPotardMapping.h"

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

BipolarExpPotardMapping::BipolarExpPotardMapping(float a)
    : ExponentialPotardMapping(a)
{
}

float BipolarExpPotardMapping::Map(float x) const
{
    const float t = 2.f * x;
    // For x = 0.75 and x = 0.25 the curve gets 0.5 both times; the results lie equally far above
    // and below 0.5.
    if (x > 0.5f)
        return (Curve(t - 1.f) + 1.f) * 0.5f;
    return (1.f - Curve(1.f - t)) * 0.5f;
}

float BipolarExpPotardMapping::Unmap(float y) const
{
    const float t = 2.f * y;
    if (y > 0.5f)
        return (InverseCurve(t - 1.f) + 1.f) * 0.5f;
    return (1.f - InverseCurve(1.f - t)) * 0.5f;
}

void BipolarExpPotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    const bool vector = HasVectorCurve();
    const Float4 a = Splat(m_a);
    const Float4 k = Splat(m_k);
    MapFourAtATime(
        values, count, [vector](Float4 x) { return vector && AllInUnitRange(x); },
        [a, k](Float4 x) {
            // Both halves share one exp: u is the distance from the centre in each half.
            const Float4 t = Splat(2.f) * x;
            const Int4 upper = x > Splat(0.5f);
            const Float4 u = upper ? t - Splat(1.f) : Splat(1.f) - t;
            // Must agree with Curve, or blocks and single values would differ.
            const Float4 c = (Exp(u * a) - Splat(1.f)) * k;
            return upper ? (c + Splat(1.f)) * Splat(0.5f) : (Splat(1.f) - c) * Splat(0.5f);
        },
        [this](float x) { return BipolarExpPotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

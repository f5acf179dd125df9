/*
 * Evaluates a two-piece power curve through (c, c), one value at a time or four at a time. Map and
 * Unmap share Shape: each piece maps its side of the centre onto itself, so the same formula with
 * the reciprocal exponent is the inverse. MapBlock restates both pieces in vector form and hands
 * Map to the helper as the scalar alternative.
 */
#include "BipolarVariableCenterInvPowPotardMapping.h"

#include <cmath>

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

BipolarVariableCenterInvPowPotardMapping::BipolarVariableCenterInvPowPotardMapping(float p, float c)
    : InvPolynomialPotardMapping(p)
    , m_c(c)
{
}

float BipolarVariableCenterInvPowPotardMapping::Shape(float x, float p) const
{
    const float c = m_c;
    if (x > c)
        return c + (1.f - c) * (1.f - powf(1.f - (x - c) / (1.f - c), p));
    // With the centre at 0 the lower part is the single point (0, 0); x / c would be 0 / 0.
    if (c == 0.f)
        return 0.f;
    // With c = 0.5 and p = 2, x = 0.25 gives 0.5 * 0.25 = 0.125, and Shape(0.125, 0.5) leads back
    // to 0.25.
    return c * powf(x / c, p);
}

float BipolarVariableCenterInvPowPotardMapping::Map(float x) const
{
    return Shape(x, m_p);
}

float BipolarVariableCenterInvPowPotardMapping::Unmap(float y) const
{
    return Shape(y, 1.f / m_p);
}

void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    const float p = m_p;
    const float c = m_c;
    // Both quotients are computed for all lanes before one is picked, so c must lie strictly
    // between 0 and 1 to keep both divisors non-zero.
    const bool vector = p > 0.f && c > 0.f && c < 1.f;
    MapFourAtATime(
        values, count, [vector](Float4 x) { return vector && AllInUnitRange(x); },
        [p, c](Float4 x) {
            const Float4 vc = Splat(c);
            const Float4 rest = Splat(1.f - c);
            const Int4 upper = x > vc;
            const Float4 base = upper ? Splat(1.f) - (x - vc) / rest : x / vc;
            const Float4 power = Pow(base, p);
            return upper ? vc + rest * (Splat(1.f) - power) : vc * power;
        },
        [this](float x) { return BipolarVariableCenterInvPowPotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

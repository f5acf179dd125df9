/*
 * Evaluates a power curve mirrored in both axes, and inverts it with the reciprocal exponent.
 */
#include "InvPolynomialPotardMapping.h"

#include <cmath>

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

InvPolynomialPotardMapping::InvPolynomialPotardMapping(float p)
    : m_p(p)
{
}

float InvPolynomialPotardMapping::Map(float x) const
{
    // With p = 2, x = 0.5 gives 1 - 0.25 = 0.75, and Unmap(0.75) returns 1 - 0.5 = 0.5.
    return 1.f - powf(1.f - x, m_p);
}

float InvPolynomialPotardMapping::Unmap(float y) const
{
    return 1.f - powf(1.f - y, 1.f / m_p);
}

void InvPolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    // x = 1 makes the base 0, where the vector power agrees with powf only for a positive
    // exponent.
    const bool vector = m_p > 0.f;
    const float p = m_p;
    MapFourAtATime(
        values, count, [vector](Float4 x) { return vector && AllInUnitRange(x); },
        [p](Float4 x) { return Splat(1.f) - Pow(Splat(1.f) - x, p); },
        [this](float x) { return InvPolynomialPotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

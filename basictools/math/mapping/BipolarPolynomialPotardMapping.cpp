/*
 * Bends values around a fixed centre of 0.5 by a power; the inverse uses the reciprocal exponent,
 * so p must not be zero.
 */
#include "BipolarPolynomialPotardMapping.h"

#include <cmath>

namespace Tarvel::MappingTools
{

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(float p)
    : m_p(p)
{
}

float BipolarPolynomialPotardMapping::Shape(float x, float p)
{
    const float u = 2.f * x - 1.f;
    // powf gives NaN for negative bases with fractional exponents, hence magnitude first, sign
    // afterwards: x = 0.25, p = 2 gives 0.375.
    return (copysignf(powf(fabsf(u), p), u) + 1.f) * 0.5f;
}

float BipolarPolynomialPotardMapping::Map(float x) const
{
    return Shape(x, m_p);
}

float BipolarPolynomialPotardMapping::Unmap(float y) const
{
    return Shape(y, 1.f / m_p);
}

void BipolarPolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Shape(values[i], m_p);
}

} // namespace Tarvel::MappingTools

#include "PolynomialPotardMapping.h"

#include <cmath>

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

PolynomialPotardMapping::PolynomialPotardMapping(float p)
    : m_p(p)
{
}

float PolynomialPotardMapping::Map(float x) const
{
    return powf(x, m_p);
}

float PolynomialPotardMapping::Unmap(float y) const
{
    return powf(y, 1.f / m_p);
}

void PolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    // The vector power gives 0 for a base of 0, which is powf's answer only for p > 0.
    const bool vector = m_p > 0.f;
    const float p = m_p;
    MapFourAtATime(
        values, count, [vector](Float4 x) { return vector && AllInUnitRange(x); }, [p](Float4 x) { return Pow(x, p); },
        [this](float x) { return PolynomialPotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

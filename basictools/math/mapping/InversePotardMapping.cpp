/*
 * Maps positions through a reciprocal, using the limits and their reciprocals that the constructor
 * stores after checking the range.
 */
#include "InversePotardMapping.h"

#include "CException.h"

namespace Tarvel::MappingTools
{

InversePotardMapping::InversePotardMapping(float minimum, float maximum)
    : m_min(minimum)
    , m_invMax(1.f / maximum)
    , m_max(maximum)
    , m_invMin(1.f / minimum)
{
    const bool positive = minimum > 0.f && maximum > 0.f;
    const bool negative = minimum < 0.f && maximum < 0.f;
    // A limit of 0 or NaN fails both tests, so it is refused here too.
    if (!positive && !negative)
        THROW_TARVEL_EXCEPTION("Inverse Mapping range should not cross 0 value");
    if (!(maximum > minimum))
        THROW_TARVEL_EXCEPTION("Max value must be bigger than min value");
}

float InversePotardMapping::Map(float x) const
{
    // For the range 1 to 4, x = 0.5 gives 1 / (0.75 * 0.5 + 0.25) = 1.6, which is (1.6 - 1) / 3 =
    // 0.2 of the range.
    return (1.f / ((m_invMin - m_invMax) * x + m_invMax) - m_min) / (m_max - m_min);
}

float InversePotardMapping::Unmap(float y) const
{
    return (1.f / ((m_max - m_min) * y + m_min) - m_invMax) / (m_invMin - m_invMax);
}

void InversePotardMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = InversePotardMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools

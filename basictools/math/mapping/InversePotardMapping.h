#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Falls from 1 at 0 to 0 at 1 so that the value m + (M - m) * Map(x) has a reciprocal
// linear in x. The range [m, M] must lie on one side of 0, with M > m.
// Threads: any; immutable once built, as every mapping.
class InversePotardMapping : public IPotardMapping
{
public:
    // Throws Tarvel::CException for a range that crosses or touches 0, or is not ascending.
    InversePotardMapping(float minimum, float maximum);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_min; }
    float SecondShapeValue() const override { return m_max; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

private:
    float m_min;
    float m_invMax;
    float m_max;
    float m_invMin;
};

} // namespace Tarvel::MappingTools

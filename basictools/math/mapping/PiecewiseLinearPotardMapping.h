#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Two straight pieces meeting at (0.75, a).
// Threads: any; immutable once built, as every mapping.
class PiecewiseLinearPotardMapping : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float a);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_a; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

private:
    float m_a;
};

} // namespace Tarvel::MappingTools

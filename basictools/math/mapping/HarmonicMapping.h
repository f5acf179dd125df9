#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Ratios from 1/N through 1 at the centre to N: reciprocal below the centre, linear above.
// Map yields the ratio itself.
// Threads: any; immutable once built, as every mapping.
class HarmonicMapping : public IPotardMapping
{
public:
    explicit HarmonicMapping(float n);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_n; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float m_n;
};

} // namespace Tarvel::MappingTools

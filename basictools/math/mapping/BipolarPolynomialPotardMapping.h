#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// A power on each side of the centre, point-symmetric about (0.5, 0.5).
// Threads: any; immutable once built, as every mapping.
class BipolarPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float p);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_p; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

private:
    static float Shape(float x, float p);

    float m_p;
};

} // namespace Tarvel::MappingTools

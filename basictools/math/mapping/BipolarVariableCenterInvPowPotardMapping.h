#pragma once

#include "InvPolynomialPotardMapping.h"

namespace Tarvel::MappingTools
{

// Passes through (c, c): a rising power below the centre, an inverted power above it.
// Threads: any; immutable once built, as every mapping.
class BipolarVariableCenterInvPowPotardMapping : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float p, float c);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float SecondShapeValue() const override { return m_c; }
    void MapBlock(float* values, unsigned count) const override;

private:
    float Shape(float x, float p) const;

    float m_c;
};

} // namespace Tarvel::MappingTools

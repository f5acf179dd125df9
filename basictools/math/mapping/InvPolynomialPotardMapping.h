#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// 1 - (1 - x)^p: the polynomial curve turned upside down.
// Threads: any; immutable once built, as every mapping.
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float p);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_p; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

protected:
    float m_p;
};

} // namespace Tarvel::MappingTools

/*
 * Declares a plain power curve whose exponent is fixed at construction.
 */
#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// x^p.
// Threads: any; immutable once built, as every mapping.
class PolynomialPotardMapping : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float p);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_p; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

private:
    // Exponent of Map; Unmap uses 1 / m_p, and MapBlock takes its vector path only when this is
    // above 0.
    float m_p;
};

} // namespace Tarvel::MappingTools

#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Identity: the value is the position.
// Threads: any; immutable once built, as every mapping.
class LinearPotardMapping : public IPotardMapping
{
public:
    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return 0.f; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }
};

} // namespace Tarvel::MappingTools

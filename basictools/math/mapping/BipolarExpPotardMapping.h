#pragma once

#include "ExponentialPotardMapping.h"

namespace Tarvel::MappingTools
{

// Two exponential halves, point-symmetric about (0.5, 0.5).
// Threads: any; immutable once built, as every mapping.
class BipolarExpPotardMapping : public ExponentialPotardMapping
{
public:
    explicit BipolarExpPotardMapping(float a);

    float Map(float x) const override;
    float Unmap(float y) const override;
    void MapBlock(float* values, unsigned count) const override;
};

} // namespace Tarvel::MappingTools

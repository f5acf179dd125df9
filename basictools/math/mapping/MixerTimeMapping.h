#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Mixer fade times: a fixed 10-point curve, interpolated linearly.
// Threads: any; immutable once built, as every mapping.
class MixerTimeMapping : public IPotardMapping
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

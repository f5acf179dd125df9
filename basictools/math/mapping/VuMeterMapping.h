#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Meter levels: y is a level below full scale in units of 60 dB (1 is -60 dB); Unmap gives
// the meter position, piecewise linear in dB down to -70 dB.
// Threads: any; immutable once built, as every mapping.
class VuMeterMapping : public IPotardMapping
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

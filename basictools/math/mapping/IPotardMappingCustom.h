#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// A mapping that knows the bounds of the values it yields, so that no outside range is needed.
// Threads: any; immutable once built, as every mapping.
class IPotardMappingCustom : public IPotardMapping
{
public:
    virtual float GetMinValue() const = 0;
    virtual float GetMaxValue() const = 0;
};

} // namespace Tarvel::MappingTools

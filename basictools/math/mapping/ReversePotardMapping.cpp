/*
 * Flips a position end for end; the operation is its own inverse, so 0.25 gives 0.75 and 0.75
 * gives 0.25 again.
 */
#include "ReversePotardMapping.h"

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

float ReversePotardMapping::Map(float x) const
{
    return 1.f - x;
}

float ReversePotardMapping::Unmap(float y) const
{
    return 1.f - y;
}

void ReversePotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    // Every group of four is accepted, as 1 - x needs no range check.
    MapFourAtATime(
        values, count, [](Float4) { return true; }, [](Float4 x) { return Splat(1.f) - x; },
        [this](float x) { return ReversePotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools

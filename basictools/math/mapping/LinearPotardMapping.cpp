#include "LinearPotardMapping.h"

namespace Tarvel::MappingTools
{

float LinearPotardMapping::Map(float x) const
{
    return x;
}

float LinearPotardMapping::Unmap(float y) const
{
    return y;
}

void LinearPotardMapping::MapBlock(float* /*values*/, unsigned /*count*/) const
{
    // Identity: nothing to do.
}

} // namespace Tarvel::MappingTools

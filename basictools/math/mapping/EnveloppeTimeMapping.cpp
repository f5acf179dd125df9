/*
 * Turns a position into a value through a fixed 21-point table rising from 0 to 1, and inverts the
 * same table for the way back. Both directions settle the ends and NaN themselves, so only inputs
 * strictly between 0 and 1 reach TableCurve.
 */
#include "EnveloppeTimeMapping.h"

#include "TableCurve.h"

namespace Tarvel::MappingTools
{

namespace
{
const float kEnveloppeTable[21] = {
    0.f,           0.000275075639f, 0.00105028879f, 0.00217559841f, 0.00355097651f, 0.0055015129f, 0.00807722099f,
    0.0119282799f, 0.017554827f,    0.0256820619f,  0.0378354043f,  0.0495386235f,  0.0779714435f, 0.0922503695f,
    0.150191307f,  0.197279245f,    0.298081964f,   0.379829466f,   0.533371687f,   0.685788572f,  1.f,
};
} // namespace

float EnveloppeTimeMapping::Map(float x) const
{
    if (x >= 1.f)
        return 1.f;
    if (!(x > 0.f)) // NaN too: it must not reach the table index
        return 0.f;
    return TableCurve::Interpolate(kEnveloppeTable, x);
}

float EnveloppeTimeMapping::Unmap(float y) const
{
    if (y >= 1.f)
        return 1.f;
    if (!(y > 0.f))
        return 0.f;
    // The last argument is the spacing of the points in position: 21 points leave 20 steps of 1 /
    // 20.
    return TableCurve::Invert(kEnveloppeTable, y, 0.05f);
}

void EnveloppeTimeMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = EnveloppeTimeMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools

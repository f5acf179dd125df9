/*
 * Interpolates a position in a fixed 10-point table rising from 0 to 1, and inverts the same table
 * for the way back. Out-of-range and NaN input is answered before the table is touched.
 */
#include "MixerTimeMapping.h"

#include "TableCurve.h"

namespace Tarvel::MappingTools
{

namespace
{
const float kMixerTable[10] = {
    0.f,           0.00140653912f, 0.00419494137f, 0.00858729146f, 0.0192227028f,
    0.0384207293f, 0.0917951912f,  0.28584823f,    0.552621841f,   1.f,
};
} // namespace

float MixerTimeMapping::Map(float x) const
{
    if (x >= 1.f)
        return 1.f;
    if (!(x >= 0.f)) // NaN too: it must not reach the table index
        return 0.f;
    return TableCurve::Interpolate(kMixerTable, x);
}

float MixerTimeMapping::Unmap(float y) const
{
    if (y >= 1.f)
        return 1.f;
    if (!(y >= 0.f))
        return 0.f;
    // Ten points leave nine steps, so neighbouring points lie 1 / 9 apart in position.
    return TableCurve::Invert(kMixerTable, y, 0.111111112f);
}

void MixerTimeMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = MixerTimeMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools

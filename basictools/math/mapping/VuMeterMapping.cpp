#include "VuMeterMapping.h"

#include <cmath>

namespace Tarvel::MappingTools
{

// Segments of the meter: r = slope * L + offset, L = log10 of the amplitude, for amplitudes
// above the threshold; r is 0 at and below -70 dB. The thresholds are 10^-1.5, 10^-2.5 and
// 10^-3.5 rounded to single precision.
namespace
{
struct Segment
{
    float threshold; // amplitude
    float slope;
    float offset;
    float lowestMeter; // r at the segment's lower end
};

const Segment kSegments[] = {
    {0.1f, 0.5f, 1.f, 0.5f},                // above -20 dB
    {0.0316227749f, 0.4f, 0.9f, 0.3f},      // -30 to -20 dB
    {0.01f, 0.3f, 0.75f, 0.15f},            // -40 to -30 dB
    {0.00316227763f, 0.15f, 0.45f, 0.075f}, // -50 to -40 dB
    {0.001f, 0.05f, 0.2f, 0.05f},           // -60 to -50 dB
    {0.000316227757f, 0.1f, 0.35f, 0.f},    // -70 to -60 dB
};
} // namespace

float VuMeterMapping::Unmap(float y) const
{
    const float amplitude = powf(10.f, -3.f * y);
    const float level = log10f(amplitude);
    float r = 0.f;
    for (const Segment& segment : kSegments)
    {
        if (amplitude > segment.threshold)
        {
            r = segment.slope * level + segment.offset;
            break;
        }
    }
    return 1.f - r;
}

// The inverse of Unmap within the level range [0, 1] (0 to -60 dB): positions past -60 dB
// give 1, positions at or before the top (and NaN) give 0.
float VuMeterMapping::Map(float x) const
{
    if (!(x > 0.f))
        return 0.f;
    if (x >= 0.95f)
        return 1.f;
    const float r = 1.f - x;
    for (const Segment& segment : kSegments)
    {
        if (r >= segment.lowestMeter)
        {
            const float level = (r - segment.offset) / segment.slope;
            return fminf(1.f, fmaxf(0.f, level / -3.f));
        }
    }
    return 1.f;
}

void VuMeterMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = VuMeterMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools

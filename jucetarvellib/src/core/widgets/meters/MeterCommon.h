#pragma once

// What the level meters share: the PPM curve, the records of colour bands and peak images,
// and the conversion of millisecond attributes into counts of the meters' 40 ms ticks.

#include <cmath>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// The meters' timer period.
inline constexpr int kMeterTickMs = 40;

// A linear level (1.0 = 0 dB) as a bar position: -20 dB sits at the middle, -70 dB and
// below at 0; above 0 dB the curve goes on past 1. A level that is not a number gives 0.
float ToPpmPosition(float level);

// Ticks of 40 ms in a time given in milliseconds (truncated), kept inside the int range so
// that a huge or invalid attribute cannot overflow the counters.
int32_t MillisecondsToTicks(double milliseconds);

// A position that is not finite counts as an empty bar.
inline float FinitePosition(float position)
{
    return std::isfinite(position) ? position : 0.0f;
}

// Threads: message thread, where the meters paint.
struct ColourBand
{
    float threshold = 0.0f; // a bar position
    juce::Colour colour;
    juce::Colour gradientColour;
    bool hasGradientColour = false;
};

struct PeakImage
{
    juce::Image image;
    float offset = 0.0f;
    float size = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib

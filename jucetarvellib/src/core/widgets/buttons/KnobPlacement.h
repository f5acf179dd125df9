#pragma once

// Where a switch knob sits in its button.

#include <algorithm>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// The origin of a knob of size (knobW, knobH) in a button of size (width, height) at a side
// (t 1, b 2, l 4, r 8): top and left (m, m), bottom (m, H - h - m), right (W - w - m, m), any
// other value (0, 0); m centres the knob across the other axis.
inline juce::Point<float> KnobOrigin(int32_t side, float width, float height, float knobW, float knobH)
{
    const float m = std::min((height - knobH) / 2.0f, (width - knobW) / 2.0f);
    switch (side)
    {
    case 1:
    case 4:
        return {m, m};
    case 2:
        return {m, height - knobH - m};
    case 8:
        return {width - knobW - m, m};
    default:
        return {0.0f, 0.0f};
    }
}

} // namespace Tarvel::JuceTarvelLib

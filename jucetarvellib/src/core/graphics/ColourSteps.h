#pragma once

#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// Each channel moved a sixth of the way to white, alpha kept: the shade menus give the row
// they mark as current.
inline juce::Colour SixthTowardsWhite(juce::Colour colour)
{
    const auto channel = [](uint8_t c) { return static_cast<uint8_t>(255.0 - (255.0 - c) * 0.8333333); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

} // namespace Tarvel::JuceTarvelLib

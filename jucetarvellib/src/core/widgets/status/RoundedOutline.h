#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// A rectangle with the corners of a drawable's side flags rounded (top 1, bottom 2, left 4,
// right 8): a corner is rounded when either of its two sides is flagged.
inline juce::Path RoundedOutline(juce::Rectangle<float> area, float cornerSize, int sides)
{
    juce::Path path;
    path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                             (sides & (1 | 4)) != 0, (sides & (1 | 8)) != 0, (sides & (2 | 4)) != 0,
                             (sides & (2 | 8)) != 0);
    return path;
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// A shadow already converted to pixels for one painting.
// Threads: a value made for one painting, on the message thread.
struct PixelShadow
{
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
};

// The soft shadow of an ellipse (area is its bounding box) without a blur: a radial gradient over
// the shadow's ring. Outer: painted around the ellipse, its own area left unpainted. Inner: painted
// only inside it, darkest at the rim.
void DrawEllipseShadow(juce::Graphics& g, const PixelShadow& shadow, juce::Rectangle<float> area, bool inner);

} // namespace Tarvel::JuceTarvelLib

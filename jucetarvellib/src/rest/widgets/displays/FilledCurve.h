#pragma once

// How the synth screens draw a curve that runs across their width: the line over a faint fill
// of its own colour down to the bottom edge.
//
// Thread: the message thread only.

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

inline void PaintFilledCurve(juce::Graphics& g, const juce::Path& line, int width, float height, juce::Colour colour)
{
    juce::Path fill(line);
    fill.lineTo(static_cast<float>(width - 1), height);
    fill.lineTo(0.0f, height);
    fill.closeSubPath();
    g.setColour(colour.withMultipliedAlpha(0.2f));
    g.fillPath(fill);
    g.setColour(colour);
    g.strokePath(line, juce::PathStrokeType(2.0f));
}

} // namespace Tarvel::JuceTarvelLib

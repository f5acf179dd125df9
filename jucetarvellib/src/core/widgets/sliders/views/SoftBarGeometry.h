#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// Where the bar view paints: the bar inset in the component by its width and height
// factors, and the value bar, thumb, markers, spans and regions on it. Values run along the
// bar from its left end (horizontal) or its bottom (vertical).
// Threads: a value free of shared state; the bar view uses it on the message thread.
struct SoftBarGeometry
{
    float width = 0.f;  // component
    float height = 0.f; // component
    float widthFactor = 1.f;
    float heightFactor = 1.f;
    bool horizontal = false;

    // A loaded factor as a fraction: a margin (negative) is taken from the size, a pixel size
    // (above 1) divided by it. Sizes not yet laid out count as 1 pixel.
    static float ResolveFactor(float factor, float size);

    juce::Rectangle<float> Bar() const;
    juce::Rectangle<float> ValueBar(float s, bool bipolar, bool reverseDrawing) const;
    // orientation: the slider's (1 horizontal, 0 vertical, others give nothing).
    juce::Rectangle<float> Thumb(float value, float size, bool fullPosition, int orientation) const;
    juce::Rectangle<float> Marker(float value, float length) const;
    // The span from start over length (values; negative runs backwards), with its cross size
    // as a fraction of the bar's and a gap in pixels at its start; clipped to the bar.
    juce::Rectangle<float> Span(float start, float length, float crossFactor, float gapPixels) const;
    // The part of the bar between two values.
    juce::Rectangle<float> Region(float from, float to) const;
    juce::Rectangle<float> CentreLine(float thickness, bool innerCentre) const;
};

} // namespace Tarvel::JuceTarvelLib

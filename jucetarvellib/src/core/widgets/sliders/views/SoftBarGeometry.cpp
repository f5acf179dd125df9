/*
 * Turns slider values into rectangles in component coordinates, using nothing but the struct's own
 * fields. ResolveFactor yields the fractions that Bar() multiplies by the component size; the
 * other shapes are then placed on that bar, or on the whole component for a full-position thumb
 * and an outer centre line. Since y grows downwards, the vertical thumb, marker, span and region
 * flip the value so that larger values lie higher.
 */
#include "SoftBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

float SoftBarGeometry::ResolveFactor(float factor, float size)
{
    const float pixels = size > 0.f ? size : 1.f;
    // The margin step comes first because its result is in pixels and still has to be divided: for
    // a size of 200, -10 becomes 190 and then 0.95, while 50 goes straight to 0.25. A factor of
    // exactly 1 stays the full size.
    if (factor < 0.f)
        factor += pixels;
    if (factor > 1.f)
        factor /= pixels;
    return factor;
}

juce::Rectangle<float> SoftBarGeometry::Bar() const
{
    const float bw = width * widthFactor;
    const float bh = height * heightFactor;
    return {(width - bw) / 2.f, (height - bh) / 2.f, bw, bh};
}

juce::Rectangle<float> SoftBarGeometry::ValueBar(float s, bool bipolar, bool reverseDrawing) const
{
    const auto bar = Bar();
    const float x0 = bar.getX(), y0 = bar.getY(), bw = bar.getWidth(), bh = bar.getHeight();
    // A bipolar bar grows from the component's middle and ignores reverseDrawing. With width 100
    // and widthFactor 0.8, s = 0.75 gives x 50 and length 20; s = 0.5 gives an empty bar.
    if (bipolar)
    {
        if (horizontal)
        {
            const float length = std::fabs(s - 0.5f) * bw;
            const float x = s > 0.5f ? width / 2.f : width / 2.f - length;
            return {x, y0, length, bh};
        }
        const float length = std::fabs(s - 0.5f) * bh;
        const float y = s > 0.5f ? height / 2.f - length : height / 2.f;
        return {x0, y, bw, length};
    }
    if (horizontal)
        return reverseDrawing ? juce::Rectangle<float>(x0 + s * bw, y0, bw - s * bw, bh)
                              : juce::Rectangle<float>(x0, y0, s * bw, bh);
    return reverseDrawing ? juce::Rectangle<float>(x0, y0 + s * bh, bw, bh - s * bh)
                          : juce::Rectangle<float>(x0, y0 + bh - s * bh, bw, s * bh);
}

juce::Rectangle<float> SoftBarGeometry::Thumb(float value, float size, bool fullPosition, int orientation) const
{
    // The travel is shortened by size so that values 0 and 1 keep the thumb inside the area: a
    // width of 100 and a size of 10 put 0.5 at x 45. The value isn't clamped here, unlike in
    // Marker.
    const auto area = fullPosition ? juce::Rectangle<float>(0.f, 0.f, width, height) : Bar();
    if (orientation == 1)
        return {area.getX() + (area.getWidth() - size) * value, area.getY(), size, area.getHeight()};
    if (orientation == 0)
        return {area.getX(), area.getY() + (area.getHeight() - size) * (1.f - value), area.getWidth(), size};
    return {};
}

juce::Rectangle<float> SoftBarGeometry::Marker(float value, float length) const
{
    value = std::clamp(value, 0.f, 1.f);
    const auto bar = Bar();
    if (horizontal)
        return {bar.getX() + (bar.getWidth() - length) * value, bar.getY(), length, bar.getHeight()};
    return {bar.getX(), bar.getY() + (bar.getHeight() - length) * (1.f - value), bar.getWidth(), length};
}

juce::Rectangle<float> SoftBarGeometry::Span(float a, float u, float crossFactor, float gapPixels) const
{
    const auto bar = Bar();
    const float along = horizontal ? bar.getWidth() : bar.getHeight();
    // Half of gapPixels is cut off at the start while the far end stays put: on a bar 100 long
    // with a gap of 4, start 0.2 and length 0.3 become 0.22 and 0.28.
    const float gap = along > 0.f ? gapPixels * 0.5f / along : 0.f;
    if (u > 0.f)
    {
        // The floor of 0.01 keeps a span visible when the gap would swallow it. A length of 0
        // takes the other branch and becomes a backward span of 0.01.
        u = std::max(u - gap, 0.01f);
        a += gap;
    }
    else
    {
        u = std::min(u + gap, -0.01f);
        a -= gap;
    }
    if (u < 0.f)
    {
        a += u;
        u = -u;
    }
    juce::Rectangle<float> span;
    if (horizontal)
    {
        const float cross = bar.getHeight() * crossFactor;
        span = {bar.getX() + a * bar.getWidth(), bar.getY() + (bar.getHeight() - cross) / 2.f, u * bar.getWidth(),
                cross};
    }
    else
    {
        const float cross = bar.getWidth() * crossFactor;
        span = {bar.getX() + (bar.getWidth() - cross) / 2.f, bar.getBottom() - (a + u) * bar.getHeight(), cross,
                u * bar.getHeight()};
    }
    return span.getIntersection(bar);
}

juce::Rectangle<float> SoftBarGeometry::Region(float from, float to) const
{
    // Expects from to be no greater than to; values are neither swapped nor clipped to the bar, as
    // Span does.
    const auto bar = Bar();
    if (horizontal)
        return {bar.getX() + from * bar.getWidth(), bar.getY(), (to - from) * bar.getWidth(), bar.getHeight()};
    return {bar.getX(), bar.getY() + (1.f - to) * bar.getHeight(), bar.getWidth(), (to - from) * bar.getHeight()};
}

juce::Rectangle<float> SoftBarGeometry::CentreLine(float t, bool innerCentre) const
{
    const auto bar = Bar();
    if (horizontal)
        return innerCentre ? juce::Rectangle<float>(width / 2.f - t / 2.f, bar.getY(), t, bar.getHeight())
                           : juce::Rectangle<float>(width / 2.f - t / 2.f, 0.f, t, height);
    return innerCentre ? juce::Rectangle<float>(bar.getX(), height / 2.f - t / 2.f, bar.getWidth(), t)
                       : juce::Rectangle<float>(0.f, height / 2.f - t / 2.f, width, t);
}

} // namespace Tarvel::JuceTarvelLib

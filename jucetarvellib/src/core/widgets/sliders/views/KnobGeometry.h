#pragma once

// The knob views' geometry: angles of value fractions, the base radius, the size rule of
// the centre and ring, the hit test, the dots of a discrete ring, and the keywords of their
// descriptions. Angles are radians clockwise from 12 o'clock.

#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

enum class CenterLayer : int32_t
{
    UnderEverything = 0,
    OverOutlines = 1,
    OverOutlinesRing = 2,
};

enum class RingShadowPosition : int32_t
{
    All = 0,
    Foreground = 1,
    Background = 2,
};

enum class KnobHoverZone : int32_t
{
    Center = 0,
    Ring = 1,
    None = 2,
};

enum class ThumbPosition : int32_t
{
    Standard = 0,
    Centered = 1,
    Left = 2,
    Right = 3,
};

// Threads: values free of shared state; the knob views use them on the message thread.
struct KnobAngles
{
    float angle = 2.6703539f;     // of the maximum
    float leftAngle = 2.6703539f; // the minimum lies at -leftAngle

    float Theta(float fraction) const { return (angle + leftAngle) * fraction - leftAngle; }
    float Clamp(float theta) const;
    // Both ends within 0.001 of pi.
    bool IsFullCircle() const;
};

namespace KnobGeometry
{
// A centre size of 0 takes what the ring leaves of 0.94 (the ring 0.4 when it is 0 too);
// a ring thickness of 0 takes what the centre leaves.
void ApplySizeRule(float& centerSize, float& ringThickness);
// ratio x min(h div 2, w div 2), the halves in integers.
float BaseRadius(float radiusRatio, int width, int height);
juce::Point<float> PointAt(float cx, float cy, float radius, float theta);
// The radius test of "hittest-radius" (no test when it is not positive).
bool HitTestRadius(float x, float y, int width, int height, float hitTestRadius);
// The fractions at which a discrete ring paints its dots, from 0 up to upTo: count dots
// spread over the range (count 1: one at 0), at most one per pixel of the ring's length.
std::vector<float> DiscreteDots(int32_t count, float upTo, float ringLengthPixels);
// The start fraction of a sliding knob's thumb of length e at value v.
float SlidingThumbStart(ThumbPosition position, float v, float e);

CenterLayer ParseCenterLayer(const std::string& text, const std::string& attribute, const std::string& element);
RingShadowPosition ParseRingShadowPosition(const std::string& text, const std::string& element);
// "all", "foreground", "background"; the error calls the setting what ("ring shadow position").
RingShadowPosition ParseShadowPosition(const std::string& text, const std::string& element, const std::string& what);
ThumbPosition ParseThumbPosition(const std::string& text, const std::string& element);
} // namespace KnobGeometry

} // namespace Tarvel::JuceTarvelLib

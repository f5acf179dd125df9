/*
 * Computes knob angles, radii, dot fractions and thumb starts from its arguments alone, and turns
 * description keywords into enum values. No function keeps state, so the calls need no order
 * between them. Lengths are mostly fractions until BaseRadius turns a ratio into pixels, and
 * PointAt then places an angle on that circle. The keyword parsers match the exact spelling and
 * throw an error naming the element for anything else.
 */
#include "KnobGeometry.h"

#include <algorithm>
#include <cmath>

#include "CException.h"

namespace Tarvel::JuceTarvelLib
{

float KnobAngles::Clamp(float theta) const
{
    return std::clamp(theta, -leftAngle, angle);
}

bool KnobAngles::IsFullCircle() const
{
    const double pi = juce::MathConstants<double>::pi;
    return std::fabs(static_cast<double>(angle) - pi) < 0.001 && std::fabs(static_cast<double>(leftAngle) - pi) < 0.001;
}

namespace KnobGeometry
{

void ApplySizeRule(float& centerSize, float& ringThickness)
{
    if (centerSize == 0.f)
    {
        if (ringThickness == 0.f)
            ringThickness = 0.4f;
        centerSize = 0.94f - ringThickness;
    }
    else if (ringThickness == 0.f)
        ringThickness = 0.94f - centerSize;
}

float BaseRadius(float radiusRatio, int width, int height)
{
    return radiusRatio * static_cast<float>(std::min(height / 2, width / 2));
}

// Sine goes to x and negated cosine to y because y grows downwards: theta 0 gives the top point
// (cx, cy - radius), pi/2 the rightmost one.
juce::Point<float> PointAt(float cx, float cy, float radius, float theta)
{
    return {cx + radius * std::sin(theta), cy - radius * std::cos(theta)};
}

bool HitTestRadius(float x, float y, int width, int height, float hitTestRadius)
{
    if (hitTestRadius <= 0.f)
        return true;
    const float cx = static_cast<float>(width) * 0.5f, cy = static_cast<float>(height) * 0.5f;
    // Flooring widens the disc by less than a pixel: in 100 x 60 with a ratio of 0.5 the limit is
    // 15, so a distance of 15.9 still hits and 16 does not.
    const float distance = std::floor(std::hypot(x - cx, y - cy));
    return distance <= hitTestRadius * std::min(static_cast<float>(width) / 2.f, static_cast<float>(height) / 2.f);
}

std::vector<float> DiscreteDots(int32_t count, float upTo, float ringLengthPixels)
{
    std::vector<float> dots;
    if (count < 1)
        return dots;
    // Dots closer than a pixel cannot be told apart; a huge count must not stall painting.
    const float cap = std::max(1.f, std::ceil(std::isfinite(ringLengthPixels) ? ringLengthPixels : 1.f));
    // The reduced count is spread over the whole range again, since the divisor below uses it.
    if (static_cast<float>(count) > cap)
        count = static_cast<int32_t>(cap);
    // An integer index keeps every fraction exact where a running sum would drift.
    for (int32_t i = 0; i < count; ++i)
    {
        const float f = count == 1 ? static_cast<float>(i) : static_cast<float>(i) / static_cast<float>(count - 1);
        // Written as a negation so that a NaN limit ends the loop too. Five dots up to 0.6 give 0,
        // 0.25 and 0.5.
        if (!(f <= upTo))
            break;
        dots.push_back(f);
    }
    return dots;
}

float SlidingThumbStart(ThumbPosition position, float v, float e)
{
    switch (position)
    {
    case ThumbPosition::Centered:
        return v - e / 2.f;
    case ThumbPosition::Left:
        return v - e;
    case ThumbPosition::Right:
        return v;
    case ThumbPosition::Standard:
        break;
    }
    // The thumb shifts back by a growing share of its length, so it stays within the range: with e
    // = 0.2 it starts at 0 for v = 0, at 0.4 for 0.5 and at 0.8 for 1.
    return v - e * v;
}

CenterLayer ParseCenterLayer(const std::string& text, const std::string& attribute, const std::string& element)
{
    if (text == "under-everything")
        return CenterLayer::UnderEverything;
    if (text == "over-outlines")
        return CenterLayer::OverOutlines;
    if (text == "over-outlines-ring")
        return CenterLayer::OverOutlinesRing;
    THROW_TARVEL_EXCEPTION(element + ": unknown " + attribute + " : '" + text + "'");
}

RingShadowPosition ParseShadowPosition(const std::string& text, const std::string& element, const std::string& what)
{
    if (text == "all")
        return RingShadowPosition::All;
    if (text == "foreground")
        return RingShadowPosition::Foreground;
    if (text == "background")
        return RingShadowPosition::Background;
    THROW_TARVEL_EXCEPTION(element + ": unknown " + what + " : '" + text + "'");
}

RingShadowPosition ParseRingShadowPosition(const std::string& text, const std::string& element)
{
    return ParseShadowPosition(text, element, "ring shadow position");
}

ThumbPosition ParseThumbPosition(const std::string& text, const std::string& element)
{
    if (text == "standard")
        return ThumbPosition::Standard;
    if (text == "centered")
        return ThumbPosition::Centered;
    if (text == "left")
        return ThumbPosition::Left;
    if (text == "right")
        return ThumbPosition::Right;
    THROW_TARVEL_EXCEPTION(element + ": thumb-position unknown: '" + text + "'.");
}

} // namespace KnobGeometry

} // namespace Tarvel::JuceTarvelLib

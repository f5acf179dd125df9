// How the knob answers the painting services of features: spans, highlighted regions, markers
// and value ranges, all arcs of the ring.
#include <algorithm>
#include <cmath>

#include "SoftKnob.h"
#include "core/graphics/BaseLookAndFeel.h"
#include "core/graphics/Gradient.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr float SoftKnobFeaturePaintingPi = juce::MathConstants<float>::pi;

// Turns an alpha of 0 to 1 into a byte. Values outside are capped first, since the narrowing cast
// would wrap them; 0.5 gives 127.5, rounded to 128.
uint8_t AlphaByte(float a)
{
    return a <= 0.f ? uint8_t{0} : a >= 1.f ? uint8_t{255} : static_cast<uint8_t>(std::lround(a * 255.f));
}
} // namespace

// Shared by the feature painters here, so overlay and disabled tint look alike on spans, regions,
// markers and ranges. The overlay goes on first, and a colour still fully transparent then becomes
// the disable colour itself.
juce::Colour SoftKnob::FeatureColour(juce::Colour colour, juce::Colour overlay) const
{
    juce::Colour c = colour.overlaidWith(overlay);
    if (!isEnabled())
        c = c.getAlpha() == 0 ? GetDisableColour() : c.overlaidWith(GetDisableColour());
    return c;
}

// a is the start and b a signed length, not an end. A length of 0 draws no arc, but the outline
// below is still painted.
void SoftKnob::PaintSpan(juce::Graphics& g, float a, float b, juce::Colour colour, juce::Colour overlay, bool mirrored)
{
    const juce::Colour c = FeatureColour(colour, overlay);
    // The stronger hover glow needs the pointer on the ring itself and a knob that takes events.
    const float glow = IsEnabledForEvents() && mHoverZone == KnobHoverZone::Ring ? mSpanHoverGlow : mSpanGlow;
    const float t = GetCurrentRingThickness();
    const float i = mInnerRingThickness;
    const float d = 1.f - (t - i) / 2.f;
    if (b != 0.f)
    {
        if (!mirrored)
            PaintRingArc(g, a, b, c, d, i, true, 0.f, glow, true, nullptr, false);
        else
        {
            // The start moves 0.0125 away from a and the length shrinks by as much, so the far end
            // stays put: a = 0.5 and b = 0.3 run from 0.5125 to 0.8. Very short spans keep a
            // length of 0.01, so that they neither vanish nor change direction.
            const float shortened = b > 0.f ? std::max(b - 0.0125f, 0.01f) : std::min(b + 0.0125f, -0.01f);
            const float gap = b < 0.f ? -0.0125f : 0.0125f;
            PaintRingArc(g, a + gap, shortened, c, d, i, true, 0.f, glow, true, nullptr, false);
            // The mirrored arc has the same length the other way, with its alpha scaled by the
            // side opacity and capped at 255.
            const juce::Colour side =
                c.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(c.getAlpha() * mBipolarSideOpacity))));
            PaintRingArc(g, a - gap, -shortened, side, d, i, true, 0.f, glow, true, nullptr, false);
        }
    }
    // Outlines the track on both sides of a, whatever the span's length. For a = 0.5 the arcs are
    // 0 to 0.4875 and 0.5125 to 1; a side too close to the end to leave an arc is dropped.
    if (mShowSpanOutline)
    {
        if (a > 0.0125f)
            PaintSpanOutline(g, c, 0.f, a - 0.0125f, glow);
        if (a < 0.9875f)
            PaintSpanOutline(g, c, a + 0.0125f, 1.f, glow);
    }
}

void SoftKnob::PaintSpanOutline(juce::Graphics& g, juce::Colour colour, float from, float to, float glow)
{
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    // Middle of the ring: base radius 50 and thickness 0.2 give 45. Markers, ranges and repaint
    // areas use the same line.
    const float radius = GetBaseRadius() * (1.f - GetCurrentRingThickness() / 2.f);
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.f, mAngles.Clamp(mAngles.Theta(from)), mAngles.Clamp(mAngles.Theta(to)),
                      true);
    // The glow needs the library's own look and feel; with another one, or with no glow, the plain
    // stroke below is used.
    auto* look = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
    if (glow > 0.f && look != nullptr)
    {
        look->StrokePathWithGlow(g, arc, 1.f, GetHeightScale() * glow, colour);
        return;
    }
    g.setColour(colour);
    g.strokePath(arc, juce::PathStrokeType(1.f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Here a and b are both positions, unlike in PaintSpan, which is why b - a is passed on as the
// length. A reversed pair draws nothing.
void SoftKnob::PaintHighlightedRegion(juce::Graphics& g, float a, float b, juce::Colour colour, juce::Colour overlay,
                                      bool ticks, bool glow)
{
    if (b < a)
        return;
    const juce::Colour c = FeatureColour(colour, overlay);
    const float t = GetCurrentRingThickness();
    const float r0 = GetBaseRadius();
    if (glow)
    {
        const float radius = GetCurrentRadius();
        const float halo = std::min(2.f * t + 1.f, radius > 0.f ? 1.f / radius : 2.f * t + 1.f);
        const juce::Colour half = c.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(c.getAlpha() * 0.5f))));
        // Kept at 1 or more because it is a divisor below. Without a base height the ratio
        // reference / h is 1.
        const float h = static_cast<float>(std::max(getHeight(), 1));
        const float reference = mBaseHeight > 0 ? static_cast<float>(mBaseHeight) : h;
        PaintRingArc(g, a, b - a, half, (1.f - 2.f * t + halo) / 2.f, 0.f, true, 0.f,
                     (halo - 1.f + 2.f * t) * r0 * reference / h, true, nullptr, false);
    }
    // With a centre, half the space between the ring's inner edge and the disc: thickness 0.2 and
    // centre 0.5 give 0.15. Without one, half the ring's thickness, here 0.1.
    const float k = mHasCentre ? (1.f - t - GetCurrentCenterSize()) / 2.f : t / 2.f;
    PaintRingArc(g, a, b - a, c, 1.f - t - 0.02f, k, true, 0.f, 0.f, true, nullptr, false);
    if (ticks && mRadius < 1.f)
    {
        // Each tick is 0.02 long and centred on its bound, so a bound at 0.3 is marked from 0.29
        // to 0.31.
        PaintRingArc(g, a - 0.01f, 0.02f, c, 1.5f * k + 1.1f, 1.5f * k, true, 0.f, 0.f, false, nullptr, false);
        PaintRingArc(g, b - 0.01f, 0.02f, c, 1.5f * k + 1.1f, 1.5f * k, true, 0.f, 0.f, false, nullptr, false);
    }
}

juce::Path SoftKnob::GetMarkerPath(float x) const
{
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    const float radius = GetBaseRadius() * (1.f - GetCurrentRingThickness() / 2.f);
    const float m = mValueMarkerWidth;
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.f, mAngles.Clamp(mAngles.Theta(x - m / 2.f)),
                      mAngles.Clamp(mAngles.Theta(x + m / 2.f)), true);
    return arc;
}

// Strokes the centre line as wide as the ring is thick, so the marker fills the ring's depth.
// Rounded caps reach half that width past the arc's ends.
void SoftKnob::PaintMarker(juce::Graphics& g, float x, juce::Colour colour, juce::Colour overlay, int32_t)
{
    g.setColour(FeatureColour(colour, overlay));
    g.strokePath(GetMarkerPath(x),
                 mValueMarkerRounded ? juce::PathStrokeType(GetCurrentRingThickness() * GetBaseRadius(),
                                                            juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                                     : juce::PathStrokeType(GetCurrentRingThickness() * GetBaseRadius(),
                                                            juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SoftKnob::RepaintMarkers(float a, float b)
{
    // The stroke and its round caps reach half the ring's thickness beyond the path; growing by
    // the whole thickness covers them with room to spare.
    const float grow = GetCurrentRingThickness() * GetBaseRadius();
    // Two separate areas, so the stretch between the two positions is not invalidated.
    for (const float x : {a, b})
        repaint(GetMarkerPath(x).getBounds().expanded(grow).getSmallestIntegerContainer());
}

// Starts from the box between the arc's two end points and enlarges it where the arc bulges out,
// then adds room for the stroke.
void SoftKnob::RepaintSpan(float from, float to)
{
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    const float radius = GetBaseRadius() * (1.f - GetCurrentRingThickness() / 2.f);
    from = std::clamp(from, 0.f, 1.f);
    to = std::clamp(to, 0.f, 1.f);
    juce::Rectangle<float> area = juce::Rectangle<float>(KnobGeometry::PointAt(cx, cy, radius, mAngles.Theta(from)),
                                                         KnobGeometry::PointAt(cx, cy, radius, mAngles.Theta(to)));
    const float span = mAngles.angle + mAngles.leftAngle;
    // An arc can reach beyond the box of its ends at the left, at the middle of the travel and at
    // the right. Each of these directions counts if it lies strictly between the two ends.
    for (const float theta : {-SoftKnobFeaturePaintingPi / 2.f, mAngles.Theta(0.5f), SoftKnobFeaturePaintingPi / 2.f})
    {
        // Turns an angle back into a position. With 0.75 pi on both sides, -pi/2 gives 0.25 / 1.5,
        // about 0.17. A zero span gives -1, which can't lie between two positions clamped to 0 and
        // 1.
        const float fraction = span != 0.f ? (theta + mAngles.leftAngle) / span : -1.f;
        if (fraction > std::min(from, to) && fraction < std::max(from, to))
            area = area.getUnion(juce::Rectangle<float>(KnobGeometry::PointAt(cx, cy, radius, theta), {}));
    }
    // Half the ring's thickness for the stroke plus a margin of 3, rounded outwards to whole
    // pixels.
    repaint(area.expanded(GetCurrentRingThickness() * GetBaseRadius() / 2.f + 3.f).getSmallestIntegerContainer());
}

// Draws the marker, then an arc whose alpha goes from startAlpha at the low end to the full colour
// at the value and to endAlpha at the high end. A reversed range leaves just the marker.
void SoftKnob::PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour,
                               juce::Colour overlay, int32_t paramId)
{
    PaintMarker(g, range.value, colour, overlay, paramId);
    if (range.to < range.from)
        return;
    const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
    const float r0 = GetBaseRadius();
    const float u = mAngles.Clamp(mAngles.Theta(range.from));
    const float m = mAngles.Clamp(mAngles.Theta(range.to));
    const float v = mAngles.Clamp(mAngles.Theta(range.value));
    const juce::Colour c = FeatureColour(colour, overlay);
    // The angular gradient of the description gradients, turned to start at the minimum.
    TypedColourGradient fill;
    fill.type = GradientType::Angular;
    fill.gradient =
        juce::ColourGradient(c.withAlpha(AlphaByte(range.startAlpha)), cx, cy, c.withAlpha(AlphaByte(range.endAlpha)),
                             KnobGeometry::PointAt(cx, cy, r0, u).x, KnobGeometry::PointAt(cx, cy, r0, u).y, false);
    // Stops are fractions of a full turn counted from the range's start, not of the range. A start
    // at -0.75 pi and a value at 0 put the full colour at 0.375.
    fill.gradient.addColour(std::clamp((v - u) / (2.f * SoftKnobFeaturePaintingPi), 0.f, 1.f), c);
    // From the range's end onwards the colour no longer changes, because the gradient's last
    // colour has the same alpha.
    fill.gradient.addColour(std::clamp((m - u) / (2.f * SoftKnobFeaturePaintingPi), 0.f, 1.f),
                            c.withAlpha(AlphaByte(range.endAlpha)));
    SetGradientFill(g, fill, getLocalBounds().toFloat());
    const float radius = r0 * (1.f - GetCurrentRingThickness() / 2.f);
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.f, u, m, true);
    g.strokePath(arc, juce::PathStrokeType(GetCurrentRingThickness() * r0, juce::PathStrokeType::mitered,
                                           juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib

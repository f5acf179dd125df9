/*
 * Paints an ellipse's shadow as a radial gradient cut by a clip path. DrawForEllipse turns the
 * radius and offset into pixels at the scale, and DrawEllipseShadow derives two boxes, the colour
 * stops and the clip from them. One signed radius lets the same arithmetic serve outer and inner
 * shadows.
 */
#include "core/graphics/ShadowPainters.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/ShadowEffect.h"

namespace Tarvel::JuceTarvelLib
{

void DrawEllipseShadow(juce::Graphics& g, const PixelShadow& shadow, juce::Rectangle<float> area, bool inner)
{
    if (shadow.radius == 0 || area.isEmpty())
        return;
    // A negative radius makes reduced grow and expanded shrink, so for an inner shadow core is the
    // outer box. With radius 8 and an area 100 wide, an outer shadow gets core 92 and ring 116, an
    // inner one core 108 and ring 84.
    const float r = static_cast<float>(inner ? -shadow.radius : shadow.radius);
    const juce::Rectangle<float> core = (area + shadow.offset.toFloat()).reduced(r / 2.0f);
    const juce::Rectangle<float> ring = core.expanded(1.5f * r);
    const juce::Rectangle<float> reach = inner ? core : ring;
    if (core.isEmpty() || ring.isEmpty())
        return;

    // The fade spans three radii of the gradient's length, measured on the wider box.
    const float k = std::min(1.0f, std::abs(3.0f * r) / reach.getWidth());
    const juce::Colour full = shadow.colour;
    const juce::Colour none = full.withAlpha(static_cast<juce::uint8>(0));
    juce::ColourGradient gradient;
    gradient.point1 = core.getCentre();
    gradient.point2 = {core.getCentreX(), reach.getBottom()};
    gradient.isRadial = true;
    gradient.addColour(0.0, inner ? none : full);
    gradient.addColour(1.0 - k, inner ? none : full);
    for (double i = 0.05; i < 1.0; i += 0.1)
    {
        const double weight = inner ? 1.0 - i * i : i * i;
        gradient.addColour(std::clamp(1.0 - i * k, 0.0, 1.0), full.withMultipliedAlpha(static_cast<float>(weight)));
    }

    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path clip;
    if (inner)
    {
        clip.addEllipse(area);
    }
    else
    {
        clip.addRectangle(ring);
        clip.addEllipse(area);
        // Even-odd filling turns the ellipse into a hole in the ring, so an outer shadow does not
        // show through a translucent shape.
        clip.setUsingNonZeroWinding(false);
    }
    g.reduceClipRegion(clip);
    g.setGradientFill(gradient);
    g.fillRect(inner ? area : ring);
}

void ShadowEffect::DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> area, float scale) const
{
    const int pixelRadius = PixelRadius(scale);
    if (!enabled || colour.getAlpha() == 0 || pixelRadius < 1 || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    DrawEllipseShadow(g, {colour, pixelRadius, PixelOffset(scale)}, area, inner);
}

} // namespace Tarvel::JuceTarvelLib

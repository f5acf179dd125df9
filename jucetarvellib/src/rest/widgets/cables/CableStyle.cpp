/*
 * Turns a chain of points into a shaded tube and asks for a repaint where the tube was and now is.
 * Colour, thickness and points arrive separately: SetColour fills a shade table, SetWidth stores a
 * number, and UpdatePath rounds the points, places the bounds and rebuilds the outline.
 * PaintDrawables combines the three by stroking the one outline several times, each stroke
 * narrower than the last.
 */
#include "rest/widgets/cables/CableStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tarvel::JuceTarvelLib
{

namespace
{
int RoundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}
} // namespace

CableStyle::CableStyle(const std::string& name, unsigned pointCount)
    : SmartComponent(name)
    , drawnPoints(pointCount)
{
    shadeTable.fill(juce::Colour(0x00000000u));
    setInterceptsMouseClicks(false, false);
}

void CableStyle::SetWidth(int width)
{
    thickness = width;
}

// Index 0 holds the dark end (half the brightness) and index 255 the highlight (double the
// brightness, capped at 1, with half the saturation). A brightness of 0.4 gives 0.2 and 0.8.
void CableStyle::SetColour(juce::Colour c)
{
    const float h = c.getHue(), s = c.getSaturation(), b = c.getBrightness();
    const float a = c.getFloatAlpha();
    const juce::Colour light = juce::Colour::fromHSV(h, s, std::min(2.0f * b, 1.0f), a);
    const juce::Colour highlight = juce::Colour::fromHSV(light.getHue(), std::min(light.getSaturation() * 0.5f, 1.0f),
                                                         light.getBrightness(), light.getFloatAlpha());
    const juce::Colour dark = juce::Colour::fromHSV(h, s, std::min(b * 0.5f, 1.0f), a);
    // Runs from top at t = 0 to bottom at t = 1: 200 and 100 at index 128 (t about 0.498) give 200
    // - 49 = 151.
    const auto channel = [](uint8_t top, uint8_t bottom, double t) {
        return static_cast<uint8_t>(top - static_cast<int>((top - bottom) * t));
    };
    for (int i = 0; i < 256; ++i)
    {
        const double t = (255 - i) / 255.0;
        shadeTable[static_cast<size_t>(i)] = juce::Colour(
            channel(highlight.getRed(), dark.getRed(), t), channel(highlight.getGreen(), dark.getGreen(), t),
            channel(highlight.getBlue(), dark.getBlue(), t), highlight.getAlpha());
    }
}

void CableStyle::UpdatePath(const std::vector<juce::Point<double>>& points)
{
    const int cx = getX(), cy = getY();
    const auto pairArea = [this, cx, cy](juce::Point<int> a, juce::Point<int> b) {
        return juce::Rectangle<int>(a, b).expanded(thickness).translated(-cx, -cy);
    };
    juce::Rectangle<int> dirty;
    const auto addArea = [&dirty](juce::Rectangle<int> r) {
        if (!r.isEmpty())
            dirty = dirty.isEmpty() ? r : dirty.getUnion(r);
    };
    // The old segments have to be gathered before drawnPoints is overwritten below, or the tube's
    // former place would be left out of the repaint.
    for (size_t i = 1; i < drawnPoints.size(); ++i)
        addArea(pairArea(drawnPoints[i - 1], drawnPoints[i]));

    drawnPoints.resize(points.size());
    if (points.empty())
        return;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const juce::Point<int> p(RoundHalfUp(points[i].x), RoundHalfUp(points[i].y));
        drawnPoints[i] = p;
        minX = i == 0 ? p.x : std::min(minX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    // The bounds keep a 10-pixel margin around the chain; they move only when that margin is
    // off by more than 5 pixels.
    const juce::Rectangle<int> wanted(minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20);
    // Bounds that are kept still leave at least 5 pixels around the chain. The rim reaches a third
    // of the thickness to each side, so it fits up to a thickness of 15.
    if (std::abs(wanted.getX() - getX()) > 5 || std::abs(wanted.getY() - getY()) > 5 ||
        std::abs(wanted.getRight() - getRight()) > 5 || std::abs(wanted.getBottom() - getBottom()) > 5)
        setBounds(wanted);

    // The outline is in the component's own coordinates, so the origin is read only after
    // setBounds may have moved it.
    outline.clear();
    const juce::Point<float> origin(static_cast<float>(getX()), static_cast<float>(getY()));
    outline.startNewSubPath(drawnPoints.front().toFloat() - origin);
    for (size_t i = 1; i < drawnPoints.size(); ++i)
    {
        outline.lineTo(drawnPoints[i].toFloat() - origin);
        addArea(pairArea(drawnPoints[i - 1], drawnPoints[i]));
    }
    if (isVisible() && !dirty.isEmpty())
        repaint(dirty);
}

// Thickness 5 gives three strokes: shades 0, 170 and 255 with widths of about 3.33, 2.33 and 1.33.
// Thickness 2 makes the quotient 0 / 0, and the NaN test picks shade 255 for its single stroke; a
// thickness of 0 or less gives none.
std::vector<CableStyle::Layer> CableStyle::LayersFor(int t)
{
    std::vector<Layer> layers;
    for (int i = 0; static_cast<double>(i) < t / 2.0; ++i)
    {
        const double quotient = 512.0 * i / (t - 2);
        const int index = (std::isnan(quotient) || quotient < 0.0) ? 255 : static_cast<int>(std::min(255.0, quotient));
        layers.push_back({index, 2.0f * static_cast<float>(t) / 3.0f - static_cast<float>(i)});
    }
    return layers;
}

void CableStyle::PaintDrawables(juce::Graphics& g)
{
    const std::vector<Layer> layers = LayersFor(thickness);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        juce::Colour colour = shadeTable[static_cast<size_t>(layers[i].shadeIndex)];
        if (i == 0)
            colour = colour.withAlpha(static_cast<uint8_t>(128));
        g.setColour(colour);
        g.strokePath(outline, juce::PathStrokeType(layers[i].width, juce::PathStrokeType::beveled,
                                                   juce::PathStrokeType::rounded));
    }
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Reads a drop or inner shadow's settings from XML and paints the shadow for paths and boxes.
 * Radius and offset are kept unscaled; the draw calls multiply them by the given scale and bound
 * the result to whole pixels. Paths go through JUCE's blurred path shadow, and an inner shadow is
 * the shadow of the shape's surroundings clipped to the shape. Outer box shadows are instead put
 * together from gradient strips, corner squares and a solid core. A shadow that is not visible, or
 * whose pixel radius is below 1, draws nothing.
 */
#include "core/graphics/ShadowEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// NaN is caught first because std::clamp would pass it through and converting it to int is
// undefined. The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
int BoundedPixels(double value, int limit)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -static_cast<double>(limit), static_cast<double>(limit)));
}

// The fade of JUCE's rectangle shadow: solid at 0, transparent at 1, alpha multiplied by i²
// between. With a solid core (rounded corners) the fade starts at core.
juce::ColourGradient FadeGradient(juce::Colour colour, float core)
{
    // The points are placeholders that FillSection sets for each section. With core 0, the step i
    // = 0.05 puts 0.25% of the alpha at 0.95, and i = 0.95 puts about 90% at 0.05.
    juce::ColourGradient gradient(colour, 0.0f, 0.0f, colour.withAlpha(0.0f), 0.0f, 0.0f, false);
    if (core > 0.0f)
        gradient.addColour(core, colour);
    for (float i = 0.05f; i < 1.0f; i += 0.1f)
        gradient.addColour(core + (1.0f - core) * (1.0f - i), colour.withMultipliedAlpha(i * i));
    return gradient;
}

// Changes the caller's gradient so that one set of colour stops serves several sections. The fade
// runs from the first point to the second; for a corner the first is the centre and their distance
// the radius.
void FillSection(juce::Graphics& g, juce::ColourGradient& gradient, juce::Rectangle<float> area, bool corner,
                 juce::Point<float> from, juce::Point<float> to)
{
    if (area.isEmpty())
        return;
    gradient.point1 = from;
    gradient.point2 = to;
    gradient.isRadial = corner;
    g.setGradientFill(gradient);
    g.fillRect(area);
}

} // namespace

void ShadowEffect::InitFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                               const BasicShared& context, const std::string& prefix)
{
    const XmlAttribute* on = GetAttribute(prefix + "shadow", &node, style);
    // A missing attribute switches the shadow off, whereas a missing colour, radius or offset
    // keeps its present value.
    enabled = on != nullptr && ReadNodeAttribute(on, NameOf(node), context.doubleConstants);
    colour = TColour::GetColourAttributeOrDefault(prefix + "shadow-color", &node, style, colour, context);
    radius = GetFloatAttribute(prefix + "shadow-radius", &node, style, radius, context.doubleConstants,
                               std::numeric_limits<float>::max());

    const XmlAttribute* offsetAttribute = GetAttribute(prefix + "shadow-offset", &node, style);
    if (offsetAttribute == nullptr || ValueOf(*offsetAttribute).empty())
        return;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*offsetAttribute)));
    std::vector<std::string> pieces;
    SplitString(text, pieces, ",", false);
    // Exactly two parts are required: "3,-2" gives x = 3 and y = -2. On a throw the old offset
    // stays, but the enabled flag, colour and radius read above are already stored.
    if (pieces.size() != 2)
        throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + text + "\".",
                         "jucetarvellib/src/graphics/ShadowEffect", __LINE__);
    const int x = TruncateToInt32(ArithmeticExpression::Evaluate(pieces[0], context.doubleConstants));
    const int y = TruncateToInt32(ArithmeticExpression::Evaluate(pieces[1], context.doubleConstants));
    offset = {x, y};
}

void ShadowEffect::InitDropShadowFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                         const BasicShared& context, const std::string& prefix)
{
    // Extends the prefix, so an empty one reads "drop-shadow", "drop-shadow-color" and so on. If
    // reading throws, inner keeps its former value.
    InitFromXML(node, style, context, prefix + "drop-");
    inner = false;
}

void ShadowEffect::InitInnerShadowFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                          const BasicShared& context, const std::string& prefix)
{
    InitFromXML(node, style, context, prefix + "inner-");
    inner = true;
}

int ShadowEffect::PixelRadius(float scale) const
{
    // Clamped before the conversion: a radius read up to the largest float would overflow it.
    return BoundedPixels(static_cast<double>(scale) * static_cast<double>(radius), kMaxPixelRadius);
}

juce::Point<int> ShadowEffect::PixelOffset(float scale) const
{
    return {BoundedPixels(static_cast<double>(offset.x) * scale, kMaxPixelOffset),
            BoundedPixels(static_cast<double>(offset.y) * scale, kMaxPixelOffset)};
}

void ShadowEffect::DrawForPath(juce::Graphics& g, const juce::Path& path, float scale) const
{
    const int pixelRadius = PixelRadius(scale);
    if (!IsVisible() || pixelRadius < 1 || path.isEmpty())
        return;
    const juce::DropShadow shadow(colour, pixelRadius, PixelOffset(scale));
    if (!inner)
    {
        shadow.drawForPath(g, path);
        return;
    }
    // The shadow of everything around the shape, seen only inside it.
    const juce::Graphics::ScopedSaveState saved(g);
    // Confines the shadow to the shape; the saved state lifts the clip again on return.
    g.reduceClipRegion(path);
    const juce::Point<int> shift = PixelOffset(scale);
    juce::Path surround;
    // The margin keeps the rectangle's own blurred outer edge away from the shape, even after the
    // shift. With radius 4 and a horizontal shift of 3 or -3 it is 2 * 4 + 3 + 2 = 13 pixels at
    // the left and right.
    surround.addRectangle(path.getBounds().expanded(static_cast<float>(2 * pixelRadius + std::abs(shift.x) + 2),
                                                    static_cast<float>(2 * pixelRadius + std::abs(shift.y) + 2)));
    surround.addPath(path);
    // Even-odd filling makes the shape a hole in the rectangle whichever way its outline runs.
    surround.setUsingNonZeroWinding(false);
    shadow.drawForPath(g, surround);
}

void ShadowEffect::DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const
{
    DrawForBox(g, rectangle, 0.0f, scale);
}

void ShadowEffect::DrawForRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float cornerSize,
                                           float scale) const
{
    DrawForBox(g, rectangle, std::max(cornerSize, 0.0f), scale);
}

void ShadowEffect::DrawForBox(juce::Graphics& g, juce::Rectangle<float> rectangle, float cornerSize, float scale) const
{
    const int pixelRadius = PixelRadius(scale);
    if (!IsVisible() || pixelRadius < 1 || rectangle.getWidth() <= 0.0f || rectangle.getHeight() <= 0.0f)
        return;
    if (inner)
    {
        // The strips below can only fade outwards, so an inner shadow takes the path route.
        juce::Path box;
        box.addRoundedRectangle(rectangle, cornerSize);
        DrawForPath(g, box, scale);
        return;
    }

    // The technique of JUCE's rectangle shadow (edge strips with linear fades, corner squares
    // with radial ones, a solid core), with the core's corners rounded.
    const juce::Graphics::ScopedSaveState saved(g);
    // The fade straddles the box's edge. For radius 8 the core is inset by 4 and the fade is 12
    // wide, so before the offset it ends 8 pixels outside the box.
    const float inset = static_cast<float>(pixelRadius) / 2.0f;
    const float fade = static_cast<float>(pixelRadius) + inset;
    const juce::Rectangle<float> core = rectangle.reduced(inset) + PixelOffset(scale).toFloat();
    // The core's corners shrink with the inset: corner size 10 and inset 4 give c = 6. The upper
    // limit stops opposite corners from overlapping, and it is never negative because JUCE's
    // reduced stops at zero size.
    const float c = std::clamp(cornerSize - inset, 0.0f, std::min(core.getWidth(), core.getHeight()) / 2.0f);
    const float span = fade + c;
    juce::ColourGradient edge = FadeGradient(colour, 0.0f);
    // The radial gradient spans fade + c from the arc's centre, so its solid part ends at c /
    // span: with c = 6 and fade = 12 that is a third of the way.
    juce::ColourGradient corner = FadeGradient(colour, c / span);

    const float l = core.getX(), t = core.getY(), r = core.getRight(), b = core.getBottom();
    // Corners: squares of side fade + c, centred on the core's corner arcs.
    FillSection(g, corner, {l - fade, t - fade, span, span}, true, {l + c, t + c}, {l - fade, t + c});
    // The second point lies exactly span away from the centre, which makes the corner's fade meet
    // the neighbouring strips at the same alpha.
    FillSection(g, corner, {r - c, t - fade, span, span}, true, {r - c, t + c}, {r + fade, t + c});
    FillSection(g, corner, {l - fade, b - c, span, span}, true, {l + c, b - c}, {l - fade, b - c});
    FillSection(g, corner, {r - c, b - c, span, span}, true, {r - c, b - c}, {r + fade, b - c});
    // Edges between the corners.
    FillSection(g, edge, {l + c, t - fade, r - l - 2 * c, fade}, false, {l, t}, {l, t - fade});
    // Strips lose c at both ends to the corners. When nothing is left between them, FillSection
    // skips the empty area.
    FillSection(g, edge, {l + c, b, r - l - 2 * c, fade}, false, {l, b}, {l, b + fade});
    FillSection(g, edge, {l - fade, t + c, fade, b - t - 2 * c}, false, {l, t}, {l - fade, t});
    FillSection(g, edge, {r, t + c, fade, b - t - 2 * c}, false, {r, t}, {r + fade, t});
    // The solid core, without the corner squares the radial sections already cover.
    g.setColour(colour);
    // One column of full height and two side pieces share only their borders, because overlapping
    // fills of a translucent colour would show as darker bands. With c = 0 the column covers the
    // whole core and the side pieces have no width.
    g.fillRect(juce::Rectangle<float>(l + c, t, r - l - 2 * c, b - t));
    g.fillRect(juce::Rectangle<float>(l, t + c, c, b - t - 2 * c));
    g.fillRect(juce::Rectangle<float>(r - c, t + c, c, b - t - 2 * c));
}

} // namespace Tarvel::JuceTarvelLib

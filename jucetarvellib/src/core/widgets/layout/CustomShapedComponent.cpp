/*
 * Draws an outline given as a list of points, either closed and filled or open and drawn as a
 * stroked line. Create reads and checks the points; once the children are loaded, they become a
 * path in fractions of the component's size at that moment. Each layout scales that path to the
 * current size, and painting and the shape query both use the scaled result. The normalized path
 * therefore has to exist before the first useful layout. Corners are rounded at one of two stages:
 * cubic ones while normalizing, the others after scaling.
 */
#include "core/widgets/layout/CustomShapedComponent.h"

#include <algorithm>
#include <limits>

#include "CException.h"
#include "XmlTools.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// One rounded corner as a cubic curve, in the same pixel coordinates as the points.
struct Corner
{
    juce::Point<float> start, end, control1, control2;
};

// The rounded corner at p between the arms towards a (previous point) and b (next point), for
// outlines made of horizontal and vertical segments. Empty when p does not join a horizontal
// and a vertical arm (its neighbours on one line with it, or equal to it).
std::optional<Corner> CornerAt(juce::Point<float> p, juce::Point<float> a, juce::Point<float> b, float r)
{
    // Distance of the control points from p along the arms. The curve ends lie at r, so for r = 10
    // they are 10 away and the controls 4.5.
    const float g = 0.45f * r;
    // The tests are strict and y grows downwards. A neighbour level with p is neither above nor
    // below, which is why points on one line match no case.
    const auto below = [p](juce::Point<float> q) { return q.y > p.y; };
    const auto above = [p](juce::Point<float> q) { return q.y < p.y; };
    const auto right = [p](juce::Point<float> q) { return q.x > p.x; };
    const auto left = [p](juce::Point<float> q) { return q.x < p.x; };
    const auto corner = [p](juce::Point<float> s, juce::Point<float> e, juce::Point<float> c1, juce::Point<float> c2) {
        return Corner{p + s, p + e, p + c1, p + c2};
    };
    using P = juce::Point<float>;
    // In each case start lies on the arm towards a and end on the arm towards b, so the curve
    // keeps the direction of the outline. For p = (100, 0), a = (0, 0), b = (100, 50) and r = 10
    // it runs from (90, 0) to (100, 10).
    if (below(a) && right(b))
        return corner(P(0, r), P(r, 0), P(0, g), P(g, 0));
    if (below(b) && right(a))
        return corner(P(r, 0), P(0, r), P(g, 0), P(0, g));
    if (below(b) && left(a))
        return corner(P(-r, 0), P(0, r), P(-g, 0), P(0, g));
    if (below(a) && left(b))
        return corner(P(0, r), P(-r, 0), P(0, g), P(-g, 0));
    if (above(a) && left(b))
        return corner(P(0, -r), P(-r, 0), P(0, -g), P(-g, 0));
    if (above(b) && left(a))
        return corner(P(-r, 0), P(0, -r), P(-g, 0), P(0, -g));
    if (above(b) && right(a))
        return corner(P(r, 0), P(0, -r), P(g, 0), P(0, -g));
    if (above(a) && right(b))
        return corner(P(0, -r), P(r, 0), P(0, -g), P(g, 0));
    return std::nullopt;
}
} // namespace

// Does not check the number of points; Create does that before constructing.
CustomShapedComponent::CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> shapePoints,
                                             bool closedShape)
    : SmartComponent(name)
    , points(std::move(shapePoints))
    , closed(closedShape)
{
}

// The caller takes ownership of the returned pointer. Until then a unique_ptr holds the component,
// because ReadAttributes can throw.
CustomShapedComponent* CustomShapedComponent::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    bool closedShape = true;
    if (const XmlAttribute* attribute = GetAttribute("closed-shape", &node, style))
        closedShape = ReadNodeAttribute(attribute, NameOf(node), context.doubleConstants);
    std::vector<juce::Point<float>> shapePoints;
    constexpr float kMaxFloat = std::numeric_limits<float>::max();
    UIBuilderUtils::ExpandNode(
        &node, context, "point",
        [&](const XmlNode& point) {
            // Both coordinates are required, and no style is passed for them. The order of the
            // points is the order of the outline.
            const float x = GetRequiredFloatAttribute("x", &point, nullptr, context.doubleConstants, {}, kMaxFloat);
            const float y = GetRequiredFloatAttribute("y", &point, nullptr, context.doubleConstants, {}, kMaxFloat);
            shapePoints.emplace_back(x, y);
        },
        UIBuilderUtils::ExpandFlags::NoFlags);
    // Two points make an open line, but a closed outline needs three to enclose an area.
    if (shapePoints.size() < 2 || (closedShape && shapePoints.size() < 3))
        THROW_TARVEL_EXCEPTION("CustomShapedComponent " + name +
                               " needs at least 2 points to be drawn, 3 points if closed");
    auto shape = std::make_unique<CustomShapedComponent>(name, std::move(shapePoints), closedShape);
    shape->ReadAttributes(node, style, context);
    return shape.release();
}

// Needs closed to be set already. End caps concern open lines, so a closed shape does not read the
// attribute and even an invalid value raises nothing there. Empty text keeps the default cap.
void CustomShapedComponent::ReadAttributes(const XmlNode& node, const XmlNode* style, SShared& context)
{
    if (!closed)
    {
        if (const XmlAttribute* cap = GetAttribute("end-cap-style", &node, style))
        {
            const std::string text = context.ExpandConstants(std::string(ValueOf(*cap)));
            if (text == "butt")
                endCapStyle = juce::PathStrokeType::butt;
            else if (text == "square")
                endCapStyle = juce::PathStrokeType::square;
            else if (text == "rounded")
                endCapStyle = juce::PathStrokeType::rounded;
            else if (!text.empty())
                THROW_TARVEL_EXCEPTION("CustomShapedComponent " + getName().toStdString() +
                                       " has invalid end-cap-style : " + text);
        }
    }
    if (const XmlAttribute* cubic = GetAttribute("cubic-rounded-corners", &node, style))
        cubicRoundedCorners = ReadNodeAttribute(cubic, NameOf(node), context.doubleConstants);
}

// Points are divided by the current size: in a 200x100 component (50, 50) becomes (0.25, 0.5).
// Cubic corners are divided too, so a later resize stretches them along with the outline.
void CustomShapedComponent::BuildNormalizedPath()
{
    // Built from scratch each time, so that a second build does not append the points again.
    normalizedPath.clear();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Without a size the division is impossible, and the path stays empty.
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    const float r = GetRoundedCornersSize();
    const auto unit = [w, h](juce::Point<float> p) { return juce::Point<float>(p.x / w, p.y / h); };
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const juce::Point<float> p = points[i];
        const bool first = i == 0;
        // The ends of an open line have one real neighbour; the wrap-around below would pair them
        // with the opposite end.
        const bool endOfOpen = !closed && (first || i == n - 1);
        std::optional<Corner> corner;
        if (r > 0.0f && cubicRoundedCorners && !endOfOpen)
        {
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: for i
            // = 0 and n = 4 the previous point is 3.
            corner = CornerAt(p, points[(i + n - 1) % n], points[(i + 1) % n], r);
            // A point that joins no horizontal and vertical arm keeps a sharp corner.
        }
        if (corner)
        {
            // When the first point is rounded, the path begins at the corner's start, so closing
            // it ends there and not at the sharp point.
            if (first)
                normalizedPath.startNewSubPath(unit(corner->start));
            else
                normalizedPath.lineTo(unit(corner->start));
            normalizedPath.cubicTo(unit(corner->control1), unit(corner->control2), unit(corner->end));
        }
        else if (first)
            normalizedPath.startNewSubPath(unit(p));
        else
            normalizedPath.lineTo(unit(p));
    }
    if (closed)
        normalizedPath.closeSubPath();
}

// The order matters: the layout copies the normalized path, so that has to be built first.
void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    BuildNormalizedPath();
    UpdateChildrenLayout();
}

// Only rescales, so a resize keeps the proportions fixed at build time. The scaled path is cleared
// first so that a component without a size keeps no old shape.
void CustomShapedComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    scaledPath.clear();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w > 0.0f && h > 0.0f)
    {
        scaledPath = normalizedPath;
        scaledPath.applyTransform(juce::AffineTransform::scale(w, h));
        // These corners are rounded after scaling, so their radius stays in pixels whatever the
        // size, unlike cubic ones.
        const float r = GetRoundedCornersSize();
        if (r > 0.0f && !cubicRoundedCorners)
            scaledPath = scaledPath.createPathWithRoundedCorners(r);
    }
    repaint();
}

juce::Path CustomShapedComponent::StrokedOutline(float thickness) const
{
    juce::Path outline;
    juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, endCapStyle).createStrokedPath(outline, scaledPath);
    return outline;
}

// The optional rectangle is ignored. An open line has no interior, so its shape is the area of its
// stroke, or empty when no border is drawn.
DrawableShape CustomShapedComponent::GetShapePath(std::optional<juce::Rectangle<float>>) const
{
    if (closed)
        return DrawableShape::FromPath(scaledPath, scaledPath.getBounds());
    const float thickness = GetBorder().GetThickness();
    if (!GetBorderOn() || !(thickness > 0.0f))
        return DrawableShape::FromPath({}, {});
    juce::Path outline = StrokedOutline(std::max(thickness, 0.1f));
    // The bounds are taken before the outline is moved away in the return.
    const juce::Rectangle<float> bounds = outline.getBounds();
    return DrawableShape::FromPath(std::move(outline), bounds);
}

void CustomShapedComponent::PaintDrawables(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state(g);
    const juce::Rectangle<int> all = getLocalBounds();
    if (closed)
    {
        // The clip gives the rectangles filled below the form of the outline. It also cuts the
        // text and the outer half of the border.
        g.reduceClipRegion(scaledPath);
        const juce::Colour background = GetBackground().GetColour();
        if (!background.isTransparent())
        {
            g.setColour(background);
            g.fillRect(all);
        }
    }
    const juce::Colour border = GetBorder().GetColour();
    if (!border.isTransparent())
    {
        const float t = GetBorderOn() ? std::max(GetBorder().GetThickness(), 0.1f) : 0.0f;
        // The stroke is centred on the path and the clip hides its outer half, so a closed shape
        // doubles the width: a thickness of 2 is stroked at 4 and shows 2 inside. With the border
        // off the width is 0 and the stroke comes out empty.
        const float width = closed ? 2.0f * t : t;
        juce::Path stroke;
        juce::PathStrokeType(width, juce::PathStrokeType::mitered, endCapStyle)
            .createStrokedPath(stroke, scaledPath, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        if (!g.getClipBounds().isEmpty() && !stroke.isEmpty())
        {
            g.setColour(border);
            g.fillPath(stroke);
        }
    }
    DrawText(g);
    // The foreground goes over background, border and text, so it needs to be translucent for them
    // to show through. Open lines have no clip and skip it.
    if (closed)
    {
        const juce::Colour foreground = GetForeground().GetColour();
        if (!foreground.isTransparent())
        {
            g.setColour(foreground);
            g.fillRect(all);
        }
    }
}

} // namespace Tarvel::JuceTarvelLib

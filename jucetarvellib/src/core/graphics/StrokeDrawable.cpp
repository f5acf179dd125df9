/*
 * Turns a rectangle, ellipse or path into a stroked outline and fills that outline, so a stroke
 * can carry a gradient as well as a colour. Draw hands its own shape to DrawShape, while a
 * TDrawable calls DrawShape directly with its border path. Thickness and dash length may stay
 * unset, and the getters then use an inherited value or zero.
 */
#include "core/graphics/StrokeDrawable.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

const AttributeTable& StrokeDrawable::GetAttributeDescriptors() const
{
    static const AttributeTable table = [] {
        AttributeTable t("stroke-drawable");
        t.AddAccessors<StrokeDrawable>("thickness", 0.0f, &StrokeDrawable::GetThickness, &StrokeDrawable::SetThickness);
        AddFillEntries(t);
        t.AddAccessors<StrokeDrawable>("dash-length", 0.0f, &StrokeDrawable::GetDashLength,
                                       &StrokeDrawable::SetDashLength);
        AddGradientEntries(t);
        return t;
    }();
    return table;
}

float StrokeDrawable::GetThickness() const
{
    return InheritedScaled(this, &StrokeDrawable::m_thickness, 0.0f);
}

float StrokeDrawable::GetDrawnThickness() const
{
    const float thickness = GetThickness();
    // Zero and negative values pass unchanged, so DrawShape can still skip them: 0.04 becomes 0.1,
    // but 0 stays 0.
    return thickness > 0.0f && thickness < 0.1f ? 0.1f : thickness;
}

float StrokeDrawable::GetDashLength() const
{
    return InheritedScaled(this, &StrokeDrawable::m_dashLength, 0.0f);
}

void StrokeDrawable::Draw(juce::Graphics& g) const
{
    DrawShape(g, ShapeToDraw());
}

void StrokeDrawable::DrawShape(juce::Graphics& g, const DrawableShape& shape) const
{
    const float thickness = GetDrawnThickness();
    if (thickness <= 0.0f || shape.bounds.getWidth() <= 0.0f || shape.bounds.getHeight() <= 0.0f)
        return;
    const juce::Graphics::ScopedSaveState saved(g);
    // A stroke centred on the bounds reaches half a thickness outside them, and further at mitred
    // corners, so the fill is given a larger area than the shape.
    if (!ApplyFill(g, shape.bounds, shape.bounds.expanded(thickness)))
        return;

    juce::Path source;
    if (shape.kind == DrawableShape::Path)
        source = shape.path;
    else if (shape.kind == DrawableShape::Ellipse)
        source.addEllipse(shape.bounds);
    else
        source.addRectangle(shape.bounds);

    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path outline;
    float dash = GetDashLength();
    if (dash > 0.0f)
    {
        // A dash far shorter than the outline would mean millions of dashes, and along a long
        // outline a step that no longer advances the position: the number of dashes is bounded.
        dash = std::max(dash, source.getLength() / kMaxDashes);
        // Dash and gap are equally long, so the pattern repeats every two dashes. An outline
        // 200000 long with a dash of 2 gets dashes and gaps of 20, about 5000 visible dashes.
        const float pattern[2] = {dash, dash};
        stroke.createDashedStroke(outline, source, pattern, 2, juce::AffineTransform(), 1.0f);
    }
    else
    {
        stroke.createStrokedPath(outline, source, juce::AffineTransform(),
                                 g.getInternalContext().getPhysicalPixelScaleFactor());
    }
    if (!g.isClipEmpty() && !outline.isEmpty())
        g.fillPath(outline);
}

void StrokeDrawable::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                 const std::string& prefix, bool readBounds)
{
    // Assigned whether or not the attribute is there, so a second read replaces the earlier
    // thickness instead of keeping it.
    m_thickness = ReadOptionalFloat(context, prefix + "thickness", node, style);
    ReadFillFromXML(node, style, context, prefix);
    m_dashLength = ReadOptionalFloat(context, prefix + "dash-length", node, style);
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
}

} // namespace Tarvel::JuceTarvelLib

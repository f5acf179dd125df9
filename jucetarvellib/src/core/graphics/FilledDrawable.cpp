/*
 * Paints an outline with the fill that the base class chooses, and lists and reads the attributes
 * of that fill. Draw passes the stored shape, or else the own bounds, to DrawShape, which can also
 * be called with another outline.
 */
#include "core/graphics/FilledDrawable.h"

namespace Tarvel::JuceTarvelLib
{

const AttributeTable& FilledDrawable::GetAttributeDescriptors() const
{
    // Built once, on the first call, and then shared by all instances, so the returned reference
    // stays valid.
    static const AttributeTable table = [] {
        AttributeTable t("filled-drawable");
        AddFillEntries(t);
        AddGradientEntries(t);
        return t;
    }();
    return table;
}

void FilledDrawable::Draw(juce::Graphics& g) const
{
    DrawShape(g, ShapeToDraw());
}

void FilledDrawable::DrawShape(juce::Graphics& g, const DrawableShape& shape) const
{
    if (shape.bounds.getWidth() <= 0.0f || shape.bounds.getHeight() <= 0.0f)
        return;
    // Restores the fill of g at each return below, so the colour or gradient does not leak into
    // later painting.
    const juce::Graphics::ScopedSaveState saved(g);
    if (!ApplyFill(g, shape.bounds, shape.bounds))
        return;
    if (shape.kind == DrawableShape::Rectangle)
    {
        g.fillRect(shape.bounds);
        return;
    }
    if (g.isClipEmpty())
        return;
    if (shape.kind == DrawableShape::Ellipse)
    {
        juce::Path ellipse;
        ellipse.addEllipse(shape.bounds);
        g.fillPath(ellipse);
    }
    else if (!shape.path.isEmpty())
    {
        g.fillPath(shape.path);
    }
}

void FilledDrawable::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                 const std::string& prefix, bool readBounds)
{
    ReadFillFromXML(node, style, context, prefix);
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
}

} // namespace Tarvel::JuceTarvelLib

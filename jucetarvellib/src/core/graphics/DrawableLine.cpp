/*
 * Turns end points in pixels into fractions of the parent area and back into pixels at each paint.
 * SetLine needs a parent area with a size at the moment it is called, because the pixels
 * themselves are not kept.
 */
#include "core/graphics/DrawableLine.h"

namespace Tarvel::JuceTarvelLib
{

void DrawableLine::SetLine(float x1, float y1, float x2, float y2)
{
    const juce::Rectangle<float> area = FindParentArea();
    Line line{0.0f, 0.0f, 0.0f, 0.0f};
    // With an area 200 wide, x1 = 50 is kept as 0.25 and painted at 100 once the area is 400 wide.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        line = {x1 / area.getWidth(), y1 / area.getHeight(), x2 / area.getWidth(), y2 / area.getHeight()};
    SetProperty(m_line, line);
}

DrawableLine::Line DrawableLine::GetLine() const
{
    return Inherited(this, &DrawableLine::m_line, Line{0.0f, 0.0f, 0.0f, 0.0f});
}

void DrawableLine::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                               const std::string&, bool)
{
    StrokeDrawable::InitFromXML(node, style, context, "line-", false);
    const std::optional<float> x1 = ReadOptionalFloat(context, "x1", node, style);
    const std::optional<float> y1 = ReadOptionalFloat(context, "y1", node, style);
    const std::optional<float> x2 = ReadOptionalFloat(context, "x2", node, style);
    const std::optional<float> y2 = ReadOptionalFloat(context, "y2", node, style);
    // One end coordinate is enough to replace the whole line: "x2" = 100 alone gives the segment
    // from 0,0 to 100,0.
    if (x1 || y1 || x2 || y2)
        SetLine(x1.value_or(0.0f), y1.value_or(0.0f), x2.value_or(0.0f), y2.value_or(0.0f));
}

void DrawableLine::Draw(juce::Graphics& g) const
{
    const juce::Rectangle<float> area = FindParentArea();
    const Line line = GetLine();
    juce::Path path;
    path.startNewSubPath(area.getWidth() * line[0], area.getHeight() * line[1]);
    path.lineTo(area.getWidth() * line[2], area.getHeight() * line[3]);
    // The fallback bounds must be taken from the path before it is moved into the shape.
    juce::Rectangle<float> bounds = GetBounds();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        bounds = path.getBounds();
    DrawShape(g, DrawableShape::FromPath(std::move(path), bounds));
}

} // namespace Tarvel::JuceTarvelLib

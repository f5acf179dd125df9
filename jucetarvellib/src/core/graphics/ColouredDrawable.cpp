#include "core/graphics/ColouredDrawable.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

const Gradient& DefaultGradient()
{
    static const Gradient gradient;
    return gradient;
}

bool ShapesEqual(const DrawableShape& a, const DrawableShape& b)
{
    return a.kind == b.kind && a.bounds == b.bounds && a.path == b.path;
}

} // namespace

juce::Colour ColouredDrawable::GetColour() const
{
    return Inherited(this, &ColouredDrawable::m_colour, juce::Colour(0x00000000u));
}

bool ColouredDrawable::IsGradientOn() const
{
    return Inherited(this, &ColouredDrawable::m_gradientOn, false);
}

const Gradient& ColouredDrawable::GetGradientRef() const
{
    const Gradient* found = FindInherited(this, &ColouredDrawable::m_gradient);
    return found != nullptr ? *found : DefaultGradient();
}

Gradient& ColouredDrawable::GetOwnGradient()
{
    if (!m_gradient.has_value())
        m_gradient = GetGradientRef();
    return *m_gradient;
}

void ColouredDrawable::SetGradient(const Gradient& gradient)
{
    if (m_gradient.has_value() && !(*m_gradient != gradient))
        return;
    m_gradient = gradient;
    NotifyChanged();
}

DrawableShape ColouredDrawable::GetShape() const
{
    const DrawableShape* found = FindInherited(this, &ColouredDrawable::m_shape);
    return found != nullptr ? *found : DrawableShape();
}

void ColouredDrawable::SetShape(const DrawableShape& shape)
{
    if (m_shape.has_value() && ShapesEqual(*m_shape, shape))
        return;
    m_shape = shape;
    NotifyChanged();
}

DrawableShape ColouredDrawable::ShapeToDraw() const
{
    DrawableShape shape = GetShape();
    if (shape.IsDefault())
        return DrawableShape::Rect(GetBounds());
    return shape;
}

bool ColouredDrawable::ApplyFill(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Rectangle<float> extent) const
{
    const juce::Colour colour = GetColour();
    if (IsGradientOn())
    {
        SetGradientFill(g, GetGradientRef().MakeColourGradient(bounds, colour), extent);
        return true;
    }
    if (colour.getAlpha() == 0)
        return false;
    g.setColour(colour);
    return true;
}

void ColouredDrawable::ReadFillFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                       const std::string& prefix)
{
    m_colour = ReadOptionalColour(context, prefix + "color", node, style);
    m_gradientOn = ReadOptionalBool(context, prefix + "gradient", node, style);
    m_gradient = ReadOptionalGradient(node, style, context, prefix);
}

void ColouredDrawable::AddFillEntries(AttributeTable& table)
{
    table.AddAccessors<ColouredDrawable>("color", juce::Colour(0x00FFFFFFu), &ColouredDrawable::GetColour,
                                         &ColouredDrawable::SetColour);
    table.AddAccessors<ColouredDrawable>("gradient", false, &ColouredDrawable::IsGradientOn,
                                         &ColouredDrawable::SetGradientOn);
}

void ColouredDrawable::AddGradientEntries(AttributeTable& table)
{
    using Self = ColouredDrawable;
    const auto get = [](const AttributesHolder& h) -> const Gradient& {
        return AttributeTable::Cast<Self>(h).GetGradientRef();
    };
    const auto own = [](AttributesHolder& h) -> Gradient& { return AttributeTable::Cast<Self>(h).GetOwnGradient(); };

    table.Add("gradient-size",
              {AttributeType::Float,
               1.0f,
               [get](const AttributesHolder& h) { return AttributeValue(get(h).size); },
               [own](AttributesHolder& h, const AttributeValue& v) { own(h).size = v.ToFloatChecked(); },
               {},
               AttributeFlagNone});
    table.Add("gradient-type",
              {AttributeType::Int,
               int64_t{0},
               [get](const AttributesHolder& h) { return AttributeValue(static_cast<int32_t>(get(h).type)); },
               [own](AttributesHolder& h, const AttributeValue& v) {
                   own(h).type = static_cast<GradientType>(v.ToIntChecked());
               },
               {},
               AttributeFlagNone});
    table.Add("mirror-gradient",
              {AttributeType::Bool,
               false,
               [get](const AttributesHolder& h) { return AttributeValue(get(h).mirror); },
               [own](AttributesHolder& h, const AttributeValue& v) { own(h).mirror = v.ToBoolChecked(); },
               {},
               AttributeFlagNone});
    table.Add("gradient-color",
              {AttributeType::String,
               std::string(),
               [get](const AttributesHolder& h) { return AttributeValue(GradientStopsText(get(h).colours)); },
               [own](AttributesHolder& h, const AttributeValue& v) {
                   std::vector<GradientStop> stops = ParseGradientStops(v.ToStringChecked(), nullptr);
                   own(h).colours = std::move(stops);
               },
               {},
               AttributeFlagNone});
    table.Add("gradient-direction",
              {AttributeType::String,
               std::string("down"),
               [get](const AttributesHolder& h) { return AttributeValue(GradientDirectionText(get(h))); },
               [own](AttributesHolder& h, const AttributeValue& v) {
                   const auto points =
                       ParseGradientDirection(v.ToStringChecked(), AttributeTable::Cast<Self>(h).GetTitle());
                   Gradient& gradient = own(h);
                   gradient.x0 = points[0];
                   gradient.y0 = points[1];
                   gradient.x1 = points[2];
                   gradient.y1 = points[3];
               },
               {},
               AttributeFlagNone});
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Paints a switch knob over a button, choosing one of six drawables from the toggle state combined
 * with normal, hovered or disabled. SetAttributes links the drawables to their parents, loads
 * them, then moves the off and on knobs to their sides. PaintFeature takes the drawable from
 * GetCurrentKnob and lays the drop shadow under it. The prefix table ties each drawable to its
 * attribute names, both when the XML is read and in the attribute table.
 */
#include "core/widgets/buttons/features/WithToggleSwitch.h"

#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/KnobPlacement.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// SetAttributes and AddAttributeDescriptors each pair entry i with the i-th drawable of their own
// list, so the three lists must be reordered together.
const char* const kWithToggleSwitchPrefixes[] = {"switch-",        "switch-hover-",        "switch-disable-",
                                                 "switch-active-", "switch-hover-active-", "switch-disable-active-"};
} // namespace

WithToggleSwitch::WithToggleSwitch()
{
    m_shadow.colour = juce::Colour(0xFF000000u);
}

// Parents and the parent area are set before the knobs load, and placing comes last because it
// reads the size each knob has after loading.
void WithToggleSwitch::SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                     DeclarativeUI::SShared& context)
{
    IButton& button = GetButton();
    m_switch.SetRepaintHandler(&button);
    m_switchHover.SetParent(&m_switch);
    m_switchDisable.SetParent(&m_switch);
    m_switchActive.SetParent(&m_switch);
    // On the active side the chain has two steps: these two have m_switchActive as parent, which
    // in turn has m_switch.
    m_switchHoverActive.SetParent(&m_switchActive);
    m_switchDisableActive.SetParent(&m_switchActive);
    m_switch.SetParentArea(button.getLocalBounds().toFloat());
    TDrawable* knobs[] = {&m_switch,       &m_switchHover,       &m_switchDisable,
                          &m_switchActive, &m_switchHoverActive, &m_switchDisableActive};
    for (size_t i = 0; i < 6; ++i)
        knobs[i]->InitFromXML(node, style, context, kWithToggleSwitchPrefixes[i], i == 0);
    m_shadow.InitDropShadowFromXML(node, style, context, "switch-");
    const std::string title = button.getName().toStdString();
    // A missing attribute, or one that expands to an empty text, leaves the side as it was, 4 for
    // off and 8 for on by default.
    for (const auto& [attribute, side] : {std::pair{"switch-pos", &m_offSide}, {"switch-active-pos", &m_onSide}})
        if (const XmlAttribute* a = GetAttribute(attribute, &node, style))
        {
            const std::string text = context.ExpandConstants(std::string(ValueOf(*a)));
            if (!text.empty())
                *side = TDrawable::GetSidesFromAttribute(text, title, 1);
        }
    // Just the two resting knobs are placed; the hover and disabled ones have them as parents.
    Place(m_switch, m_offSide);
    Place(m_switchActive, m_onSide);
}

void WithToggleSwitch::Place(TDrawable& knob, int32_t side)
{
    const IButton& button = GetButton();
    const juce::Rectangle<float> bounds = knob.GetBounds();
    const juce::Point<float> origin =
        KnobOrigin(side, static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()),
                   bounds.getWidth(), bounds.getHeight());
    knob.SetBoundsInParent(bounds.withPosition(origin));
}

TDrawable& WithToggleSwitch::GetCurrentKnob()
{
    const IButton& button = GetButton();
    const bool enabled = button.isEnabled();
    const bool hovered = button.IsHovered();
    // Disabled is tested before hover, so a disabled button under the mouse still shows a disabled
    // knob.
    if (!button.GetToggleState())
        return !enabled ? m_switchDisable : hovered ? m_switchHover : m_switch;
    return !enabled ? m_switchDisableActive : hovered ? m_switchHoverActive : m_switchActive;
}

void WithToggleSwitch::PaintFeature(juce::Graphics& g)
{
    TDrawable& knob = GetCurrentKnob();
    const float scale = knob.GetRenderScale();
    // The scaled radius is truncated, so a shadow smaller than one pixel is skipped: a radius of
    // 0.6 gives 0 at scale 1 and 1 at scale 2.
    if (m_shadow.enabled && m_shadow.colour.getAlpha() != 0 && static_cast<int>(m_shadow.radius * scale) >= 1)
    {
        const DrawableShape shape = knob.GetShapePath();
        juce::Path path = shape.path;
        // A Path shape already carries its outline. An ellipse is added from its bounds, and every
        // other kind casts the shadow of a plain rectangle.
        if (shape.kind == DrawableShape::Ellipse)
            path.addEllipse(shape.bounds);
        else if (shape.kind != DrawableShape::Path)
            path.addRectangle(shape.bounds);
        m_shadow.DrawForPath(g, path, scale);
    }
    knob.Draw(g);
}

void WithToggleSwitch::LayoutFeature()
{
    IButton& button = GetButton();
    // The button's render context is handed over just while the knob finds none, but the parent
    // area follows the button on each layout.
    if (m_switch.FindRenderContext() == nullptr)
        m_switch.SetRenderContext(button.GetRenderContext());
    m_switch.SetParentArea(button.getLocalBounds().toFloat());
}

void WithToggleSwitch::AddAttributeDescriptors(AttributeTable& table)
{
    const AttributeTable& drawable = TDrawable().GetAttributeDescriptors();
    using Access = TDrawable WithToggleSwitch::*;
    // Pointers to members let one accessor serve all six prefixes: each lambda keeps its pointer
    // and applies it to the holder it is given, so no particular button is captured.
    const Access members[] = {&WithToggleSwitch::m_switch,
                              &WithToggleSwitch::m_switchHover,
                              &WithToggleSwitch::m_switchDisable,
                              &WithToggleSwitch::m_switchActive,
                              &WithToggleSwitch::m_switchHoverActive,
                              &WithToggleSwitch::m_switchDisableActive};
    for (size_t i = 0; i < 6; ++i)
        table.AddPrefixed(
            kWithToggleSwitchPrefixes[i],
            [member = members[i]](AttributesHolder& h) -> AttributesHolder& {
                return AttributeTable::Cast<ToggleSwitchIButton>(h).*member;
            },
            drawable);
    // The defaults 4 here and 8 below repeat the initial values of m_offSide and m_onSide and must
    // change with them.
    table.Add("switch-pos", {AttributeType::Int,
                             AttributeValue(int32_t{4}),
                             [](const AttributesHolder& h) {
                                 return AttributeValue(AttributeTable::Cast<ToggleSwitchIButton>(h).m_offSide);
                             },
                             [](AttributesHolder& h, const AttributeValue& v) {
                                 AttributeTable::Cast<ToggleSwitchIButton>(h).m_offSide = v.ToIntChecked();
                             },
                             {},
                             AttributeFlagNone});
    table.Add("switch-active-pos", {AttributeType::Int,
                                    AttributeValue(int32_t{8}),
                                    [](const AttributesHolder& h) {
                                        return AttributeValue(AttributeTable::Cast<ToggleSwitchIButton>(h).m_onSide);
                                    },
                                    [](AttributesHolder& h, const AttributeValue& v) {
                                        AttributeTable::Cast<ToggleSwitchIButton>(h).m_onSide = v.ToIntChecked();
                                    },
                                    {},
                                    AttributeFlagNone});
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Draws an icon next to a button's text and keeps the two centred as one block. SetAttributes
 * links the six state drawables and reads them from prefixed attributes. PaintUnderFeature then
 * picks the drawable for the current state, copies the text colour to it if linked, and sets the
 * bounds of text and icon; PaintFeature draws the same drawable with those bounds. The layout is
 * therefore worked out again at each paint, and a changed position or padding takes effect at the
 * next one.
 */
#include "core/widgets/buttons/features/WithIcon.h"

#include <algorithm>

#include "CException.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The order is shared with the icons array in SetAttributes and the members array in
// AddAttributeDescriptors, which are paired with it by index. Reordering one alone would load
// attributes into the wrong state.
const char* const kPrefixes[] = {"icon-",        "icon-hover-",        "icon-disable-",
                                 "icon-active-", "icon-hover-active-", "icon-disable-active-"};
} // namespace

void WithIcon::SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context)
{
    IButton& button = GetButton();
    // The parents form a tree: the normal icon hangs from the button's text drawable, hover,
    // disable and active from the normal icon, and the two remaining active states from the active
    // icon. The links are made before any attribute is read.
    m_icon.SetParent(&button.GetTextDrawable());
    m_iconHover.SetParent(&m_icon);
    m_iconDisable.SetParent(&m_icon);
    m_iconActive.SetParent(&m_icon);
    m_iconHoverActive.SetParent(&m_iconActive);
    m_iconDisableActive.SetParent(&m_iconActive);
    TextDrawable* icons[] = {&m_icon,       &m_iconHover,       &m_iconDisable,
                             &m_iconActive, &m_iconHoverActive, &m_iconDisableActive};
    for (size_t i = 0; i < 6; ++i)
        icons[i]->InitFromXML(node, style, context, kPrefixes[i], true);
    const auto& numbers = context.doubleConstants;
    m_linkedTextColours =
        GetBoolAttributeOrDefault("icon-linked-text-colors", &node, style, m_linkedTextColours, numbers);
    // A missing or empty attribute leaves the current side, initially 4 (left).
    if (const XmlAttribute* position = GetAttribute("icon-auto-position", &node, style))
    {
        const std::string text = context.ExpandConstants(std::string(ValueOf(*position)));
        if (!text.empty())
        {
            m_autoPosition = TDrawable::GetSidesFromAttribute(text, button.getName().toStdString(), 1);
            // 15 is all four side bits together, 1 + 2 + 4 + 8, which names no single side to
            // place the icon at.
            if (m_autoPosition == 15)
                throw CException("[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', "
                                 "'l' or 'r'.",
                                 "Tarvel::JuceTarvelLib::WithIcon::SetAttributes", __LINE__);
        }
    }
    m_padding = GetFloatAttribute("icon-auto-position-padding", &node, style, m_padding, numbers, 3.4028235e38f);
}

// Disabled wins over hovered, and the toggle state chooses between the two sets: a hovered but
// disabled button that is on gives m_iconDisableActive.
TextDrawable& WithIcon::GetCurrentIcon()
{
    const IButton& button = GetButton();
    const bool enabled = button.isEnabled();
    const bool hovered = button.IsHovered();
    if (!button.GetToggleState())
        return !enabled ? m_iconDisable : hovered ? m_iconHover : m_icon;
    return !enabled ? m_iconDisableActive : hovered ? m_iconHoverActive : m_iconActive;
}

void WithIcon::PaintFeature(juce::Graphics& g)
{
    GetCurrentIcon().Draw(g);
}

// Works along one axis, horizontal for left and right, vertical otherwise. Example for side 4,
// width 100, text 40, icon 20, padding 10: m = (100 - 70) / 2 = 15, so the icon starts at 15 and
// the text at 15 + 20 + 10 = 45, ending at 85 with the same margin of 15 on the right.
std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
WithIcon::PlaceTextAndIcon(int32_t side, float width, float height, juce::Rectangle<float> text,
                           juce::Rectangle<float> icon, float padding)
{
    const bool horizontal = side == 4 || side == 8;
    const float span = horizontal ? text.getWidth() + icon.getWidth() : text.getHeight() + icon.getHeight();
    const float room = horizontal ? width : height;
    // Content larger than the button would give a negative margin; it is held at 0 so that nothing
    // starts outside the near edge.
    const float m = std::max(0.0f, (room - (span + padding)) / 2.0f);
    const float a = horizontal ? text.getWidth() : text.getHeight();
    const float b = horizontal ? icon.getWidth() : icon.getHeight();
    // Across the other axis both boxes take the full size of the button. Along the main axis the
    // text is cut to the room left, while the icon keeps its measured size.
    switch (side)
    {
    case 1:
        return {{0.0f, b + m + padding, width, std::min(height - (b + m + padding), a)}, {0.0f, m, width, b}};
    case 2:
        return {{0.0f, m, width, std::min(height - 2.0f * m - b, a)}, {0.0f, height - m - b, width, b}};
    case 4:
        return {{b + m + padding, 0.0f, std::min(width - (b + m + padding), a), height}, {m, 0.0f, b, height}};
    case 8:
        return {{m, 0.0f, std::min(width - 2.0f * m - b, a), height}, {width - m - b, 0.0f, b, height}};
    default:
        return {text, icon};
    }
}

void WithIcon::PaintUnderFeature(juce::Graphics&)
{
    IButton& button = GetButton();
    TextDrawable& text = button.GetCurrentDrawable().GetTextDrawable();
    TextDrawable& icon = GetCurrentIcon();
    // The comparison keeps the repaint request to real colour changes. This runs during painting,
    // so an unconditional request would make each paint ask for another.
    if (m_linkedTextColours && icon.GetColour() != text.GetColour())
    {
        icon.SetColour(text.GetColour());
        if (IDrawable::RepaintHandler* handler = icon.FindRepaintHandler())
            handler->RepaintDrawable(icon);
    }
    // Without a side, the bounds of text and icon stay as they were set elsewhere.
    if (m_autoPosition == 0)
        return;
    const float width = static_cast<float>(button.getWidth());
    const float height = static_cast<float>(button.getHeight());
    const juce::Rectangle<float> whole(0.0f, 0.0f, width, height);
    // Both get the whole button before they are measured; otherwise the measurement would start
    // from the boxes that the previous paint assigned.
    text.SetBoundsInParent(whole);
    icon.SetBoundsInParent(whole);
    // The padding follows the render scale, so 10 becomes 20 at scale 2; a negative value counts
    // as 0.
    const float padding = std::max(0.0f, button.GetRenderScale() * m_padding);
    const auto [textBounds, iconBounds] =
        PlaceTextAndIcon(m_autoPosition, width, height, text.GetTextBounds(text.GetDisplayText(), false),
                         icon.GetTextBounds(icon.GetDisplayText(), false), padding);
    text.SetBoundsInParent(textBounds);
    icon.SetBoundsInParent(iconBounds);
}

void WithIcon::AddAttributeDescriptors(AttributeTable& table)
{
    const AttributeTable& drawable = TextDrawable().GetAttributeDescriptors();
    using Access = TextDrawable WithIcon::*;
    const Access members[] = {&WithIcon::m_icon,       &WithIcon::m_iconHover,       &WithIcon::m_iconDisable,
                              &WithIcon::m_iconActive, &WithIcon::m_iconHoverActive, &WithIcon::m_iconDisableActive};
    // The member pointer is captured by value because the accessor is used after this loop and its
    // local array are gone.
    for (size_t i = 0; i < 6; ++i)
        table.AddPrefixed(
            kPrefixes[i],
            [member = members[i]](AttributesHolder& h) -> AttributesHolder& {
                return AttributeTable::Cast<IconIButton>(h).*member;
            },
            drawable);
    table.Add("icon-linked-text-colors",
              {AttributeType::Bool,
               AttributeValue(true),
               [](const AttributesHolder& h) {
                   return AttributeValue(AttributeTable::Cast<IconIButton>(h).m_linkedTextColours);
               },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<IconIButton>(h).m_linkedTextColours = v.ToBoolChecked();
               },
               {},
               AttributeFlagNone});
    // The default of 4 repeats the initialiser of m_autoPosition, as the other two defaults do for
    // their fields; change them together.
    table.Add("icon-auto-position", {AttributeType::Int,
                                     AttributeValue(int32_t{4}),
                                     [](const AttributesHolder& h) {
                                         return AttributeValue(AttributeTable::Cast<IconIButton>(h).m_autoPosition);
                                     },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         AttributeTable::Cast<IconIButton>(h).m_autoPosition = v.ToIntChecked();
                                     },
                                     {},
                                     AttributeFlagNone});
    table.Add("icon-auto-position-padding",
              {AttributeType::Float,
               AttributeValue(10.0f),
               [](const AttributesHolder& h) { return AttributeValue(AttributeTable::Cast<IconIButton>(h).m_padding); },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<IconIButton>(h).m_padding = v.ToFloatChecked();
               },
               {},
               AttributeFlagNone});
}

} // namespace Tarvel::JuceTarvelLib

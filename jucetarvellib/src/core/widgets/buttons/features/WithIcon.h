#pragma once

// An icon (a glyph text of an icon font) beside the button text, with six state text
// drawables, placed at one side of the text and optionally coloured like it.

#include <cstdint>
#include <utility>

#include "core/widgets/buttons/ButtonComposer.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the button it is part of.
class WithIcon : public ButtonFeature
{
public:
    // Fails for a side of all four sides ("1", "a").
    void SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& context);
    void PaintFeature(juce::Graphics& g);
    // Colours the icon like the text and places both before each paint.
    void PaintUnderFeature(juce::Graphics& g);
    static void AddAttributeDescriptors(AttributeTable& table);

    // The text and icon bounds in a W x H button for measured boxes of text and icon, a gap
    // and a side (t 1, b 2, l 4, r 8; other sides keep the boxes).
    static std::pair<juce::Rectangle<float>, juce::Rectangle<float>>
    PlaceTextAndIcon(int32_t side, float width, float height, juce::Rectangle<float> text, juce::Rectangle<float> icon,
                     float padding);

    TextDrawable& GetCurrentIcon();
    TextDrawable& GetIcon() { return m_icon; }
    int32_t GetAutoPosition() const { return m_autoPosition; }

private:
    bool m_linkedTextColours = true;
    int32_t m_autoPosition = 4;
    float m_padding = 10.0f;
    TextDrawable m_icon;
    TextDrawable m_iconHover;
    TextDrawable m_iconDisable;
    TextDrawable m_iconActive;
    TextDrawable m_iconHoverActive;
    TextDrawable m_iconDisableActive;
};

using IconIButton = ButtonComposer<IconButton, WithIcon>;

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The display half of every selector: a smart component showing one line of text (the
// current choice, or a fixed default text) and, optionally, a drop-down glyph beside it drawn
// with an icon font. It opens nothing by itself: derived selectors feed it the text to show
// and decide what a click does, and draw their own overlay last.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ComboboxView : public DeclarativeUI::SmartComponent
{
public:
    // U+E908 of the icon font.
    static constexpr const char* kDefaultDropDownIcon = "\xEE\xA4\x88";
    static constexpr const char* kDefaultDropDownFont = "Tarvel.ttf";

    explicit ComboboxView(const std::string& name);
    ~ComboboxView() override;

    // Reads the view's attributes from the node (then its predefined style).
    void SetComboboxViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // Throws Tarvel::CException when a responsive icon is given an x offset.
    void SetUpDropDown(bool displayed, juce::Colour colour, juce::Colour hoverColour, const juce::Font& font,
                       const std::string& iconText, float size, bool responsive, int32_t offsetX, int32_t offsetY,
                       bool onLeft);
    // Shows a value: cut to the character limit (at a whole character), replaced by the default
    // text when one is set; "TextChanged" carries the cut value.
    void SetDisplayedText(const std::string& text);
    // Lays the text out beside the icon.
    void UpdateTextBounds();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;

    // Drawn at the end of every paint, after the text and the icon.
    virtual void PaintOverlay(juce::Graphics& g) = 0;

    // Where the icon is drawn and in which colour, as the next paint does.
    juce::Rectangle<int> GetDropDownIconArea() const;
    juce::Colour GetDropDownIconColour() const;

    const std::string& GetDefaultText() const { return m_defaultText; }
    void SetDefaultText(const std::string& text) { m_defaultText = text; }
    int32_t GetMaxCharCount() const { return m_maxCharCount; }
    void SetMaxCharCount(int32_t count) { m_maxCharCount = count; }
    bool IsTextDisplayed() const { return m_textDisplayed; }
    bool IsDropDownDisplayed() const { return m_dropDownDisplayed; }
    const std::string& GetIconText() const { return m_iconText; }
    juce::Colour GetIconColour() const { return m_iconColour; }
    void SetIconColour(juce::Colour colour) { m_iconColour = colour; }
    juce::Colour GetIconHoverColour() const { return m_iconHoverColour; }
    void SetIconHoverColour(juce::Colour colour) { m_iconHoverColour = colour; }
    float GetIconSize() const { return m_iconSize; }
    bool IsIconOnLeft() const { return m_iconOnLeft; }
    bool IsIconResponsive() const { return m_responsiveIcon; }
    const juce::Font& GetIconFont() const { return m_iconFont; }

private:
    float BoxSize() const;
    juce::Font SizedIconFont(float boxSize) const;

    std::string m_defaultText;
    int32_t m_maxCharCount = -1;
    bool m_textDisplayed = true;
    bool m_dropDownDisplayed = false;
    std::string m_iconText;
    int32_t m_iconOffsetX = 0;
    int32_t m_iconOffsetY = 0;
    juce::Colour m_iconColour{0x00FFFFFFu};
    juce::Colour m_iconHoverColour{0x00FFFFFFu};
    juce::Font m_iconFont;
    bool m_iconOnLeft = false;
    float m_iconSize = -1.0f;
    bool m_responsiveIcon = false;
};

// The first bytes of a UTF-8 text, at most count of them, never splitting a character.
std::string CutUtf8(const std::string& text, size_t count);

} // namespace Tarvel::JuceTarvelLib

#pragma once

// One value proposed by the search result dialog: its category's filter on that value, drawn as
// a rounded chip with the value as text. Any mouse button applies it through the search bar.
//
// Thread: the message thread only.

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/controller/SearchFilters.h"

namespace Tarvel::JuceTarvelLib
{

class SmartSearchBarPresetBrowser;

struct SearchResultColours
{
    juce::Colour background;
    juce::Colour text;
    juce::Colour hoverBackground;
};

class SearchResultComponent : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kWidthBase = 30;
    static constexpr int kWidthPerCharacter = 16;

    // Named "<category> <value> Filter Result".
    SearchResultComponent(SearchFilters::FiltersCategories category, const std::string& value, int index,
                          const SearchResultColours& colours, PresetBrowserController* controller, ISoundStore* store,
                          SmartSearchBarPresetBrowser* searchBar);
    ~SearchResultComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // 16 pixels per byte of the value, plus 30.
    int MinimumWidth() const;
    // No colour (UnsetColour) when it has none.
    juce::Colour HoverBackgroundColour() const { return m_hoverBackground; }
    void SetHoverBackgroundColour(juce::Colour colour);
    juce::Colour BackgroundColour() const;
    juce::Colour TextColour() const;

    SearchFilters::ActiveFilter filter;
    int index;
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> searchBar;

private:
    juce::Colour m_hoverBackground;
};

} // namespace Tarvel::JuceTarvelLib

/*
 * Builds one clickable result chip and routes both a mouse press and an accessibility press to the
 * search bar's ApplyResult with the chip's index. The filter record it carries is what the bar
 * later applies, while the colours are handed in by the dialog that creates it.
 */
#include "rest/presetbrowser/search/SearchResultComponent.h"

#include "core/graphics/TColour.h"
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "core/presets/names/PresetBrowserViewNames.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

class SearchResultComponentAH : public juce::AccessibilityHandler
{
public:
    explicit SearchResultComponentAH(SearchResultComponent& owner)
        : juce::AccessibilityHandler(
              owner, juce::AccessibilityRole::button,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&owner] {
                  if (owner.searchBar != nullptr)
                      owner.searchBar->ApplyResult(owner.index);
              }))
    {
    }
};

} // namespace

SearchResultComponent::SearchResultComponent(SearchFilters::FiltersCategories category, const std::string& value,
                                             int index_, const SearchResultColours& colours,
                                             PresetBrowserController* controller, ISoundStore* store,
                                             SmartSearchBarPresetBrowser* searchBar_)
    : SmartComponent(std::string(GetFilterCategoryName(category)) + " " + value + " Filter Result")
    , filter(category, value, controller, store)
    , index(index_)
    , searchBar(searchBar_)
{
    TDrawable& drawable = GetCurrentDrawable();
    drawable.GetTextDrawable().SetJustification(juce::Justification::centred);
    drawable.SetTextColour(colours.text);
    drawable.SetBackgroundColour(colours.background);
    SetHoverBackgroundColour(colours.hoverBackground);
    SetDrawableText(value);
    repaint();
}

SearchResultComponent::~SearchResultComponent() = default;

// ApplyResult runs a filter action that may destroy this result, so nothing here may use the
// object after the call.
void SearchResultComponent::mouseDown(const juce::MouseEvent&)
{
    // Any button applies the value; the base's own mouse handling is not wanted here.
    if (searchBar != nullptr)
        searchBar->ApplyResult(index);
}

std::unique_ptr<juce::AccessibilityHandler> SearchResultComponent::createAccessibilityHandler()
{
    return std::make_unique<SearchResultComponentAH>(*this);
}

// size() counts bytes, not letters: "Bass" gives 16 * 4 + 30 = 94, and a letter stored as two
// bytes adds 32.
int SearchResultComponent::MinimumWidth() const
{
    return kWidthPerCharacter * static_cast<int>(filter.name.size()) + kWidthBase;
}

// The colour is kept twice: the member serves HoverBackgroundColour, the attribute serves the
// component's "hover-color". Change both together.
void SearchResultComponent::SetHoverBackgroundColour(juce::Colour colour)
{
    // The no-colour marker clears the hover fill.
    m_hoverBackground = colour;
    SetAttributeValue("hover-color", AttributeValue(colour));
}

juce::Colour SearchResultComponent::BackgroundColour() const
{
    // The cast is needed because GetCurrentDrawable is not callable on a const object; the colour
    // is only read.
    return const_cast<SearchResultComponent*>(this)->GetCurrentDrawable().GetBackground().GetColour();
}

juce::Colour SearchResultComponent::TextColour() const
{
    return const_cast<SearchResultComponent*>(this)->GetCurrentDrawable().GetTextDrawable().GetColour();
}

} // namespace Tarvel::JuceTarvelLib

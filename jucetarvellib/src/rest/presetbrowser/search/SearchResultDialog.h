#pragma once

// The drop-down under the preset search bar: for each searched filter category it asks the
// preset database for the names containing the typed text and shows them as results in that
// category's zone; only zones with results show. The keyboard moves a highlight through the
// results; a click or Return on one applies it through the search bar.
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/search/SearchResultComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;

class SearchResultDialog : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kCategoryCount = 8;
    static constexpr int kResultRightMargin = 10;
    static constexpr int kResultHeight = 45;
    static constexpr int kCornerRadius = 10;
    static constexpr float kFontHeight = 28.0f;
    // Result category of each filter category.
    static constexpr int kResultCategoryOf[9] = {0, 1, 2, 3, 4, 5, 5, 6, 7};
    static const std::array<const char*, kCategoryCount> kResultNames;
    static const std::array<const char*, kCategoryCount> kZoneNames;

    // Errors: std::runtime_error "The preset Browser Controller hasn't been created yet".
    SearchResultDialog(const std::string& name, IPresetManager* presetManager);
    ~SearchResultDialog() override;

    // The "search-result-dialog" element.
    static std::unique_ptr<SearchResultDialog> Create(const XmlNode& node, const std::string& name,
                                                      IPresetManager* presetManager, DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;
    // Errors: std::runtime_error when a result or zone child is missing.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void Hide() override;

    void Search(const std::string& text, int x, int y, int width);
    void HideResults();
    void SelectNextResult();
    void SelectPreviousResult();
    void SelectNextCategory();
    void SelectPreviousCategory();
    // The result category of the highlighted result; 8 for none.
    int CategoryOfHighlight() const;
    void RefreshColours();

    bool IsShown() const { return m_shown; }
    bool HasHighlight() const { return m_highlightSet; }
    int64_t HighlightedIndex() const { return m_highlighted; }
    const std::vector<SearchResultComponent*>& GetResults() const { return m_results; }
    int ShownZoneCount() const { return m_shownZones; }
    DeclarativeUI::SmartComponent* ResultComponent(int category) const
    {
        return m_resultComponents[static_cast<size_t>(category)];
    }
    DeclarativeUI::SmartComponent* Zone(int category) const { return m_zones[static_cast<size_t>(category)]; }
    // Moves the highlight off every result (index -1).
    void ClearHighlight();

    juce::Component::SafePointer<SmartSearchBarPresetBrowser> searchBar;
    juce::Colour itemBackgroundColour{0};
    juce::Colour itemTextColour{0};
    juce::Colour activeItemTextColour{0};
    // 0: the search bar's width.
    int resultWidth = 0;
    int categoryCount = kCategoryCount;

private:
    int CategoryOfIndex(int64_t index) const;
    void FocusHighlighted();
    void FocusSearchBar();
    juce::Colour HoverColour() const;

    bool m_shown = false;
    PresetBrowserController* m_controller;
    ISoundStore* m_store;
    std::array<DeclarativeUI::SmartComponent*, kCategoryCount> m_resultComponents{};
    std::array<DeclarativeUI::SmartComponent*, kCategoryCount> m_zones{};
    std::vector<SearchResultComponent*> m_results;
    int64_t m_highlighted = 0;
    bool m_highlightSet = false;
    int m_shownZones = 0;
};

} // namespace Tarvel::JuceTarvelLib

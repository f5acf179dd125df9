#pragma once

// The strip of active filters: one chip per entry of the browser controller's active filter
// list, in list order, optionally followed by the panel's last element. A click on a chip
// removes that filter (and runs its action); the arrows move along the chips and hand over to
// the browser's search bar at both ends, as Tab does.
//
// Thread: the message thread only.

#include "rest/presetbrowser/controller/SearchFilters.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ActiveFiltersComponent : public SimpleFilledComponent, public ISearchFilterPanel
{
public:
    static constexpr const char* kChipSuffix =
        ": Active filter, press Enter to remove it or arrow keys to navigate through other active filters.";
    static constexpr const char* kDeleteGlyph = "\xEE\xA4\x85"; // U+E905

    ActiveFiltersComponent(const std::string& name, const FilledComponentAttributes& attributes);
    ~ActiveFiltersComponent() override;

    // The "activefilterscomponent" element.
    static std::unique_ptr<ActiveFiltersComponent> Create(const XmlNode& node, const std::string& name,
                                                          DeclarativeUI::SShared& context);

    // Shows that list (and fills from it from now on); null forgets it.
    void AttachTo(SearchFilters* filters);

    bool keyPressed(const juce::KeyPress& key) override;
    // Every chip counts as picked when its colour is chosen; the refresh then draws it untoggled.
    bool IsItemSelected(const std::string& name) override;
    void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available) override;
    // The layout shows every item again: the last element alone stays hidden.
    void OnItemLaidOut(size_t index) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component) override;

    // ISearchFilterPanel (the active filter list fills the strip)
    void SetItems(const std::vector<std::string>& names, bool rememberSelections, bool clearRemembered) override;
    void RefreshFromFilter() override {}
    void RemoveFromParent() override {}
    void ForgetActiveList(const SearchFilters* gone) override
    {
        if (activeFilters == gone)
            activeFilters = nullptr;
    }
    std::vector<std::string> GetSelectedItems() override { return SimpleFilledComponent::GetSelectedItems(); }
    std::vector<std::string> GetItems() override { return SimpleFilledComponent::GetItems(); }
    bool IsItemHidden(const std::string& name) override { return SimpleFilledComponent::IsItemHidden(name); }

    // The chips' texts, in order, without the last element.
    std::vector<std::string> GetActiveFilterNames() const;

    SearchFilters* activeFilters = nullptr;

private:
    bool IsLastElement(const DeclarativeUI::SmartComponent* component) const;
    // Closes the browser's side panels, then edits in (or only focuses) its search bar.
    void HandOverToSearchBar(bool startEditing);
};

} // namespace Tarvel::JuceTarvelLib

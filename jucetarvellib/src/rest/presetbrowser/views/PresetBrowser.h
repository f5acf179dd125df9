#pragma once

// The preset browser panel (tag "presetbrowser"): it binds its named children (the result list
// and its header, the search bar, the view buttons, the filter buttons and panels) to the browser
// controller, fills the result rows from the controller's records, sorts, likes, switches views
// (home, explore, liked, tags, user) and keeps one filter panel open at a time. The controller
// keeps a pointer to it and reads its result list and header. Built without a preset manager it
// is the bare view a controller drives on its own (its list and header set by hand).
//
// Thread: message thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/controller/IPresetBrowserView.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "core/lists/PresetsResultListHeader.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class Button;
class IPresetManager;
class PresetBrowserController;
class ResultList;
class TextBox;

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetsResultListHeader::IListener,
                      public PresetsResultList::IListener,
                      public IPresetBrowserView
{
public:
    static constexpr const char* kUserFilterOn =
        "User Filter: On. Currently filters only the user's presets. Press Enter to filter all presets.";
    static constexpr const char* kUserFilterOff =
        "User Filter: Off. Currently filters all presets. Press Enter to filter only the user's presets.";

    // The bare view: no manager, no controller, no slots.
    PresetBrowser();
    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when the
    // manager has no controller.
    PresetBrowser(const std::string& name, IPresetManager* presetManager);
    ~PresetBrowser() override;

    // SmartComponent. Binding throws std::runtime_error "Failed to load mandatory component PRL
    // Body" without a "PRL Body" result list.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void SetBuildContext(DeclarativeUI::SShared* sharedContext) { context = sharedContext; }

    // IPresetBrowserView: what the controller calls.
    void ShowResults(bool showCurrent) override;
    void OnSelectionChanged() override { OnResultSelectionChanged(); }

    virtual void OnResultSelectionChanged();
    virtual bool AcceptsSelectionChanges();
    virtual void BrowserHook1() {}
    void CloseSidePanels() override;
    virtual void BrowserHook2() {}
    virtual void ShowBanksPanel(bool show);

    // One row per result record, in result order.
    void FillResultRows(std::vector<SBrowserRow>& rows);
    // Selects that row (none for -1) and shows the counts.
    void SelectResultRow(int index, bool scrollToRow);
    // Selects the row of the controller's current preset, or none.
    void ScrollToCurrentPreset();
    void SelectPack(const std::string& pack, bool fromSlot);
    void FocusSearchBar(bool edit);
    void HandleTabSwitch(int tab);
    void SetCurrentTag(const std::string& tag);
    void SetUserMode(bool on);
    // One of the six filter panels: 0 variations, 1 types, 2 characteristics, 3 packs,
    // 4 designers, 5 artists.
    void SetFilterPanelVisible(int facet, int visible);

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentEscapeKeyPressed(DeclarativeUI::SmartComponent* component) override;

    // Header and list listeners.
    void OnColumnOptionChosen(int column, int64_t contentType, bool notify) override;
    void OnSortChanged(int column, int64_t contentType, bool ascending) override;
    void OnFavoritesFilterChanged(bool on, bool notify) override;
    void OnFeaturedFilterChanged(bool on, bool notify) override;
    void OnRowClicked(int row, int clickType) override;
    void OnSelectionChanged(const std::vector<int>& rows) override;
    void OnPresetsLikedChanged(const std::unordered_map<int, SBrowserRow>& rows) override;

    ResultList* GetResultList() const override { return m_resultList; }
    void SetResultList(ResultList* list) { m_resultList = list; }
    PresetsResultListHeader* GetResultListHeader() const override { return m_header; }
    void SetResultListHeader(PresetsResultListHeader* header) { m_header = header; }
    void* GetLikedSoundsElement() const override { return m_likedSounds; }
    TextBox* SearchBar() const override { return searchBar; }
    Button* LikedButton() const override { return likedButton; }
    void SetLikedSoundsElement(void* element) { m_likedSounds = element; }
    PresetBrowserController* GetController() const { return controller; }

    IPresetManager* presetManager = nullptr;
    PresetBrowserController* controller = nullptr;
    DeclarativeUI::SmartComponent* messagePopup = nullptr;
    DeclarativeUI::SShared* context = nullptr;

    // Children, bound after the build (null when absent).
    Button* messageButton = nullptr;
    PresetBrowserResultList* resultList = nullptr;
    ResultList* infoResultList = nullptr;
    Button* clearSearchButton = nullptr;
    // The child "searchbar".
    TextBox* searchBar = nullptr;
    DeclarativeUI::SmartComponent* tagsList = nullptr;
    DeclarativeUI::SmartComponent* currentTagTitle = nullptr;
    DeclarativeUI::SmartComponent* gridFilterPanel = nullptr;
    DeclarativeUI::SmartComponent* listFiltersContainer = nullptr;
    Button* variationsFilterButton = nullptr;
    Button* typesFilterButton = nullptr;
    Button* characteristicsFilterButton = nullptr;
    Button* packsFilterButton = nullptr;
    Button* artistsFilterButton = nullptr;
    Button* likedButton = nullptr;
    Button* allSoundsButton = nullptr;
    Button* soundBanksButton = nullptr;
    Button* homePageButton = nullptr;
    Button* userFilterButton = nullptr;
    DeclarativeUI::SmartComponent* homePanel = nullptr;
    DeclarativeUI::SmartComponent* filterButton = nullptr;
    std::unordered_set<Button*> filterButtons;

    // On only while "ResultListSelectionChanged" is emitted.
    bool isEmittingSelection = false;
    // Set by the product: the next "FocusSearchBar" only clears it.
    bool skipFocus = false;

private:
    struct BrowserSignals;
    void RegisterSignalsAndSlots();
    void ResetFilterPanelFlags();
    void Unbind();
    // The header column's sort key: column 0 name, 1 type, 2 by its content type.
    static int SortKeyOf(int column, int64_t contentType);
    int ThirdColumnType();

    std::unique_ptr<BrowserSignals> m_browserSignals;
    ResultList* m_resultList = nullptr;
    PresetsResultListHeader* m_header = nullptr;
    void* m_likedSounds = nullptr;
    // Listening to these (not owned).
    std::vector<DeclarativeUI::SmartComponent*> m_listened;
};

} // namespace Tarvel::JuceTarvelLib

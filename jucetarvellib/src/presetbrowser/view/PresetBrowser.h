#pragma once

// The preset browser view as its controller sees it: the result list the browser shows its
// presets in (the second of its lists), that list's header and the side tree's liked-sounds
// element, its search bar, and the side-panel closing its strip and search bar ask for. The
// view's own building and refreshing live elsewhere. Message thread only.

#include <memory>

#include "signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class ResultList;
class PresetsResultListHeader;
class TextBox;

class PresetBrowser : public DeclarativeUI::Signals
{
public:
    PresetBrowser();
    ~PresetBrowser() override;

    // Hides the banks panel (shows the search and filters panel), then closes the filter panels
    // and hides the result button: "ShowHideBanksPanel" 0, "ShowHideSearchAndFiltersPanel" 1,
    // "CloseFilterPanels", "ShowHideResultButton" 0.
    void CloseSidePanels();
    // The child "searchbar"; null until the view is wired.
    TextBox* searchBar = nullptr;

    // Rebuilds the display rows from the model's results; with showCurrent it also selects and
    // scrolls to the current preset.
    virtual void ShowResults(bool showCurrent) { (void)showCurrent; }
    virtual void OnSelectionChanged() {}

    ResultList* GetResultList() const { return m_resultList; }
    void SetResultList(ResultList* list) { m_resultList = list; }
    PresetsResultListHeader* GetResultListHeader() const { return m_header; }
    void SetResultListHeader(PresetsResultListHeader* header) { m_header = header; }
    void* GetLikedSoundsElement() const { return m_likedSounds; }
    void SetLikedSoundsElement(void* element) { m_likedSounds = element; }

private:
    struct BrowserSignals;
    std::unique_ptr<BrowserSignals> m_browserSignals;
    ResultList* m_resultList = nullptr;
    PresetsResultListHeader* m_header = nullptr;
    void* m_likedSounds = nullptr;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The root widget of the sound store screen. It holds no catalogue data: it finds the named
// parts of the screen and hands them to the store controller, offers the signals that switch
// the screen's pages and states and the slots through which the description sends the user's
// actions, connects the pack page's preset list with the controller, and keeps the new-packs
// badges up to date.
//
// Thread: the message thread only.

#include "core/component/SmartComponent.h"
#include "core/lists/ResultList.h"
#include "core/lists/ResultListHeader.h"

#include <memory>
#include <string>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class Button;
class MessagePopup;
class PackInfoViewer;
class PresetBrowserController;
class SmartSearchBar;
class SoundStoreController;
class StoreResultList;
class StoreResultListHeader;

class SoundStore : public DeclarativeUI::SmartComponent,
                   public DeclarativeUI::ISmartComponentListener,
                   public ResultList::IListener,
                   public ResultListHeader::IListener
{
public:
    static constexpr const char* kNoStoreControllerError =
        "Can't use the SoundStore if there's no SoundStoreController !";
    static constexpr const char* kSidePanelBadge = "Left_Panel_SoundStore_New_Packs";
    static constexpr const char* kToolbarBadge = "Toolbar_New_Packs";

    SoundStore(const std::string& name, SoundStoreController& controller);
    ~SoundStore() override;

    // The "soundstore" element's controller: the preset browser controller when it is a store
    // controller; otherwise it throws.
    static SoundStoreController& RequireController(PresetBrowserController* browserController);

    void InitAfterAllGUILoaded() override;
    // Binds the parts with the description's register of named components.
    void BindParts(DeclarativeUI::SShared& context);

    // ISmartComponentListener
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // ResultList::IListener
    void OnRowClicked(int row, int clickType) override;
    void OnRowHovered(int row) override;
    // ResultListHeader::IListener
    void OnSortChanged(int column, int64_t option, bool ascending) override;

    void ShowCollection(bool show, bool isSearch);
    void UpdateNewPacksBadges();
    void SelectPresetByName(const std::string& name);
    void ShowPresetComment(const std::string& comment);

    // Signals the controller raises.
    void EmitPackDownloading(int value);
    void EmitStoreInitializing(int value);
    void EmitOpenStore();
    void EmitShowPackPage();
    void EmitNoResults(int show, const std::string& message);

    StoreResultList* GetResultList() const { return resultList; }
    SoundStoreController& Controller() const { return controller; }

    PackInfoViewer* packViewer = nullptr;
    DeclarativeUI::SmartComponent* homePage = nullptr;
    DeclarativeUI::SmartComponent* browsePage = nullptr;
    DeclarativeUI::SmartComponent* libraryPage = nullptr;
    DeclarativeUI::SmartComponent* packPage = nullptr;
    Button* sidePanelButton = nullptr;
    DeclarativeUI::SmartComponent* sidePanelBadge = nullptr;
    DeclarativeUI::SmartComponent* toolbarBadge = nullptr;
    SmartSearchBar* searchBar = nullptr;
    DeclarativeUI::SmartComponent* commentsContainer = nullptr;
    DeclarativeUI::SmartComponent* commentsText = nullptr;
    DeclarativeUI::SmartComponent* offlinePopup = nullptr;
    StoreResultList* resultList = nullptr;
    StoreResultListHeader* resultHeader = nullptr;
    MessagePopup* messagePopup = nullptr;
    DeclarativeUI::SShared* context = nullptr;

private:
    struct OwnSignals;
    void ShowRowComment(int row);

    SoundStoreController& controller;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib

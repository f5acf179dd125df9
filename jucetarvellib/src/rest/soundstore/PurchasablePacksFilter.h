#pragma once

// The store's list of pack tiles: a filter panel whose items are named after packs. Every item
// shows the pack's name, preset count, baseline, icon and new marker, and gets widgets cloned
// from the panel's templates: an action button showing the pack's install state, a busy
// spinner, a download button, a downloaded marker and a circular progress bar. A click on a
// download or action button installs a pack that is not installed.
//
// Thread: the message thread only.

#include "rest/presetbrowser/filters/SmartFilledComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Tarvel::JuceTarvelLib
{

class CircularStatusBar;
class SoundStoreController;
class SmartFilledController;
class Spinner;

class PurchasablePacksFilter : public SmartFilledComponent
{
public:
    // A per-item button that knows its item and its kind.
    class IndexedButton : public Button
    {
    public:
        static constexpr int32_t kAction = 0;
        static constexpr int32_t kDownload = 2;
        IndexedButton(const std::string& name, bool toggleable, uint64_t itemIndex, int32_t buttonKind);
        ~IndexedButton() override;
        uint64_t index;
        int32_t kind;
    };

    static constexpr const char* kActionSuffix = " action";
    static constexpr const char* kBusySuffix = " busy";
    static constexpr const char* kDownloadSuffix = " download";
    static constexpr const char* kDownloadedSuffix = " downloaded";
    static constexpr const char* kProgressSuffix = " progress";
    // The action state of an installed pack whose presets are not yet in the database.
    static constexpr int32_t kSyncingState = 6;

    PurchasablePacksFilter(const std::string& name, const FilledComponentAttributes& attributes,
                           SoundStoreController& storeController);
    ~PurchasablePacksFilter() override;

    // The "purchasablepacksfilter" element; without a store controller it throws.
    static std::unique_ptr<PurchasablePacksFilter> CreateFromXml(const XmlNode& node, const std::string& name,
                                                                 DeclarativeUI::SShared& context,
                                                                 PresetBrowserController* browserController);

    void UpdateAfterChildrenLoading() override;
    void OnItemLaidOut(size_t index) override;
    void OnItemRefreshed(EditableButton& item, const std::string& name, bool selected, bool available) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void UpdateDownloadButtons(EditableButton& item);
    void SetItemActionState(EditableButton& item, int32_t state);
    void ResetItemProgress(const std::string& packName);
    // The first item whose text is the pack name, or null.
    EditableButton* FindPackItem(const std::string& packName) const;
    // The "FilterBanks" slot: the packs whose name holds the text.
    void FilterBanks(const std::string& text);

    static void CopyComponentStyle(DeclarativeUI::SmartComponent& from, DeclarativeUI::SmartComponent& to);
    static void CopyButtonStyle(Button& from, Button& to);

    SoundStoreController& storeController;
    SmartFilledController* listController = nullptr;
    juce::Colour baselineColour{0x00FFFFFFu};
    juce::Colour notificationColour{0x00000000u};
    Button* actionTemplate = nullptr;
    Spinner* busyTemplate = nullptr;
    bool countAsBaseline = false;
    Button* downloadTemplate = nullptr;
    DeclarativeUI::SmartComponent* downloadedTemplate = nullptr;
    CircularStatusBar* progressTemplate = nullptr;
    std::unordered_map<std::string, int32_t> productIdCache;

private:
    int32_t ProductIdOf(const std::string& packName);
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The sample browser popup (tag "samplebrowser"): chooses the audio sample of one or several
// sample slots, each a data parameter holding the sample's full path. It coordinates the
// children its description supplies (N_FactoryBankList, N_UserBankList, N_SampleList,
// N_Close, N_ImportFolder, N_ImportSample), imports files and folders into the sample root's
// "User" area, deletes user banks and samples, steps to the previous or next sample and shows
// a loading error in the shared message popup. It opens no file chooser itself: its signals
// ask the description's chooser, which calls the import slots back.
//
// Parameters: one id is a single slot (its path; a second id is its additional parameter with
// "additional-parameters"); otherwise the first id is the slot selector, then the paths, then
// the additional parameters.
//
// Thread: the message thread only. List rebuilds after a deletion are posted to itself, so
// that the deleting list's callback returns first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "rest/SampleBrowser/SampleBankList.h"
#include "rest/SampleBrowser/SampleList.h"
#include "rest/SampleBrowser/SampleBrowserCommon.h"
#include "core/binding/IViewControlled.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class SampleBrowserMessage : public SampleBrowserMessageBase
{
public:
    using SampleBrowserMessageBase::SampleBrowserMessageBase;
};

struct SampleBrowserSettings : SampleBankSettings
{
    bool additionalParameters = false;
};

class SampleBrowser : public TTopLevelComponent,
                      public DeclarativeUI::IViewControlled,
                      public SampleBankList::Owner,
                      public SampleList::Owner,
                      public juce::MessageListener
{
public:
    // Longest path, in bytes, that a slot parameter takes.
    static constexpr size_t kMaxPathBytes = 256;

    // The creator of "samplebrowser". Errors are Tarvel::CException.
    static std::unique_ptr<SampleBrowser> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context);

    // Throws Tarvel::CException for a bad parameter layout or an empty sample root.
    SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int32_t>& ids, const std::string& sampleRoot,
                  const SampleBrowserSettings& settings);
    ~SampleBrowser() override;

    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    // SmartComponent and TTopLevelComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void UpdateViewFromModel(int32_t id) override;
    void handleMessage(const juce::Message& message) override;

    // The lists' owner side.
    void OnBankChosen(const std::string& name, bool isFactory) override;
    void OnRemoveBank(const std::string& name) override;
    void OnRightKey() override;
    void OnLeftKey() override;
    void OnSampleChosen(const std::string& name, bool isDefaultItem) override;
    void OnRemoveSample(const std::string& name) override;
    void OnSampleConfirmed(const std::string& name) override;

    void ImportFolder(const std::string& path, bool refresh);
    void ImportSample(const std::string& path, bool refresh, bool select);
    void ImportMultiple(const std::string& paths);
    void LoadRelative(int step);
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingError(const std::string& reason);
    void ShowBankList(bool factory);
    void SelectBankList(bool factory, const std::string& bank);
    void ShowBankOf(const std::string& folder, const std::string& bank);
    void RefreshLists(bool reloadBanks, bool reloadSamples);

    // "/" and the bank subfolder, or empty.
    std::string BankSubfolderSuffix() const;
    std::string FactoryBankFolder() const;
    std::string UserBankFolder() const;

    uint32_t GetSlotCount() const { return m_slotCount; }
    bool IsSingleSlot() const { return m_singleSlot; }
    uint32_t CurrentSlot();
    int32_t PathParamId(uint32_t slot) const;
    int32_t AdditionalParamId(uint32_t slot) const;

    const std::string& GetLoadedFolder() const { return m_loadedFolder; }
    const std::string& GetLoadedBank() const { return m_loadedBank; }
    const std::string& GetLoadedSampleName() const { return m_loadedSampleName; }
    const std::string& GetShownFolder() const { return m_shownFolder; }
    const std::string& GetShownBank() const { return m_shownBank; }
    bool IsShowingFactoryBanks() const { return m_showingFactoryBanks; }
    SampleBankList* GetCurrentBankList() const { return m_currentBankList; }
    SampleBankList* GetFactoryBankList() const { return m_factoryBankList; }
    SampleBankList* GetUserBankList() const { return m_userBankList; }
    SampleList* GetSampleList() const { return m_sampleList; }

private:
    struct OwnSignals;

    std::string PathText(int32_t id);
    // R / area bank folder / bank.
    std::string BankFolderPath(const std::string& areaFolder, const std::string& bank) const;
    void ChooseSampleAt(int64_t index);
    // Moves the bank list's selection (back or forward), skipping empty banks; false when no
    // non-empty bank was found.
    bool MoveBank(bool forward);
    void TakeFocus();
    void RemoveButtons();
    // The descendant of that name, or null.
    DeclarativeUI::SmartComponent* FindPart(const std::string& name);

    uint32_t m_slotCount = 1;
    bool m_singleSlot = true;
    std::vector<int32_t> m_ids;
    std::string m_sampleRootFolder;
    std::string m_loadedFolder;
    std::string m_loadedBank;
    std::string m_loadedSampleName;
    std::unique_ptr<OwnSignals> m_signals;
    std::string m_shownFolder;
    std::string m_shownBank;
    bool m_showingFactoryBanks = true;
    SampleBrowserSettings m_settings;
    SampleBankList* m_currentBankList = nullptr;
    SampleList* m_sampleList = nullptr;
    SampleBankList* m_factoryBankList = nullptr;
    SampleBankList* m_userBankList = nullptr;
    DeclarativeUI::SmartComponent* m_closeButton = nullptr;
    DeclarativeUI::SmartComponent* m_importFolderButton = nullptr;
    DeclarativeUI::SmartComponent* m_importSampleButton = nullptr;
    MessagePopup* m_popup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
    bool m_updating = false;
    bool m_switching = false;
};

} // namespace Tarvel::JuceTarvelLib

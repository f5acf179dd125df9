#pragma once

// The newer sample browser (tag "newsamplebrowser"): a panel rather than a popup, with named
// parameters ("sample-path..." slots in ascending id order, an optional "current-sample"
// selector and an optional "cue-sample-path" through which the sample under the keyboard
// cursor is previewed before it is loaded). Its second bank list shows the folders the user
// added from anywhere on disk, recorded in the sample root's "folder_explorer_path.xml" (the
// user-folder view). It keeps the folder layout, imports, deletions, stepping and the loading
// error of the sample browser popup, and requires all six children. Its keys apply while its
// sample list has the keyboard focus too (the list takes it when a row is clicked): the browser
// hears them first, as the list's key listener.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "rest/SampleBrowser/NewSampleBankList.h"
#include "rest/SampleBrowser/NewSampleList.h"
#include "rest/SampleBrowser/SampleBrowserCommon.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class NewSampleBrowserMessage : public SampleBrowserMessageBase
{
public:
    using SampleBrowserMessageBase::SampleBrowserMessageBase;
};

struct NewSampleBrowserSettings : SampleBankSettings
{
};

class NewSampleBrowser : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::IViewControlled,
                         public NewSampleBankList::Owner,
                         public NewSampleList::Owner,
                         public juce::MessageListener,
                         private juce::KeyListener
{
public:
    static constexpr size_t kMaxPathBytes = 256;

    // The creator of "newsamplebrowser". Errors are Tarvel::CException.
    static std::unique_ptr<NewSampleBrowser> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                    DeclarativeUI::SShared& context);

    // Throws Tarvel::CException for a bad parameter list or an empty sample root.
    NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& ids, const std::vector<std::string>& names,
                     const std::string& sampleRoot, const NewSampleBrowserSettings& settings);
    ~NewSampleBrowser() override;

    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;
    // The keys typed while the sample list has the focus.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void UpdateViewFromModel(int32_t id) override;
    void handleMessage(const juce::Message& message) override;

    void OnBankChosen(const std::string& name, bool isFactory) override;
    void OnRemoveBank(const std::string& name) override;
    void OnRightKey() override;
    void OnLeftKey() override;
    void OnSampleChosen(const std::string& name, bool isDefaultItem, int64_t folderDepth) override;
    void OnCueSampleChosen(const std::string& name, int64_t folderDepth) override;
    void OnRemoveSample(const std::string& name) override;
    void OnSampleConfirmed(const std::string& name) override;

    void ImportFolder(const std::string& path, bool refresh);
    void ImportSample(const std::string& path, bool refresh, bool select);
    void ImportMultiple(const std::string& paths);
    void LoadRelative(int step, bool choosing);
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingError(const std::string& reason);
    void ShowBankList(bool factory);
    void SelectBankList(bool factory, const std::string& bank);
    void RefreshLists(bool reloadBanks, bool reloadSamples, bool refill, bool forCue);
    // The user-folder file: a folder is recorded once; forgetting it leaves the folder on disk.
    void AddUserFolder(const std::string& path);
    void RemoveUserFolder(const std::string& path);
    // Leaves the user-folder view (0) or enters it, as the "ViewFactoryBankList" slot does.
    void ViewFactoryBankList(int value);

    std::string BankSubfolderSuffix() const;
    std::string FactoryBankFolder() const;
    std::string UserBankFolder() const;
    std::string UserFolderFile() const;

    int32_t CurrentPathParamId();
    const std::vector<int32_t>& GetPathParameters() const { return m_pathParameters; }
    int32_t GetSlotSelector() const { return m_slotSelector; }
    int32_t GetCueParameter() const { return m_cueParameter; }
    bool IsSingleSlot() const { return m_singleSlot; }
    bool IsUserFolderView() const { return m_userFolderView; }
    const std::string& GetLoadedFolder() const { return m_loadedFolder; }
    const std::string& GetLoadedBank() const { return m_loadedBank; }
    const std::string& GetLoadedSamplePath() const { return m_loadedSamplePath; }
    const std::string& GetCuePath() const { return m_cuePath; }
    const std::string& GetShownFolder() const { return m_shownFolder; }
    const std::string& GetShownBank() const { return m_shownBank; }
    NewSampleBankList* GetCurrentBankList() const { return m_currentBankList; }
    NewSampleBankList* GetFactoryBankList() const { return m_factoryBankList; }
    NewSampleBankList* GetUserBankList() const { return m_userBankList; }
    NewSampleList* GetSampleList() const { return m_sampleList; }

private:
    struct OwnSignals;

    std::string PathText(int32_t id);
    std::string BankFolderPath(const std::string& areaFolder, const std::string& bank) const;
    void Activate(int64_t index, bool choosing);
    bool MoveBank(bool forward);
    void TakeFocus();
    void RemoveButtons();
    // The descendant of that name, or null.
    DeclarativeUI::SmartComponent* FindPart(const std::string& name);
    // Whether the path fits a parameter; logs and shows the loading error when it does not.
    bool PathFits(const std::string& path);

    bool m_singleSlot = true;
    uint32_t m_slotCount = 0;
    std::string m_sampleRootFolder;
    std::string m_loadedFolder;
    std::string m_loadedBank;
    std::string m_loadedSamplePath;
    std::string m_cuePath;
    std::unique_ptr<OwnSignals> m_signals;
    std::string m_shownFolder;
    std::string m_shownBank;
    bool m_showingFactoryBanks = true;
    NewSampleBrowserSettings m_settings;
    NewSampleBankList* m_currentBankList = nullptr;
    NewSampleList* m_sampleList = nullptr;
    NewSampleBankList* m_factoryBankList = nullptr;
    NewSampleBankList* m_userBankList = nullptr;
    DeclarativeUI::SmartComponent* m_closeButton = nullptr;
    DeclarativeUI::SmartComponent* m_importFolderButton = nullptr;
    DeclarativeUI::SmartComponent* m_importSampleButton = nullptr;
    MessagePopup* m_popup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
    bool m_updating = false;
    bool m_switching = false;
    int32_t m_slotSelector = -1;
    std::vector<int32_t> m_pathParameters;
    bool m_hasCue = false;
    int32_t m_cueParameter = -1;
    bool m_userFolderView = false;
    int64_t m_folderDepth = 0;
    // The sample list this browser listens to for keys, while it lives.
    juce::Component::SafePointer<juce::Component> m_keySource;
};

} // namespace Tarvel::JuceTarvelLib

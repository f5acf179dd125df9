#pragma once

// The preset toolbar: the current preset's name on a button, previous and next steps with a
// debounced load, the favourite toggle, the settings menu (save, opening preset, import and
// export, zoom, theme, help and the developer windows) and the preset-info menu.
// SimpleBrowserToolbarPreset replaces the preset-name button's menu by a bank and type filter.
//
// Menus are juce::PopupMenu values whose items carry their actions; they are shown through a
// seam (MenuShower) so that tests can pick an item without a modal loop. File dialogs, the
// clock of the export names, the web browser and the desktop's user area are seams as well.
// What belongs to the UI builder (skins, resolutions, marker files, developer windows) is
// reached through IToolbarHost, which the builder's creator fills.
//
// Thread: message thread only (clicks, keys, slots, the manager's notifications, the timer).

#include "core/component/SmartComponent.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/presetwidgets/PresetPopupMenu.h"
#include "rest/presetwidgets/SavePopupListener.h"
#include "core/widgets/windows/PopupsHelper.h"

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class Button;
class PresetBrowser;
class PresetBrowserController;
class TTopLevelComponent;

// What the toolbar asks of the builder that made it.
class IToolbarHost
{
public:
    struct Skin
    {
        std::string name, displayName, file;
    };
    virtual ~IToolbarHost() = default;
    virtual std::vector<Skin> GetSkins() const = 0;
    virtual std::string GetCurrentSkin() const = 0;
    virtual void SetSkin(const Skin& skin) = 0;
    virtual std::vector<std::string> GetResolutions() const = 0;
    virtual std::string GetCurrentResolution() const = 0;
    virtual void SetResolution(const std::string& name) = 0;
    // Whether the marker file "<mode>mode.txt" exists in a configuration folder.
    virtual bool IsModeEnabled(const std::string& mode) const = 0;
    virtual void OpenDebugWindow() = 0;
    // Rebuilds the view after a short delay; false when there is no view to rebuild.
    virtual bool ReloadInterface() = 0;
    // The tutorial editor's content for a new editor window (none when the builder has no
    // tutorials), and its bookkeeping.
    virtual std::unique_ptr<juce::Component> CreateTutorialEditor(bool debug) = 0;
    virtual void ForgetTutorialEditor() = 0;
};

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public SavePopupListener,
                             public PopupsHelper,
                             public juce::MultiTimer
{
public:
    struct SaveRequest
    {
        bool saveAs = false;
        int mode = 0;
    };

    // Shows a menu and answers the chosen id (0 when dismissed); an item's action runs when the
    // item is picked (JUCE posts it).
    using MenuShower = std::function<int(juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;
    // A file dialog: title, start file or folder, pattern, save (else open), several files.
    // Answers the chosen paths, none when cancelled.
    using FileChooser = std::function<std::vector<std::string>(const std::string& title, const juce::File& start,
                                                               const std::string& pattern, bool save, bool many)>;
    using UrlOpener = std::function<void(const std::string& url)>;
    using Clock = std::function<std::optional<std::tm>()>;
    using UserArea = std::function<std::optional<juce::Rectangle<int>>()>;

    BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool standalone, int buildMode,
                         int partIndex);
    ~BrowserToolbarPreset() override;

    // The creators' common part: reads the node (both tags) and makes the toolbar of the class.
    template <class T>
    static std::unique_ptr<T> Create(const rapidxml::xml_node<>& node, const std::string& name, IPresetManager* manager,
                                     DeclarativeUI::SShared& context, int partIndex, IToolbarHost* host)
    {
        ReadExtensions(node, manager, context);
        auto toolbar = std::make_unique<T>(name, manager, IsStandalone(context), BuildModeOf(context), partIndex);
        toolbar->ReadNode(node, context, host);
        return toolbar;
    }

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // IPresetManager::IListener
    void PresetManagerChanged() override;
    void CurrentPresetChanged() override;
    void PresetsLoadingDone() override;
    void ShownPresetChanged(const PresetDataId& id, int32_t part, int32_t index) override;

    // SavePopupListener
    void PopupSaveOk(const PresetDataId& chosen, int option) override;
    void PopupSaveClosed() override;

    // juce::MultiTimer
    void timerCallback(int timerId) override;

    bool IsMandatoryButtonsDefined();

    // Virtual operations a product's toolbar may replace.
    virtual void ImportBackupFile(const std::string& path) { (void)path; }
    virtual void ShowPresetMenu();
    virtual void OnPresetLoadResult(int code);
    virtual void UpdateFavoriteButton();
    virtual void NotifyPresetNameChanged();
    virtual void OnPresetDisplayUpdated() {}
    virtual void RequestSave(SaveRequest& request);
    virtual void OnNewPresetRequested() {}
    virtual bool HandleNextPreset() { return false; }
    virtual bool HandlePreviousPreset() { return false; }
    virtual void UpdateBanner();
    virtual void SetInstrumentsImagePath(const std::string& path) { (void)path; }
    virtual void RequestQuickSave();
    virtual bool AddNewPresetItem(juce::PopupMenu& menu);
    virtual void AddSaveItems(juce::PopupMenu& menu);
    virtual void AddDeleteItem(juce::PopupMenu& menu);
    virtual void AddOpeningPresetItem(juce::PopupMenu& menu);
    virtual void AddImportExportItems(juce::PopupMenu& menu);
    virtual void AddZoomItems(juce::PopupMenu& menu);
    virtual void AddThemeItems(juce::PopupMenu& menu);
    virtual void AddAudioSettingsItem(juce::PopupMenu& menu);
    virtual void AddTutorialsItem(juce::PopupMenu& menu);
    virtual void AddHelpItems(juce::PopupMenu& menu);
    virtual void AddAboutItem(juce::PopupMenu& menu);
    virtual void AddDeveloperItems(juce::PopupMenu& menu);
    virtual void AddExtraSettingsItems(juce::PopupMenu& menu) { (void)menu; }
    virtual void AddDiscoverSimilarItem(juce::PopupMenu& menu);
    virtual void AddTagItems(juce::PopupMenu& menu, const PresetDataId& preset);
    virtual void AddPlaylistMenu(juce::PopupMenu& menu, const PresetDataId& preset);
    virtual void SelectBankInBrowser(const std::string& bank, bool flag);
    virtual void ShowPresetInfoMenu();
    virtual void FocusLibraryButton();
    virtual std::unique_ptr<juce::DocumentWindow> CreateSoundDesignWindow(int width, int height);

    // Menus.
    void OpenSettingsMenu();
    // The settings menu as OpenSettingsMenu shows it.
    juce::PopupMenu BuildSettingsMenu();
    juce::PopupMenu BuildPresetInfoMenu();
    std::vector<std::string> GetSelectedPresets(const PresetDataId& preset);
    void OpenSoundDesignWindow();
    void OpenTutorialEditorWindow();
    void ReloadInterface();

    // Export and import.
    void ExportPreset();
    void ExportBank(const std::string& bank);
    void ImportFiles(const std::string& wildcard);
    bool Import(const std::string& path);
    std::string FormatExportDate() const;
    // The dialogs' pattern: "*" for a blank one.
    static std::string DialogPattern(const std::string& pattern);

    // Display and navigation.
    const PresetDataId& GetDisplayedPreset() const;
    std::string GetDisplayedName() const;
    std::string FitPresetName(Button& button, const PresetDataId& preset) const;
    void CountImageFolders();
    std::string ChooseImageFolder(const PresetDataId& preset) const;
    void UpdatePresetImage(const PresetDataId& preset);
    void SelectPresetAndScheduleLoad();
    void LoadNextPreset();
    void LoadPreviousPreset();

    // Saving, the opening preset and deleting.
    void ConfirmOpeningPreset();
    bool WriteOpeningPreset();
    // Says in the message popup that the save of that preset failed, and why.
    void TellSaveFailure(const std::string& name, const std::string& cause);
    void DeleteCurrentPreset();

    // Seams.
    MenuShower menuShower;
    FileChooser fileChooser;
    UrlOpener urlOpener;
    Clock clock;
    UserArea userArea;

    // State tests and products read.
    Button* GetPresetButton() const { return m_presetButton; }
    Button* GetSettingsButton() const { return m_settingsButton; }
    Button* GetNextButton() const { return m_nextButton; }
    Button* GetPreviousButton() const { return m_previousButton; }
    Button* GetFavoriteButton() const { return m_favoriteButton; }
    PresetPopupMenu& GetPresetPopupMenu() { return m_presetMenu; }
    const std::string& GetPendingPresetPath() const { return m_pendingPresetPath; }
    int GetPresetLoadDelay() const { return m_presetLoadDelay; }
    void SetPresetLoadDelay(int milliseconds) { m_presetLoadDelay = milliseconds; }
    bool IsInlineDelete() const { return m_inlineDelete; }
    bool IsSaveEnabled() const { return m_enableSave; }
    bool IsUsingPlaylists() const { return m_playlistsUsed; }
    bool IsUpdatingFiltersAfterImport() const { return m_updateFiltersAfterImport; }
    int GetSaveMode() const { return m_saveMode; }
    const juce::File& GetLastFolder() const { return m_lastFolder; }
    void SetLastFolder(const juce::File& folder) { m_lastFolder = folder; }
    const std::string& GetVersionMessage() const { return m_versionMessage; }
    void SetVersionMessage(const std::string& text) { m_versionMessage = text; }
    const std::string& GetPresetImagePrefix() const { return m_presetImagePrefix; }
    const std::unordered_map<std::string, int32_t>& GetImageFolderCounts() const { return m_imageFolderCounts; }
    juce::DocumentWindow* GetSoundDesignWindow() const { return m_soundDesignWindow.get(); }
    juce::DocumentWindow* GetTutorialEditorWindow() const { return m_tutorialEditorWindow.get(); }
    IToolbarHost* GetHost() const { return m_host; }
    void SetHost(IToolbarHost* host) { m_host = host; }
    // The image manager's shared folder the preset images are found under.
    void SetImageSharedFolder(const std::string& folder) { m_imageSharedFolder = folder; }

    // Signals.
    boost::signals2::signal<void(int)> customItemClicked;
    boost::signals2::signal<void()> loadAnyPreset, loadPreset, loadPresetMulti;
    boost::signals2::signal<void(const std::string&)> changeCurrentPresetName, changeCurrentPresetMultiName;
    boost::signals2::signal<void()> startLoadPresetMulti, stopLoadPresetMulti, startLoadPreset, stopLoadPreset;
    boost::signals2::signal<void()> openAudioSettings, openAbout, importSuccessful;
    boost::signals2::signal<void(int)> save;
    boost::signals2::signal<void()> saveDone, tutoClicked, zoomIn, zoomOut, presetLoadedAllDone;
    boost::signals2::signal<void()> deletePreset, deletePlaylistPreset;
    boost::signals2::signal<void(int)> isStandalone;
    boost::signals2::signal<void()> createNewPlaylist, presetSelectedInToolbar, discoverSimilarPresets;

protected:
    // Sets the controller's extensions from "extension" and "backup-extension" unless hosted.
    static void ReadExtensions(const rapidxml::xml_node<>& node, IPresetManager* manager,
                               DeclarativeUI::SShared& context);
    static bool IsStandalone(const DeclarativeUI::SShared& context);
    static int BuildModeOf(const DeclarativeUI::SShared& context);
    void ReadNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, IToolbarHost* host);
    PresetBrowserController& Controller() const;
    int ShowMenu(juce::PopupMenu& menu, const juce::PopupMenu::Options& options);
    void ShowWaitPopup(const std::string& title, const std::string& message);
    void HidePopup();
    void ShowError(const std::string& title, const std::string& message);
    std::vector<std::string> ChooseFiles(const std::string& title, const juce::File& start, const std::string& pattern,
                                         bool save, bool many);
    void SetButtonTitle(const std::string& title, bool announce);
    bool IsSavePopupVisible() const;
    // The user area of the primary display.
    std::optional<juce::Rectangle<int>> PrimaryUserArea() const;

    IPresetManager* m_manager;
    PresetBrowser* m_browserView = nullptr;
    Button* m_presetButton = nullptr;
    Button* m_settingsButton = nullptr;
    Button* m_nextButton = nullptr;
    Button* m_previousButton = nullptr;
    Button* m_favoriteButton = nullptr;
    Button* m_libraryButton = nullptr;
    DeclarativeUI::SmartComponent* m_banner = nullptr;
    DeclarativeUI::SmartComponent* m_presetImage = nullptr;
    TTopLevelComponent* m_popupContainer = nullptr;
    std::string m_versionMessage;
    std::string m_pendingPresetPath;
    int32_t m_saveMode = 0;
    int32_t m_partIndex = 0;
    bool m_inlineDelete = false;
    bool m_playlistsUsed = true;
    juce::File m_lastFolder;
    bool m_standalone = false;
    std::unique_ptr<juce::DocumentWindow> m_soundDesignWindow;
    std::unique_ptr<juce::DocumentWindow> m_tutorialEditorWindow;
    std::string m_debugModeName = "debug";
    bool m_audioSettingsEnabled = false;
    IPresetSavePopup* m_savePopup = nullptr;
    bool m_enableSave = true;
    bool m_updateFiltersAfterImport = true;
    bool m_skipNextAnnouncement = false;
    std::unordered_map<std::string, int32_t> m_imageFolderCounts;
    std::string m_imageSharedFolder;
    std::string m_imageBaseFolder;
    std::string m_presetImagePrefix;
    PresetPopupMenu m_presetMenu;
    IToolbarHost* m_host = nullptr;
    int32_t m_presetLoadDelay = 10;
    int32_t m_buildMode = 0;
    std::string m_shownCharacteristics;
    DeclarativeUI::SShared* m_context = nullptr;
};

// Emits a named signal of that signature when the object has one.
template <typename Sig, typename... Args>
void EmitNamedSignal(DeclarativeUI::Signals& source, const std::string& name, Args&&... args)
{
    DeclarativeUI::SignalSlotEntry entry;
    if (!source.GetSignal(name, entry))
        return;
    if (auto* const* signal = boost::any_cast<boost::signals2::signal<Sig>*>(&entry.value))
        (**signal)(std::forward<Args>(args)...);
}

// The first characters of text as whole UTF-8 characters, and the number of characters.
std::string Utf8Prefix(const std::string& text, size_t characters);
size_t Utf8Length(const std::string& text);

} // namespace Tarvel::JuceTarvelLib

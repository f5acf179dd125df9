#pragma once

// The preset toolbar of the driver's software mixer ("sls-toolbar"): the current preset's name
// on a button (" *" while unsaved), a menu on a settings button (new, save, save as, import,
// export, rename, delete), a drop-down list of every preset, previous and next. It asks in the
// description's message popup and reads names from the description's entry popups.
//
// The drop-down makes components only for the entries around its view (the rows it shows and
// kEntryMargin above and below them), between two empty spacers that keep the whole list's
// length, and makes the others as the view scrolls to them: a list of thousands of presets
// opens as fast as a short one.
//
// Presets are ".qlp" files in two roots: the factory ones ship read-only in the resources
// folder ("preset/Factory"), the user's own live in the per-user data folder
// ("Tarvel/Quillet Console/preset/User"). A preset name becomes a file name only when it has no
// path separator, no control byte and is not "." or "..", and every path is checked to stay
// inside its folder: the name comes from typing and from a parameter that stored files set.
//
// Parameters, by position: preset name (text), modified flag, factory flag, load-default
// trigger (each set above 0.5).
//
// Thread: message thread only. The menu and the file choosers are modal; a flow that saves
// before another action runs the message loop while the save-as popup is open.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "core/dialogs/NestedLoop.h"
#include "core/widgets/windows/PopupsHelper.h"

namespace Tarvel::JuceTarvelLib
{
class Flex;
class IButton;
class TextBox;
class TTopLevelComponent;
namespace DeclarativeUI
{
class UIBuilder;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Baltaro
{

class IBaltaroWindowHost;

struct PresetListEntry
{
    std::string name;
    bool factory = false;
    bool operator==(const PresetListEntry&) const = default;
};

class SoftwareMixerToolbar : public JuceTarvelLib::DeclarativeUI::SmartComponent,
                             public JuceTarvelLib::DeclarativeUI::ISmartComponentListener,
                             public JuceTarvelLib::DeclarativeUI::IViewControlled,
                             public JuceTarvelLib::PopupsHelper
{
public:
    static constexpr const char* kExtension = ".qlp";
    static constexpr const char* kDefaultPreset = "Default";
    static constexpr const char* kUnsupportedName = "The filename contains some unsuported characters.";
    static constexpr const char* kImportError = "Fail to import preset from file.";
    static constexpr const char* kWarnOverwrite = "Pref_WarnAboutPresetOverwrite";
    static constexpr const char* kWarnDelete = "Pref_WarnAboutPresetDelete";
    static constexpr const char* kSaveAsPopup = "Preset Save";
    static constexpr const char* kRenamePopup = "Preset Rename";
    static constexpr const char* kNewPopup = "New Preset";
    static constexpr const char* kListDropdown = "Preset List Dropdown";
    // Entries kept as components above and below the ones in the drop-down's view.
    static constexpr size_t kEntryMargin = 8;

    enum MenuId : int
    {
        NewPreset = 1,
        Save = 2,
        SaveAs = 3,
        Import = 4,
        Export = 5,
        Rename = 6,
        Delete = 7,
    };

    // The controller may be null (no file operation then touches parameters); the builder's
    // named components are looked up when the whole interface is loaded.
    SoftwareMixerToolbar(const std::string& name, IBaltaroWindowHost* controller,
                         JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds, JuceTarvelLib::DeclarativeUI::UIBuilder* builder);
    ~SoftwareMixerToolbar() override;

    static SoftwareMixerToolbar* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                        JuceTarvelLib::DeclarativeUI::UIBuilder& builder,
                                        IBaltaroWindowHost* controller);

    // SmartComponent
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             JuceTarvelLib::DeclarativeUI::SShared& context) override;
    // Binds the named components; throws CException for a missing one, one of the wrong class,
    // or an entry popup without its text field or OK button.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;

    // ISmartComponentListener
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentReturnKeyPressed(SmartComponent* component) override;
    void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentVisibilityChanged(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;

    // Flows of the toolbar.
    void ShowPresetMenu();
    void RunMenuItem(int id);
    void BuildPresetListDropdown();
    void SelectPreviousPreset();
    void SelectNextPreset();
    // step: +1 or -1 when ">" or "<" chose the preset: one that cannot be read is skipped for
    // the next one that way, and the skip said; 0 when it was chosen by name.
    void LoadPreset(const std::string& name, bool factory, int step = 0);
    void SaveCurrentPreset();
    void ShowSaveAsPopup();
    void SetBusy(bool busy);
    // Takes or lets go of m_popupHold as the popups and the save as stand now.
    void UpdatePopupHold();
    void ShowNewPresetPopup();
    void ShowRenamePopup();
    void ImportPreset();
    void ShowImportFailed(const std::string& message);
    void RefreshPresetNameDisplay();
    void PushPresetStateToParameters();

    // File operations.
    void RefreshPresetList();
    // False when the preset's file cannot be read: nothing changed, and the current preset stays.
    bool ApplyPreset(const std::string& name, bool factory);
    // ApplyPreset, and for a step the next presets that way until one is read; says what was not.
    void ApplyOrSkip(const std::string& name, bool factory, int step);
    void SavePresetAs(const std::string& name);
    void RenamePreset(const std::string& newName);
    void DeletePreset();
    void ImportPresetFromFile(const std::string& path);
    void UntickOtherEntries();

    // Where the presets are: the factory root holds "Factory", the user root "User". By default
    // the resources folder's "preset" and the per-user data folder's.
    void SetPresetRoots(std::string factoryRoot, std::string userRoot);
    std::string GetFactoryFolder() const { return m_factoryRoot + "/Factory"; }
    std::string GetUserFolder() const { return m_userRoot + "/User"; }
    // The file of a preset of that kind; throws std::invalid_argument (kUnsupportedName) for a
    // name that would leave its folder.
    std::string PresetPath(const std::string& name, bool factory) const;

    void SetMenuRunner(BaltaroToolbar::MenuRunner runner) { m_menuRunner = std::move(runner); }
    void SetFileChooser(BaltaroToolbar::FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // Text rules of the preset names.
    // The first maxBytes bytes, shortened further so that no UTF-8 character is cut.
    static std::string CutName(const std::string& name, size_t maxBytes);
    // Neither "/" nor "\" nor a control byte, and not "." or "..".
    static bool IsSafeName(const std::string& name);
    // An import file's name: 7-bit ASCII without <>:"/\|?* and safe.
    static bool IsImportableName(const std::string& name);
    // The part of a path after its last "/" and before its last "." (the rest when that "."
    // does not come after the "/").
    static std::string NameOfPath(const std::string& path);
    // Every ".qlp" file under the roots, in the order a recursive walk meets them; an entry is
    // a factory one exactly when its folder is named "Factory".
    static std::vector<PresetListEntry> ListPresets(const std::vector<std::string>& roots);

    // State, for the view and tests.
    const std::string& GetCurrentName() const { return m_currentName; }
    bool IsFactory() const { return m_factory; }
    bool IsModified() const { return m_modified; }
    bool IsBusy() const { return m_busy; }
    int GetMaxNameLength() const { return m_maxNameLength; }
    const std::vector<PresetListEntry>& GetPresetList() const { return m_presetList; }
    // The drop-down's entries that exist as components, in list order: those of the presets
    // GetFirstEntryIndex() on.
    const std::vector<JuceTarvelLib::IButton*>& GetEntryButtons() const { return m_entryButtons; }
    size_t GetFirstEntryIndex() const { return m_firstEntry; }

private:
    // What an entry and its icon take from the templates, found at the first build.
    struct EntryPrototype;

    struct Choice
    {
        std::string text;
        std::function<void()> action;
    };

    // Runs f; a failure is logged in "preset" and its text shown in the message popup.
    void Guarded(const std::function<void()>& f);
    void ShowFailure(const std::string& title, const std::string& text);
    void Ask(const std::string& title, const std::string& message, std::vector<Choice> choices,
             const char* checkboxPreference = nullptr);
    bool WarnsAbout(const char* preference);
    void EnteredName(JuceTarvelLib::TTopLevelComponent* popup, JuceTarvelLib::TextBox* field,
                     const std::function<void(const std::string&)>& action);
    void SaveBefore(const std::function<void()>& then);
    void StartNewPreset();
    void AskNewPreset();
    void ExportPreset();
    void AskRename();
    void AskDelete();
    // Gives the field the keyboard once its window has it, retrying every kFocusRetryMs up
    // to tries times while the popup stays open and the field has not got it.
    // The retries are the toolbar's own timer, so that none outlives the toolbar.
    void FocusFieldWhenActive(JuceTarvelLib::TTopLevelComponent* popup, JuceTarvelLib::TextBox* field, int tries);
    class FocusRetry;
    std::unique_ptr<FocusRetry> m_focusRetry;
    static constexpr int kFocusRetryMs = 40;
    static constexpr int kFocusTries = 50;
    void OpenEntryPopup(JuceTarvelLib::TTopLevelComponent* popup, JuceTarvelLib::TextBox* field,
                        const std::string& text);
    void ClickOk(JuceTarvelLib::IButton* ok);
    // Deletes every entry and the spacers.
    void DeleteEntries();
    // The presets [first, last) whose entries the drop-down's view and margins need.
    std::pair<size_t, size_t> EntriesInView() const;
    // Makes the entries of the presets [first, last) exist, in order between the spacers, and
    // lays the container out. An entry that still lists its preset stays (set up again from the
    // template when rewrite is set), the others go.
    void PlaceEntries(size_t first, size_t last, bool rewrite);
    // PlaceEntries for the view as it stands, when it has moved off the entries there are.
    void UpdateEntriesInView();
    JuceTarvelLib::IButton* MakeEntry(const PresetListEntry& preset, SmartComponent*& icon);
    void PlaceIcon(JuceTarvelLib::IButton& entry, SmartComponent& icon) const;
    void DeleteEntry(JuceTarvelLib::IButton* entry, SmartComponent* icon);
    // Follows the entries' container and its parent: a scroll moves the one, a new size of the
    // view resizes the other.
    class EntryWatcher;
    void Detach();
    std::string DefaultChooser(const std::string& title, const std::string& pattern, bool save) const;

    IBaltaroWindowHost* m_controller;
    JuceTarvelLib::DeclarativeUI::UIBuilder* m_builder;
    JuceTarvelLib::IButton* m_settingsButton = nullptr;
    JuceTarvelLib::IButton* m_nameButton = nullptr;
    JuceTarvelLib::IButton* m_previousButton = nullptr;
    JuceTarvelLib::IButton* m_nextButton = nullptr;
    JuceTarvelLib::TTopLevelComponent* m_saveAsPopup = nullptr;
    JuceTarvelLib::TTopLevelComponent* m_renamePopup = nullptr;
    JuceTarvelLib::TTopLevelComponent* m_newPopup = nullptr;
    JuceTarvelLib::TTopLevelComponent* m_listDropdown = nullptr;
    JuceTarvelLib::TextBox* m_saveAsField = nullptr;
    JuceTarvelLib::TextBox* m_renameField = nullptr;
    JuceTarvelLib::TextBox* m_newField = nullptr;
    JuceTarvelLib::IButton* m_saveAsOk = nullptr;
    JuceTarvelLib::IButton* m_saveAsCancel = nullptr;
    JuceTarvelLib::IButton* m_renameOk = nullptr;
    JuceTarvelLib::IButton* m_newOk = nullptr;
    std::vector<JuceTarvelLib::IButton*> m_entryButtons;
    std::vector<SmartComponent*> m_entryIcons;
    std::vector<bool> m_entryFactory;
    size_t m_firstEntry = 0;
    std::unique_ptr<EntryPrototype> m_prototype;
    // Where the entries were last made, with their size and their icon's place, in pixels.
    juce::Component::SafePointer<JuceTarvelLib::Flex> m_entryContainer;
    juce::Component::SafePointer<SmartComponent> m_spacerAbove;
    juce::Component::SafePointer<SmartComponent> m_spacerBelow;
    juce::Rectangle<int> m_entryBounds;
    std::optional<juce::Rectangle<int>> m_iconBounds;
    bool m_placingEntries = false;
    std::unique_ptr<EntryWatcher> m_entryWatcher;
    std::vector<SmartComponent*> m_observed;

    std::string m_currentName = kDefaultPreset;
    std::vector<PresetListEntry> m_presetList;
    bool m_factory = true;
    bool m_modified = true;
    // A save as under way: its popup open, its question asked or its save running (SetBusy).
    bool m_busy = false;
    int m_maxNameLength = 20;
    // Between a press on the save-as OK button and its click: the popup hides on the press, and
    // that hide must not end a pending save.
    bool m_saveAsOkPressed = false;
    // Set while an overwrite question of a save as waits for its answer.
    bool m_saveQuestionOpen = false;
    // Set by a save that failed, so that the flow that waited for it stops.
    bool m_saveFailed = false;
    int m_declaredDropdownHeight = -1;
    juce::Rectangle<int> m_laidOutBounds;

    std::string m_factoryRoot;
    std::string m_userRoot;
    BaltaroToolbar::MenuRunner m_menuRunner;
    BaltaroToolbar::FileChooser m_fileChooser;
    // False once the toolbar is gone, for the closures and loops that outlive a call.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Held while a name popup is open or a save as waits for its answer: a switch of the unit
    // (a second start, the agent, a replug) would replace this toolbar and lose what was typed,
    // so it waits for the popup's end as it waits for a dialog's.
    std::unique_ptr<JuceTarvelLib::NestedLoop::Scope> m_popupHold;
};

} // namespace Tarvel::Baltaro

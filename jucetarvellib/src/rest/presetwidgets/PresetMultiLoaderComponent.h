#pragma once

// The widget that edits the singles of a multi preset: a fixed number of rows, each with a
// preset loader and optional buttons (previous, next, save, reset, single) and a group
// component. It shows which preset every single holds, loads a chosen preset into a single's
// whole group (the singles holding the same preset are edited together), moves singles between
// groups, renames a group's preset, resets a single and saves one single as a preset of its own.
// A widget bound to part N edits the singles of slot N of the current multi.
//
// Thread: message thread only.

#include "core/component/SmartComponent.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/presetwidgets/PresetPopupMenu.h"
#include "rest/presetwidgets/SavePopupListener.h"

#include <boost/signals2/signal.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class Button;
class IMessagePopup;
class PresetLoaderComponent;

struct PresetMultiLoaderAttributes
{
    int singleCount = 0;               // "nb-child"
    std::string singleType = "single"; // "single-type", the word of the reset question
    std::string resetPresetName;       // "reset-preset-name": the factory preset a reset loads
};

struct MultiLoaderSingle
{
    int index = -1;
    Button* nextButton = nullptr;
    Button* previousButton = nullptr;
    Button* saveButton = nullptr;
    Button* resetButton = nullptr;
    Button* singleButton = nullptr;
    PresetLoaderComponent* loader = nullptr;
    PresetDataId identity;
    DeclarativeUI::SmartComponent* groupComponent = nullptr;
    int groupId = -1;
    // The identity's name ends with a group suffix this widget added (kept to take it off again).
    bool suffixed = false;
    std::string suffix;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener,
                                   public PresetMultiLoaderAttributes
{
public:
    PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager,
                               const PresetMultiLoaderAttributes& attributes, int part);
    ~PresetMultiLoaderComponent() override;

    // Reads the attributes ("nb-child" required) and keeps the build context for the popups.
    static std::unique_ptr<PresetMultiLoaderComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                              IPresetManager* manager, DeclarativeUI::SShared& context,
                                                              int part);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // IPresetManager::IListener
    void PresetManagerChanged() override;
    void CurrentPresetChanged() override;
    void ShownPresetChanged(const PresetDataId& id, int32_t part, int32_t index) override;

    // ISmartComponentListener: the buttons and group components of the singles.
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // SavePopupListener
    void PopupSaveOk(const PresetDataId& chosen, int option) override;

    // Slot "presetchanged": loads the preset chosen in that loader into its single's group.
    void LoadIntoGroup(const std::string& loaderName);
    // 0 validate the current group, -1 the previous usable group, +1 the next one.
    void SelectGroup(int direction);
    void SendSingleStates();
    void RebuildGroups();
    void RefreshSingleName(int single);
    void CommitSingles();

    // Editing.
    void OpenAssignMenu(int single);
    void AssignSingleToGroup(int single, int group);
    void RenameGroupPreset(const std::string& name, int single);
    // Asks for confirmation; throws std::runtime_error without a message popup.
    void RequestReset(int single);
    bool ResetSingle(int single);
    void RequestSave(int single);
    void SaveSingle(PresetData& preset);

    // Group g: a copy of the first single of that group (index -1 when no single uses g).
    std::vector<MultiLoaderSingle> BuildGroupTable() const;

    const std::vector<MultiLoaderSingle>& GetSingles() const { return m_singles; }
    int GetCurrentGroup() const { return m_currentGroup; }
    int GetPart() const { return m_part; }
    int GetPendingSaveSingle() const { return m_pendingSaveSingle; }
    void SetSavePopup(IPresetSavePopup* popup) { m_savePopup = popup; }
    void SetMessagePopup(IMessagePopup* popup) { m_messagePopup = popup; }

    // Shows the group menu; tests choose an item here.
    PresetPopupMenu::MenuShower menuShower;

private:
    PresetDataId GetEditedIdentity() const;
    std::vector<PresetDataId> GetEditedChildren() const;
    void StepPreset(MultiLoaderSingle& single, int step);
    static void ShowIdentity(PresetLoaderComponent& loader, const PresetDataId& id);
    bool IsUsable(const MultiLoaderSingle& entry) const;
    // The usable entry after that of the current group (or from the start); -1 when none.
    int FindNextUsableGroup(const std::vector<MultiLoaderSingle>& table) const;

    IPresetManager* m_manager;
    DeclarativeUI::SShared* m_context = nullptr;
    IPresetSavePopup* m_savePopup = nullptr;
    IMessagePopup* m_messagePopup = nullptr;
    int m_pendingSaveSingle = -1;
    int m_part = 0;
    std::vector<MultiLoaderSingle> m_singles;
    int m_currentGroup = -1;

    boost::signals2::signal<void(int, int)> m_childrenStateChanged;
    boost::signals2::signal<void(const std::string&)> m_groupPresetName;
    boost::signals2::signal<void(const std::string&)> m_groupId;
    boost::signals2::signal<void(int)> m_singleWasReset;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The preset info panel (tag "preset-viewer"): the name, comment, sound designer, artist, type,
// pack and characteristics of the current preset, or of the presets selected in the browser's
// result list, with the current playlist entry. In edit mode the edits are written back through
// the browser controller's save rules when an edit is confirmed; deleting asks first. Sound
// designers get the keys "q" (edit), "z" (save and leave edit) and "d" (next preset).
//
// Thread: message thread only (slots, listener callbacks, keys and the preset manager's
// notifications).

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/controller/PresetInfoEditor.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class BrowserCombobox;
class MessagePopup;
class SmartFilledComponent;
class TextBox;

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetManager::IListener
{
public:
    static constexpr const char* kMultipleSelection = "Multiple Selection";

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" without a
    // controller.
    PresetInfoViewer(const std::string& name, IPresetManager* presetManager);
    ~PresetInfoViewer() override;

    // Binding throws std::runtime_error for a missing mandatory child.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void InitAsynchronouslyAtTheEnd() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void SetBuildContext(DeclarativeUI::SShared* sharedContext) { context = sharedContext; }

    // IPresetManager::IListener
    void PresetManagerChanged() override {}
    void CurrentPresetChanged() override {}
    void ShownPresetChanged(const PresetDataId& id, int32_t part, int32_t index) override;

    // ISmartComponentListener
    void onSmartComponentTextEditEnded(DeclarativeUI::SmartComponent* component, bool accepted) override;

    void UpdateInfo();
    bool ShowInfo(const PresetSelectionInfo& record);
    void ShowCharacteristics(const PresetCharacteristics& characteristics);
    void ShowCharacteristicSets(const PresetCharacteristics& characteristics);
    bool CanEdit();
    void UpdateEditState();
    void SetEditMode(bool on);
    void ToggleSummaryCharacteristic(const std::string& name, int on);
    void MirrorCharacteristicInSets(const std::string& name, int on);
    void ReturnFocusToResultList();
    // Writes the editors' texts to every preset shown, through the controller's save rules;
    // true when written.
    bool SaveInfo();
    // Asks before the shown presets are deleted; without a message popup nothing is deleted.
    void ConfirmDelete();
    void ShowOperationError(const std::string& title, const std::string& message);
    void SavePreset(int value);

    PresetBrowserController& Controller() const;
    // The rows selected in the browser's result list (none without a browser).
    size_t SelectedRowCount() const;

    IPresetManager* presetManager = nullptr;
    SmartFilledComponent* characteristicsView = nullptr;
    std::vector<std::pair<std::string, SmartFilledComponent*>> characteristicSetViews;
    MessagePopup* messagePopup = nullptr;
    std::unique_ptr<PresetInfoEditor> infoEditor;
    bool isEditing = false;
    bool characteristicsEditable = true;
    bool artistCleared = false;
    DeclarativeUI::SmartComponent* playlistTitle = nullptr;
    TextBox* nameEditor = nullptr;
    TextBox* soundDesignerEditor = nullptr;
    TextBox* artistEditor = nullptr;
    TextBox* commentsEditor = nullptr;
    BrowserCombobox* typeSelector = nullptr;
    BrowserCombobox* packSelector = nullptr;
    std::map<std::string, std::vector<std::string>> characteristicSetCatalogue;
    DeclarativeUI::SShared* context = nullptr;

private:
    struct ViewerSignals;
    std::unique_ptr<ViewerSignals> m_signals;
    // The characteristics panel's edit state.
    bool m_characteristicsEditing = false;
};

} // namespace Tarvel::JuceTarvelLib

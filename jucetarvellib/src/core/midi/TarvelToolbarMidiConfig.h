#pragma once

// The toolbar widget that manages whole MIDI configurations ("toolbar_midiconfig"): the current
// configuration's name (with "*" while it has unsaved changes), the "MIDI Controller Configs"
// menu (save, save as, delete, defaults per controller model, import, export and the factory
// and user configurations to switch to), the save-as popup and the confirmations, the
// controller-model combo box, and the "ShowHideFader" signal. Everything goes through the
// assignment manager.
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/midi/MidiAssignmentResultList.h"
#include "core/midi/MidiConfigManager.h"

namespace Tarvel::JuceTarvelLib
{

class Button;
class Combobox;
class IMessagePopup;
class IMidiAssignmentManager;
class TextBox;

class TarvelToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                public DeclarativeUI::IViewControlled,
                                public DeclarativeUI::ISmartComponentListener,
                                public MidiConfigManager::IListener,
                                public juce::TextEditor::Listener,
                                public juce::MultiTimer
{
public:
    enum MenuItem
    {
        kSaveAs = 1,
        kSave,
        kDelete,
        kSetDefault,
        kResetDefault,
        kImport,
        kExport,
        kFirstConfig = 100
    };
    enum Timers
    {
        kEditTimer = 0,
        kMouseExitTimer = 1
    };
    // A file chosen in the desktop's dialog (save: a file to write); empty when dismissed.
    using FileChooser = std::function<std::string(const std::string& title, const std::string& pattern,
                                                  const std::string& initialFile, bool save)>;
    // One 24-byte binding record for the bound parameter, little-endian.
    static std::array<uint8_t, 24> PackRecord(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                              bool relative);

    TarvelToolbarMidiConfig(const std::string& name, MidiConfigManager* manager, IMidiAssignmentManager* learn,
                            const std::string& extension, DeclarativeUI::IParameterControllerGenerator* generator);
    ~TarvelToolbarMidiConfig() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int32_t) override {}
    void timerCallback(int timerId) override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // MidiConfigManager::IListener
    void OnMidiConfigChanged() override { RefreshLabel(); }
    void OnMidiLearnParamSelected(int32_t, bool) override {}
    void OnMidiAssignmentChanged(int32_t, int32_t, int32_t, float, float, bool) override { RefreshLabel(); }
    void OnMidiRangeChanged(int32_t, int32_t, float, float, bool) override { RefreshLabel(); }
    void OnMidiRelativeChanged(int32_t, bool) override { RefreshLabel(); }
    void OnMidiReserved() override {}
    void OnFallbackMidiConfigChanged() override;

    // juce::TextEditor::Listener (the save popup's name editor)
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    // The menu as it would be shown now; the configurations of its items by id.
    juce::PopupMenu BuildMenu();
    void OpenMenu();
    void RunMenuItem(int id);
    void RefreshLabel();
    void Withdraw();
    void Publish();
    void SwitchTo(const MidiConfigKey& key);
    void OpenSavePopup();
    void CheckSaveAs();
    void SaveAs(const std::string& name);
    // Says in the message popup that writing the configurations failed, and why.
    void TellWriteFailure(const std::string& title);
    void Import();
    void Export();
    // Runs the action at once, or after the unsaved-changes dialog when the current
    // configuration has changes.
    void RunUnlessUnsaved(std::function<void()> action);
    std::string Pattern() const;

    MidiMenuRunner runMenu = &ShowMidiMenu;
    FileChooser chooseFile;
    // The build context the shared popups and the combo box are found in (not owned).
    DeclarativeUI::SShared* context = nullptr;

    Button* GetMenuButton() const { return m_menuButton; }
    DeclarativeUI::SmartComponent* GetLabel() const { return m_label; }
    DeclarativeUI::SmartComponent* GetSavePopup() const { return m_savePopup; }
    TextBox* GetNameEditor() const { return m_nameEditor; }
    const std::string& GetLastExportFolder() const { return m_lastExportFolder; }

private:
    struct OwnSignals;

    MidiConfigManager* m_manager;
    IMidiAssignmentManager* m_learn;
    std::string m_extension;
    Button* m_menuButton = nullptr;
    DeclarativeUI::SmartComponent* m_label = nullptr;
    DeclarativeUI::SmartComponent* m_savePopup = nullptr;
    Button* m_discardButton = nullptr;
    Button* m_cancelButton = nullptr;
    Button* m_okButton = nullptr;
    DeclarativeUI::SmartComponent* m_title = nullptr;
    std::string m_titleText;
    DeclarativeUI::SmartComponent* m_prompt = nullptr;
    std::string m_promptText;
    TextBox* m_nameEditor = nullptr;
    IMessagePopup* m_messagePopup = nullptr;
    Combobox* m_combobox = nullptr;
    std::vector<MidiConfigKey> m_menuConfigs;
    std::string m_lastExportFolder;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The popup in which the user names and describes a preset before it is saved (tag
// "preset-save-popup"): name, author, artist, bank, subtype, comment and the style, genre and
// characteristic tags. It writes no file: it builds the identity from its fields, runs the
// save checks (asking before an overwrite) and hands the identity to its listener's
// PopupSaveOk. The preset toolbar and the multi preset loader open it through IPresetSavePopup.
//
// Thread: message thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "rest/presetsave/PresetSaveAsHelper.h"
#include "rest/presetwidgets/SavePopupListener.h"
#include "core/widgets/windows/PopupsHelper.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class BrowserCombobox;
class Button;
class SmartFilledComponent;
class TextBox;

class PresetSavePopup : public TTopLevelComponent,
                        public PresetSaveAsHelper,
                        public PopupsHelper,
                        public IPresetSavePopup,
                        private juce::Timer
{
public:
    static constexpr uint8_t kTopLevelFlags = 27;
    static constexpr int kFocusDelayMs = 500;
    // The characters of preset, author and artist names, and the further ones subtypes and
    // comments allow.
    static const char* const kNameCharacters;
    static const char* const kExtraCharacters;

    PresetSavePopup(const std::string& name, IPresetManager* presetManager);
    ~PresetSavePopup() override;

    // The "preset-save-popup" element: the top-level attributes and "editable-characteristics".
    static std::unique_ptr<PresetSavePopup> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   IPresetManager* presetManager, DeclarativeUI::SShared& context);

    // Errors (Tarvel::CException): "Missing mandatory button in PresetSavePopup".
    void UpdateAfterChildrenLoading() override;
    // Binds the view's "MessagePopup" (the reference container is not looked up).
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    // The OK action.
    virtual void Save();

    // Prepares the popup for one preset; part is 0 for a whole preset, else 1 + the index of
    // the part being saved. Errors: std::runtime_error without a browser controller.
    void InitForPreset(const PresetDataId& preset, SavePopupListener* listener, int part);

    // IPresetSavePopup: the multi loader saves one of its singles.
    void PrepareSave(const PresetDataId& preset, int child, SavePopupListener* listener, int number) override;
    void ShowSavePopup() override { Show(); }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditEnded(DeclarativeUI::SmartComponent* component, bool accepted) override;
    void onSmartComponentReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;

    void BuildPresetDataId(PresetDataId& out) override;
    bool CheckBeforeSave(const PresetDataId& id) override;
    bool CheckCaseSensitiveOverwrite(const PresetDataId& id) override;
    bool ConfirmFactoryOverwrite(const PresetDataId& id) override;
    bool ConfirmOverwrite(const PresetDataId& id) override;

    // Whether the delayed focus on the name editor is pending, and that step run now.
    bool IsFocusPending() const { return isTimerRunning(); }
    void FocusNameNow() { timerCallback(); }

    TextBox* GetNameEditor() const { return m_nameEditor; }
    TextBox* GetAuthorEditor() const { return m_authorEditor; }
    TextBox* GetArtistEditor() const { return m_artistEditor; }
    TextBox* GetCommentEditor() const { return m_commentEditor; }
    BrowserCombobox* GetPackSelector() const { return m_packSelector; }
    BrowserCombobox* GetTypeSelector() const { return m_typeSelector; }
    Button* GetCancelButton() const { return m_cancelButton; }
    Button* GetOkButton() const { return m_okButton; }
    Button* GetTitle() const { return m_title; }
    const std::vector<std::pair<std::string, SmartFilledComponent*>>& GetCharacteristicViewers() const
    {
        return m_viewers;
    }
    bool AreCharacteristicsEditable() const { return m_editableCharacteristics; }
    SavePopupListener* GetListener() const { return m_listener; }

private:
    void timerCallback() override;
    void Confirm(const std::string& title, const std::string& message);
    void ShowCheckMessage(const std::string& title, const std::string& message);
    bool ControllerKnows(const PresetDataId& id) const;

    SavePopupListener* m_listener = nullptr;
    TextBox* m_nameEditor = nullptr;
    TextBox* m_authorEditor = nullptr;
    TextBox* m_artistEditor = nullptr;
    BrowserCombobox* m_packSelector = nullptr;
    BrowserCombobox* m_typeSelector = nullptr;
    TextBox* m_commentEditor = nullptr;
    std::vector<std::pair<std::string, SmartFilledComponent*>> m_viewers;
    Button* m_cancelButton = nullptr;
    Button* m_okButton = nullptr;
    Button* m_title = nullptr;
    bool m_editableCharacteristics = true;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib

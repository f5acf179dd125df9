/*
 * Runs a save dialog from filling its fields to handing a finished identity to the listener.
 * UpdateAfterChildrenLoading binds the widgets and must run before InitForPreset, which fills
 * them; Show then displays the popup and starts the timer that focuses the name. Save builds the
 * identity from the fields and stops at the first check that answers true. An overwrite question
 * hides the popup, and its Ok button builds the identity again and calls the listener itself.
 */
#include "rest/presetsave/PresetSavePopup.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

const char* const PresetSavePopup::kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const char* const PresetSavePopup::kExtraCharacters = "+,;:!?=<>#/\\\"";

namespace
{
// Without white space (of the classic locale) at either end.
std::string Trimmed(const std::string& text)
{
    constexpr const char* kBlanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text has no first character to keep, and substr would throw
    // std::out_of_range for npos.
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A missing selector or text box reads as empty text, which spares the callers the null checks.
std::string TextOf(const BrowserCombobox* selector)
{
    return selector != nullptr && selector->GetTextBox() != nullptr ? selector->GetTextBox()->GetText() : std::string();
}
} // namespace

PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager* presetManager)
    : TTopLevelComponent(name, kTopLevelFlags)
    , PresetSaveAsHelper(presetManager)
{
}

PresetSavePopup::~PresetSavePopup()
{
    stopTimer();
    if (m_cancelButton != nullptr)
        RemoveListener(m_cancelButton, this);
    if (m_okButton != nullptr)
        RemoveListener(m_okButton, this);
}

std::unique_ptr<PresetSavePopup> PresetSavePopup::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         IPresetManager* presetManager, SShared& context)
{
    auto popup = std::make_unique<PresetSavePopup>(name, presetManager);
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    popup->SetTopLevelAttributes(node, name, context);
    popup->m_editableCharacteristics =
        GetBoolAttributeOrDefault("editable-characteristics", &node, style, true, context.doubleConstants);
    // Only the address is kept, so the context must live until InitAfterAllGUILoaded has used it.
    popup->m_context = &context;
    return popup;
}

void PresetSavePopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    const auto child = [this](const char* name) { return GetChild(name, true); };
    // The casts give null for a missing child and for one of another class alike, so the check
    // below covers both. The artist editor is optional and is tested at each use instead.
    m_nameEditor = dynamic_cast<TextBox*>(child("Save Preset Name Editor"));
    m_authorEditor = dynamic_cast<TextBox*>(child("Save Author Name Editor"));
    m_artistEditor = dynamic_cast<TextBox*>(child("Save Artist Name Editor"));
    m_packSelector = dynamic_cast<BrowserCombobox*>(child("Save Pack Selector"));
    m_typeSelector = dynamic_cast<BrowserCombobox*>(child("Save Type Selector"));
    m_commentEditor = dynamic_cast<TextBox*>(child("Save Comment Name Editor"));
    m_viewers.clear();
    for (const char* key : {"Styles", "Genres", "Characteristics"})
    {
        auto* viewer =
            dynamic_cast<SmartFilledComponent*>(child((std::string("Save Viewer Characteristics ") + key).c_str()));
        // A viewer the layout lacks is left out of m_viewers, so BuildPresetDataId writes no entry
        // for its key.
        if (viewer == nullptr)
            continue;
        viewer->editMaxLength = 16;
        viewer->editCharacters = kNameCharacters;
        m_viewers.emplace_back(key, viewer);
    }
    m_cancelButton = dynamic_cast<Button*>(child("Save Buttons Cancel"));
    m_okButton = dynamic_cast<Button*>(child("Save Buttons Ok"));
    m_title = dynamic_cast<Button*>(child("Toolbar_Save_Title"));
    // InitForPreset and BuildPresetDataId rely on this check: they use these widgets without
    // testing them, apart from the text boxes inside the selectors.
    if (m_nameEditor == nullptr || m_authorEditor == nullptr || m_packSelector == nullptr ||
        m_typeSelector == nullptr || m_commentEditor == nullptr || m_cancelButton == nullptr || m_okButton == nullptr ||
        m_title == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory button in PresetSavePopup");

    m_typeSelector->SetTextEditable(false);
    const std::string extended = std::string(kNameCharacters) + kExtraCharacters;
    m_authorEditor->SetInputRestrictions(21, kNameCharacters);
    if (TextBox* typeText = m_typeSelector->GetTextBox())
        typeText->SetInputRestrictions(20, extended);
    m_commentEditor->SetInputRestrictions(250, extended);
    if (m_artistEditor != nullptr)
    {
        m_artistEditor->SetInputRestrictions(21, kNameCharacters);
        AddListener(m_artistEditor, this);
    }
    for (SmartComponent* component : std::initializer_list<SmartComponent*>{
             m_nameEditor, m_authorEditor, m_packSelector, m_typeSelector, m_commentEditor, m_cancelButton, m_okButton})
        AddListener(component, this);
}

void PresetSavePopup::InitAfterAllGUILoaded()
{
    // Confirm needs the message popup bound here; without it an overwrite cannot be confirmed.
    if (m_context != nullptr)
        FindPopups(*m_context);
}

void PresetSavePopup::InitForPreset(const PresetDataId& preset, SavePopupListener* listener, int part)
{
    m_listener = listener;
    // BuildPresetDataId starts from this copy, so what the dialog does not edit, such as
    // instrument and mode, reaches the saved identity.
    m_editedPreset = preset;
    m_editedPreset.mPlaylistPreset = 0;

    // The limit depends on the preset, so it is set at each opening and not once at load: 13
    // characters for instrument 66, 32 for any other.
    m_nameEditor->SetInputRestrictions(preset.mInstrumentIdx == 66 ? 13 : 32, kNameCharacters);
    if (TextBox* packText = m_packSelector->GetTextBox())
        packText->SetInputRestrictions(24, kNameCharacters);
    m_authorEditor->SetText(preset.mSoundDesigner);
    if (m_artistEditor != nullptr)
        m_artistEditor->SetText(preset.mArtist);

    PresetBrowserController& controller = m_presetManager->GetPresetBrowserController();
    const bool soundDesign = m_presetManager->IsSoundDesignMode();
    std::vector<std::string> packs;
    controller.GetPackNames(packs, soundDesign ? 2 : 1, 0, 0);
    // "Factory" is settled without the list: it stays in sound-design mode and becomes "User"
    // otherwise. Any other pack is kept only if the controller lists it, with "User" as the
    // fallback in both modes.
    if (preset.mPackName == "Factory")
        m_packSelector->SetText(soundDesign ? "Factory" : "User");
    else if (std::find(packs.begin(), packs.end(), preset.mPackName) != packs.end())
        m_packSelector->SetText(preset.mPackName);
    else
        m_packSelector->SetText("User");

    std::string title = "Save As";
    // Part 0 must not reach the subtraction, where it would wrap to a huge unsigned index; part 3
    // asks for index 2.
    if (part != 0)
        title = "Save As (" +
                GetPartParameterPrefixAndLabel(static_cast<uint32_t>(part - 1), preset.mInstrumentIdx).second + ")";
    else if (preset.mInstrumentIdx == 60 && preset.mMode == eMode_Multi)
        title = "Save As " + PresetTaxonomy::GetInstrumentDisplayName(60) + " Preset";
    m_title->SetText(title);

    if (!preset.mSubtype.empty())
        m_typeSelector->SetText(preset.mSubtype);
    else
    {
        m_typeSelector->selectedType = "Template";
        m_typeSelector->previousType = "Template";
        m_typeSelector->SetText("Default");
    }
    m_typeSelector->SetEditingItem(false);
    // Cleared after either branch, so BuildPresetDataId works the type out from the subtype text
    // unless selectedType is set again before the save.
    m_typeSelector->selectedType.clear();

    m_commentEditor->SetText(preset.mComment);
    m_nameEditor->SetText(preset.mName);

    PresetCharacteristics catalogue;
    controller.GetCharacteristicSets(catalogue);
    // The values of all keys are pooled and each viewer gets the whole pool, so the selection does
    // not depend on the key a value was stored under.
    std::vector<std::string> selected;
    for (const auto& [key, values] : preset.mCharacteristics)
        selected.insert(selected.end(), values.begin(), values.end());
    for (const auto& [key, viewer] : m_viewers)
    {
        const auto found = catalogue.find(key);
        if (found == catalogue.end())
            continue;
        std::vector<std::string> items = found->second;
        if (m_editableCharacteristics)
            items.push_back(viewer->GetAddItemText());
        viewer->SetItems(items, false, true);
        viewer->SelectItems(selected, true);
    }
    m_nameEditor->SetEditMode(true);
}

// The unnamed child index is not used; number takes the role of part, so 0 titles the popup as for
// a whole preset.
void PresetSavePopup::PrepareSave(const PresetDataId& preset, int, SavePopupListener* listener, int number)
{
    InitForPreset(preset, listener, number);
}

void PresetSavePopup::Show()
{
    TTopLevelComponent::Show();
    startTimer(kFocusDelayMs);
}

void PresetSavePopup::Hide()
{
    // Hiding within the focus delay must cancel it, or the name editor would start editing in a
    // hidden popup.
    stopTimer();
    TTopLevelComponent::Hide();
    // Confirm hides the popup too, before its question is answered, so this call does not mean
    // that the save was dropped. After a direct save it follows PopupSaveOk; after a confirmed
    // overwrite it has come before it.
    if (m_listener != nullptr)
        m_listener->PopupSaveClosed();
    if (m_typeSelector != nullptr)
        m_typeSelector->SetTextEditable(false);
}

void PresetSavePopup::timerCallback()
{
    // A juce::Timer repeats until stopped, so this makes the focus a single step. It also cancels
    // the pending tick when FocusNameNow calls in early.
    stopTimer();
    if (m_nameEditor == nullptr)
        return;
    m_nameEditor->SetEditMode(true);
    m_nameEditor->ApplyEditColours(true);
    m_nameEditor->StartEditing();
}

void PresetSavePopup::Save()
{
    PresetDataId id;
    BuildPresetDataId(id);
    if (CheckBeforeSave(id) || CheckCaseSensitiveOverwrite(id) || ConfirmFactoryOverwrite(id) || ConfirmOverwrite(id))
        return;
    // The listener may destroy the popup during PopupSaveOk; the pointer is then null and Hide is
    // skipped.
    const SafePointer<PresetSavePopup> self(this);
    if (m_listener != nullptr)
        m_listener->PopupSaveOk(id, 1);
    if (self != nullptr)
        Hide();
}

void PresetSavePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == m_cancelButton)
        Hide();
    else if (component == m_okButton)
        Save();
}

void PresetSavePopup::onSmartComponentReturnKeyPressed(SmartComponent* component)
{
    const SafePointer<PresetSavePopup> self(this);
    Save();
    // Return in the subtype field ends its text editing whether or not the save went through.
    if (self != nullptr && component != nullptr && component == m_typeSelector)
        m_typeSelector->SetTextEditable(false);
}

void PresetSavePopup::onSmartComponentTextEditEnded(SmartComponent* component, bool accepted)
{
    if (!accepted || component == nullptr)
        return;
    if (component == m_nameEditor || component == m_authorEditor ||
        (m_artistEditor != nullptr && component == m_artistEditor))
    {
        // The static_cast is enough, as the comparison has shown component to be one of the
        // TextBox members.
        auto* box = static_cast<TextBox*>(component);
        const std::string trimmed = Trimmed(box->GetText());
        if (trimmed != box->GetText())
            box->SetText(trimmed);
    }
    else if (component == m_packSelector)
    {
        const std::string text = TextOf(m_packSelector);
        const std::string trimmed = Trimmed(text);
        if (trimmed != text)
            m_packSelector->SetText(trimmed);
    }
}

void PresetSavePopup::BuildPresetDataId(PresetDataId& out)
{
    // The base assigns the whole of out, so it has to run before the fields are written over it.
    PresetSaveAsHelper::BuildPresetDataId(out);
    out.mName = Trimmed(m_nameEditor->GetText());
    out.mSoundDesigner = Trimmed(m_authorEditor->GetText());
    if (m_artistEditor != nullptr)
        out.mArtist = Trimmed(m_artistEditor->GetText());
    out.mPackName = Trimmed(TextOf(m_packSelector));
    out.mSubtype = Trimmed(TextOf(m_typeSelector));
    out.mType = m_typeSelector->selectedType;
    // Without a selected type the taxonomy decides, then the edited preset, then "Custom". If the
    // taxonomy does not know subtype "X", a preset that came with type "T" and subtype "X" keeps
    // "T"; changing the subtype to another unknown one gives "Custom".
    if (out.mType.empty())
    {
        if (const auto type = PresetTaxonomy::GetTypeOfSubtype(out.mInstrumentIdx, out.mSubtype))
        {
            out.mType = *type;
            // Building thus writes back to the selector, and a later build finds this type already
            // selected. The branches below leave selectedType empty and are decided afresh each
            // time.
            m_typeSelector->selectedType = *type;
            m_typeSelector->previousType = *type;
        }
        else if (!m_editedPreset.mType.empty() && out.mSubtype == m_editedPreset.mSubtype)
            out.mType = m_editedPreset.mType; // the subtype the preset came with keeps its type
        else
            out.mType = "Custom";
    }
    // Unlike the names above, the comment is taken untrimmed.
    out.mComment = m_commentEditor->GetText();
    // The base copied the edited preset's values, and emplace does not overwrite, so they would
    // otherwise stay beside or instead of the viewers' selections.
    out.mCharacteristics.clear();
    for (const auto& [key, viewer] : m_viewers)
        out.mCharacteristics.emplace(key, viewer->GetSelectedItems());
}

bool PresetSavePopup::ControllerKnows(const PresetDataId& id) const
{
    // The controller is tested first because fetching an absent one throws. With a manager but no
    // controller the answer is false, so an existing file is refused by
    // CheckCaseSensitiveOverwrite and no overwrite question is asked.
    return m_presetManager != nullptr && m_presetManager->HasPresetBrowserController() &&
           m_presetManager->GetPresetBrowserController().PresetExistsInDatabase(id, true);
}

void PresetSavePopup::ShowCheckMessage(const std::string& title, const std::string& message)
{
    // A missing popup is only logged; the calling check still returns true and the save stops.
    if (messagePopup == nullptr)
        TLOG("preset", CLog::Error, "PresetSavePopup : no MessagePopup to tell \"" << title << "\"");
    ShowMessage(title, message);
}

bool PresetSavePopup::CheckBeforeSave(const PresetDataId& id)
{
    // Without a manager there is nothing to check against, and the save goes on.
    if (m_presetManager == nullptr)
        return false;
    const SaveCheckResult verdict = m_presetManager->CheckPresetBeforeSave(id);
    if (verdict.ok)
        return false;
    ShowCheckMessage(verdict.title, verdict.message);
    return true;
}

bool PresetSavePopup::CheckCaseSensitiveOverwrite(const PresetDataId& id)
{
    if (m_presetManager == nullptr || !m_presetManager->PresetFileExists(id))
        return false;
    // A file whose identity the database knows is an ordinary overwrite, left to the confirm
    // checks. One it does not know, as when only the letter case differs, is refused outright.
    if (ControllerKnows(id))
        return false;
    ShowCheckMessage("Overwriting (Case-Sensitive)",
                     "You are trying to update to an existing preset.\nOperation not permitted.");
    return true;
}

bool PresetSavePopup::ConfirmFactoryOverwrite(const PresetDataId& id)
{
    // This covers a user preset about to replace a factory one and has to run before
    // ConfirmOverwrite, which would ask its general question for the same identity. An edited
    // factory preset passes through to that one.
    if (m_presetManager == nullptr || !m_presetManager->IsSoundDesignMode() || m_editedPreset.mIsFactory)
        return false;
    if (!ControllerKnows(id))
        return false;
    Confirm("Overwrite Factory file ?",
            "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK name. "
            "This will erase the FACTORY preset. Are you sure you want to overwrite it ? This operation cannot be "
            "reverted.");
    return true;
}

bool PresetSavePopup::ConfirmOverwrite(const PresetDataId& id)
{
    if (!ControllerKnows(id))
        return false;
    std::string suffix;
    // ControllerKnows answered true, so the manager is not null here.
    if (m_presetManager->IsSoundDesignMode())
        suffix = std::string(" (") + (id.mIsFactory ? "FACTORY" : "USER") + ")";
    Confirm("Overwrite existing file ?", "The preset you chose already exists" + suffix +
                                             ". Are you sure you want to overwrite it ? This operation cannot be "
                                             "reverted.");
    return true;
}

void PresetSavePopup::Confirm(const std::string& title, const std::string& message)
{
    if (messagePopup == nullptr)
    {
        // Nobody could answer the question: the save stops and the popup stays open.
        TLOG("preset", CLog::Error, "PresetSavePopup : no MessagePopup to confirm \"" << title << "\"; not saved");
        return;
    }
    Hide();
    MessagePopup& popup = *messagePopup;
    popup.Reset();
    popup.IMessagePopup::SetTitle(title);
    popup.IMessagePopup::SetMessage(message);
    // The question is answered after this method has returned, so the buttons hold a SafePointer;
    // if the popup is gone by then, they do nothing.
    const SafePointer<PresetSavePopup> self(this);
    popup.IMessagePopup::SetButton(
        0, "Ok",
        [self] {
            if (self == nullptr)
                return true;
            // The identity is built again from the hidden popup's fields, with a new save time.
            // Going through Save instead would run the checks again and repeat the question.
            PresetDataId id;
            self->BuildPresetDataId(id);
            if (self->m_listener != nullptr)
                self->m_listener->PopupSaveOk(id, 1);
            return true;
        },
        true, true);
    popup.IMessagePopup::SetButton(
        1, "Cancel",
        [self] {
            if (self == nullptr)
                return true;
            PresetDataId id;
            self->BuildPresetDataId(id);
            // InitForPreset is not run again, so the fields come back with what the user entered;
            // the identity built here serves the log line.
            self->Show();
            TLOG("preset", CLog::Info,
                 "save action canceled by the user to not overwrite another preset " << id.ToString());
            return true;
        },
        true, true);
    // Only the two slots set above are enabled, and one without a button widget is skipped.
    for (int i = 0; i < 2; ++i)
        if (popup.buttons[static_cast<size_t>(i)].button != nullptr)
            popup.buttons[static_cast<size_t>(i)].button->setEnabled(true);
    popup.Show();
}

} // namespace Tarvel::JuceTarvelLib

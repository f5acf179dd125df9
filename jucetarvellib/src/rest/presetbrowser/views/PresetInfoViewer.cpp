/*
 * Shows the details of the current preset or of the selected result rows, lets the user edit them
 * and writes the changes back through the browser controller. UpdateInfo fills infoEditor->info,
 * ShowInfo copies that record into the widgets, and SaveInfo reads the widgets into a second
 * record that is applied to the keys of the first. UpdateAfterChildrenLoading must bind the
 * editors first; a null nameEditor is how several methods tell that this has not happened. The
 * record's keys decide between the single and the multiple display, and its differs bits mark
 * fields whose values are not the same across the selection. Edit rights are recomputed by CanEdit
 * and pushed to the widgets by UpdateEditState.
 */
#include "rest/presetbrowser/views/PresetInfoViewer.h"

#include "CLog.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/widgets/buttons/EditableButton.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/names/PresetConstants.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/ResultList.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <cctype>
#include <locale>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The signals are registered by address in the constructor, so this object is created in the
// initializer list and must stay in place as long as the viewer does.
struct PresetInfoViewer::ViewerSignals
{
    boost::signals2::signal<void()> save;
    boost::signals2::signal<void()> saveAs;
    boost::signals2::signal<void()> disableEdit;
};

namespace
{

std::string NameCharacters()
{
    return std::string(PresetTaxonomy::PresetNameCharacters());
}
std::string TextCharacters()
{
    return NameCharacters() + PresetTextExtraCharacters;
}

// Leading and trailing characters the default locale calls space or blank go.
std::string Trim(const std::string& text)
{
    // A default-constructed locale is a copy of the current global one, so what counts as blank
    // follows the program's locale setting.
    const std::locale locale;
    const auto blank = [&locale](char c) { return std::isspace(c, locale) || std::isblank(c, locale); };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    // This loop stops at begin, so a text of blanks alone ends with begin == end and gives an
    // empty string. "  Warm Pad " becomes "Warm Pad".
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A pending edit is committed and the box leaves edit mode.
void FinishEdit(TextBox* box)
{
    // Null is accepted because SaveInfo passes the optional artist box and the selectors' text
    // boxes without checking them.
    if (box == nullptr)
        return;
    if (box->IsCurrentlyEditing())
    {
        // The text is committed before edit mode is switched off, so the caller's next GetText is
        // meant to see what was typed.
        box->CommitEditorText();
        box->SetEditMode(false);
        return;
    }
    box->EndEditIfFocused();
}

void SetUpEditor(TextBox* box, int length, const std::string& characters, bool editable)
{
    box->SetInputRestrictions(length, characters);
    box->SetEditable(editable);
}

// The bit must lie between 0 and 31. For example, bit 3 tests the mask against 8.
bool Has(uint32_t mask, int bit)
{
    return (mask & (1u << bit)) != 0;
}

// Flattens the sets into one sorted list and loses which set a name came from. Duplicates stay: a
// name present in two sets is listed twice.
std::vector<std::string> SortedNames(const PresetCharacteristics& characteristics)
{
    std::vector<std::string> names;
    for (const auto& [set, list] : characteristics)
        names.insert(names.end(), list.begin(), list.end());
    std::stable_sort(names.begin(), names.end());
    return names;
}

} // namespace

PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager* manager)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , presetManager(manager)
    , m_signals(std::make_unique<ViewerSignals>())
{
    // The null check comes before the listener is added, so a viewer that fails here leaves no
    // registration behind. It also lets the other methods use presetManager without testing it.
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    infoEditor = std::make_unique<PresetInfoEditor>(manager->GetPresetBrowserController());
    // Paired with RemoveListener in the destructor; without that the manager would keep a pointer
    // to a destroyed viewer.
    manager->AddListener(this);
    RegisterSignal("Save", &m_signals->save);
    RegisterSignal("SaveAs", &m_signals->saveAs);
    RegisterSignal("DisableEdit", &m_signals->disableEdit);

    using Text = const std::string&;
    // The two characteristic slots work in opposite directions. This one rebuilds the summary from
    // the set panels, the next one brings the set panels in line with the summary, and both save
    // at once.
    RegisterSlot<void(Text, int)>("AddOrRemoveCharacteristicsView", [this](Text item, int on) {
        ToggleSummaryCharacteristic(item, on);
        SaveInfo();
    });
    RegisterSlot<void(Text, int)>("AddOrRemoveCharacteristicsSet", [this](Text item, int on) {
        MirrorCharacteristicInSets(item, on);
        SaveInfo();
    });
    RegisterSlot<void()>("UpdateInfo", [this] { UpdateInfo(); });
    RegisterSlot<void(Text, int)>("component-event", [this](Text, int) { UpdateInfo(); });
    RegisterSlot<void()>("SaveChanges", [this] { SaveInfo(); });
    RegisterSlot<void(int)>("SavePreset", [this](int value) { SavePreset(value); });
    RegisterSlot<void()>("delete-preset", [this] { ConfirmDelete(); });
    // Saving comes first because loading another result changes the preset being shown. The next
    // result is loaded even when SaveInfo returns false.
    RegisterSlot<void()>("SaveAndLoadNextPreset", [this] {
        SaveInfo();
        Controller().LoadNextResult(1);
    });
    RegisterSlot<void(int)>("ToggleEdit", [this](int on) { SetEditMode(on != 0); });
}

PresetInfoViewer::~PresetInfoViewer()
{
    if (presetManager != nullptr)
        presetManager->RemoveListener(this);
}

PresetBrowserController& PresetInfoViewer::Controller() const
{
    return presetManager->GetPresetBrowserController();
}

// Counts the rows selected in the list now, which can differ from infoEditor->info.keys, the
// presets loaded at the last refresh. Without a browser view or a list it returns 0, which callers
// treat like a single selection.
size_t PresetInfoViewer::SelectedRowCount() const
{
    const PresetBrowserController& controller = Controller();
    if (controller.browserView == nullptr || controller.browserView->GetResultList() == nullptr)
        return 0;
    return controller.browserView->GetResultList()->GetSelection().size();
}

// ---- Binding -----------------------------------------------------------------------------------

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent::UpdateAfterChildrenLoading();
    // The base call above has to run first, since the children are looked up by name here. A
    // missing mandatory child throws, while the artist editor and the playlist title may be absent
    // and are tested for null where they are used.
    characteristicsView = dynamic_cast<SmartFilledComponent*>(GetChild("preset_viewer_characteristics", true));
    if (characteristicsView == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    // Finds a text box by name and subscribes this viewer to it, so the end of an edit arrives in
    // onSmartComponentTextEditEnded.
    const auto required = [this](const char* childName) {
        auto* box = dynamic_cast<TextBox*>(GetChild(childName, true));
        if (box == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + childName + " not found");
        DeclarativeUI::AddListener(box, this);
        return box;
    };
    commentsEditor = required("Preset Comments Editor");
    SetUpEditor(commentsEditor, 250, TextCharacters(), true);
    nameEditor = required("Preset Name Editor");
    SetUpEditor(nameEditor, 32, NameCharacters(), true);
    soundDesignerEditor = required("Preset Sound Designer Editor");
    SetUpEditor(soundDesignerEditor, 21, NameCharacters(), true);
    artistEditor = dynamic_cast<TextBox*>(GetChild("Preset Artist Editor", true));
    if (artistEditor != nullptr)
    {
        DeclarativeUI::AddListener(artistEditor, this);
        // The artist can be typed only in sound design mode, although the box still shows the
        // value in other modes.
        SetUpEditor(artistEditor, 21, NameCharacters(), presetManager->IsSoundDesignMode());
    }
    const auto selector = [this](const char* childName, int length, const std::string& characters) {
        auto* combo = dynamic_cast<BrowserCombobox*>(GetChild(childName, true));
        if (combo == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + childName + " not found");
        DeclarativeUI::AddListener(combo, this);
        // Selectors start disabled and are enabled by SetEditMode once the edit rights are known.
        combo->setEnabled(false);
        if (combo->GetTextBox() != nullptr)
            combo->GetTextBox()->SetInputRestrictions(length, characters);
        return combo;
    };
    typeSelector = selector("Preset Type Selector", 20, TextCharacters());
    packSelector = selector("Preset Pack Selector", 24, NameCharacters());
    playlistTitle = GetChild("Preset Playlist Title", true);
}

void PresetInfoViewer::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent::InitAfterAllGUILoaded();
    if (context != nullptr)
    {
        // The popup is optional: a missing entry or one of another type leaves messagePopup null,
        // which ConfirmDelete and ShowOperationError both handle.
        const auto found = context->components.find("MessagePopup");
        messagePopup = found != context->components.end() ? dynamic_cast<MessagePopup*>(found->second) : nullptr;
    }
    // Cleared first so that a second run does not add the same panels again. When characteristic
    // sets are disabled the list stays empty, and the methods that work on set panels then have
    // nothing to do.
    characteristicSetViews.clear();
    if (!presetManager->IsCharacteristicSetsDisabled() && context != nullptr)
    {
        // The first string of each pair is the key used to find the panel's names in
        // characteristicSetCatalogue, so it must match the set names the controller supplies.
        const std::pair<const char*, const char*> sets[] = {{"Styles", "Characteristics Set Styles"},
                                                            {"Genres", "Characteristics Set Genres"},
                                                            {"Characteristics", "Characteristics Set Characteristics"}};
        for (const auto& [set, panelName] : sets)
        {
            auto* panel = context->GetRequiredComponentAs<SmartFilledComponent>(panelName, "preset-viewer");
            panel->SetEditCharacters(NameCharacters());
            characteristicSetViews.emplace_back(set, panel);
        }
    }
    characteristicSetCatalogue.clear();
    Controller().GetCharacteristicSets(characteristicSetCatalogue);
}

void PresetInfoViewer::InitAsynchronouslyAtTheEnd()
{
    SmartComponent::InitAsynchronouslyAtTheEnd();
    UpdateInfo();
    // UpdateInfo can return before it touches the edit state, for instance when there is no
    // browser view yet, so the state is applied here as well.
    UpdateEditState();
}

// ---- Showing -----------------------------------------------------------------------------------

void PresetInfoViewer::UpdateInfo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserController& controller = Controller();
    if (controller.browserView == nullptr || !controller.CanShowPresetInfo() || nameEditor == nullptr)
        return;
    bool shown = false;
    // Two or more selected rows are loaded from the result records by key. With one row or none,
    // the record is built from the preset being edited, not from the row.
    if (SelectedRowCount() >= 2)
    {
        // Keys stay 64-bit: a key above 2^31 cut to 32 bits would name another preset.
        const std::vector<PresetResultRecord>& records = controller.Model().Records();
        std::vector<int64_t> keys;
        // Row numbers outside the current records are skipped, so there may be fewer keys than
        // selected rows.
        for (const int row : controller.browserView->GetResultList()->GetSelection())
            if (row >= 0 && row < static_cast<int>(records.size()))
                keys.push_back(records[static_cast<size_t>(row)].key);
        infoEditor->info.LoadFromKeys(keys, controller);
        shown = ShowInfo(infoEditor->info);
    }
    else
    {
        const PresetData& current = presetManager->GetCurrentEditedPreset();
        const PresetDataId& id = current.mId;
        PresetSelectionInfo record;
        record.name = id.mName;
        record.instrumentKey = std::to_string(current.GetEffectiveInstrument());
        if (IPlaylistController* playlists = controller.GetPlaylistController())
        {
            const int index = playlists->currentIndex;
            // The index is tested for being negative before the cast to size_t, which would turn
            // -1 into a huge number.
            if (index >= 0 && static_cast<size_t>(index) < playlists->items.size())
            {
                const auto& item = playlists->items[static_cast<size_t>(index)];
                // The playlist entry supplies the file path only if it is a preset rather than a
                // song header, has a path and bears the same name as the preset being edited.
                // Otherwise filePath stays empty.
                if (!item.songHeader && !item.preset.filePath.empty() && item.preset.name == record.name)
                {
                    record.filePath = item.preset.filePath;
                    if (playlistTitle != nullptr)
                    {
                        const auto [playlist, entry] = playlists->GetCurrentEntryTitle();
                        playlistTitle->SetText(playlist + ": " + entry);
                        playlistTitle->repaint();
                    }
                }
            }
        }
        record.comment = id.mComment;
        record.packName = id.mPackName;
        record.soundDesigner = id.mSoundDesigner;
        record.artist = id.mArtist;
        record.typeName = id.mType;
        record.subtypeName = id.mSubtype;
        PresetBrowserModel& model = controller.Model();
        record.typeKey = model.GetTypeKey(record.typeName);
        // The subtype is looked up together with its type name, so the record's type name has to
        // be set before this line.
        record.subtypeKey = model.GetSubtypeKey(record.subtypeName, record.typeName);
        record.packKey = model.GetPackKey(record.packName, presetManager->IsSoundDesignMode());
        record.favorite = id.mIsFavorite ? "1" : "0";
        record.factory = id.mIsFactory;
        record.hidden = id.mPlaylistPreset != 0;
        // The preset stores plain names, whereas the record stores names with a tick. They are
        // entered as ticked because PlainCharacteristics drops unticked ones.
        for (const auto& [set, names] : id.mCharacteristics)
            for (const std::string& item : names)
                record.characteristics[set].emplace_back(item, true);
        // The record goes into infoEditor before it is shown, because CanEdit, SetEditMode and
        // SaveInfo read infoEditor->info and not this local.
        infoEditor->SetInfo(record);
        shown = ShowInfo(infoEditor->info);
    }
    if (!shown)
        return;
    // isEditing is made to follow the edit rights. The call after the two branches also covers the
    // case where the flag already matched but the current preset or the edit lock has changed.
    const bool canEdit = CanEdit();
    if (canEdit && !isEditing)
    {
        isEditing = true;
        UpdateEditState();
    }
    else if (!canEdit && isEditing)
    {
        isEditing = false;
        UpdateEditState();
    }
    UpdateEditState();
}

namespace
{

// Keeps the ticked names of each set. A set without a ticked name gets no entry in the map.
PresetCharacteristics PlainCharacteristics(const PresetSelectionInfo& record)
{
    PresetCharacteristics map;
    for (const auto& [set, names] : record.characteristics)
        for (const auto& [item, ticked] : names)
            if (ticked)
                map[set].push_back(item);
    return map;
}

} // namespace

// Shows one record in the widgets without saving anything, so it also serves to put back old
// values after a refused save or before a deletion.
bool PresetInfoViewer::ShowInfo(const PresetSelectionInfo& record)
{
    const size_t count = record.keys.size();
    PresetCharacteristics map;
    if (count >= 2)
    {
        // Empty text is the placeholder of a box, separate from its content, so the marker is not
        // read back as a value by SaveInfo. With three keys the name box shows kMultipleSelection
        // followed by " (3)".
        nameEditor->SetEmptyText(std::string(kMultipleSelection) + " (" + std::to_string(count) + ")");
        for (TextBox* box : {soundDesignerEditor, artistEditor, commentsEditor, typeSelector->GetTextBox(),
                             packSelector->GetTextBox()})
            if (box != nullptr)
                box->SetEmptyText(kMultipleSelection);
        infoEditor->LoadCharacteristics(map, -1);
    }
    else
    {
        // Clears the placeholders, which would otherwise remain from an earlier multiple selection
        // and appear in fields that are merely empty.
        for (TextBox* box : {nameEditor, soundDesignerEditor, artistEditor, commentsEditor, typeSelector->GetTextBox(),
                             packSelector->GetTextBox()})
            if (box != nullptr)
                box->SetEmptyText({});
        map = PlainCharacteristics(record);
    }
    ShowCharacteristics(map);
    ShowCharacteristicSets(map);

    nameEditor->SetText(record.name);
    nameEditor->UpdateChildrenLayout();
    nameEditor->repaint();
    soundDesignerEditor->SetText(record.soundDesigner);
    if (artistEditor != nullptr)
        artistEditor->SetText(record.artist);
    commentsEditor->SetText(record.comment);
    if (Has(record.differs, PresetSelectionInfo::TypeKey) || Has(record.differs, PresetSelectionInfo::SubtypeKey))
    {
        // With mixed types the remembered type is cleared along with the text. If it stayed,
        // SaveInfo would take it from selectedType and use it for the whole selection.
        typeSelector->SetText({});
        typeSelector->selectedType.clear();
        typeSelector->previousType.clear();
    }
    else
    {
        // One box serves for both levels. For type "Bass" and subtype "Sub" it shows "Sub" while
        // selectedType keeps "Bass"; without a subtype it shows "Bass". SaveInfo relies on this to
        // separate the two again.
        typeSelector->SetText(record.subtypeName.empty() ? record.typeName : record.subtypeName);
        typeSelector->selectedType = record.typeName;
        typeSelector->previousType = record.typeName;
    }
    packSelector->SetText(Has(record.differs, PresetSelectionInfo::PackKey) ? std::string() : record.packName);
    return true;
}

void PresetInfoViewer::ShowCharacteristics(const PresetCharacteristics& characteristics)
{
    const std::vector<std::string> names = SortedNames(characteristics);
    characteristicsView->SetItems(names, SelectedRowCount() >= 2, true);
    // The summary lists just the names the record has, so the same list is used for the items and
    // for the selection.
    characteristicsView->SelectItems(names, false);
}

void PresetInfoViewer::ShowCharacteristicSets(const PresetCharacteristics& characteristics)
{
    const std::vector<std::string> names = SortedNames(characteristics);
    for (const auto& [set, panel] : characteristicSetViews)
    {
        const auto found = characteristicSetCatalogue.find(set);
        if (found == characteristicSetCatalogue.end())
            continue;
        // This is a reference, so the add entry appended below stays in the catalogue. The test on
        // the last element keeps repeated calls from appending it again.
        std::vector<std::string>& list = found->second;
        const std::string add = panel->GetAddItemText();
        if (characteristicsEditable && (list.empty() || list.back() != add))
            list.push_back(add);
        panel->SetItems(list, SelectedRowCount() >= 2, true);
        // The names come from all sets together, so a name that belongs to another set is passed
        // to this panel too.
        panel->SelectItems(names, false);
    }
}

// ---- Edit state --------------------------------------------------------------------------------

bool PresetInfoViewer::CanEdit()
{
    // A multiple selection marked as factory can be edited in sound design mode only. In the
    // remaining cases the controller decides.
    const PresetSelectionInfo& record = infoEditor->info;
    if (record.keys.size() >= 2 && record.factory)
        return presetManager->IsSoundDesignMode();
    return Controller().CanEditSelection();
}

void PresetInfoViewer::UpdateEditState()
{
    const PresetDataId& current = presetManager->GetCurrentEditedPreset().mId;
    // Three conditions must hold: the selection is editable, the current preset was not converted
    // to multi, and the controller's edit lock is off.
    SetEditMode(CanEdit() && !current.mConvertedToMulti && !Controller().IsEditLocked());
    if (current.mPlaylistPreset != 0 && packSelector != nullptr)
        packSelector->setEnabled(false);
}

void PresetInfoViewer::SetEditMode(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (nameEditor == nullptr)
        return;
    const bool playlistPreset = presetManager->GetCurrentEditedPreset().mId.mPlaylistPreset != 0;
    const PresetSelectionInfo& record = infoEditor->info;
    // The name needs exactly one loaded key, so it is disabled for zero keys as well as for two or
    // more. A playlist preset locks the name and the pack but not the other fields.
    nameEditor->setEnabled(on && record.keys.size() == 1 && !playlistPreset);
    packSelector->setEnabled(on && !playlistPreset);
    for (SmartComponent* component : std::initializer_list<SmartComponent*>{
             commentsEditor, typeSelector, characteristicsView, soundDesignerEditor, artistEditor})
        if (component != nullptr)
            component->setEnabled(on);
    // The characteristic views are rebuilt only when the mode flips, not on each of the frequent
    // calls from UpdateEditState. Their content comes from the loaded record.
    if (on != m_characteristicsEditing)
    {
        m_characteristicsEditing = on;
        PresetCharacteristics map;
        if (record.keys.size() >= 2)
            infoEditor->LoadCharacteristics(map, -1);
        else
            map = PlainCharacteristics(record);
        ShowCharacteristics(map);
        ShowCharacteristicSets(map);
    }
    if (on)
    {
        // The limits are set again because ShownPresetChanged widens them by one character and
        // allows '*'. In the other branch DisableEdit is emitted even if the mode was already off.
        const bool shortNames = presetManager->GetCurrentEditedPreset().mId.mInstrumentIdx == 66;
        nameEditor->SetInputRestrictions(shortNames ? 13 : 32, NameCharacters());
        if (packSelector->GetTextBox() != nullptr)
            packSelector->GetTextBox()->SetInputRestrictions(24, NameCharacters());
    }
    else
        m_signals->disableEdit();
}

void PresetInfoViewer::ToggleSummaryCharacteristic(const std::string& name, int on)
{
    // Without set panels this toggle is the whole result. With panels the summary is replaced
    // below by the sorted union of their selections: "Warm" in one and "House" in another give
    // "House", "Warm".
    characteristicsView->SetItemSelected(on > 0, name, false, false);
    if (characteristicSetViews.empty())
        return;
    std::vector<std::string> selected;
    for (const auto& [set, panel] : characteristicSetViews)
    {
        const std::vector<std::string> items = panel->GetSelectedItems();
        selected.insert(selected.end(), items.begin(), items.end());
    }
    std::stable_sort(selected.begin(), selected.end());
    characteristicsView->SetItems(selected, SelectedRowCount() >= 2, false);
    characteristicsView->SelectItems(selected, false);
}

void PresetInfoViewer::MirrorCharacteristicInSets(const std::string& name, int on)
{
    if (characteristicSetViews.empty())
        return;
    // The summary's selection is the reference here. The first loop toggles the named item in the
    // panels that list it, and the second then sets every toggle from this list.
    const std::vector<std::string> selected = characteristicsView->GetSelectedItems();
    for (const auto& [set, panel] : characteristicSetViews)
    {
        const std::vector<std::string> items = panel->GetItems();
        if (std::find(items.begin(), items.end(), name) != items.end())
            panel->SetItemSelected(on > 0, name, false, false);
    }
    for (const auto& [set, panel] : characteristicSetViews)
    {
        const std::vector<std::string> items = panel->GetItems();
        // Names and toggles are matched by position, so the loop stops at the shorter of the two
        // lists.
        for (size_t i = 0; i < panel->items.size() && i < items.size(); ++i)
        {
            const bool inSummary = std::find(selected.begin(), selected.end(), items[i]) != selected.end();
            panel->items[i]->SetToggleState(inSummary);
            panel->items[i]->setBounds(panel->items[i]->getBounds());
        }
    }
}

// ---- Events ------------------------------------------------------------------------------------

void PresetInfoViewer::ShownPresetChanged(const PresetDataId& id, int32_t, int32_t)
{
    // With several rows selected the name box keeps its multiple-selection display and ignores the
    // change.
    if (nameEditor == nullptr || SelectedRowCount() > 1)
        return;
    // The limits are one above those in SetEditMode, 14 for 13 and 33 for 32, which leaves room
    // for a '*' after a name of full length. SaveInfo removes a trailing '*' again.
    nameEditor->SetInputRestrictions(id.mInstrumentIdx == 66 ? 14 : 33, NameCharacters() + "*");
    nameEditor->SetText(presetManager->GetCurrentEditedPreset().mId.mName);
    nameEditor->repaint();
}

void PresetInfoViewer::onSmartComponentTextEditEnded(SmartComponent* component, bool accepted)
{
    if (!accepted)
    {
        ReturnFocusToResultList();
        return;
    }
    // An empty artist box may also be one nobody touched, so this notes that the artist edit
    // itself ended empty. It is set before SaveInfo, which passes it on as thirdFlag and resets
    // it.
    artistCleared = component != nullptr && component == artistEditor && artistEditor->GetText().empty();
    SaveInfo();
}

void PresetInfoViewer::ReturnFocusToResultList()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus moves to the list only if it is now in this viewer or one of its descendants, so a
    // save does not take it from another part of the window.
    if (focused == nullptr || (focused != this && !isParentOf(focused)))
        return;
    PresetBrowserController& controller = Controller();
    if (controller.browserView != nullptr && controller.browserView->GetResultList() != nullptr)
        controller.browserView->GetResultList()->grabKeyboardFocus();
}

bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    // Returning false leaves the key unhandled, so JUCE can offer it to other components. The
    // shortcuts compare lower-case characters; 'Q' does not match.
    if (!presetManager->IsSoundDesignMode() || !isVisible())
        return false;
    const juce::juce_wchar c = key.getTextCharacter();
    if (c == 'q')
    {
        const bool canEdit = CanEdit();
        if (canEdit && !isEditing)
        {
            isEditing = true;
            UpdateEditState();
        }
        else if (!canEdit && isEditing)
        {
            isEditing = false;
            UpdateEditState();
        }
        if (packSelector != nullptr && packSelector->GetTextBox() != nullptr)
            packSelector->GetTextBox()->SetEditMode(false);
        return true;
    }
    if (c == 'z')
    {
        // The save runs before isEditing is turned off, so open text edits are still committed and
        // read.
        SaveInfo();
        if (isEditing || CanEdit())
        {
            isEditing = false;
            UpdateEditState();
        }
        return true;
    }
    if (c == 'd')
    {
        // Moves on without saving, unlike the SaveAndLoadNextPreset slot.
        Controller().LoadNextResult(1);
        return true;
    }
    return false;
}

// ---- Saving and deleting -----------------------------------------------------------------------

bool PresetInfoViewer::SaveInfo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserController& controller = Controller();
    // A copy, because the keys to write and the values to restore after a refusal must stay fixed
    // while later steps work on infoEditor.
    const PresetSelectionInfo previous = infoEditor->info;
    // Nothing is saved unless the controller is editing, at least one key is loaded and the
    // editors are bound. False tells SavePreset not to emit Save.
    if (!controller.editing || previous.keys.empty() || nameEditor == nullptr)
        return false;
    // Open edits are finished before any text is read, otherwise the values still being typed
    // would be missed.
    for (TextBox* box : {nameEditor, typeSelector->GetTextBox(), packSelector->GetTextBox(), soundDesignerEditor,
                         artistEditor, commentsEditor})
        FinishEdit(box);

    PresetBrowserModel& model = controller.Model();
    TextBox* packBox = packSelector->GetTextBox();
    TextBox* typeBox = typeSelector->GetTextBox();
    std::string packText = packBox != nullptr ? packBox->GetText() : std::string();
    std::string nameText = nameEditor->GetText();
    // The '*' goes before trimming, so a blank in front of it is removed too: "Warm Pad *" becomes
    // "Warm Pad " and then "Warm Pad".
    if (!nameText.empty() && nameText.back() == '*')
        nameText.pop_back();
    packText = Trim(packText);
    nameText = Trim(nameText);

    // A pack name not yet known is inserted, and the selector is refreshed afterwards so that it
    // can list it. An empty name gives 0, which becomes an empty key further down.
    const int packKey = packText.empty() ? 0 : model.SelectOrInsertPack(packText, presetManager->IsSoundDesignMode());
    packSelector->RefreshItems();

    std::string typeName = typeSelector->selectedType;
    std::string subtypeText = typeBox != nullptr ? typeBox->GetText() : std::string();
    // Text without a remembered type is looked up as a subtype to find its parent. This happens
    // after mixed types, when ShowInfo has cleared selectedType.
    if (typeName.empty() && !subtypeText.empty())
    {
        if (const auto [found, type] = model.FindTypeOfSubtype(0, subtypeText); found)
        {
            typeName = type;
            typeSelector->selectedType = type;
            typeSelector->previousType = type;
        }
    }
    // When there is no subtype the box shows the type itself, so equal texts mean an empty
    // subtype, not a subtype named like its type.
    if (typeName == subtypeText)
        subtypeText.clear();
    if (!typeName.empty())
    {
        // The type is entered before its subtype, which is inserted under that type name.
        model.SelectOrInsertType(typeName);
        if (!subtypeText.empty())
            model.SelectOrInsertSubtype(subtypeText, typeName);
    }
    typeSelector->SetTextEditable(false);
    typeSelector->RefreshItems();
    typeSelector->SetText(!subtypeText.empty() ? subtypeText : typeName);

    PresetSelectionInfo target;
    target.keys = previous.keys;
    target.name = nameText;
    nameEditor->SetText(nameText);
    target.comment = commentsEditor->GetText();
    target.typeName = typeName;
    target.typeKey = model.GetTypeKey(typeName);
    target.subtypeName = subtypeText;
    target.subtypeKey = model.GetSubtypeKey(subtypeText, typeName);
    // If the subtype has no key under this type, its name is dropped and the key for the empty
    // subtype is used instead.
    if (target.subtypeKey.empty())
    {
        target.subtypeName.clear();
        target.subtypeKey = model.GetSubtypeKey({}, typeName);
    }
    // For a multiple selection still without a subtype key, the type is dropped as well, so
    // neither level is sent as a new value.
    if (SelectedRowCount() >= 2 && target.subtypeKey.empty())
    {
        target.typeName.clear();
        target.typeKey.clear();
    }
    packSelector->SetText(packText);
    target.packName = packText;
    // A key below 1 means no pack: 0 gives an empty string, while 12 gives "12".
    target.packKey = packKey < 1 ? std::string() : std::to_string(packKey);
    target.soundDesigner = soundDesignerEditor->GetText();
    if (artistEditor != nullptr)
    {
        target.artist = artistEditor->GetText();
        target.thirdFlag = artistCleared;
        artistCleared = false;
    }
    target.favorite = presetManager->GetCurrentEditedPreset().mId.mIsFavorite ? "1" : "0";
    using F = PresetSelectionInfo;
    // A field that differed and is still empty was left alone, so it stays marked as differing. If
    // three presets have different packs and the pack box stays blank, the PackName bit is carried
    // over; typing "Club" leaves it unset.
    for (const int field : {F::Name, F::Comment, F::TypeName, F::TypeKey, F::SubtypeName, F::SubtypeKey, F::PackName,
                            F::PackKey, F::SoundDesigner, F::Artist})
    {
        const std::string* text = target.FieldText(field);
        if (Has(previous.differs, field) && text != nullptr && text->empty())
            target.differs |= 1u << field;
    }

    std::string message;
    // The check comes before the characteristics and presets are written. On refusal the message
    // is shown and the widgets return to the previous record.
    if (!controller.CheckSaveAllowed(target, previous, message))
    {
        ShowOperationError("Operation canceled", message);
        ShowInfo(previous);
        return false;
    }

    PresetInfoEditor::EditedCharacteristics edited;
    size_t count = 0;
    for (const auto& [set, panel] : characteristicSetViews)
    {
        edited.emplace(set, panel->rememberedSelections);
        count += panel->rememberedSelections.size();
    }
    bool characteristicsApplied = false;
    // For two or more rows the characteristics are applied only if a panel remembers a selection.
    // With three rows and a count of 0, characteristicsApplied stays false and ApplyInfoToPreset
    // is told so. A single row applies them regardless.
    if (SelectedRowCount() <= 1 || count != 0)
    {
        PresetCharacteristics map;
        for (const auto& [set, panel] : characteristicSetViews)
            map.emplace(set, panel->GetSelectedItems());
        if (infoEditor->ApplyCharacteristics(map, edited))
        {
            // The catalogue is reloaded because applying the characteristics may have changed it.
            // Clearing it also removes the add entries, which ShowCharacteristicSets appends again
            // when needed.
            characteristicSetCatalogue.clear();
            controller.GetCharacteristicSets(characteristicSetCatalogue);
            ShowCharacteristics(map);
            ShowCharacteristicSets(map);
        }
        characteristicsApplied = true;
    }
    // The same target is applied to each loaded preset, so the differs bits are what tells mixed
    // fields apart from real new values.
    for (const std::string& key : previous.keys)
        controller.ApplyInfoToPreset(target, key, characteristicsApplied);
    controller.CleanUnusedRows(false);
    // Refreshing the results can run code that deletes this viewer. The SafePointer then turns
    // null, and the test below returns before any member is used; the result is true because the
    // presets are already written.
    juce::Component::SafePointer<PresetInfoViewer> self(this);
    // The Name bit is set when the names differed and no new name was typed. The other branch also
    // announces the change of the current preset.
    if (Has(target.differs, F::Name))
    {
        controller.ReloadFilterLists(false);
        controller.UpdateResults(true, SelectedRowCount() < 2);
    }
    else
    {
        controller.ReloadFilterLists(false);
        // infoRefresh is on only during this UpdateResults call and is off again before the
        // notification goes out.
        presetManager->infoRefresh = true;
        controller.UpdateResults(true, true);
        presetManager->infoRefresh = false;
        presetManager->NotifyCurrentPresetChanged();
    }
    if (self == nullptr)
        return true;
    const PresetDataId& current = presetManager->GetCurrentEditedPreset().mId;
    if (current.mPlaylistPreset != 0)
    {
        presetManager->MarkModified();
        presetManager->SetShownPreset(current, 0, -1);
    }
    ReturnFocusToResultList();
    return true;
}

void PresetInfoViewer::SavePreset(int value)
{
    if (value == 0)
        return;
    if (!isEditing)
    {
        // Outside edit mode there is no info to write first, so Save is emitted with the list
        // refresh allowed.
        presetManager->SetSkipListRefresh(false);
        m_signals->save();
        return;
    }
    if (!SaveInfo())
        return;
    // SaveInfo has already updated the results, so the refresh is skipped while Save is handled.
    // Signal handlers run inside the call, which is why the flag can be reset on the next line.
    presetManager->SetSkipListRefresh(true);
    m_signals->save();
    presetManager->SetSkipListRefresh(false);
}

void PresetInfoViewer::ConfirmDelete()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserController& controller = Controller();
    if (!controller.editing)
        return;
    if (isEditing)
    {
        // Shows the loaded record again, so edits not yet saved are discarded before the question
        // appears.
        ShowInfo(infoEditor->info);
        if (isEditing || CanEdit())
        {
            isEditing = false;
            UpdateEditState();
        }
    }
    if (messagePopup == nullptr)
    {
        // Deleting without asking first would be worse than not deleting.
        TLOG("gui", CLog::Error, "PresetInfoViewer: no MessagePopup to confirm the deletion; nothing deleted");
        return;
    }
    messagePopup->Reset();
    // The IMessagePopup:: prefix selects the interface's own function and bypasses any overload or
    // override in MessagePopup.
    messagePopup->IMessagePopup::SetTitle("Delete Presets");
    const size_t n = infoEditor->info.keys.size();
    if (CanEdit())
    {
        // With no keys loaded the method returns before Show, so no question appears.
        if (n < 1)
            return;
        // The plural starts at two: "delete 1 preset?" but "delete 3 presets?".
        messagePopup->IMessagePopup::SetMessage("Are you sure you want to delete " + std::to_string(n) + " preset" +
                                                (n >= 2 ? "s" : "") + "?");
        // The callback captures the controller and not this viewer, so it does not depend on the
        // viewer still existing when Ok is pressed. The controller has to outlive the open popup.
        PresetBrowserController* target = &controller;
        messagePopup->IMessagePopup::SetButton(
            0, "Ok",
            [target] {
                target->DeleteSelectedPresets();
                return true;
            },
            true, true);
        messagePopup->IMessagePopup::SetButton(
            1, "Cancel", [] { return true; }, true, true);
    }
    else
    {
        messagePopup->IMessagePopup::SetMessage("You are not allowed to delete the selected presets");
        messagePopup->IMessagePopup::SetButton(
            0, "Ok", [] { return true; }, true, true);
    }
    messagePopup->Show();
}

void PresetInfoViewer::ShowOperationError(const std::string& title, const std::string& message)
{
    if (messagePopup == nullptr)
        return;
    // The popup is shared with ConfirmDelete, which sets a second button, so it is reset before
    // this one-button message is filled in.
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle(title);
    messagePopup->IMessagePopup::SetMessage(message);
    messagePopup->IMessagePopup::SetButton(
        0, "Ok", [] { return true; }, true, true);
    messagePopup->Show();
}

} // namespace Tarvel::JuceTarvelLib

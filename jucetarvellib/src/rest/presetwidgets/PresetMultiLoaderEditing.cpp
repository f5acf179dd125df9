// The multi preset loader's editing commands: moving a single into another or a new group,
// renaming a group's preset, resetting a single and saving one single as a preset.
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"
#include "core/widgets/windows/ModalMenu.h"

#include "core/presets/manager/IPresetParamWrapper.h"
#include "core/presets/manager/IUndoSystem.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetWidgetLog.h"
#include "core/widgets/windows/IMessagePopup.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

// Offers the groups in use plus one entry for a new group, then hands the choice to
// AssignSingleToGroup as a zero-based group. An index outside the singles opens no menu.
void PresetMultiLoaderComponent::OpenAssignMenu(int single)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    const std::vector<MultiLoaderSingle> table = BuildGroupTable();
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    int freeEntry = -1;
    for (size_t j = 0; j < table.size(); ++j)
    {
        if (table[j].groupId == -1)
        {
            // Only the lowest free entry is kept, so a new group fills the first gap: with groups
            // 0 and 2 in use, "Create New group" leads to group 1.
            if (freeEntry < 0)
                freeEntry = static_cast<int>(j);
            continue;
        }
        // Menu identifiers are the group index plus one, because 0 is what a dismissed menu
        // returns. Group 0 is listed as "G1: " and its preset name.
        const int id = static_cast<int>(j) + 1;
        menu.addItem(id, "G" + std::to_string(id) + ": " + table[j].identity.mName, true, false);
    }
    menu.addSeparator();
    // Without a free group the item leads past the table, which changes nothing (a menu item
    // cannot carry the identifier 0 of a dismissed menu).
    const int createId = freeEntry >= 0 ? freeEntry + 1 : static_cast<int>(table.size()) + 1;
    menu.addItem(createId, "Create New group", true, false);

    juce::PopupMenu::Options options;
    // A single may have no group component; the menu then opens without a target component.
    if (SmartComponent* anchor = m_singles[static_cast<size_t>(single)].groupComponent)
        options = options.withTargetComponent(anchor);
    const int chosen = menuShower ? menuShower(menu, options) : ShowMenuModally(menu, options);
    // Undoes the offset of the identifiers: item 3 becomes group 2, and a dismissed menu becomes
    // -1, which AssignSingleToGroup ignores.
    AssignSingleToGroup(single, chosen - 1);
}

// Moves one single to a group. If the group is empty, the single keeps its preset and may get a
// suffixed name; if it is in use, the single takes over the identity and the part content of the
// group's first single. Undo and redo come back through this same method.
void PresetMultiLoaderComponent::AssignSingleToGroup(int single, int group)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    const int previous = m_singles[static_cast<size_t>(single)].groupId;
    // Recorded only for a group in range, so a dismissed menu leaves no undo entry. The text
    // counts from one: moving single 2 from group 0 to group 1 reads "Assign Voice 3 to Group : 1
    // --> 2".
    if (IUndoSystem* undo = m_manager->GetUndoSystem();
        undo != nullptr && group >= 0 && static_cast<size_t>(group) < m_singles.size())
        undo->AddAction([this, single, group] { AssignSingleToGroup(single, group); },
                        [this, single, previous] { AssignSingleToGroup(single, previous); },
                        "Assign Voice " + std::to_string(single + 1) + " to Group : " + std::to_string(previous + 1) +
                            " --> " + std::to_string(group + 1));
    // The table must be built before the single's groupId changes. Built afterwards, it would list
    // the moved single as the first of an empty group, and the new group case below would not be
    // recognised.
    const std::vector<MultiLoaderSingle> table = BuildGroupTable();
    if (group < 0 || static_cast<size_t>(group) >= table.size())
        return;
    // Refers to the local table, whose entries are copies, so it still describes the group as it
    // was before the move once the single is changed.
    const MultiLoaderSingle& target = table[static_cast<size_t>(group)];
    PRESET_GUI_LOG(CLog::Notice, "Assign Voice to group " << target.groupId << " not yet assigned");
    MultiLoaderSingle& moved = m_singles[static_cast<size_t>(single)];
    moved.groupId = group;
    if (moved.groupComponent != nullptr)
    {
        moved.groupComponent->SetText(std::to_string(group + 1));
        moved.groupComponent->repaint();
    }
    if (target.index == -1)
    {
        // A new group: a preset of the same name in another group gets the group's number, so
        // that the two can be told apart.
        const auto sameName = std::find_if(m_singles.begin(), m_singles.end(), [&](const MultiLoaderSingle& s) {
            // The moved single already carries the new groupId here, so this condition also keeps
            // it from matching itself.
            return s.identity.mName == moved.identity.mName && s.groupId != group;
        });
        if (sameName == m_singles.end())
            return;
        // An earlier suffix is taken off first, or suffixes would pile up with each move. It goes
        // only if the name still ends with it: "Lead (2)" with the stored suffix " (2)" becomes
        // "Lead" before the new one is added.
        std::string name = moved.identity.mName;
        if (moved.suffixed && name.size() >= moved.suffix.size() &&
            name.compare(name.size() - moved.suffix.size(), moved.suffix.size(), moved.suffix) == 0)
            name.resize(name.size() - moved.suffix.size());
        moved.suffix = " (" + std::to_string(group) + ")";
        moved.suffixed = true;
        name += moved.suffix;
        PRESET_GUI_LOG(CLog::Notice, "Update Preset Name on voice " << moved.index << " to " << name);
        moved.identity.mName = name;
        ShowIdentity(*moved.loader, moved.identity);
        CommitSingles();
        return;
    }
    const MultiLoaderSingle& first = m_singles[static_cast<size_t>(target.index)];
    PRESET_GUI_LOG(CLog::Notice, "Copy voice " << target.index << " to " << single << " onto group " << target.groupId);
    ShowIdentity(*moved.loader, first.identity);
    moved.identity = first.identity;
    // The suffix state travels with the identity, so that a later move into a new group can still
    // strip a suffix this single inherited.
    moved.suffixed = first.suffixed;
    moved.suffix = first.suffix;
    CommitSingles();
    SendSingleStates();
    (void)m_manager->CopyPart(static_cast<uint32_t>(target.index), static_cast<uint32_t>(single));
}

// Renames the preset in every single that shares the group of the given one. The name goes to the
// manager first, and the loader and the stored identity are then refreshed from the manager's
// children.
void PresetMultiLoaderComponent::RenameGroupPreset(const std::string& name, int single)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    const int group = m_singles[static_cast<size_t>(single)].groupId;
    for (MultiLoaderSingle& s : m_singles)
    {
        if (s.groupId != group)
            continue;
        // Read before ShowIdentity changes the loader, because the undo step needs the old name.
        const std::string old = s.loader->GetSelection().id.mName;
        IUndoSystem* undo = m_manager->GetUndoSystem();
        // Nothing is recorded while the undo system reports itself busy, or when the name stays
        // the same.
        if (undo != nullptr && !undo->IsBusy() && old != name)
            undo->AddAction([this, name, single] { RenameGroupPreset(name, single); },
                            [this, old, single] { RenameGroupPreset(old, single); },
                            "Single " + std::to_string(single + 1) + " rename : " + old + " --> " + name);
        PresetDataId renamed;
        renamed.mName = name;
        m_manager->SetChildPresetName(renamed, m_part, s.index);
        const std::vector<PresetDataId> children = GetEditedChildren();
        // If the manager has no child at this index, the loader and the stored identity keep their
        // old values.
        if (static_cast<size_t>(s.index) < children.size())
        {
            ShowIdentity(*s.loader, children[static_cast<size_t>(s.index)]);
            // Kept with the children, or the next commit of the singles would put the old name back.
            s.identity = children[static_cast<size_t>(s.index)];
            // The name is now one that was given explicitly, so no part of it may be stripped as a
            // suffix on a later move.
            s.suffixed = false;
            s.suffix.clear();
            s.loader->RefreshModifiedMark();
        }
    }
}

void PresetMultiLoaderComponent::RequestReset(int single)
{
    if (m_messagePopup == nullptr)
        throw std::runtime_error(
            "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
    m_messagePopup->Reset();
    m_messagePopup->SetTitle("Reset");
    m_messagePopup->SetMessage("Are you sure you want to reset this " + singleType + " ?");
    m_messagePopup->SetButton(
        0, "Reset",
        [this, single] {
            // ResetSingle can throw, for instance when it passes on an error from the parameter
            // loop. The error is logged here and does not reach the popup's code; the result is
            // true, as after a successful reset.
            try
            {
                return ResetSingle(single);
            }
            catch (const std::exception& error)
            {
                PRESET_GUI_LOG_LOCATED(CLog::Error, error.what());
                return true;
            }
        },
        true, true);
    m_messagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    m_messagePopup->GetComponent().Show();
}

// Resets this single alone, not its group: it loads the factory preset if a name is configured,
// and otherwise applies parameter defaults. The result is true even for an index out of range.
bool PresetMultiLoaderComponent::ResetSingle(int single)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return true;
    MultiLoaderSingle& s = m_singles[static_cast<size_t>(single)];
    s.loader->SetCurrentPreset({}, false);
    if (!resetPresetName.empty())
    {
        PresetDataId id;
        id.mName = resetPresetName;
        id.mPackName = "Factory";
        // The instrument index is taken from the identity the single holds now, so this must be
        // read before the identity is replaced below.
        id.mInstrumentIdx = s.identity.mInstrumentIdx;
        (void)m_manager->LoadPresetIntoPart(id, 0, static_cast<uint32_t>(single));
        const std::vector<PresetDataId> children = GetEditedChildren();
        // Shows what the manager holds after the load. Without a child at this index the loader
        // stays blank, as cleared above.
        if (static_cast<size_t>(single) < children.size())
        {
            ShowIdentity(*s.loader, children[static_cast<size_t>(single)]);
            s.identity = children[static_cast<size_t>(single)];
        }
    }
    else
    {
        m_manager->RequireParamWrapper();
        IPresetParamWrapper& wrapper = *m_manager->GetPresetParamWrapper();
        const uint32_t part = m_manager->GetCurrentPart();
        // The loading mark surrounds the whole parameter loop and has to be cleared on both ways
        // out.
        m_manager->SetPartLoading(true, part);
        try
        {
            // An empty preset: every parameter takes its default.
            PresetData defaults;
            wrapper.PrepareOperation();
            for (uint32_t id : wrapper.GetParameterIdsOfPart(static_cast<uint32_t>(single), part))
                wrapper.ApplyParameter(defaults, id, 0);
        }
        catch (...)
        {
            // Without this the part would stay marked as loading after an error. The exception is
            // passed on to the caller, so the signal and the commit below do not run.
            m_manager->SetPartLoading(false, part);
            throw;
        }
        m_manager->SetPartLoading(false, part);
    }
    m_singleWasReset(single);
    CommitSingles();
    SendSingleStates();
    return true;
}

// Remembers which single is to be saved and opens the save popup with this widget as listener;
// PopupSaveOk continues from there.
void PresetMultiLoaderComponent::RequestSave(int single)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    // PopupSaveOk and SaveSingle get no index of their own and read it from this member. It is set
    // even when there is no popup to show.
    m_pendingSaveSingle = single;
    if (m_savePopup == nullptr)
        return;
    const PresetPopupMenu::Entry& selection = m_singles[static_cast<size_t>(single)].loader->GetSelection();
    m_savePopup->PrepareSave(selection.id, selection.child, this, single + 1);
    m_savePopup->ShowSavePopup();
}

// Builds a preset from the current parameters of the pending single, gives it the chosen identity
// and passes it to SaveSingle.
void PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& chosen, int)
{
    const int single = m_pendingSaveSingle;
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    // A copy, so the identity used below does not depend on later changes to the loader.
    const PresetPopupMenu::Entry shown = m_singles[static_cast<size_t>(single)].loader->GetSelection();
    const uint32_t part = m_manager->GetCurrentPart();
    m_manager->RequireParamWrapper();
    PresetData preset = m_manager->GetPresetParamWrapper()->CapturePart(static_cast<uint32_t>(single), part);
    // Part 0 needs no slot conversion. For other parts the children are dropped and the instrument
    // index is set to 0 before the slot is converted.
    if (part != 0)
    {
        preset.mId.mInstrumentIdx = 0;
        preset.mChildren.clear();
        preset.mChildrenOfParts.clear();
        (void)preset.ConvertSorvanelSlotToPluginSingle(part, false);
    }
    preset.mId = shown.id;
    (void)preset.ConvertPresetChildXToChildY(single, 0);
    preset.mId.mMode = eMode_Single;
    preset.mChildren.clear();
    preset.mChildrenOfParts.clear();
    // Replaces the whole identity, so the shown one set above is in place only during the
    // conversion.
    preset.mId = chosen;
    SaveSingle(preset);
}

// Writes the preset and, on success, loads it into the pending single's group. An empty name or
// pack name, or no valid pending single, skips the saving.
void PresetMultiLoaderComponent::SaveSingle(PresetData& preset)
{
    const int single = m_pendingSaveSingle;
    if (!preset.mId.mName.empty() && !preset.mId.mPackName.empty() && single >= 0 &&
        static_cast<size_t>(single) < m_singles.size())
    {
        m_manager->RequireParamWrapper();
        m_manager->GetPresetParamWrapper()->RefreshInstrumentVersions(preset);
        // Loading a preset whose file was not written would reset the group's parameters.
        if (!m_manager->SavePresetFileAndUpdatePresetList(preset, 0, false, 1))
            PRESET_GUI_LOG_LOCATED(CLog::Error,
                                   "PresetMultiLoaderComponent : could not save " << preset.mId.ToString());
        else
        {
            PresetLoaderComponent& loader = *m_singles[static_cast<size_t>(single)].loader;
            // The loader must show the saved preset first, because LoadIntoGroup receives only the
            // loader's name and loads the preset selected in it.
            ShowIdentity(loader, preset.mId);
            LoadIntoGroup(loader.getName().toStdString());
        }
    }
    // Also runs when the saving was skipped or failed.
    CurrentPresetChanged();
}

} // namespace Tarvel::JuceTarvelLib

// Macro reset and rename of the selected presets.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <filesystem>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Reports an exception of the reader as false, so callers have a single failure path.
bool MacroEditsRead(const std::string& path, PresetData& preset)
{
    try
    {
        return PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

// Works on the record in place; an empty macro means all of them. The result false tells the
// caller not to store the preset.
bool SoundDesignerModeController::ResetMacrosOfPreset(PresetData& preset, std::optional<uint32_t> macro)
{
    bool converted = false;
    // Resetting a single macro goes through the slot form. The flag remembers the conversion so
    // that it is undone on the state read back later.
    if (preset.mId.mInstrumentIdx != 60 && macro)
        converted = preset.ConvertPresetToSorvanelSlot(1, 0);
    const bool twoPart = preset.mId.IsTwoPartMulti();
    (void)preset.RemoveMacrosParameters(0, macro);
    // For a two-part preset with one macro chosen, only group 0 is stripped from the record; in
    // the other cases 0, 1 and 2 are.
    if (!(twoPart && macro))
    {
        (void)preset.RemoveMacrosParameters(1, macro);
        (void)preset.RemoveMacrosParameters(2, macro);
    }
    // A full reset of any other preset is finished once the parameters are removed, so it needs no
    // instrument.
    if (!twoPart && !macro)
        return true;
    IPresetManager& host = *presetManager;
    if (!host.LoadPresetIntoInstrument(preset))
    {
        SetStatus(0, "Error when loading preset " + preset.mId.mName);
        return true;
    }
    if (twoPart)
        for (uint32_t part : {1u, 2u})
            (void)host.ResetPartMacros(part, macro);
    else
        for (uint32_t slot : {0u, 1u, 2u})
            (void)host.ResetSlotMacros(slot, macro);
    // The reset took place in the instrument, so its state has to be fetched back; preset still
    // holds the values from before loading.
    PresetData current = host.GetCurrentPresetData();
    // Without a hosted instrument the state is an empty record: copying it would wipe the preset.
    if (current.mParameters.empty() && current.mStringParameters.empty() && current.mId.mName.empty())
    {
        SetStatus(0, "No instrument to reset the macros of " + preset.mId.mName + ": preset left as it was");
        return false;
    }
    // The earlier removal was made on preset, whose parameters are about to be replaced, so it is
    // repeated on the fetched state.
    if (twoPart && !macro)
    {
        (void)current.RemoveMacrosParameters(1, macro);
        (void)current.RemoveMacrosParameters(2, macro);
    }
    if (converted)
        (void)current.ConvertSorvanelSlotToPluginSingle(1, false);
    // Only these five fields are taken over, and only after the checks above; other data of the
    // record stays as read.
    preset.mParameters = current.mParameters;
    preset.mStringParameters = current.mStringParameters;
    preset.mId = current.mId;
    preset.mChildren = current.mChildren;
    preset.mChildrenOfParts = current.mChildrenOfParts;
    return true;
}

// Edits the selected presets one after another. An unreadable file ends the run, while a refused
// reset or failed store is counted and the loop goes on.
void SoundDesignerModeController::ResetMacros(std::optional<uint32_t> macro)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (RefuseWhileBusy())
        return;
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    SetStatus(2, "Reseting Macros");
    PresetBrowserController& controller = GetBrowserController();
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!MacroEditsRead(path, preset))
        {
            SetStatus(0, "Error when loading preset " + preset.mId.mName);
            return;
        }
        // The second call is skipped when the first returns false, so a refused preset is not
        // written.
        if (!ResetMacrosOfPreset(preset, macro) || !StoreEdited(preset, path))
            ++failed;
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (failed == 0)
        SetStatus(1, "Reset Macros Done");
    else
        SetStatus(0, "Reset Macros Done, " + std::to_string(failed) + " presets left as they were");
}

// The macro index counts from 0 but is shown from 1: index 2 appears as "Macros 3", and no index
// as "All".
void SoundDesignerModeController::RenameMacros(std::optional<uint32_t> macro)
{
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    SetStatus(2, "Renaming Macros " + (macro ? std::to_string(*macro + 1) : std::string("All")));
    PresetBrowserController& controller = GetBrowserController();
    for (const PresetDataId& id : presets)
    {
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!MacroEditsRead(path, preset))
        {
            SetStatus(0, "Error when loading preset " + preset.mId.mName);
            return;
        }
        (void)preset.SetDefaultMacroNames(macro ? std::optional<int>(static_cast<int>(*macro)) : std::nullopt);
        // The first failed write ends the run; presets handled before it keep their new names on
        // disk.
        if (!PresetData::WritePresetFile(std::filesystem::u8path(path), preset))
        {
            SetStatus(0, "Error when saving preset " + preset.mId.mName);
            return;
        }
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    SetStatus(1, "Rename Macros Done");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

// Batch edits of the selected presets: name affixes, name capitalisation and the check that
// the selection shares one instrument.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// The comparison is purely lexical and doesn't touch the disk: "Bank/./Pad" equals "Bank/Pad",
// while a difference in letter case counts as a different path.
bool SamePath(const std::string& a, const std::string& b)
{
    return std::filesystem::path(a).lexically_normal().generic_string() ==
           std::filesystem::path(b).lexically_normal().generic_string();
}

} // namespace

// Writes an edited preset to the place its id now names, then removes the file it came from if
// that place differs. The caller passes the path it took before the edit, since that is the sole
// trace of the old location. False means nothing was deleted, and the reason is already in the
// status.
bool SoundDesignerModeController::StoreEdited(const PresetData& preset, const std::string& oldPath)
{
    PresetBrowserController& controller = GetBrowserController();
    const std::string target = controller.GetPresetFilePath(preset.mId, true);
    // An edit that changes the id can change the path too. Without a move the save goes over the
    // preset's own file, so the check for an occupied target must be skipped, or the preset would
    // block itself.
    const bool moved = !SamePath(target, oldPath);
    std::error_code error;
    if (moved && std::filesystem::exists(std::filesystem::u8path(target), error))
    {
        SetStatus(0, "Not changed, another preset already is " + target);
        return false;
    }
    // Saving comes before the delete, so a failed save leaves the old file in place.
    if (!SavePresetLocked(preset))
    {
        SetStatus(0, "Error when saving preset " + preset.mId.mName);
        return false;
    }
    if (moved)
    {
        // This may run on a worker thread, so the delete waits for the message manager lock. The
        // lock isn't gained when the thread is asked to exit during the wait; the delete is then
        // skipped.
        const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
        if (lock.lockWasGained())
            DeletePresetByPath(oldPath);
    }
    return true;
}

// Runs one edit over each selected preset: read, change, store. Returns the number of presets that
// could not be stored, 0 for an empty selection, or -1 when the task was stopped, which callers
// use to leave out their closing message. A preset that can't be read is reported in the status
// and isn't part of the count. When the callback returns false, the file is left alone.
int SoundDesignerModeController::EditSelectedPresets(const std::function<bool(PresetData&)>& change, bool countProgress)
{
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    if (presets.empty())
        return 0;
    PresetBrowserController& controller = GetBrowserController();
    // The early return above keeps this from dividing by zero. With 4 presets each one adds 0.25.
    const double step = 1.0 / static_cast<double>(presets.size());
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        // Stop is looked at between presets, so a preset already begun is finished and those
        // stored earlier stay changed.
        if (taskState == Stop)
            return -1;
        // Taken before the change runs, because a new name would lead to another path.
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        bool read = false;
        try
        {
            read = PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2);
        }
        catch (const std::exception&)
        {
            // An exception counts as a failed read, so one bad file doesn't end the batch.
            read = false;
        }
        if (!read)
            SetStatus(0, "Error when loading preset");
        else if (change(preset) && !StoreEdited(preset, path))
            ++failed;
        if (countProgress)
            progress = progress + step;
    }
    return failed;
}

// Adding "X " to "Pad" gives "X Pad" as a prefix and "PadX " as a suffix. Capturing the affix by
// reference is fine because the callback runs before EditSelectedPresets returns.
void SoundDesignerModeController::SetAffix(bool isPrefix, bool isAdd, const std::string& affix)
{
    SetStatus(2, "Setting Affix");
    const int failed = EditSelectedPresets(
        [isPrefix, isAdd, &affix](PresetData& preset) {
            std::string& name = preset.mId.mName;
            if (isAdd)
                name = isPrefix ? affix + name : name + affix;
            else if (const size_t at = name.find(affix); at != std::string::npos)
                name.erase(at, affix.size());
            return true;
        },
        true);
    // A result of -1 matches neither branch, so a stopped run shows no success message.
    if (failed == 0)
        SetStatus(1, "Affix Changed");
    else if (failed > 0)
        SetStatus(0, "Affix Changed, " + std::to_string(failed) + " presets not saved");
}

// Keeps the first capital of a word and lowers the later ones: "BIG BASS_TWO" becomes "Big
// Bass_Two".
void SoundDesignerModeController::FormatNames()
{
    SetStatus(2, "Setting AAA -> Aaa");
    const int failed = EditSelectedPresets(
        [](PresetData& preset) {
            bool inWord = false;
            for (char& c : preset.mId.mName)
            {
                // Only a space or an underscore ends a word. A digit doesn't, so "AB2CD" becomes
                // "Ab2cd".
                if (c == ' ' || c == '_')
                    inWord = false;
                else if (c >= 'A' && c <= 'Z')
                {
                    if (inWord)
                        c = static_cast<char>(c - 'A' + 'a');
                    // Set by capitals alone: in "aBC" the B is still the first capital and stays,
                    // giving "aBc". Bytes outside A to Z are left as they are, so multi-byte UTF-8
                    // characters survive.
                    inWord = true;
                }
            }
            return true;
        },
        true);
    if (failed == 0)
        SetStatus(1, "Conversion Done");
    else if (failed > 0)
        SetStatus(0, "Conversion Done, " + std::to_string(failed) + " presets not saved");
}

void SoundDesignerModeController::CheckSameInstrument()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (RefuseWhileBusy())
        return;
    // Reads the files of the selection one by one on the calling thread and stops at the first
    // preset that differs.
    PresetBrowserController& controller = GetBrowserController();
    uint32_t common = 0;
    for (const PresetDataId& id : GetSelectedPresets())
    {
        PresetData preset;
        try
        {
            (void)PresetData::ReadPresetFile(std::filesystem::u8path(controller.GetPresetFilePath(id, true)), preset,
                                             2);
        }
        catch (const std::exception&)
        {
            // An unread preset counts as instrument 0.
        }
        if (common == 0)
            common = preset.mId.mInstrumentIdx;
        if (preset.mId.mInstrumentIdx != common)
        {
            sameInstrument = false;
            return;
        }
    }
    // An empty selection also gets here and counts as sharing one instrument.
    sameInstrument = true;
    if (common == 60)
        sameInstrumentIsSorvanel = true;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Folds an exception and a false result into one answer, so the batch methods below need a single
// test per file.
bool ReadPreset(const std::string& path, PresetData& preset)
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

std::string NotSavedSuffix(int failed)
{
    return ", " + std::to_string(failed) + " presets not saved";
}

} // namespace

// Converts the selected presets that aren't yet of instrument 60 and stores each as it goes. The
// first unreadable file ends the run, and the presets converted before it stay converted.
void SoundDesignerModeController::ConvertToMulti()
{
    SetStatus(2, "Converting to Multi");
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    PresetBrowserController& controller = GetBrowserController();
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        if (taskState == Stop)
            return;
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!ReadPreset(path, preset))
        {
            SetStatus(0, "Error when loading preset " + preset.mId.mName);
            return;
        }
        if (preset.mId.mInstrumentIdx == 60)
            continue;
        (void)preset.ConvertPresetToSorvanelSlot(1, 1);
        if (!StoreEdited(preset, path))
            ++failed;
        // An empty selection never enters the loop, so the division is by at least 1.
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (failed == 0)
        SetStatus(1, "Conversion Done");
    else
        SetStatus(0, "Conversion Done" + NotSavedSuffix(failed));
}

// Unlike the conversions here, it goes on after an unreadable file, and it neither looks at the
// Stop state nor moves the progress. Each preset writes its own status, so the last one written
// remains.
void SoundDesignerModeController::SetInstrumentId(uint32_t instrument)
{
    PresetBrowserController& controller = GetBrowserController();
    for (const PresetDataId& id : GetSelectedPresets())
    {
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!ReadPreset(path, preset))
        {
            SetStatus(0, "Error when loading preset");
            continue;
        }
        // The instrument is part of the id from which StoreEdited asks for the target path, so the
        // old path has to be fetched first.
        preset.mId.mInstrumentIdx = instrument;
        if (StoreEdited(preset, path))
            SetStatus(1, "Instrument ID changed to " + PresetTaxonomy::GetInstrumentName(instrument, true) +
                             " - Please reload the bank");
    }
}

// Copies the effect bus parameters of one selected preset to the others. The base must itself be
// in the selection, as it is looked up there by name.
void SoundDesignerModeController::DuplicateFx(const std::string& basePresetName)
{
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    PresetBrowserController& controller = GetBrowserController();
    PresetData base;
    for (const PresetDataId& id : presets)
        if (id.mName == basePresetName)
            (void)ReadPreset(controller.GetPresetFilePath(id, true), base);
    // Catches a base name that isn't selected, and a file that gave no usable id.
    if (base.mId.mName.empty() || base.mId.mPackName.empty())
    {
        SetStatus(0, "Base Preset " + basePresetName + " not initialized");
        return;
    }
    SetStatus(2, "Duplicate FX from " + basePresetName);
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        // The base is the source, so it isn't rewritten.
        if (id.mName == basePresetName)
            continue;
        if (taskState == Stop)
            return;
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!ReadPreset(path, preset))
        {
            SetStatus(0, "Error when loading preset " + id.mName);
            return;
        }
        // Ends the whole run, not just this preset; those handled earlier keep their new effects.
        if (preset.mId.mInstrumentIdx != 60)
        {
            SetStatus(0, "Preset " + id.mName + " must be an Sorvanel preset");
            return;
        }
        // rfind with position 0 is a "starts with" test: "FXBusGain" is copied, "MainFXBus" isn't.
        // Parameters the base lacks keep their value in the target.
        for (const auto& [name, value] : base.mParameters)
            if (name.rfind("FXBus", 0) == 0)
                preset.mParameters[name] = value;
        if (!StoreEdited(preset, path))
            ++failed;
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (failed == 0)
        SetStatus(1, "Duplicate FX from " + basePresetName + ": OK");
    else
        SetStatus(0, "Duplicate FX from " + basePresetName + NotSavedSuffix(failed));
}

// With 10 presets, 3 created and 2 replaced, the text ends in "5 left". Failed saves belong to
// neither count, so they show up as left.
std::string SoundDesignerModeController::VariationCounterText(int created, int replaced, int total)
{
    return "(Presets :" + std::to_string(created) + " created, " + std::to_string(replaced) + " replaced, " +
           std::to_string(total - replaced - created) + " left)";
}

// Stores a copy of each selected preset under a pack named after the variation. The checks come
// first, so a refused call has written nothing. It saves directly and not through StoreEdited, so
// the source file isn't deleted and a copy already at the target is overwritten.
void SoundDesignerModeController::ConvertToVariation(const std::string& variationName)
{
    if (variationName.empty())
    {
        SetStatus(0, "Variation is empty.");
        return;
    }
    if (!PresetTaxonomy::IsCurrentProductEffect())
    {
        SetStatus(0, "This instrument is not an FX.");
        return;
    }
    const auto& table = PresetTaxonomy::InstrumentVariations();
    const auto entry = table.find(0);
    // Variations that the browser shows are refused as well, not just a missing table entry.
    if (entry == table.end() || entry->second.visibleInBrowser)
    {
        SetStatus(0, "This instrument doesn't have variations or they are visible in the browser.");
        return;
    }
    const std::vector<std::string>& names = entry->second.values;
    const auto found = std::find(names.begin(), names.end(), variationName);
    if (found == names.end())
    {
        SetStatus(0, "Variation " + variationName + " is not a valid variation.");
        return;
    }
    const auto k = static_cast<int32_t>(found - names.begin());
    const auto n = static_cast<int32_t>(names.size());
    // Spreads the index evenly over 0 to 1: with 5 names, index 3 gives 3 / 4 = 0.75. A single
    // name would divide by zero, so it gets 0.
    const float value = n - 1 == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(n - 1);
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const auto total = static_cast<int>(presets.size());
    int created = 0;
    int replaced = 0;
    const std::filesystem::path root =
        std::filesystem::u8path(presetManager->GetPresetsRoot().string()) / PresetTaxonomy::GetInstrumentName(0, true);
    PresetBrowserController& controller = GetBrowserController();
    SetStatus(2, "Converting to variation " + variationName);
    for (const PresetDataId& id : presets)
    {
        if (taskState == Stop)
        {
            SetStatus(2, "Convertion cancelled " + VariationCounterText(created, replaced, total));
            return;
        }
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!ReadPreset(path, preset))
        {
            SetStatus(0, "Error when loading preset " + path + ". " + VariationCounterText(created, replaced, total));
            return;
        }
        // Index, pack name and parameter describe the same variation and must be changed together,
        // before the path below is built from the id.
        preset.mId.mVariationIdx = k;
        preset.mId.mPackName = variationName;
        preset.mParameters[entry->second.paramName] = value;
        // Existence has to be asked before the save; afterwards the file would be there in either
        // case and nothing would count as created.
        std::error_code error;
        // Saved over the copy already there (atomically), which is then counted as replaced.
        const bool existed = std::filesystem::exists(preset.mId.GetFilePath(root, preset.mId.mIsFactory), error);
        if (SavePresetLocked(preset))
            ++(existed ? replaced : created);
        progress = progress + 1.0 / static_cast<double>(total);
    }
    SetStatus(1, "Convert to Variation" + variationName + ": OK " + VariationCounterText(created, replaced, total));
}

// The same vector goes to the browser for each pack, so this relies on that call adding to the
// list and not clearing it.
std::vector<PresetDataId> SoundDesignerModeController::GetAllPresets()
{
    SetStatus(2, "Getting all presets... ");
    std::vector<PresetDataId> presets;
    PresetBrowserController& controller = GetBrowserController();
    const auto instrument = static_cast<uint32_t>(instrumentFilter == 60 ? 105 : instrumentFilter);
    for (const std::string& pack : GetPackNames())
        controller.GetPresetsByTypesAndPacks(presets, 2, pack, 0, {}, instrument, {}, {});
    return presets;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

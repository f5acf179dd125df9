// Batch edits of the selected presets: name affixes, name capitalisation and the check that
// the selection shares one instrument.
#include "tools/sounddesign/SoundDesignerModeController.h"

#include "presetbrowser/controller/PresetBrowserController.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Compares the text of the paths without touching the disk: "a/./b" equals "a/b", but names that
// differ only in case count as different.
bool SamePath(const std::string& a, const std::string& b)
{
    return std::filesystem::path(a).lexically_normal().generic_string() ==
           std::filesystem::path(b).lexically_normal().generic_string();
}

} // namespace

// Saves an edited preset at the path its changed id gives, then removes the file at oldPath if the
// path moved. Saving comes first, so a failed save leaves the old file in place.
bool SoundDesignerModeController::StoreEdited(const PresetData& preset, const std::string& oldPath)
{
    PresetBrowserController& controller = GetBrowserController();
    const std::string target = controller.GetPresetFilePath(preset.mId, true);
    const bool moved = !SamePath(target, oldPath);
    std::error_code error;
    // Checked only for a moved preset, because an unmoved one would find its own file. With the
    // error code, a failed lookup does not throw and counts as no file there.
    if (moved && std::filesystem::exists(std::filesystem::u8path(target), error))
    {
        SetStatus(0, "Not changed, another preset already is " + target);
        return false;
    }
    if (!SavePresetLocked(preset))
    {
        SetStatus(0, "Error when saving preset " + preset.mId.mName);
        return false;
    }
    if (moved)
    {
        // Deleting needs the message thread's lock. Passing the current thread lets the wait end
        // when that thread is told to exit; the old file then stays beside the new one.
        const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
        if (lock.lockWasGained())
            DeletePresetByPath(oldPath);
    }
    return true;
}

// Returns how many edited presets StoreEdited could not store, 0 for an empty selection, or -1
// when stopped. The change callback returns false to leave a preset unsaved.
int SoundDesignerModeController::EditSelectedPresets(const std::function<bool(PresetData&)>& change, bool countProgress)
{
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    if (presets.empty())
        return 0;
    PresetBrowserController& controller = GetBrowserController();
    const double step = 1.0 / static_cast<double>(presets.size());
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        // Stopping takes effect between presets; those already stored keep their change.
        if (taskState == Stop)
            return -1;
        // Taken before the change runs, since a new name alters the path and StoreEdited needs the
        // old one.
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        bool read = false;
        try
        {
            read = PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2);
        }
        catch (const std::exception&)
        {
            read = false;
        }
        if (!read)
            SetStatus(0, "Error when loading preset");
        else if (change(preset) && !StoreEdited(preset, path))
            ++failed;
        // Unread presets advance it too: with four selected, each adds 0.25.
        if (countProgress)
            progress = progress + step;
    }
    return failed;
}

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
            // Saves even when the name did not change; the path is then the same and nothing is
            // deleted.
            return true;
        },
        true);
    // A stopped run returns -1 and matches neither branch, so no completion status is set.
    if (failed == 0)
        SetStatus(1, "Affix Changed");
    else if (failed > 0)
        SetStatus(0, "Affix Changed, " + std::to_string(failed) + " presets not saved");
}

// Keeps the first capital of each word and lowers the later ones: "BASS LEAD_X1" becomes "Bass
// Lead_X1". Only a space or an underscore ends a word, so "A1B" becomes "A1b". Bytes outside A to
// Z are not altered.
void SoundDesignerModeController::FormatNames()
{
    SetStatus(2, "Setting AAA -> Aaa");
    const int failed = EditSelectedPresets(
        [](PresetData& preset) {
            bool inWord = false;
            for (char& c : preset.mId.mName)
            {
                if (c == ' ' || c == '_')
                    inWord = false;
                else if (c >= 'A' && c <= 'Z')
                {
                    if (inWord)
                        c = static_cast<char>(c - 'A' + 'a');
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
    PresetBrowserController& controller = GetBrowserController();
    uint32_t common = 0;
    for (const PresetDataId& id : GetSelectedPresets())
    {
        // Fresh for each id, so a failed read cannot carry over the previous preset's instrument.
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
        // Here 0 means that no instrument has been found yet.
        if (common == 0)
            common = preset.mId.mInstrumentIdx;
        if (preset.mId.mInstrumentIdx != common)
        {
            sameInstrument = false;
            return;
        }
    }
    // Also reached with an empty selection, which therefore counts as sharing one instrument.
    sameInstrument = true;
    if (common == 60)
        sameInstrumentIsSorvanel = true;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

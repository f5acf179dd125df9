// Bundles imported as factory content: one preset as the instrument's "Default" template, or
// every preset as a factory preset of a bank.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "CLog.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <filesystem>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

constexpr uint32_t kMultiInstrument = 60;

std::filesystem::path InstrumentFolder(const PresetDataId& id)
{
    return std::filesystem::u8path(GetPresetsFolder()) /
           std::filesystem::u8path(PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true));
}

// Writes over the old file only once the new one is complete.
bool BankImportsWrite(const std::filesystem::path& path, PresetData& preset)
{
    try
    {
        return PresetData::WritePresetFile(path, preset);
    }
    catch (const std::exception& error)
    {
        CLog::Log("preset", CLog::Error, "Preset not written: ", path.string() + " " + error.what());
        return false;
    }
}

} // namespace

namespace
{

// The bundle's presets, registered in the database under the message thread's lock; false for
// a file that is no readable bundle (or when the lock cannot be had because the task stops).
bool ReadBundle(SoundDesignerModeController& sounddesign, std::vector<PresetData>& presets)
{
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
    if (!lock.lockWasGained())
        return false;
    IPresetManager& manager = *sounddesign.presetManager;
    std::vector<PresetDataId> failed;
    bool read = false;
    try
    {
        read = ImportPresetBundle(std::filesystem::u8path(sounddesign.importFilePath), presets, failed,
                                  [&manager](PresetData& preset, std::vector<FileToImport>& files) {
                                      manager.CollectFilesToImport(preset, files, false);
                                  });
    }
    catch (const std::exception& error)
    {
        CLog::Log("preset", CLog::Error, "Bundle not imported: ", sounddesign.importFilePath + " " + error.what());
        read = false;
    }
    // No bundle is empty (an empty list is never exported): a file without presets is none.
    if (read && presets.empty() && failed.empty())
        read = false;
    if (read)
        manager.AddPresetsToDataBase(presets);
    return read;
}

} // namespace

void SoundDesignerModeController::ImportAsDefault()
{
    SetStatus(3, "Importing as default bank " + factoryBankName);
    std::vector<PresetData> presets;
    if (!ReadBundle(*this, presets))
    {
        SetStatus(0, "Error when trying to open file");
        return;
    }
    if (presets.size() != 1)
    {
        SetStatus(0, "Should have only one preset");
        return;
    }
    PresetData& preset = presets.front();
    PresetDataId& id = preset.mId;
    id.mIsFactory = true;
    id.mIsFavorite = false;
    id.mName = "Default";
    id.mPackName = "Factory";
    id.mType = "Template";
    id.mSubtype.clear();
    id.mCharacteristics.clear();
    // The old default stays until the new one is complete.
    if (BankImportsWrite(id.GetFilePath(InstrumentFolder(id), true), preset))
        SetStatus(1, "Successfully imported as Default preset");
    else
        SetStatus(0, "Cannot write Default preset");
}

void SoundDesignerModeController::ImportAsFactoryBank()
{
    SetStatus(3, "Importing as factory bank " + factoryBankName);
    std::vector<PresetData> presets;
    if (!ReadBundle(*this, presets))
    {
        SetStatus(0, "Error when trying to open file");
        return;
    }
    bool samplesMissing = false;
    int notWritten = 0;
    for (PresetData& preset : presets)
    {
        try
        {
            if (preset.mId.mInstrumentIdx == kMultiInstrument)
                for (uint32_t slot = 1; slot <= 2; ++slot)
                {
                    PresetData single = preset;
                    if (!single.ConvertSorvanelSlotToPluginSingle(slot, false))
                    {
                        SetStatus(0, "Invalid Slot " + std::to_string(slot) + "  for preset " + preset.mId.mName);
                        return;
                    }
                    bool changed = false;
                    if (!CheckFactorySamples(single, changed).empty())
                        samplesMissing = true;
                    if (changed)
                        (void)preset.ReplaceSorvanelSlotWithPluginSingle(single, slot);
                }
            else
            {
                bool changed = false;
                if (!CheckFactorySamples(preset, changed).empty())
                    samplesMissing = true;
            }
        }
        catch (const std::exception& error)
        {
            // An unreadable sample parameters file or a sample that cannot be copied: the presets
            // written so far stay.
            SetStatus(0, error.what());
            return;
        }
        PresetDataId& id = preset.mId;
        id.mIsFactory = true;
        id.mIsFavorite = false;
        id.mPackName = factoryBankName;
        // Names from the bundle become folders and files: each must stay one plain name.
        if (!IsPlainFileName(id.mName) || !IsPlainFileName(id.mPackName))
        {
            CLog::Log("preset", CLog::Error, "Preset not imported, its name leaves its folder: ", id.mName);
            ++notWritten;
        }
        else if (!BankImportsWrite(id.GetFilePath(InstrumentFolder(id), true), preset))
            ++notWritten;
        if (taskState == Stop)
        {
            progress = 1.0;
            SetStatus(2, "Import cancelled");
            return;
        }
        progress = progress + 1.0 / static_cast<double>(presets.size());
    }
    if (notWritten > 0)
        SetStatus(0, std::to_string(notWritten) + " presets could not be written, please check the logs");
    else if (samplesMissing)
        SetStatus(2, "Samples not found in imported presets, please check the logs");
    else
        SetStatus(1, "Successfully imported as Factory");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

// Filters of the browser's result list and one parameter set on many presets.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "BasicTools.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"

#include <juce_events/juce_events.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

constexpr const char* kExportFolderPreference = "SoundDesign_export_folder_path";

bool PresetFiltersReadPreset(const std::string& path, PresetData& preset)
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

// A key that is no 32-bit decimal number (a file the database does not know) reads as 0.
int KeyOf(const std::string& text)
{
    int key = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), key);
    return key;
}

} // namespace

bool Compare(float value, ParameterComparison comparison, float target)
{
    switch (comparison)
    {
    case ParameterComparison::Equal:
        return !(value < target || value > target);
    case ParameterComparison::LessOrEqual:
        return !(value > target);
    case ParameterComparison::GreaterOrEqual:
        return !(value < target);
    case ParameterComparison::Less:
        return value < target;
    case ParameterComparison::Greater:
        return !(value <= target);
    case ParameterComparison::NotEqual:
        return value < target || value > target;
    }
    return false;
}

void SoundDesignerModeController::RefillExportFolder()
{
    std::string folder;
    if (presetManager->GetPreferenceString(kExportFolderPreference, folder) ||
        GetKnownFolderPath(KnownFolder::Desktop, folder))
        exportFolder = folder;
}

void SoundDesignerModeController::SetExportFolder(const std::string& folder)
{
    presetManager->SetPreferenceString(kExportFolderPreference, folder, false, 0);
    RefillExportFolder();
    SetStatus(1, "New path : " + exportFolder);
    RefreshInfoBar();
}

void SoundDesignerModeController::ShowResultRows(std::vector<PresetResultRecord> rows)
{
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
    if (!lock.lockWasGained())
        return;
    PresetBrowserController& controller = GetBrowserController();
    const size_t count = rows.size();
    controller.Model().ClearRows();
    controller.Model().Records() = std::move(rows);
    SetStatus(1, std::to_string(count) + " presets match. See the result list");
    controller.UpdateResults(false, false);
    if (controller.browserView != nullptr)
        controller.browserView->OnSelectionChanged();
}

void SoundDesignerModeController::FilterBySoundDesigner(const std::string& name)
{
    SetStatus(2, "Filtering all the presets with sound designer " + name);
    PresetBrowserController& controller = GetBrowserController();
    std::vector<PresetResultRecord> rows;
    for (const PresetDataId& id : GetAllPresets())
    {
        if (id.mSoundDesigner != name && name != "ALL")
            continue;
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetResultRecord& row = rows.emplace_back();
        PresetBrowserModel::SetResultRecord(row, id, KeyOf(controller.Model().GetPresetKeyByPath(path)), path, false,
                                            false);
    }
    if (rows.empty())
    {
        SetStatus(2, "No preset match");
        return;
    }
    ShowResultRows(std::move(rows));
}

void SoundDesignerModeController::FilterByParameter(const std::string& parameterName, ParameterComparison comparison,
                                                    float target)
{
    SetStatus(2, "Filtering all the presets for the parameter " + parameterName);
    const std::string searched = sameInstrumentIsSorvanel ? "_Slot-1_" + parameterName : parameterName;
    PresetBrowserController& controller = GetBrowserController();
    std::vector<PresetResultRecord> rows;
    std::vector<float> values;
    for (const PresetDataId& id : GetSelectedPresets())
    {
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        (void)PresetFiltersReadPreset(path, preset);
        const auto found = preset.mParameters.find(searched);
        if (found == preset.mParameters.end() || !Compare(found->second, comparison, target))
            continue;
        PresetResultRecord& row = rows.emplace_back();
        PresetBrowserModel::SetResultRecord(row, id, KeyOf(controller.Model().GetPresetKeyByPath(path)), path, false,
                                            false);
        values.push_back(found->second);
    }
    if (rows.empty())
    {
        SetStatus(2, "No preset match");
        return;
    }
    {
        const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
        if (!lock.lockWasGained())
            return;
        RefillExportFolder();
        std::ofstream csv(std::filesystem::u8path(exportFolder + "/" + searched + ".csv"));
        if (csv)
        {
            csv << "Preset"
                << ","
                << "Value"
                << "\n";
            for (size_t i = 0; i < rows.size(); ++i)
                csv << rows[i].filePath << "," << static_cast<double>(values[i]) << "\n";
        }
    }
    ShowResultRows(std::move(rows));
}

void SoundDesignerModeController::SetParameterForAll(const std::string& parameterName, const std::string& value,
                                                     bool createIfMissing)
{
    SetStatus(2, "Setting all the presets for the parameter " + parameterName);
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    PresetBrowserController& controller = GetBrowserController();
    int failed = 0;
    for (const PresetDataId& id : presets)
    {
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData preset;
        if (!PresetFiltersReadPreset(path, preset))
        {
            SetStatus(0, "Error when loading preset");
            continue;
        }
        const std::string refused = "Can't set the value : " + value + " to parameter: " + parameterName;
        if (IsNumber(value))
        {
            const double number = std::strtod(value.c_str(), nullptr);
            const auto single = static_cast<float>(number);
            if (!(number >= 0.0 && number <= 1.0))
            {
                SetStatus(0, "The value must be between 0 and 1");
                continue;
            }
            const auto found = preset.mParameters.find(parameterName);
            if (found != preset.mParameters.end())
                found->second = single;
            else if (createIfMissing)
                preset.mParameters[parameterName] = single;
            else
            {
                SetStatus(0, refused);
                continue;
            }
        }
        else if (const auto found = preset.mStringParameters.find(parameterName);
                 found != preset.mStringParameters.end())
            found->second = value;
        else
        {
            SetStatus(0, refused);
            continue;
        }
        if (!StoreEdited(preset, path))
            ++failed;
    }
    const std::string done =
        parameterName + "  changed to " + value + " for " + std::to_string(presets.size()) + " presets";
    if (failed == 0)
        SetStatus(1, done);
    else
        SetStatus(0, done + ", " + std::to_string(failed) + " presets not saved");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager

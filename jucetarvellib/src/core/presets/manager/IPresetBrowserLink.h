#pragma once

// What the preset manager asks of the preset browser's controller, which sits above it: the
// manager owns the controller through this interface and calls these when it loads, saves and
// imports presets. The controller implements it; Controller() hands the concrete controller to
// the widgets above that work on it.
//
// Thread: message thread only.

#include <filesystem>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;
class PresetBrowserController;
class PresetData;
class PresetDataId;

class IPresetBrowserLink
{
public:
    virtual ~IPresetBrowserLink() = default;

    virtual PresetBrowserController& Controller() = 0;
    // The manager that owns the link, told when it takes it.
    virtual void AttachPresetManager(IPresetManager* manager) = 0;
    // The presets root the browser scans; empty for the manager's own.
    virtual std::filesystem::path PresetsFolder() const = 0;

    // Loading: a preset file was opened, then the load request applied (into a part when set).
    virtual void UpdateLastOpenTime(const std::string& path) = 0;
    virtual void PresetLoaded(const PresetData& preset) = 0;
    virtual void OnPresetLoaded(bool intoPart) = 0;

    // Saving: the saved preset is prepared and then registered; the lists refresh after.
    virtual void PreparePresetForSave(PresetData& preset) = 0;
    virtual void RegisterSavedPreset(const PresetDataId& preset, const std::string& path, int, bool) = 0;
    virtual void ReloadFilterLists(bool) = 0;
    virtual void UpdateResults(bool refilter, bool showCurrent) = 0;
    // The file of the playlist entry being played; empty when there is none or it holds no preset.
    virtual std::string CurrentPlaylistPresetPath() const = 0;

    // Importing: a pack (kind 0) or preset (kind 1) clash or a taken name makes an import pick
    // another name.
    virtual bool HasSaveClash(const PresetDataId& preset, int kind) = 0;
    virtual bool IsPackNameTaken(const std::string& packName) = 0;
    virtual bool IsPresetNameTaken(const std::string& name) = 0;
    // The preset's file path; empty when it has none.
    virtual std::string GetPresetFilePath(const PresetDataId& preset, bool) = 0;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// What the local-preset widgets ask of a local preset manager, and the handler base through
// which a manager links itself to them. The manager (an action, built above the widgets)
// implements ILocalPresetStore; a widget that shows its presets derives from
// LocalPresetGuiHandler and is told when the current preset of a target changes.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class LocalPresetGuiHandler;

class ILocalPresetStore
{
public:
    virtual ~ILocalPresetStore() = default;

    // Loads the preset at the index of the combined list (factory first) into the target.
    virtual bool LoadPreset(uint64_t preset, uint64_t target) = 0;
    // Saves the target's values as a user preset; as new, an existing name is refused.
    virtual bool SavePreset(const std::string& name, uint64_t target, bool asNew) = 0;
    // Refuses factory presets.
    virtual bool DeletePreset(uint64_t preset) = 0;
    virtual std::string GetErrorText() const = 0;
    // Rescans both folders.
    virtual void RefreshPresetList() = 0;
    virtual const std::vector<std::string>& GetFactoryPresets() const = 0;
    virtual const std::vector<std::string>& GetUserPresets() const = 0;
    virtual std::string GetPresetNameFromIdx(uint64_t preset) = 0;
    // The target's current preset name (written to its name parameter when it has one).
    virtual void SetPresetNameParam(uint64_t target, const std::string& name) = 0;
    // The current preset name of each target.
    virtual const std::vector<std::string>& GetPresetNames() const = 0;
    uint64_t PresetCount() const { return GetFactoryPresets().size() + GetUserPresets().size(); }
    virtual void RemoveHandler(LocalPresetGuiHandler* handler) = 0;
};

class LocalPresetGuiHandler
{
public:
    virtual ~LocalPresetGuiHandler()
    {
        if (mManager != nullptr)
            mManager->RemoveHandler(this);
        mManager = nullptr;
    }
    // The current preset of the target is now the named one.
    virtual void OnPresetNameChanged(uint64_t /*target*/, const std::string& /*name*/) {}

    // Set by the manager when it links its handlers; not owned.
    ILocalPresetStore* mManager = nullptr;
};

} // namespace Tarvel::JuceTarvelLib

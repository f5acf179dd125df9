/*
 * Keeps reading apart from applying: InitPresetToLoad checks and reads the file, Load passes the
 * result to the manager, and the static LoadPreset writes a preset through a wrapper without
 * touching the loader's state.
 */
#include "PresetLoader.h"

#include "IPresetManager.h"
#include "IPresetParamWrapper.h"
#include "presets/data/PresetLog.h"

#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

int PresetLoader::Load(const PresetToLoad& request)
{
    PresetData preset;
    const int result = InitPresetToLoad(request, preset);
    if (result != kReady)
        return result;
    const bool loaded = mManager->LoadPreset(preset, mRequest);
    mRequestSet = false;
    return loaded ? kReady : kRejected;
}

int PresetLoader::InitPresetToLoad(const PresetToLoad& request, PresetData& preset)
{
    // The flag is down while mRequest is overwritten and goes up once the copy is complete.
    mRequestSet = false;
    mRequest = request;
    mRequestSet = true;
    std::error_code error;
    // With an error_code, exists does not throw for a failed query; such a path counts as missing.
    if (!std::filesystem::exists(std::filesystem::path(request.path), error))
        return kMissingFile;
    try
    {
        if (PresetData::ReadPresetFile(std::filesystem::path(request.path), preset, request.readFlags))
            return kReady;
    }
    catch (const std::exception& e)
    {
        PRESET_LOG(CLog::Error, "Cannot read preset " << request.path << ": " << e.what());
    }
    // Reached when the read returned false or threw: whatever it had filled in is discarded.
    preset = PresetData();
    return kRejected;
}

bool PresetLoader::LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper& wrapper, bool primary,
                              unsigned option)
{
    if (primary)
        return wrapper.LoadPreset(preset, part, option);
    return wrapper.ApplyPresetParameters(wrapper.GetParameterIds(part, static_cast<int>(option)), preset, part,
                                         option);
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

// Turns a load request (a preset file and the part of the current preset it is meant for) into
// a read preset and hands it to its manager, and applies a read preset through a parameter
// wrapper. Every preset manager owns one.
//
// Thread: message thread only.

#include "presets/data/PresetData.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;
class IPresetParamWrapper;

struct PresetToLoad
{
    std::string path;
    uint32_t part = 0; // 0 the whole preset, N part N of the current multi
    int32_t targetInstrument = 0;
    int32_t readFlags = 1;
    bool markModified = false;
    uint32_t applyOption = 0;
};

class PresetLoader
{
public:
    // Result codes.
    static constexpr int kReady = 0;
    static constexpr int kMissingFile = 1;
    static constexpr int kRejected = 2;

    explicit PresetLoader(IPresetManager* manager)
        : mManager(manager)
    {
    }
    virtual ~PresetLoader() = default;
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Reads the request's preset and has the manager load it; kRejected when the manager
    // refuses it.
    virtual int Load(const PresetToLoad& request);
    // Reads the request's file into the preset.
    int InitPresetToLoad(const PresetToLoad& request, PresetData& preset);
    // Puts the preset's values into the live parameters: through the wrapper's preset load when
    // primary is set, else by applying the slot's parameters.
    static bool LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper& wrapper, bool primary,
                           unsigned option);

    const PresetToLoad& GetRequest() const { return mRequest; }

private:
    PresetToLoad mRequest;
    IPresetManager* mManager;
    std::atomic<bool> mRequestSet{false};
};

} // namespace Tarvel::JuceTarvelLib

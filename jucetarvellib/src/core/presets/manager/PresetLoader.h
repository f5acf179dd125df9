#pragma once

// Turns a load request (a preset file and the part of the current preset it is meant for) into
// a read preset and hands it to its manager, and applies a read preset through a parameter
// wrapper. Every preset manager owns one.
//
// Thread: message thread only.

#include "core/presets/data/PresetData.h"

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

    // Reads, checks and applies one request; the code InitPresetToLoad gave (kRejected when the
    // manager refuses the preset).
    virtual int Load(const PresetToLoad& request);
    // Fills the preset of a request: read, version-checked, converted for the target and the
    // part. A request for a part without a file empties that part of the current preset.
    int InitPresetToLoad(const PresetToLoad& request, PresetData& preset);
    // Puts the preset's values into the live parameters through the wrapper; false for a
    // preset without name or bank.
    static bool LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper& wrapper, bool primary,
                           unsigned option);

    const PresetToLoad& GetRequest() const { return mRequest; }
    bool IsRequestSet() const { return mRequestSet; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }

private:
    int FinishPart(uint32_t part);

    PresetToLoad mRequest;
    IPresetManager* mManager;
    std::atomic<bool> mRequestSet{false};
    std::string mCurrentPath;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The bridge between a preset and the live parameters of the instrument the framework serves:
// it loads a preset into the parameters, captures them into a preset, copies one part of a
// multi-part instrument to another and stamps instrument versions. A product derives its own
// and implements the pure operations. The preset manager owns exactly one.
//
// Thread: message thread only, like the preset manager.

#include "core/presets/data/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;

class IPresetParamWrapper
{
public:
    explicit IPresetParamWrapper(IPresetManager* manager)
        : mPresetManager(manager)
    {
    }
    virtual ~IPresetParamWrapper() = default;
    IPresetParamWrapper(const IPresetParamWrapper&) = delete;
    IPresetParamWrapper& operator=(const IPresetParamWrapper&) = delete;

    // Called by the preset manager before a part copy or a single/multi conversion.
    virtual void PrepareOperation() {}
    // Called by the manager before it captures or saves (preset, part, flag), and before an
    // export with the bundle's path.
    virtual void PrepareCapture(PresetData& /*preset*/, uint32_t /*part*/, bool /*flag*/) {}
    virtual void PrepareExport(const std::string& /*bundlePath*/, std::vector<PresetData>& /*presets*/) {}
    // Called by the loader before it applies a preset (primary or secondary preparation).
    virtual void PrepareLoadPrimary() {}
    virtual void PrepareLoadSecondary() {}
    // Called by the manager before it lists parameter ids.
    virtual void CollectParameters(std::vector<uint32_t>& /*ids*/, uint32_t /*part*/, int /*option*/) {}

    virtual void OnBeforeCapture(PresetData& /*preset*/, uint32_t /*slot*/, int /*flag*/) {}
    virtual void OnBeforeApplyParameter(PresetData& /*preset*/, uint32_t /*id*/, unsigned /*flag*/) {}
    virtual bool OnBeforeApply(PresetData& /*preset*/, uint32_t /*slot*/, unsigned /*flag*/) { return false; }
    virtual void ApplyParameter(PresetData& preset, uint32_t id, unsigned flag) = 0;
    virtual void CaptureParameter(PresetData& preset, uint32_t id, int flag) = 0;
    virtual std::string GetParameterLabel(uint32_t id) = 0;
    virtual std::string GetParameterPresetName(uint32_t id) = 0;
    virtual uint32_t GetParameterPart(uint32_t id) = 0;
    virtual std::vector<uint32_t> GetParameterIds(uint32_t slot, int flag) = 0;
    // Applies the preset's values for that slot; a single-mode preset of the multi player
    // takes the ids of slot 0.
    virtual bool LoadPreset(PresetData& preset, uint32_t slot, unsigned flag);
    // "1.3.1.1122" for 0, the catalogue's major version for 1 to 104, "0" beyond.
    virtual std::string GetInstrumentVersion(uint32_t instrument);

    // Always true. An empty slot (its child has no name or no pack) is applied without the hooks
    // and without stamping versions.
    bool ApplyPresetParameters(const std::vector<uint32_t>& ids, PresetData& preset, uint32_t slot, unsigned flag);
    // The slot's ids that belong to the part, in the order GetParameterIds gives.
    std::vector<uint32_t> GetParameterIdsOfPart(uint32_t part, uint32_t slot);
    PresetData CapturePart(uint32_t part, uint32_t slot);
    // The manager's current preset with the live values of the slot.
    PresetData CapturePreset(uint32_t slot);
    bool CopyPart(uint32_t sourcePart, uint32_t destinationPart, uint32_t slot);
    void RefreshInstrumentVersions(PresetData& preset);

protected:
    IPresetManager* mPresetManager;
};

} // namespace Tarvel::JuceTarvelLib

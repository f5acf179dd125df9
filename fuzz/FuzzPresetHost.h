#pragma once

// The preset targets' host: a registry of a few device parameters, every call on the calling
// thread (which plays the message thread), and the file the input is written to.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <unistd.h>

#include "Controller/ParameterSet.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"

namespace FuzzPresetHost
{

using namespace Tarvel::Baltaro;

class InlineHost : public IPresetFileHost
{
public:
    ParameterSet& GetParameters() override { return registry; }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        if (registry.GetParamById(id).value.IsNumber())
            registry.SetParamValue(id, value, true);
        else
            registry.SetParamText(id, text, true);
        if (!fromDevice)
            SendParamToDevice(id, value, text, false);
    }
    void SendParamToDevice(uint32_t id, float value, const std::string&, bool fromDevice) override
    {
        if (!fromDevice && id == ParameterSet::kImportSentinelId && value > 0.5f)
            suspended.exchange(0);
    }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        fn();
        return true;
    }
    void EndImport() override { suspended.exchange(0); }

    ParameterSet registry;
    std::atomic<uint8_t> suspended{0};
};

inline USBParameter& Add(ParameterSet& registry, uint32_t id, const char* name, uint32_t flags)
{
    USBParameter& param = (id < ParameterSet::kFirstDeviceId ? registry.baseParams : registry.deviceParams)[id];
    param.id = id;
    param.name = name;
    param.flags = flags;
    param.value.SetNumber(0.25f);
    return param;
}

// A unit's few parameters: exportable ones (a unit preset's), one a mix preset keeps, one
// neither keeps, and a text.
inline void Fill(ParameterSet& registry)
{
    registry.loaded = true;
    for (const auto& [id, name] : {std::pair<uint32_t, const char*>{2, "BASE_Show_Loading_Screen"},
                                   {5, "BASE_ImportingPreset"},
                                   {99, "BASE_ImportFromFileSentinel"}})
        Add(registry, id, name, 0);
    Add(registry, 100, "Gain", ParamFlags::Exportable | ParamFlags::SavedInPreset);
    Add(registry, 101, "Pan", ParamFlags::Exportable | ParamFlags::CascadeUpdate);
    Add(registry, 102, "Hidden", 0);
    USBParameter& text = Add(registry, 103, "Name", ParamFlags::Exportable | ParamFlags::SavedInPreset);
    text.value.SetBytes(nullptr, 16);
    text.value.SetData("Studio", Tarvel::ParamValue::Bytes, 6);
}

// The input written whole to a file named `name` in a private temporary folder.
inline const std::string& WriteInput(const char* name, const uint8_t* data, size_t size)
{
    static const std::string path = [name] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_preset_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/" + name;
    }();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace FuzzPresetHost

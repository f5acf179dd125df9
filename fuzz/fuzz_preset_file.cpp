// Imports an arbitrary file as a device preset. An import either succeeds with every value
// finite and within 0..1, or fails with every value as it was: with its one message, or
// refused in words of its own (another model's, a damaged file); either way the suspended
// device updates are resumed.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <unistd.h>

#include "Controller/ParameterSet.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"

namespace
{

using namespace Tarvel::Baltaro;

// Everything runs on the calling thread, which plays the message thread.
class InlineHost : public IPresetFileHost
{
public:
    ParameterSet& GetParameterSet() override { return registry; }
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
    std::atomic<uint8_t>& GetStateUpdatesSuspended() override { return suspended; }

    ParameterSet registry;
    std::atomic<uint8_t> suspended{0};
};

USBParameter& Add(ParameterSet& registry, uint32_t id, const char* name, uint32_t flags)
{
    USBParameter& param = (id < ParameterSet::kFirstDeviceId ? registry.baseParams : registry.deviceParams)[id];
    param.id = id;
    param.name = name;
    param.flags = flags;
    param.value.SetNumber(0.25f);
    return param;
}

void Fill(ParameterSet& registry)
{
    registry.loaded = true;
    for (const auto& [id, name] : {std::pair<uint32_t, const char*>{2, "BASE_Show_Loading_Screen"},
                                   {5, "BASE_ImportingPreset"},
                                   {99, "BASE_ImportFromFileSentinel"}})
        Add(registry, id, name, 0);
    Add(registry, 100, "Gain", ParamFlags::Exportable);
    Add(registry, 101, "Pan", ParamFlags::Exportable | ParamFlags::CascadeUpdate);
    Add(registry, 102, "Hidden", 0);
    USBParameter& text = Add(registry, 103, "Name", ParamFlags::Exportable);
    text.value.SetBytes(nullptr, 16);
    text.value.SetData("Studio", Tarvel::ParamValue::Bytes, 6);
}

const std::string& InputPath()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_preset_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/in.ql4p";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    InlineHost host;
    Fill(host.registry);
    const ParamMap before = host.registry.deviceParams;
    BaltaroPresetFileManager manager(&host, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    host.suspended.exchange(1);

    bool failed = false;
    try
    {
        manager.Import(path);
    }
    catch (const UnitPresetRefused& e)
    {
        if (std::string(e.what()).rfind("the preset", 0) != 0)
            std::abort();
        failed = true;
    }
    catch (const std::runtime_error& e)
    {
        if (std::string(e.what()) != "Fail to import preset from file.")
            std::abort();
        failed = true;
    }
    if (host.suspended != 0)
        std::abort();
    for (const auto& [id, param] : host.registry.deviceParams)
    {
        const USBParameter& old = before.at(id);
        if (param.value.IsNumber())
        {
            const float number = param.value.GetNumber();
            if (!std::isfinite(number) || number < 0.f || number > 1.f)
                std::abort();
            if ((failed || (param.flags & ParamFlags::Exportable) == 0) && number != old.value.GetNumber())
                std::abort();
        }
        else if (failed && param.value.GetText() != old.value.GetText())
        {
            std::abort();
        }
    }
    return 0;
}

// Imports an arbitrary file as a software mixer's mix preset (".qlp", from any folder the user
// points at). An import either takes only the mix's values, each finite and within 0..1, or
// fails with its one message and every value as it was; what a mix preset does not keep is
// never touched.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Controller/Presets/PresetFileCommands.h"
#include "FuzzPresetHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzPresetHost;
    const std::string& path = WriteInput("in.qlp", data, size);

    InlineHost host;
    Fill(host.registry);
    const ParamMap before = host.registry.deviceParams;
    bool failed = false;
    try
    {
        ImportPresetFile(host, path);
    }
    catch (const std::runtime_error& e)
    {
        if (std::string(e.what()) != "Fail to import preset from file.")
            std::abort();
        failed = true;
    }
    for (const auto& [id, param] : host.registry.deviceParams)
    {
        const USBParameter& old = before.at(id);
        const bool kept = (param.flags & ParamFlags::SavedInPreset) != 0;
        if (param.value.IsNumber())
        {
            const float number = param.value.GetNumber();
            if (!std::isfinite(number) || number < 0.f || number > 1.f)
                std::abort();
            if ((failed || !kept) && number != old.value.GetNumber())
                std::abort();
        }
        else if ((failed || !kept) && param.value.GetText() != old.value.GetText())
        {
            std::abort();
        }
    }
    return 0;
}

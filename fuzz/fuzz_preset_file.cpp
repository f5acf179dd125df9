// Imports an arbitrary file as a device preset. An import either succeeds with every value
// finite and within 0..1, or fails with every value as it was: with its one message, or
// refused in words of its own (another model's, a damaged file); either way the suspended
// device updates are resumed.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "FuzzPresetHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzPresetHost;
    const std::string& path = WriteInput("in.ql4p", data, size);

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

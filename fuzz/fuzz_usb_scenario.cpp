// Reads arbitrary bytes as a scenario of the simulated libusb, and as one unit of it.
#include "UsbScenario.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try
    {
        const auto scenario = qcsim::usb::ParseUsbScenario(text);
        (void)scenario;
    }
    catch (const qcsim::ScenarioError&)
    {
    }
    try
    {
        const auto unit = qcsim::usb::ParseUnitConfig(text, 0x1D5A, 0);
        (void)unit;
    }
    catch (const qcsim::ScenarioError&)
    {
    }
    return 0;
}

// Reads arbitrary bytes as a simulator scenario file.
#include "Scenario.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        qcsim::Scenario scenario = qcsim::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)scenario;
    }
    catch (const qcsim::ScenarioError&)
    {
    }
    return 0;
}

// Device identifier text, as it arrives in the pipe server's "switch" command.
#include "DeviceIdentifier.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    Tarvel::USB::UniqueDeviceIdentifier identifier;
    try
    {
        while (stream)
            stream >> identifier;
    }
    catch (const std::invalid_argument&)
    {
    }
    catch (const std::out_of_range&)
    {
    }
    (void)identifier.ToString();
    return 0;
}

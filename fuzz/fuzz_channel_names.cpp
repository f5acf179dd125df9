// A unit's channel-names file (channels/SERIAL.json) as the console reads it: what it takes is
// written and read back to the same names and hidden channels.
#include "Controller/Names/ChannelNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tarvel::Baltaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* model : {"QL4", "QL1"})
    {
        ChannelNames names(model, "QL4X240117");
        if (!names.FromJson(text))
            continue;
        const std::string written = names.ToJson();
        ChannelNames again(model, "QL4X240117");
        if (!again.FromJson(written) || again.ToJson() != written)
            std::abort();
    }
    return 0;
}

// Makes a mapping from an arbitrary name, as description files give them, and uses it.
#include "CException.h"
#include "math/mapping/PotardMappingFactory.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    try
    {
        auto mapping = Tarvel::MappingTools::CreatePotardMappingFromName(name);
        const auto& curve = Tarvel::MappingTools::AsPotardMapping(mapping);
        for (float x : {0.0f, 0.25f, 0.5f, 1.0f})
            (void)curve.Unmap(curve.Map(x));
    }
    catch (const Tarvel::CException&)
    {
    }
    return 0;
}

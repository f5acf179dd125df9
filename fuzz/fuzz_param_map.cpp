// Reads an arbitrary file as a parameter map, as the application reads "param.xml", then
// converts every value the map declared. The reader must only ever report faults: no crash,
// no unbounded work (ranges spend a budget, includes are bounded), and what it leaves must be
// coherent: every record under its own id, every id of a memory block a record of the map, no
// include left open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "Controller/USBParameterLoader.h"
#include "language/description/SShared.h"

namespace
{

using namespace Tarvel::Baltaro;

const std::string& InputPath()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_param_map_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/param.xml";
    }();
    return path;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Tarvel::JuceTarvelLib::DeclarativeUI::SShared context;
    context.expansionBudget = 20000;
    UsbIds ids;
    ParamMap params;
    MemoryBlockMap blocks;
    uint32_t next = 100;
    USBParameterLoader::LoadXML(context, path, ids, params, blocks, next, false);
    Check(context.openIncludes.empty());

    for (const auto& [id, param] : params)
    {
        Check(id == param.id);
        try
        {
            param.ToNormalized(param.ToScaled(0.5f));
        }
        catch (const std::invalid_argument&) // item texts that are not numbers
        {
        }
        catch (const std::out_of_range&)
        {
        }
        param.GetText();
    }
    for (const auto& [key, block] : blocks)
    {
        for (int32_t id : block.paramIds)
            Check(params.count(static_cast<uint32_t>(id)) == 1);
    }

    int32_t vendor = 0;
    int32_t product = 0;
    USBParameterLoader::LoadOnlyUsbIds(path, vendor, product);
    return 0;
}

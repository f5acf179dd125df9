// Parses an arbitrary "xml_files.txt" copy list. No destination may leave the description
// folder (absolute, or with a ".." part), and no entry may have an empty side.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/view/XmlFileCopies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    XmlFileCopyList list;
    ParseXmlFileCopies(in, list);
    for (const auto& [source, destinations] : list)
    {
        if (source.empty() || source.find('\\') != std::string::npos)
            std::abort();
        for (const std::string& destination : destinations)
        {
            const std::filesystem::path path(destination);
            if (destination.empty() || path.is_absolute() || path.has_root_directory())
                std::abort();
            for (const auto& part : path)
                if (part == "..")
                    std::abort();
        }
    }
    return 0;
}

// Reads arbitrary bytes as a store pack's descriptor file: the reader either fills the record
// or logs the file as invalid and leaves the record alone; it never throws or crashes.
#include "rest/soundstore/PresetPackFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Tarvel::JuceTarvelLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz-pack-descriptor-" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    nlohmann::json document;
    JsonData::PresetPack pack{"\x01unread", true};
    JsonFile<JsonData::PresetPack>::ParseJsonFile(file, document, pack);
    // Either the record was read whole, or it is exactly as it was.
    if (pack.version == "\x01unread" && !pack.is_preview)
        std::abort();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}

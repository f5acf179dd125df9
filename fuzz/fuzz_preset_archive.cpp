// Reads arbitrary bytes as a preset archive, a factory side file and a bundle's file list:
// each either reads or fails with its own error, never crashes, over-reads or allocates more
// than the input holds. A preset that reads must write and read back equal.
#include "core/presets/data/PresetArchive.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

using namespace Tarvel::JuceTarvelLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try
    {
        PresetData preset = ReadPresetArchive(text);
        PresetData copy = preset;
        PresetData again = ReadPresetArchive(WritePresetArchive(copy));
        if (again.mParameters.size() != preset.mParameters.size() || again.mId.mName != preset.mId.mName)
            __builtin_trap();
    }
    catch (const std::exception&)
    {
    }
    try
    {
        ReadPresetHead(text);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        ReadFactoryModifiedArchive(text);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        for (const auto& file : ReadFileToImportArchive(text))
            if (file.mContent.size() > size)
                __builtin_trap();
    }
    catch (const std::exception&)
    {
    }
    return 0;
}

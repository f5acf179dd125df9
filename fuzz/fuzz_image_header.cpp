// Image headers and image-strip files: the size reader (PNG, GIF, JPEG segment walk, TSTR)
// and the strip entry reader with the decoder it picks. The last byte chooses the entry.
#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "core/graphics/TarvelImageManager.h"

using Tarvel::JuceTarvelLib::TarvelImageManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        juce::MemoryInputStream stream(data, size, false);
        (void)TarvelImageManager::ReadImageFileSize(stream);
    }
    const uint32_t index = size == 0 ? 0u : (data[size - 1] == 0xFF ? 0xFFFFFFFFu : data[size - 1] % 4u);
    juce::MemoryInputStream stream(data, size, false);
    (void)TarvelImageManager::ReadImageStripEntry(stream, "fuzz.tstr", index);
    return 0;
}

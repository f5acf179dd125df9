// Reads arbitrary bytes as a stored zip archive: every input must either read or fail with
// CException, never crash, over-read or allocate past the input's size.
#include "ZipFile.h"

#include "CException.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Tarvel::zip::ZipFile zip;
    try
    {
        zip.Read(in);
    }
    catch (const Tarvel::CException&)
    {
        return 0;
    }
    // What was read is what the archive holds: no content can be larger than the input.
    for (const auto& [name, content] : zip.datas)
    {
        if (content.size() > size)
            __builtin_trap();
    }
    return 0;
}

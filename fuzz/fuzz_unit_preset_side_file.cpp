// A whole-unit preset's side file (".names.json" beside the preset) as a load checks and takes
// it: another model's is refused before anything is taken, and what is taken is saved in the
// sandbox's configuration folder only.
#include "Controller/Names/ChannelNamesPresetExtras.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

using namespace Tarvel::Baltaro;

namespace
{

void UseSandbox()
{
    static const bool done = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_side_XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseSandbox();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ChannelNamesPresetExtras extras([](const std::string&) { return std::string("QL4"); }, nullptr);
    const std::string refused = extras.CheckUnitPresetExtras("QL4X240117", text);
    if (refused.empty())
        extras.LoadUnitPresetExtras("QL4X240117", text);
    return 0;
}

// Imports arbitrary bytes as a preset bundle: the import either succeeds or throws its own
// error, never crashes, and never writes a file outside the folder it was given, whatever
// the names and destinations inside the bundle say.
#include "core/presets/data/PresetBundles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

// A private folder holding the input, the import's root and the user's folders, so that a
// bank image or anything else the import writes stays inside it.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_bundle_XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        const fs::path made(path);
        fs::create_directories(made / "home");
        setenv("HOME", (made / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (made / "home" / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made / "home" / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (made / "home" / "state").c_str(), 1);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& folder = Folder();
    // Registered once the folder exists, so it runs before the folder's path is destroyed.
    static const bool cleanup = std::atexit([] {
                                    std::error_code ignored;
                                    fs::remove_all(Folder(), ignored);
                                }) == 0;
    (void)cleanup;
    const fs::path input = folder / "in.zip";
    const fs::path root = folder / "root";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root);

    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    try
    {
        ImportPresetBundle(input, presets, failed, {}, root);
    }
    catch (const std::exception&)
    {
    }
    // Every preset came from an entry of the input.
    if (presets.size() + failed.size() > size)
        __builtin_trap();
    // Nothing beside the input, the root and the user's folders.
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const fs::path name = entry.path().filename();
        if (name != "in.zip" && name != "root" && name != "home")
            __builtin_trap();
    }
    return 0;
}

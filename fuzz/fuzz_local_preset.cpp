// Loads an arbitrary file as a local preset of a block of four parameters. Whatever the bytes,
// the load ends without a crash, and a failed load changes no parameter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FakeParameters.h"
#include "JuceFuzzSession.h"
#include "rest/actions/presets/LocalPresetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::JuceTarvelLib;
    namespace fs = std::filesystem;
    JuceFuzzSession::Start();
    static const fs::path folder = fs::temp_directory_path() / ("qc-fuzz-local-preset-" + std::to_string(getpid()));
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    const std::vector<int32_t> ids{1, 2, 3, 4};
    for (const int32_t id : ids)
        registry.At(id).value = 0.25f;
    LocalPresetManager manager("LP", &generator, ids, nullptr);
    manager.mExtension = "lpr";
    manager.mBlocks = {{{nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {nullptr, 4}}};
    fs::remove_all(folder);
    manager.InitPresetFolders(folder);
    std::ofstream(folder / "User" / "p.lpr", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    manager.RefreshPresetList();
    if (!manager.LoadPreset(0, 0))
        for (const int32_t id : ids)
            if (registry.At(id).value != 0.25f)
                std::abort();
    return 0;
}

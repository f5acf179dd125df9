// Reads arbitrary bytes as an older playlist file: the parse succeeds or fails cleanly, and
// every playlist and entry it keeps has names and paths that stay inside their folders.
#include "rest/presetbrowser/import/PlaylistLegacyImporter.h"
#include "core/presets/data/PresetFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

// The folder is made once per process, and each input then overwrites the same file. mkdtemp fills
// in the X characters in place and needs them at the end of the text, so the file name is appended
// only afterwards.
const fs::path& File()
{
    static const fs::path file = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_legacy_XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        return fs::path(path) / "plugin.concert.xml";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The inner block closes the stream, so all bytes are written out before the parser opens
        // the file.
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<UserPresets::LegacyPlaylist> playlists;
    // The outcome is not looked at, so playlists kept from a parse that failed halfway are checked
    // too.
    UserPresets::PlaylistLegacyImporter::ParseFromFile(playlists, File().string());
    for (const auto& playlist : playlists)
    {
        if (!IsPlainFileName(playlist.name))
            std::abort();
        for (const auto& entry : playlist.entries)
        {
            // An entry's path may contain folders, unlike its name. The backslash is searched for
            // separately because on POSIX it is an ordinary character, and "..\x" would count as a
            // single part.
            const fs::path path(entry.path);
            if (!IsPlainFileName(entry.name) || path.is_absolute() || entry.path.find('\\') != std::string::npos)
                std::abort();
            // Compares whole parts: "a/../b" aborts, "a..b/c" passes.
            for (const fs::path& part : path)
                if (part == "..")
                    std::abort();
        }
    }
    return 0;
}

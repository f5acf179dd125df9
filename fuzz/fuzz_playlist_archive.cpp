// Reads arbitrary bytes as a playlist archive and unpacks it: the unpack succeeds or fails
// cleanly, and nothing is ever written outside the folder it unpacks into.
#include "rest/presetbrowser/playlists/PlaylistController.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

const fs::path& Sandbox()
{
    static const fs::path sandbox = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_archive_XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        return fs::path(path);
    }();
    return sandbox;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path archive = Sandbox() / "input.zip";
    const fs::path into = Sandbox() / "unpacked" / "tmp";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::remove_all(Sandbox() / "unpacked");
    fs::create_directories(into);
    PlaylistArchiveLimits limits;
    limits.maxTotalSize = 64u << 20;
    std::string firstName, reason;
    UnpackPlaylistArchive(archive, into, limits, firstName, reason);
    // Only the archive and the unpack folder's parent may exist in the sandbox, and the parent
    // only holds the unpack folder.
    for (const auto& entry : fs::directory_iterator(Sandbox()))
        if (entry.path() != archive && entry.path() != Sandbox() / "unpacked")
            std::abort();
    for (const auto& entry : fs::directory_iterator(Sandbox() / "unpacked"))
        if (entry.path() != into)
            std::abort();
    for (const auto& entry : fs::recursive_directory_iterator(into))
        if (entry.is_symlink())
            std::abort();
    return 0;
}

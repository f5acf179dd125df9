#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::FwUpdate
{

// What a firmware package may hold. Packages come from outside: these bound the disk and
// memory an archive can make us spend.
// Threads: an archive is read by the thread that opened it, the updating thread; no shared state.
struct PackageLimits
{
    size_t maxEntries = 1024;
    uint64_t maxTotalSize = 512ull * 1024 * 1024; // unpacked bytes, all entries together
};

// A malformed, unsafe or oversized package.
class PackageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PackageEntry
{
    std::string name;
    uint16_t method = 0; // 0 stored, 8 deflated
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t dataOffset = 0;
    bool isDirectory = false;
};

// True for a relative name that stays inside the folder it is joined to: not empty, not
// absolute, no ".." part, no backslash, no NUL.
bool IsSafeEntryName(std::string_view name);

// The zip archive of a firmware package: stored and deflated entries, single disk, no zip64
// or encryption. The constructor reads and checks the whole directory, so an unsafe or
// oversized archive is refused before anything is written. Contents are read on demand.
class PackageArchive
{
public:
    // Throws PackageError. input must stay alive as long as the archive.
    explicit PackageArchive(std::istream& input, const PackageLimits& limits = {});

    const std::vector<PackageEntry>& Entries() const { return m_entries; }
    const PackageEntry* Find(std::string_view name) const;

    // The whole content, checked against its size and CRC-32. Throws PackageError.
    std::string Read(const PackageEntry& entry);

    // Writes the entry below folder, which must exist and be private to us: files are
    // created fresh (never through a link, never over an existing file). Throws PackageError
    // or std::filesystem::filesystem_error.
    void Extract(const PackageEntry& entry, const std::filesystem::path& folder);
    // Every entry, as Extract does.
    void ExtractAll(const std::filesystem::path& folder);

private:
    // Hands the content to sink slice by slice, checking size and CRC-32 at the end.
    void Stream(const PackageEntry& entry, const std::function<void(const char*, size_t)>& sink);

    std::istream& m_input;
    uint64_t m_size = 0;
    std::vector<PackageEntry> m_entries;
};

} // namespace Tarvel::FwUpdate

#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvel::zip
{

// What one central directory header holds, in its order.
struct ZipDirectoryEntry
{
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t compressionMethod = 0;
    uint16_t lastModTime = 0; // DOS form
    uint16_t lastModDate = 0; // DOS form
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t diskNumberStart = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string fileName;
    std::string extraField;
    std::string fileComment;
};

// A zip archive of stored (uncompressed) entries, held in memory. Single disk; no
// compression, zip64, encryption, data descriptors or archive comment.
// Not thread-safe: one thread at a time.
class ZipFile
{
public:
    // Name -> content, in ascending byte order of the names.
    std::map<std::string, std::string> datas;
    // Entries in archive order.
    std::vector<ZipDirectoryEntry> directories;

    // Adds the stream's whole content under name, dated with the local time. False (and
    // nothing added to the directory) when the name is taken or the entry cannot be made.
    bool AddFile(const std::string& name, std::istream& input);

    // Writes the archive from position 0 of output. Throws CException when the directory
    // names a file that datas lacks or the archive would not fit the zip fields.
    std::ostream& Write(std::ostream& output);

    // Writes the archive to path through a temporary file renamed over it, so that a failed
    // write leaves the previous file. False, logged, on failure.
    bool WriteToFile(const std::string& path);

    // Reads an archive from position 0 of input, appending to directories and datas.
    // Throws CException on a malformed or truncated archive; a stream without a first local
    // header is only logged.
    ZipFile& Read(std::istream& input);

    // DOS time and date fields of a broken-down local time.
    static uint16_t DosTime(const std::tm& time);
    static uint16_t DosDate(const std::tm& time);

    // Where AddFile takes "now" from; tests set a fixed time.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    // Limits of the zip fields.
    static constexpr uint64_t MaxSize32 = 0xFFFFFFFFu;
    static constexpr size_t MaxEntries = 0xFFFF;
    static constexpr size_t MaxFieldLength = 0xFFFF;

private:
    std::function<std::time_t()> m_clock;
};

} // namespace Tarvel::zip

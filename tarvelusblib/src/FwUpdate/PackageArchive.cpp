#include "FwUpdate/PackageArchive.h"

#include "ZipRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <unistd.h>

namespace Tarvel::FwUpdate
{

namespace
{

using namespace zip::Records;
constexpr uint64_t MaxCommentSize = 0xFFFF;
constexpr size_t Slice = 64 * 1024;

constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflated = 8;

// File type bits of the Unix mode kept in the high half of the external attributes.
constexpr uint32_t ModeTypeMask = 0170000;
constexpr uint32_t ModeSymlink = 0120000;

uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

[[noreturn]] void PackageArchiveFail(const std::string& text)
{
    throw PackageError(text);
}

void ReadAt(std::istream& in, uint64_t size, uint64_t offset, void* destination, size_t count, const char* what)
{
    if (offset > size || count > size - offset)
        PackageArchiveFail(std::string("the firmware package is truncated in ") + what);
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    if (static_cast<size_t>(in.gcount()) != count)
        PackageArchiveFail(std::string("the firmware package cannot be read in ") + what);
}

class Inflater
{
public:
    Inflater()
    {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            PackageArchiveFail("the firmware package cannot be unpacked: no memory for inflating");
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
};

class FileHandle
{
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::string ErrorText(int code)
{
    return std::strerror(code);
}

} // namespace

bool IsSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

PackageArchive::PackageArchive(std::istream& input, const PackageLimits& limits)
    : m_input(input)
{
    m_input.clear();
    m_input.seekg(0, std::ios::end);
    const std::streamoff end = m_input.tellg();
    if (!m_input || end < 0)
        PackageArchiveFail("the firmware package cannot be read");
    m_size = static_cast<uint64_t>(end);
    if (m_size < EndRecordSize)
        PackageArchiveFail("the firmware package is not a zip archive");

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const uint64_t tailSize = std::min(m_size, EndRecordSize + MaxCommentSize);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    ReadAt(m_input, m_size, m_size - tailSize, tail.data(), tail.size(), "its end record");
    const unsigned char* record = nullptr;
    for (size_t i = tail.size() - EndRecordSize + 1; i-- > 0;)
    {
        if (U32(&tail[i]) == EndRecordSignature && i + EndRecordSize + U16(&tail[i + 20]) <= tail.size())
        {
            record = &tail[i];
            break;
        }
    }
    if (record == nullptr)
        PackageArchiveFail("the firmware package is not a zip archive");

    const uint16_t disk = U16(record + 4);
    const uint16_t directoryDisk = U16(record + 6);
    const uint16_t entriesOnDisk = U16(record + 8);
    const uint16_t entriesTotal = U16(record + 10);
    const uint32_t directorySize = U32(record + 12);
    const uint32_t directoryOffset = U32(record + 16);
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entriesTotal)
        PackageArchiveFail("the firmware package spans several disks");
    if (entriesTotal == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
        PackageArchiveFail("the firmware package is a zip64 archive, which is not supported");
    if (entriesTotal > limits.maxEntries)
        PackageArchiveFail("the firmware package holds " + std::to_string(entriesTotal) + " entries, more than the " +
                           std::to_string(limits.maxEntries) + " allowed");
    const uint64_t recordOffset = m_size - tailSize + static_cast<uint64_t>(record - tail.data());
    if (uint64_t{directoryOffset} + directorySize > recordOffset)
        PackageArchiveFail("the firmware package's central directory lies outside the archive");

    std::vector<unsigned char> directory(directorySize);
    ReadAt(m_input, m_size, directoryOffset, directory.data(), directory.size(), "its central directory");

    std::set<std::string, std::less<>> names;
    uint64_t total = 0;
    size_t pos = 0;
    for (size_t index = 0; index < entriesTotal; ++index)
    {
        if (directory.size() - pos < CentralHeaderSize || U32(&directory[pos]) != CentralHeaderSignature)
            PackageArchiveFail("the firmware package's central directory is damaged");
        const unsigned char* h = &directory[pos];
        const uint16_t flags = U16(h + 8);
        PackageEntry entry;
        entry.method = U16(h + 10);
        entry.crc32 = U32(h + 16);
        entry.compressedSize = U32(h + 20);
        entry.size = U32(h + 24);
        const uint16_t nameLength = U16(h + 28);
        const uint16_t extraLength = U16(h + 30);
        const uint16_t commentLength = U16(h + 32);
        const uint32_t externalAttributes = U32(h + 38);
        const uint32_t localOffset = U32(h + 42);
        const uint64_t headerSize = CentralHeaderSize + nameLength + extraLength + commentLength;
        if (directory.size() - pos < headerSize)
            PackageArchiveFail("the firmware package's central directory is damaged");
        entry.name.assign(reinterpret_cast<const char*>(h + CentralHeaderSize), nameLength);
        pos += static_cast<size_t>(headerSize);

        if (!IsSafeEntryName(entry.name))
            PackageArchiveFail("the firmware package holds an entry with an unsafe name: " + entry.name);
        if (((externalAttributes >> 16) & ModeTypeMask) == ModeSymlink)
            PackageArchiveFail("the firmware package holds a link: " + entry.name);
        if (!names.insert(entry.name).second)
            PackageArchiveFail("the firmware package holds " + entry.name + " twice");
        if ((flags & FlagEncrypted) != 0)
            PackageArchiveFail("the firmware package holds an encrypted entry: " + entry.name);
        if (entry.method != MethodStored && entry.method != MethodDeflated)
            PackageArchiveFail("the firmware package holds " + entry.name + " compressed with the unsupported method " +
                               std::to_string(entry.method));
        if (entry.method == MethodStored && entry.compressedSize != entry.size)
            PackageArchiveFail("the firmware package's stored entry " + entry.name + " has two different sizes");
        entry.isDirectory = entry.name.back() == '/';

        total += entry.size;
        if (total > limits.maxTotalSize)
            PackageArchiveFail("the firmware package unpacks to more than the " + std::to_string(limits.maxTotalSize) +
                               " bytes allowed");

        unsigned char local[LocalHeaderSize];
        ReadAt(m_input, m_size, localOffset, local, sizeof local, "a local header");
        if (U32(local) != LocalHeaderSignature)
            PackageArchiveFail("the firmware package's local header of " + entry.name + " is damaged");
        entry.dataOffset = uint64_t{localOffset} + LocalHeaderSize + U16(local + 26) + U16(local + 28);
        if (entry.dataOffset > directoryOffset || entry.compressedSize > directoryOffset - entry.dataOffset)
            PackageArchiveFail("the firmware package's entry " + entry.name + " lies outside the archive");
        m_entries.push_back(std::move(entry));
    }
}

const PackageEntry* PackageArchive::Find(std::string_view name) const
{
    for (const PackageEntry& entry : m_entries)
    {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

void PackageArchive::Stream(const PackageEntry& entry, const std::function<void(const char*, size_t)>& sink)
{
    std::vector<char> in(Slice);
    std::vector<char> out(Slice);
    uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto deliver = [&](const char* data, size_t count) {
        if (count > entry.size - produced)
            PackageArchiveFail("the firmware package's entry " + entry.name + " is larger than it says");
        produced += count;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(count));
        sink(data, count);
    };

    std::unique_ptr<Inflater> inflater;
    if (entry.method == MethodDeflated)
        inflater = std::make_unique<Inflater>();
    bool ended = entry.method == MethodStored;

    m_input.clear();
    m_input.seekg(static_cast<std::streamoff>(entry.dataOffset));
    uint64_t left = entry.compressedSize;
    while (left > 0 && !(inflater && ended))
    {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(left, Slice));
        m_input.read(in.data(), static_cast<std::streamsize>(count));
        if (static_cast<size_t>(m_input.gcount()) != count)
            PackageArchiveFail("the firmware package cannot be read in " + entry.name);
        left -= count;
        if (!inflater)
        {
            deliver(in.data(), count);
            continue;
        }
        z_stream& z = inflater->Stream();
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(count);
        while (z.avail_in > 0 && !ended)
        {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                PackageArchiveFail("the firmware package's entry " + entry.name + " cannot be unpacked: " +
                                   (z.msg != nullptr ? z.msg : "inflate error " + std::to_string(result)));
            deliver(out.data(), out.size() - z.avail_out);
            ended = result == Z_STREAM_END;
        }
    }
    // Whatever is still buffered in the inflater once the input is used up.
    while (inflater && !ended)
    {
        z_stream& z = inflater->Stream();
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            PackageArchiveFail("the firmware package's entry " + entry.name + " is truncated");
        const size_t count = out.size() - z.avail_out;
        deliver(out.data(), count);
        ended = result == Z_STREAM_END;
        if (!ended && count == 0)
            PackageArchiveFail("the firmware package's entry " + entry.name + " is truncated");
    }
    if (produced != entry.size)
        PackageArchiveFail("the firmware package's entry " + entry.name + " is smaller than it says");
    if (static_cast<uint32_t>(crc) != entry.crc32)
        PackageArchiveFail("the firmware package's entry " + entry.name + " is damaged (CRC-32 mismatch)");
}

std::string PackageArchive::Read(const PackageEntry& entry)
{
    std::string content;
    content.reserve(static_cast<size_t>(entry.size));
    Stream(entry, [&content](const char* data, size_t count) { content.append(data, count); });
    return content;
}

void PackageArchive::ExtractAll(const std::filesystem::path& folder)
{
    for (const PackageEntry& entry : m_entries)
        Extract(entry, folder);
}

void PackageArchive::Extract(const PackageEntry& entry, const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder / entry.name;
    if (entry.isDirectory)
    {
        std::filesystem::create_directories(target);
        return;
    }
    std::filesystem::create_directories(target.parent_path());
    FileHandle file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Get() < 0)
        PackageArchiveFail("the firmware package's entry " + entry.name + " cannot be written: " + ErrorText(errno));
    Stream(entry, [&file, &entry](const char* data, size_t count) {
        while (count > 0)
        {
            const ssize_t written = ::write(file.Get(), data, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                PackageArchiveFail("the firmware package's entry " + entry.name +
                                   " cannot be written: " + ErrorText(errno));
            data += written;
            count -= static_cast<size_t>(written);
        }
    });
    if (::close(file.Release()) != 0)
        PackageArchiveFail("the firmware package's entry " + entry.name + " cannot be written: " + ErrorText(errno));
}

} // namespace Tarvel::FwUpdate

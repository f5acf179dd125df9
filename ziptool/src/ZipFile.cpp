/*
 * Builds, writes and parses stored zip archives. An archive lives in two places joined by file
 * name: datas holds the contents, directories the header fields in archive order, so AddFile and
 * Read fill both and Write looks contents up again. Write checks its input, then emits local
 * headers with contents, central headers and the end record through RecordWriter. Read works
 * through Source in three passes: it walks the headers to find the central directory, seeks back
 * to load the entries, then visits the listed local headers to verify them and fetch contents.
 * Write and Read throw on failure, while AddFile and WriteToFile return false.
 */
#include "ZipFile.h"

#include "platform/AtomicFile.h"

#include "Crc32.h"
#include "ZipRecords.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <sstream>

namespace Tarvel::zip
{

namespace
{

using namespace Records;

// Contents are copied and checksummed in slices that stay in cache between the two passes.
constexpr size_t CopySlice = 256 * 1024;

const char* const Category = "common";

// Logs the failure and raises it with the same text, at the caller's line.
#define ZIP_FAIL(text)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        const std::string zipFailText_ = (text);                                                                       \
        TLOG(Category, CLog::Error, zipFailText_);                                                                     \
        THROW_TARVEL_EXCEPTION(zipFailText_);                                                                          \
    } while (false)

// Also prints signatures, so the end record's 0x06054b50 appears in messages as 101010256.
std::string Dec(uint64_t value)
{
    return std::to_string(value);
}

// Little-endian record under construction.
class RecordWriter
{
public:
    void U16(uint16_t v)
    {
        // Shifting instead of copying memory gives the same bytes on a host of either byte order:
        // 0x4b50 becomes 50 4b.
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        m_bytes.push_back(static_cast<char>(v >> 8));
    }
    void U32(uint32_t v)
    {
        // The low half goes first, so 0x04034b50 comes out as 50 4b 03 04.
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const std::string& s) { m_bytes += s; }
    void FlushTo(std::ostream& out)
    {
        // The stream's state is not examined here. WriteToFile tests it once after Write has
        // returned.
        out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
        // Write uses one writer for the whole archive, and without this the next flush would
        // repeat the earlier records.
        m_bytes.clear();
    }

private:
    std::string m_bytes;
};

// Bounds-checked reads over a stream of known size: nothing is read or allocated past its end.
class Source
{
public:
    explicit Source(std::istream& in)
        : m_in(in)
    {
        // A stream left failed by earlier use would refuse the seek that measures it.
        m_in.clear();
        m_in.seekg(0, std::ios::end);
        const std::streamoff end = m_in.tellg();
        // tellg gives -1 on failure. That counts as size 0, so the first read of a signature fails
        // instead of -1 turning into a huge unsigned size.
        m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
        m_in.clear();
    }

    uint64_t Size() const { return m_size; }
    uint64_t Position() const { return m_pos; }
    // m_pos never exceeds m_size, so the subtraction cannot wrap. Testing m_pos + count instead
    // could overflow for a large count and let it through.
    bool Has(uint64_t count) const { return count <= m_size - m_pos; }

    // A position equal to the size is accepted, since an empty entry may end there. m_pos changes
    // only after the stream has moved, so a refused seek leaves it as it was.
    bool Seek(uint64_t position)
    {
        if (position > m_size)
            return false;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(position));
        if (!m_in)
            return false;
        m_pos = position;
        return true;
    }

    // Has runs first, which keeps the sum within m_size before Seek sees it.
    bool Skip(uint64_t count) { return Has(count) && Seek(m_pos + count); }

    bool Read(char* destination, size_t count)
    {
        // The check comes before the stream is touched, so a request past the end leaves both the
        // destination and the position unchanged.
        if (!Has(count))
            return false;
        m_in.read(destination, static_cast<std::streamsize>(count));
        if (static_cast<size_t>(m_in.gcount()) != count)
        {
            // The stream held less than it said; stay failed from here on.
            m_size = m_pos;
            return false;
        }
        // m_pos is advanced by hand and not asked from the stream, so reads of the stream must go
        // through this method to keep the two in step.
        m_pos += count;
        return true;
    }

    bool U16(uint16_t& value)
    {
        // Unsigned bytes keep values of 0x80 and above from being sign-extended when they are
        // combined.
        unsigned char b[2];
        if (!Read(reinterpret_cast<char*>(b), sizeof b))
            return false;
        value = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }

    bool U32(uint32_t& value)
    {
        unsigned char b[4];
        if (!Read(reinterpret_cast<char*>(b), sizeof b))
            return false;
        // The casts come before the shifts because a byte would otherwise be promoted to int, and
        // shifting 0x80 or more by 24 bits does not fit a signed int.
        value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                static_cast<uint32_t>(b[3]) << 24;
        return true;
    }

    bool String(std::string& value, uint64_t length)
    {
        // A false length field is refused before resize, so it cannot cause a large allocation.
        // Length 0 succeeds even at the end of the stream.
        if (!Has(length))
            return false;
        value.resize(static_cast<size_t>(length));
        return Read(value.data(), value.size());
    }

    // Reads length bytes into value and gives their CRC-32.
    bool Content(std::string& value, uint64_t length, uint32_t& crc)
    {
        if (!Has(length))
            return false;
        value.resize(static_cast<size_t>(length));
        // Zero is the starting value for Crc32 and also the result for empty content, where the
        // loop does not run.
        crc = 0;
        for (size_t done = 0; done < value.size();)
        {
            // The last slice takes the remainder: 600000 bytes are read as 262144, 262144 and
            // 75712.
            const size_t slice = std::min(CopySlice, value.size() - done);
            if (!Read(value.data() + done, slice))
                return false;
            crc = Crc32(value.data() + done, slice, crc);
            done += slice;
        }
        return true;
    }

private:
    // Held by reference, so the stream must outlive this object.
    std::istream& m_in;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

// The offset is where the damaged record begins, not where reading stopped. The size comes from
// the source at the time of the call, and a short read lowers it.
std::string Truncated(const Source& source, const std::string& what, uint64_t offset)
{
    return "incorrect file format, zip file of " + Dec(source.Size()) + " bytes ends inside " + what + " at offset " +
           Dec(offset);
}

// The fixed fields add up to LocalHeaderSize, 30 bytes, and the name follows. AddFile and Write
// compute offsets from that sum, so a field added here must be counted there too.
void WriteLocalHeader(RecordWriter& w, const ZipDirectoryEntry& e)
{
    w.U32(LocalHeaderSignature);
    w.U16(e.versionNeeded);
    w.U16(e.flags);
    w.U16(e.compressionMethod);
    w.U16(e.lastModTime);
    w.U16(e.lastModDate);
    w.U32(e.crc32);
    w.U32(e.compressedSize);
    w.U32(e.uncompressedSize);
    // The narrowing loses nothing, because Write has already refused names longer than
    // MaxFieldLength.
    w.U16(static_cast<uint16_t>(e.fileName.size()));
    // The local extra field length is zero. The entry's extraField goes into the central header
    // alone, and the offset sums count no local extra bytes.
    w.U16(0);
    w.Bytes(e.fileName);
}

// The fixed part is CentralHeaderSize, 46 bytes. The three lengths stand in the middle of it,
// while the strings they measure come at the end in the same order.
void WriteCentralHeader(RecordWriter& w, const ZipDirectoryEntry& e)
{
    w.U32(CentralHeaderSignature);
    w.U16(e.versionMadeBy);
    w.U16(e.versionNeeded);
    w.U16(e.flags);
    w.U16(e.compressionMethod);
    w.U16(e.lastModTime);
    w.U16(e.lastModDate);
    w.U32(e.crc32);
    w.U32(e.compressedSize);
    w.U32(e.uncompressedSize);
    w.U16(static_cast<uint16_t>(e.fileName.size()));
    w.U16(static_cast<uint16_t>(e.extraField.size()));
    w.U16(static_cast<uint16_t>(e.fileComment.size()));
    w.U16(e.diskNumberStart);
    w.U16(e.internalAttributes);
    w.U32(e.externalAttributes);
    w.U32(e.localHeaderOffset);
    w.Bytes(e.fileName);
    w.Bytes(e.extraField);
    w.Bytes(e.fileComment);
}

// Must agree with what WriteCentralHeader emits, since both size checks rely on it. A 9-byte name
// without extra field or comment gives 55.
uint64_t CentralHeaderBytes(const ZipDirectoryEntry& e)
{
    return CentralHeaderSize + e.fileName.size() + e.extraField.size() + e.fileComment.size();
}

} // namespace

// Packs hours, minutes and two-second units into 5, 6 and 5 bits. 13:45:31 gives 13 * 2048 + 45 *
// 32 + 15 = 0x6DAF, so an odd second is lost.
uint16_t ZipFile::DosTime(const std::tm& time)
{
    return static_cast<uint16_t>(time.tm_hour * 2048 + time.tm_min * 32 + time.tm_sec / 2);
}

// The year takes the top 7 bits, which covers 1980 to 2107, and tm_mon counts from 0. 2024-03-15
// gives 44 * 512 + 3 * 32 + 15 = 0x586F.
uint16_t ZipFile::DosDate(const std::tm& time)
{
    // tm_year counts from 1900, DOS years from 1980.
    return static_cast<uint16_t>((time.tm_year + 1900 - 1980) * 512 + (time.tm_mon + 1) * 32 + time.tm_mday);
}

// The content is read in full before datas changes, so a refusal up to that point needs no
// undoing. The directory entry is appended as the last step, once the offset and the total size
// are known to fit.
bool ZipFile::AddFile(const std::string& name, std::istream& input)
{
    if (datas.find(name) != datas.end())
    {
        TLOG(Category, CLog::Warning, "This file " << name << " is already in the ZipFile");
        return false;
    }
    // The zip fields are 16 bits wide: a longer name or one more entry would wrap silently.
    if (name.size() > MaxFieldLength || directories.size() >= MaxEntries)
    {
        TLOG(Category, CLog::Warning,
             "This file " << name << " cannot be added, the ZipFile is limited to " << Dec(MaxEntries)
                          << " files with names of at most " << Dec(MaxFieldLength) << " bytes");
        return false;
    }

    // The content is the whole stream, whatever its position was.
    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff end = input.tellg();
    // A stream buffer without seeking reports -1. It has to be caught here, before the casts below
    // turn it into a huge size.
    if (!input || end < 0)
    {
        TLOG(Category, CLog::Warning, "This file " << name << " cannot be added, its size cannot be measured");
        return false;
    }
    // Tested before the allocation. A size of exactly 0xFFFFFFFF passes here but is refused by the
    // total below, which adds the headers.
    if (static_cast<uint64_t>(end) > MaxSize32)
    {
        TLOG(Category, CLog::Warning, "This file " << name << " cannot be added, it is larger than 4 GiB");
        return false;
    }
    input.seekg(0, std::ios::beg);
    std::string content(static_cast<size_t>(end), '\0');
    uint32_t crc = 0;
    for (size_t done = 0; done < content.size();)
    {
        const size_t slice = std::min(CopySlice, content.size() - done);
        input.read(content.data() + done, static_cast<std::streamsize>(slice));
        // gcount tells how much really arrived, so a stream that shrank after being measured is
        // refused and not padded with zeros.
        if (static_cast<size_t>(input.gcount()) != slice)
        {
            TLOG(Category, CLog::Warning, "This file " << name << " cannot be added, its stream cannot be read");
            return false;
        }
        crc = Crc32(content.data() + done, slice, crc);
        done += slice;
    }

    // The name was absent above, so this inserts. The iterator is kept to take the content out
    // again if the archive would grow too large.
    const auto inserted = datas.emplace(name, std::move(content)).first;
    // The content has been moved into the map, so its size must be taken from there.
    const uint64_t contentSize = inserted->second.size();

    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    std::tm local{};
    // localtime_r returns null when the year does not fit tm_year, as with the largest time_t.
    if (localtime_r(&now, &local) == nullptr)
    {
        TLOG("internal", CLog::Error,
             "error retrieving localtime " << TARVEL_SOURCE_FILE_NAME << ":" << Dec(__LINE__) << " ["
                                           << "AddFile"
                                           << "] ");
        return false;
    }

    // The fields not set here stay zero, and compression method 0 means stored, which is why both
    // sizes below are equal.
    ZipDirectoryEntry entry;
    entry.lastModTime = DosTime(local);
    entry.lastModDate = DosDate(local);
    entry.crc32 = crc;
    entry.compressedSize = static_cast<uint32_t>(contentSize);
    entry.uncompressedSize = static_cast<uint32_t>(contentSize);
    entry.fileName = name;

    // Both sums start afresh on each call from the entries present, as callers can change the
    // public members in between. With one earlier file "first.txt" of 5 bytes the new offset is 30
    // + 9 + 5 = 44.
    uint64_t offset = 0;
    uint64_t centralBytes = CentralHeaderBytes(entry);
    for (const ZipDirectoryEntry& existing : directories)
    {
        const auto found = datas.find(existing.fileName);
        if (found == datas.end())
        {
            TLOG(Category, CLog::Warning,
                 "This file " << existing.fileName << " is in the directories entry but not in the data map");
            return false;
        }
        // The size is taken from datas and not from the entry's compressedSize, because those are
        // the bytes Write puts out.
        offset += LocalHeaderSize + existing.fileName.size() + found->second.size();
        centralBytes += CentralHeaderBytes(existing);
    }
    // Offsets and sizes are 32-bit fields: refuse an entry that would push the archive past them.
    if (offset + LocalHeaderSize + name.size() + contentSize + centralBytes + EndRecordSize > MaxSize32)
    {
        TLOG(Category, CLog::Warning, "This file " << name << " cannot be added, the ZipFile would exceed 4 GiB");
        // Without this the name would count as taken although no entry lists it.
        datas.erase(inserted);
        return false;
    }
    // The total just checked includes this offset, so it fits 32 bits.
    entry.localHeaderOffset = static_cast<uint32_t>(offset);
    directories.push_back(std::move(entry));
    return true;
}

// Entry fields, localHeaderOffset among them, are written as they stand. Code that edits
// directories directly must keep them in line with the layout produced here.
std::ostream& ZipFile::Write(std::ostream& output)
{
    // Check everything first so that a failure writes nothing.
    std::vector<const std::string*> contents;
    // Collects pointers to the contents, index for index with directories. They point into map
    // nodes and stay valid because nothing below changes datas.
    contents.reserve(directories.size());
    uint64_t total = EndRecordSize;
    bool fits = directories.size() <= MaxEntries;
    for (const ZipDirectoryEntry& entry : directories)
    {
        const auto found = datas.find(entry.fileName);
        if (found == datas.end())
            ZIP_FAIL("ZipFile is corrupted, a directory entry does not exist in datas");
        contents.push_back(&found->second);
        // The 16-bit casts in the header writers depend on these limits.
        fits = fits && entry.fileName.size() <= MaxFieldLength && entry.extraField.size() <= MaxFieldLength &&
               entry.fileComment.size() <= MaxFieldLength;
        total += LocalHeaderSize + entry.fileName.size() + found->second.size() + CentralHeaderBytes(entry);
    }
    if (!fits || total > MaxSize32)
        ZIP_FAIL("ZipFile is too large for a zip archive: at most " + Dec(MaxEntries) + " files, names of at most " +
                 Dec(MaxFieldLength) + " bytes and 4 GiB in all");

    // Header offsets count from the start of the archive, and the tellp values below serve as such
    // offsets, so the archive must begin at position 0.
    output.seekp(0);
    RecordWriter w;
    for (size_t i = 0; i < directories.size(); ++i)
    {
        WriteLocalHeader(w, directories[i]);
        w.FlushTo(output);
        output.write(contents[i]->data(), static_cast<std::streamsize>(contents[i]->size()));
    }

    const std::streamoff start = output.tellp();
    for (const ZipDirectoryEntry& entry : directories)
        WriteCentralHeader(w, entry);
    // The central headers are still in the writer until this flush. Taking the end position
    // earlier would give a directory size of 0.
    w.FlushTo(output);
    const std::streamoff end = output.tellp();

    w.U32(EndRecordSignature);
    w.U16(0);
    w.U16(0);
    // The count is written twice, for this disk and for the whole archive. Read rejects archives
    // where the two differ.
    w.U16(static_cast<uint16_t>(directories.size()));
    w.U16(static_cast<uint16_t>(directories.size()));
    w.U32(static_cast<uint32_t>(end - start));
    w.U32(static_cast<uint32_t>(start));
    w.U16(0);
    w.FlushTo(output);
    return output;
}

// The archive is first built in memory, so the target path is not touched until Write has
// succeeded.
bool ZipFile::WriteToFile(const std::string& path)
{
    std::ostringstream archive(std::ios::out | std::ios::binary);
    try
    {
        Write(archive);
    }
    catch (const CException&)
    {
        return false; // Write has logged it already; the old file stays.
    }
    std::string why;
    // If the memory stream has failed, the file write is skipped and why stays empty, which
    // selects the general text below.
    if (!archive || !Tarvel::Platform::WriteFileAtomically(path, archive.view(), &why))
    {
        TLOG(Category, CLog::Error,
             "Cannot write the zip file " << path << ": " << (why.empty() ? "writing failed" : why));
        return false;
    }
    return true;
}

// New entries and contents are appended as they are accepted, so what was appended before a throw
// remains in the object.
ZipFile& ZipFile::Read(std::istream& input)
{
    Source source(input);

    uint32_t signature = 0;
    // An archive without entries starts with its end record, so it also takes this path and leaves
    // the object unchanged.
    if (!source.Seek(0) || !source.U32(signature) || signature != LocalHeaderSignature)
    {
        TLOG(Category, CLog::Warning, "there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local headers to find where the central directory starts.
    while (signature == LocalHeaderSignature)
    {
        const uint64_t header = source.Position() - 4;
        uint32_t compressedSize = 0;
        uint16_t nameLength = 0;
        // After the 4-byte signature, 14 more bytes lead to the compressed size at 18, and 4
        // further ones to the name length at 26.
        if (!source.Skip(14) || !source.U32(compressedSize) || !source.Skip(4) || !source.U16(nameLength))
            ZIP_FAIL(Truncated(source, "the local header", header));
        // The 2 covers the extra length field. The sum is 64 bits wide, so a false size of
        // 0xFFFFFF00 is seen as past the end instead of wrapping.
        if (!source.Skip(2 + uint64_t{nameLength} + compressedSize))
            ZIP_FAIL(Truncated(
                source, "the local file of " + Dec(LocalHeaderSize + nameLength + compressedSize) + " bytes", header));
        if (!source.U32(signature))
            ZIP_FAIL(Truncated(source, "the next record", source.Position()));
    }
    const uint64_t computedStart = source.Position() - 4;

    size_t walked = 0;
    while (signature == CentralHeaderSignature)
    {
        const uint64_t header = source.Position() - 4;
        uint16_t nameLength = 0;
        uint16_t extraLength = 0;
        uint16_t commentLength = 0;
        // The lengths stand at 28, 30 and 32. The 12 bytes after them complete the 46 fixed ones.
        if (!source.Skip(24) || !source.U16(nameLength) || !source.U16(extraLength) || !source.U16(commentLength) ||
            !source.Skip(12 + uint64_t{nameLength} + extraLength + commentLength))
            ZIP_FAIL(Truncated(source, "the central directory header", header));
        ++walked;
        if (!source.U32(signature))
            ZIP_FAIL(Truncated(source, "the next record", source.Position()));
    }

    if (signature != EndRecordSignature)
        ZIP_FAIL("incorrect file format, signature of end dir central in zip file is " + Dec(signature));
    const uint64_t endRecord = source.Position() - 4;
    const std::string endTruncated = Truncated(source, "the end of central directory record", endRecord);

    uint16_t disk = 0;
    uint16_t directoryDisk = 0;
    if (!source.U16(disk) || !source.U16(directoryDisk))
        ZIP_FAIL(endTruncated);
    if (disk != 0 || directoryDisk != 0)
        ZIP_FAIL("We dont support more than one disk, this disk id is " + Dec(disk) +
                 "the central dir records start on disk " + Dec(directoryDisk));

    uint16_t entriesOnDisk = 0;
    uint16_t entriesTotal = 0;
    if (!source.U16(entriesOnDisk) || !source.U16(entriesTotal))
        ZIP_FAIL(endTruncated);
    if (entriesOnDisk != entriesTotal)
        ZIP_FAIL("We dont support more than one disk, this disk id is ");
    const size_t count = entriesTotal;

    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    uint16_t archiveCommentLength = 0; // the comment itself is not needed
    // Reading the comment length makes sure that the whole 22-byte record is present.
    if (!source.U32(directorySize) || !source.U32(directoryOffset) || !source.U16(archiveCommentLength))
        ZIP_FAIL(endTruncated);
    // This is no reason to stop, because the passes below start from computedStart and not from
    // the recorded offset.
    if (computedStart != directoryOffset)
        TLOG(Category, CLog::Error,
             "the position of the central directory computed by parsing the file and the one using the end central "
             "dir are different");
    // A count above the headers present fails below on the end record's signature; one below would
    // silently drop files.
    if (count < walked)
        ZIP_FAIL("incorrect file format, the end of central directory lists " + Dec(count) +
                 " entries but the central directory holds " + Dec(walked));

    if (!source.Seek(computedStart))
        ZIP_FAIL(Truncated(source, "the central directory", computedStart));
    // Entries from an earlier AddFile or Read stay in front. The last pass must leave them out, as
    // their offsets do not refer to this stream.
    const size_t firstNew = directories.size();
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t header = source.Position();
        if (!source.U32(signature))
            ZIP_FAIL(Truncated(source, "the central directory header", header));
        if (signature != CentralHeaderSignature)
            ZIP_FAIL("incorrect file format, signature of dir central in zip file is " + Dec(signature));

        ZipDirectoryEntry e;
        uint16_t nameLength = 0;
        uint16_t extraLength = 0;
        uint16_t commentLength = 0;
        // The reads run from left to right and stop at the first failure, so their order is the
        // layout of the record and must not change.
        if (!source.U16(e.versionMadeBy) || !source.U16(e.versionNeeded) || !source.U16(e.flags) ||
            !source.U16(e.compressionMethod) || !source.U16(e.lastModTime) || !source.U16(e.lastModDate) ||
            !source.U32(e.crc32) || !source.U32(e.compressedSize) || !source.U32(e.uncompressedSize) ||
            !source.U16(nameLength) || !source.U16(extraLength) || !source.U16(commentLength) ||
            !source.U16(e.diskNumberStart) || !source.U16(e.internalAttributes) || !source.U32(e.externalAttributes) ||
            !source.U32(e.localHeaderOffset) || !source.String(e.fileName, nameLength) ||
            !source.String(e.extraField, extraLength) || !source.String(e.fileComment, commentLength))
            ZIP_FAIL(Truncated(source, "the central directory header", header));
        directories.push_back(std::move(e));
    }

    // Only the entries this archive listed: their offsets point into this stream.
    for (size_t i = firstNew; i < directories.size(); ++i)
    {
        const ZipDirectoryEntry& entry = directories[i];
        const uint64_t header = entry.localHeaderOffset;
        // Built before the reads, so the message shows the full size of the archive.
        const std::string localTruncated = Truncated(source, "the local header of " + entry.fileName, header);
        if (!source.Seek(header) || !source.U32(signature))
            ZIP_FAIL(localTruncated);
        if (signature != LocalHeaderSignature)
            ZIP_FAIL("incorrect file format, signature of local header in zip file is " + Dec(signature));

        uint16_t versionNeeded = 0;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint16_t time = 0;
        uint16_t date = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint16_t nameLength = 0;
        uint16_t extraLength = 0;
        std::string name;
        if (!source.U16(versionNeeded) || !source.U16(flags) || !source.U16(method) || !source.U16(time) ||
            !source.U16(date) || !source.U32(crc) || !source.U32(compressedSize) || !source.U32(uncompressedSize) ||
            !source.U16(nameLength) || !source.U16(extraLength) || !source.String(name, nameLength) ||
            !source.Skip(extraLength))
            ZIP_FAIL(localTruncated);

        // Once these five agree, the code below can use the local copies for both. Version, flags,
        // time and date are read just to move forward, and may differ.
        if (crc != entry.crc32 || compressedSize != entry.compressedSize ||
            uncompressedSize != entry.uncompressedSize || method != entry.compressionMethod || name != entry.fileName)
        {
            const auto pair = [](const std::string& local, const std::string& directory) {
                return local + "[" + directory + "]\n";
            };
            ZIP_FAIL("incorrect local header always " + pair(Dec(crc), Dec(entry.crc32)) + std::string(284, ' ') +
                     "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
                     pair(Dec(crc), Dec(entry.crc32)) + pair(Dec(compressedSize), Dec(entry.compressedSize)) +
                     pair(Dec(uncompressedSize), Dec(entry.uncompressedSize)) +
                     pair(Dec(method), Dec(entry.compressionMethod)) + pair(name, entry.fileName));
        }

        // The bytes of another method are not the file: refuse them rather than hand them out.
        if (method != 0)
            ZIP_FAIL("incorrect file format, the file " + name + " is compressed with method " + Dec(method) +
                     ", only stored files can be read");
        // A stored file is its own content, so with two different sizes its length would be
        // ambiguous.
        if (compressedSize != uncompressedSize)
            ZIP_FAIL("incorrect file format, the stored file " + name + " has a compressed size of " +
                     Dec(compressedSize) + " and an uncompressed size of " + Dec(uncompressedSize));

        const uint64_t contentOffset = source.Position();
        std::string content;
        uint32_t actualCrc = 0;
        if (!source.Content(content, compressedSize, actualCrc))
            ZIP_FAIL(
                Truncated(source, "the content of " + name + " (" + Dec(compressedSize) + " bytes)", contentOffset));
        if (actualCrc != crc)
            ZIP_FAIL("incorrect file format, the CRC-32 of " + name + " is " + Dec(actualCrc) +
                     " but its header says " + Dec(crc));
        // emplace does not replace: when a name is listed twice, the second content is still
        // verified but the first one stays.
        datas.emplace(name, std::move(content));
    }
    return *this;
}

} // namespace Tarvel::zip

#undef ZIP_FAIL

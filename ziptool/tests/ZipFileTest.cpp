/*
 * Tests Crc32 against zlib, and ZipFile against computed layouts, its own reader, damaged archives
 * and, where installed, unzip and python3. Archives are typically built by MakeZip under a fixed
 * clock and turned into bytes by Written, then inspected or patched with Put16 and Put32 before
 * ReadBack parses them. The fixture sends log lines to a Collector so that Logged can match their
 * text. Its TearDown gives the logger and std::cout back before the members they point to are
 * destroyed.
 */
#include "Crc32.h"
#include "ZipFile.h"

#include "CException.h"
#include "CLog.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>

namespace
{

using Tarvel::CException;
using Tarvel::zip::Crc32;
using Tarvel::zip::Crc32Portable;
using Tarvel::zip::ZipDirectoryEntry;
using Tarvel::zip::ZipFile;
namespace fs = std::filesystem;

// Keeps lines as they arrive, including the newline at the end that Logged expects.
struct Collector : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

// 2024-03-15 13:45:31 local time.
std::time_t FixedTime()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    // Months count from 0, so this is March.
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 31;
    // Lets mktime find out whether daylight saving applies, so that localtime_r in AddFile gives
    // back 13:45:31 in the machine's own time zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The standard fixes the output of mt19937 for a given seed, so a failing test sees the same bytes
// when it is run again.
std::string Random(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// An independent implementation to compare with, so that an error shared by Crc32 and
// Crc32Portable would still show.
uint32_t ZlibCrc(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Decodes without the reader under test. The casts keep bytes of 0x80 and above from being
// sign-extended.
uint16_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t Get32(const std::string& b, size_t at)
{
    return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}

// Overwrites in place. The length does not change, so the offsets of the other records remain
// valid after a patch.
void Put16(std::string& b, size_t at, uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, size_t at, uint32_t v)
{
    Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// Runs a command, gives its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr)
{
    // popen hands the command to a shell, which is why the callers put paths in single quotes.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t n = 0;
    // The pipe is drained even when no output is wanted, so that the command can finish writing
    // before pclose waits for it.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        if (output != nullptr)
            output->append(buffer, n);
    }
    // This is the wait status, not the bare exit code. Zero still means success, and the callers
    // compare with nothing else.
    return ::pclose(pipe);
}

bool HasProgram(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

// Lower-case digits without separators, the form that Python's bytes.hex() prints.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary folder is made on the first call of Folder, so tests that stay in memory leave the
// disk alone.
class ZipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = CLog::GetInstance();
        m_log->SetConsoleLoggingForTesting(true);
        m_log->SetColoursForTesting(false);
        // Replaces the buffer of std::cout so that console output of a test lands in m_console.
        // The old buffer is kept for TearDown.
        m_previousCout = std::cout.rdbuf(m_console.rdbuf());
        m_log->SetOutput(&m_collector);
    }

    void TearDown() override
    {
        // The logger holds a pointer to m_collector, which is destroyed with the fixture, so it
        // has to be detached first.
        m_log->SetOutput(nullptr);
        m_log->SetConsoleLoggingForTesting(false);
        // Without this std::cout would go on writing into the buffer of m_console after its
        // destruction.
        std::cout.rdbuf(m_previousCout);
        if (!m_folder.empty())
            fs::remove_all(m_folder);
    }

    // True when a line of that category and level carries exactly text.
    bool Logged(const std::string& category, const std::string& level, const std::string& text) const
    {
        for (const std::string& line : m_collector.lines)
        {
            // The separators around category and level prevent matches on part of a word, and
            // ends_with makes sure that nothing follows the text.
            if (line.find("| " + category + " ") != std::string::npos &&
                line.find("| " + level + " ") != std::string::npos && line.ends_with("| " + text + "\n"))
                return true;
        }
        return false;
    }

    const fs::path& Folder()
    {
        if (m_folder.empty())
        {
            std::string pattern = (fs::temp_directory_path() / "ziptest-XXXXXX").string();
            // mkdtemp replaces the X characters in the string itself, so the pattern holds the
            // real path afterwards.
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("mkdtemp failed");
            m_folder = pattern;
        }
        return m_folder;
    }

    // Adds the files in the order given, which becomes the archive order. A refused file is
    // reported as a test failure with its name.
    static ZipFile MakeZip(const std::vector<std::pair<std::string, std::string>>& files)
    {
        ZipFile zip;
        zip.SetClock(FixedTime);
        for (const auto& [name, content] : files)
        {
            std::istringstream in(content);
            EXPECT_TRUE(zip.AddFile(name, in)) << name;
        }
        return zip;
    }

    static std::string Written(ZipFile& zip)
    {
        std::stringstream out;
        zip.Write(out);
        return out.str();
    }

    static ZipFile ReadBack(const std::string& bytes)
    {
        std::istringstream in(bytes);
        ZipFile zip;
        zip.Read(in);
        return zip;
    }

    CLog* m_log = nullptr;
    Collector m_collector;
    std::ostringstream m_console;
    std::streambuf* m_previousCout = nullptr;
    fs::path m_folder;
};

TEST(Crc32Test, MatchesZlibOnEveryLengthAlignmentAndContinuation)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);

    const std::string data = Random(5000, 1);
    for (size_t offset = 0; offset < 16; ++offset)
    {
        // Lengths go up one by one to 300 and then in steps of 97, which covers the short tails
        // completely without trying all 5000 lengths.
        for (size_t length = 0; offset + length <= data.size(); length += length < 300 ? 1 : 97)
        {
            const std::string part = data.substr(offset, length);
            ASSERT_EQ(Crc32(part.data(), part.size()), ZlibCrc(part)) << offset << " " << length;
            ASSERT_EQ(Crc32Portable(part.data(), part.size()), ZlibCrc(part)) << offset << " " << length;
        }
    }
    // Continuing over a split gives the CRC of the whole.
    for (size_t split : {0, 1, 63, 64, 65, 1000, 4999})
    {
        // With a split of 0 the inner call returns 0, the same value that starts a fresh
        // calculation.
        EXPECT_EQ(Crc32(data.data() + split, data.size() - split, Crc32(data.data(), split)), ZlibCrc(data)) << split;
        // The first part comes from Crc32 and the rest from Crc32Portable, so the two forms must
        // agree on the intermediate value as well.
        EXPECT_EQ(Crc32Portable(data.data() + split, data.size() - split, Crc32(data.data(), split)), ZlibCrc(data));
    }
}

TEST_F(ZipFileTest, AddFileFillsTheEntryWithDosTimeAndCrc)
{
    ZipFile zip = MakeZip({{"digits.txt", "123456789"}});
    ASSERT_EQ(zip.directories.size(), 1u);
    const ZipDirectoryEntry& e = zip.directories[0];
    // Two-second units make 31 seconds into 15, so the field says 13:45:30.
    EXPECT_EQ(e.lastModTime, 0x6DAF);
    EXPECT_EQ(e.lastModDate, 0x586F);
    EXPECT_EQ(e.crc32, 0xCBF43926u);
    EXPECT_EQ(e.compressedSize, 9u);
    EXPECT_EQ(e.uncompressedSize, 9u);
    EXPECT_EQ(e.versionMadeBy, 0);
    EXPECT_EQ(e.versionNeeded, 0);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.compressionMethod, 0);
    EXPECT_EQ(e.diskNumberStart, 0);
    EXPECT_EQ(e.internalAttributes, 0);
    EXPECT_EQ(e.externalAttributes, 0u);
    EXPECT_EQ(e.localHeaderOffset, 0u);
    EXPECT_EQ(e.fileName, "digits.txt");
    EXPECT_TRUE(e.extraField.empty());
    EXPECT_TRUE(e.fileComment.empty());
    EXPECT_EQ(zip.datas.at("digits.txt"), "123456789");
}

TEST_F(ZipFileTest, AddFileTakesTheWholeStreamWhateverItsPosition)
{
    ZipFile zip;
    std::istringstream in("abcdef");
    // Reading on from here would store "ef" alone. AddFile has to measure and read from the start.
    in.seekg(4);
    ASSERT_TRUE(zip.AddFile("f", in));
    EXPECT_EQ(zip.datas.at("f"), "abcdef");
}

TEST_F(ZipFileTest, AddingANameTwiceKeepsTheFirstContent)
{
    ZipFile zip = MakeZip({{"a", "first"}});
    std::istringstream second("second");
    EXPECT_FALSE(zip.AddFile("a", second));
    EXPECT_EQ(zip.datas.at("a"), "first");
    EXPECT_EQ(zip.directories.size(), 1u);
    EXPECT_TRUE(Logged("common", "warning", "This file a is already in the ZipFile"));
}

TEST_F(ZipFileTest, LocalTimeFailureKeepsTheContentButMakesNoEntry)
{
    ZipFile zip;
    // The year of this time does not fit tm_year, which makes localtime_r return null.
    zip.SetClock([] { return std::numeric_limits<std::time_t>::max(); });
    std::istringstream in("x");
    EXPECT_FALSE(zip.AddFile("a", in));
    // The content goes into datas before the clock is read, so it is present here while no entry
    // is.
    EXPECT_EQ(zip.datas.count("a"), 1u);
    EXPECT_TRUE(zip.directories.empty());
    bool found = false;
    // The text contains a source line number, so the parts around it are matched separately.
    for (const std::string& line : m_collector.lines)
        found = found || (line.find("| internal ") != std::string::npos && line.find("| error ") != std::string::npos &&
                          line.find("| error retrieving localtime ZipFile.cpp:") != std::string::npos &&
                          line.ends_with(" [AddFile] \n"));
    EXPECT_TRUE(found);
}

TEST_F(ZipFileTest, AddFileRefusesWhatTheFieldsCannotHold)
{
    // A stream that cannot seek cannot be measured.
    struct NoSeek : std::streambuf
    {
    } noSeek;
    // The base class of stream buffers answers a seek with -1, so the size of this stream cannot
    // be found.
    std::istream unmeasurable(&noSeek);
    ZipFile zip;
    EXPECT_FALSE(zip.AddFile("a", unmeasurable));
    EXPECT_TRUE(zip.datas.empty());

    std::istringstream in("x");
    // 0x10000 is one more than a 16-bit length can hold, and 0xFFFF on the next line is the
    // longest name accepted.
    EXPECT_FALSE(zip.AddFile(std::string(0x10000, 'n'), in));
    EXPECT_TRUE(zip.AddFile(std::string(0xFFFF, 'n'), in));

    ZipFile full;
    // The blank entries have no content in datas. The limit must therefore be tested before
    // AddFile walks the directory, or the refusal would have another cause.
    full.directories.resize(ZipFile::MaxEntries);
    EXPECT_FALSE(full.AddFile("one more", in));
    EXPECT_TRUE(full.datas.empty());
}

TEST_F(ZipFileTest, EmptyZipIsOnlyTheEndRecordAndReadsAsNoData)
{
    ZipFile empty;
    const std::string bytes = Written(empty);
    // The explicit length builds the signature from exactly four bytes. With 18 zero bytes it
    // makes up the 22-byte end record.
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    ZipFile back = ReadBack(bytes);
    EXPECT_TRUE(back.datas.empty());
    EXPECT_TRUE(back.directories.empty());
    EXPECT_TRUE(Logged("common", "warning", "there is no data in this zip, or it is corrupted"));
}

TEST_F(ZipFileTest, LayoutOfTwoFiles)
{
    ZipFile zip = MakeZip({{"first.txt", "hello"}, {"b", "world!!"}});
    const std::string bytes = Written(zip);
    // The second local header follows 30 + 9 + 5 = 44 bytes, and the central directory starts at
    // 44 + 30 + 1 + 7 = 82.
    const uint32_t second = 30 + 9 + 5;
    const uint32_t central = second + 30 + 1 + 7;
    EXPECT_EQ(zip.directories[1].localHeaderOffset, second);
    EXPECT_EQ(Get32(bytes, 0), 0x04034b50u);
    EXPECT_EQ(Get32(bytes, second), 0x04034b50u);
    EXPECT_EQ(Get32(bytes, central), 0x02014b50u);
    EXPECT_EQ(Get16(bytes, 28), 0); // local extra field length
    EXPECT_EQ(Get16(bytes, 4), 0);  // version needed
    // 82 bytes of local files, central headers of 55 and 47 bytes and the end record make 206.
    ASSERT_EQ(bytes.size(), central + 46 + 9 + 46 + 1 + 22);
    const size_t end = bytes.size() - 22;
    EXPECT_EQ(Get32(bytes, end), 0x06054b50u);
    EXPECT_EQ(Get16(bytes, end + 8), 2);
    EXPECT_EQ(Get16(bytes, end + 10), 2);
    EXPECT_EQ(Get32(bytes, end + 12), 46u + 9 + 46 + 1);
    EXPECT_EQ(Get32(bytes, end + 16), central);
    // The first central header takes 46 + 9 bytes, and the offset field lies 42 bytes into the
    // next one.
    EXPECT_EQ(Get32(bytes, central + 42 + 46 + 9), second); // offset field of the second header
}

TEST_F(ZipFileTest, WrittenArchiveReadsBackByteForByte)
{
    // 3 MiB are twelve slices of 256 KiB, and the 7 extra bytes force a short thirteenth one.
    const std::string large = Random(3 * 1024 * 1024 + 7, 5); // spans several copy slices
    // The names are not in alphabetical order, so the comparison below would notice if entries
    // followed the order of the map instead of that of the additions.
    ZipFile zip = MakeZip({{"z-last", "zzz"}, {"dir/empty", ""}, {"a-first", "\x01\x02\x00\x03"}, {"big", large}});
    const std::string bytes = Written(zip);

    ZipFile back = ReadBack(bytes);
    EXPECT_EQ(back.datas, zip.datas);
    ASSERT_EQ(back.directories.size(), zip.directories.size());
    for (size_t i = 0; i < zip.directories.size(); ++i)
    {
        const ZipDirectoryEntry& a = zip.directories[i];
        const ZipDirectoryEntry& b = back.directories[i];
        EXPECT_EQ(b.fileName, a.fileName);
        EXPECT_EQ(b.crc32, a.crc32);
        EXPECT_EQ(b.lastModTime, a.lastModTime);
        EXPECT_EQ(b.lastModDate, a.lastModDate);
        EXPECT_EQ(b.localHeaderOffset, a.localHeaderOffset);
    }
    EXPECT_EQ(back.directories[3].crc32, ZlibCrc(large));
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Written(back), bytes);
}

TEST_F(ZipFileTest, UnzipAndPythonAcceptWhatIsWritten)
{
    const bool hasUnzip = HasProgram("unzip");
    const bool hasPython = HasProgram("python3");
    if (!hasUnzip && !hasPython)
        GTEST_SKIP() << "neither unzip nor python3 is installed";

    ZipFile zip = MakeZip({{"presets/one.preset", "alpha"}, {"empty", ""}, {"bank.img", Random(70000, 9)}});
    const fs::path path = Folder() / "bundle.zip";
    ASSERT_TRUE(zip.WriteToFile(path.string()));

    if (hasUnzip)
    {
        std::string report;
        // unzip -t reads the entries and checks their CRCs without extracting them.
        EXPECT_EQ(RunCommand("unzip -t '" + path.string() + "' 2>&1", &report), 0) << report;
    }
    if (hasPython)
    {
        std::string listing;
        // testzip returns None when no entry is damaged. Printing contents in hex keeps line
        // breaks and binary bytes out of the listing.
        ASSERT_EQ(RunCommand("python3 -c 'import zipfile,sys\n"
                             "z=zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "for i in z.infolist(): print(i.filename, z.read(i).hex())' '" +
                                 path.string() + "'",
                             &listing),
                  0);
        // Follows directories and not datas, because infolist gives the archive order while the
        // map is sorted by name. For the empty file both sides give the name, a space and nothing
        // more.
        std::string expected;
        for (const ZipDirectoryEntry& e : zip.directories)
            expected += e.fileName + " " + Hex(zip.datas.at(e.fileName)) + "\n";
        EXPECT_EQ(listing, expected);
    }
}

TEST_F(ZipFileTest, ReadsAStoredArchiveMadeByPython)
{
    if (!HasProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const fs::path path = Folder() / "python.zip";
    ASSERT_EQ(RunCommand("python3 -c 'import zipfile,sys\n"
                         "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_STORED) as z:\n"
                         "  z.writestr(\"hello.txt\", b\"hello\")\n"
                         "  z.writestr(\"sub/bytes.bin\", bytes(range(256)) * 40)\n"
                         "  z.writestr(\"empty\", b\"\")' '" +
                         path.string() + "'"),
              0);

    std::ifstream in(path, std::ios::binary);
    ZipFile zip;
    zip.Read(in);
    // The same 10240 bytes as the script writes, with each byte value occurring 40 times, zero
    // included.
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 256; ++c)
            bytes += static_cast<char>(c);
    const std::map<std::string, std::string> expected{{"hello.txt", "hello"}, {"sub/bytes.bin", bytes}, {"empty", ""}};
    EXPECT_EQ(zip.datas, expected);
    ASSERT_EQ(zip.directories.size(), 3u);
    EXPECT_EQ(zip.directories[1].fileName, "sub/bytes.bin");
    EXPECT_EQ(zip.directories[1].crc32, ZlibCrc(bytes));
}

TEST_F(ZipFileTest, TruncatedArchiveFailsClearlyAtEveryLength)
{
    ZipFile zip = MakeZip({{"a.txt", "hello"}, {"bb.bin", "world!!"}});
    const std::string bytes = Written(zip);
    // Stops one byte short of the full archive, where the last field of the end record is
    // incomplete.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        std::istringstream in(bytes.substr(0, cut));
        ZipFile back;
        // Fewer than 4 bytes hold no signature, which Read logs as an archive without data. From 4
        // bytes on the first signature is valid, so the rest must be reported as missing.
        if (cut < 4)
        {
            EXPECT_NO_THROW(back.Read(in)) << cut;
            EXPECT_TRUE(back.datas.empty());
            continue;
        }
        try
        {
            back.Read(in);
            ADD_FAILURE() << "no error at length " << cut;
        }
        catch (const CException& e)
        {
            EXPECT_TRUE(std::string(e.what()).starts_with("incorrect file format, zip file of " + std::to_string(cut) +
                                                          " bytes ends inside "))
                << e.what();
        }
        // Contents are loaded in the last pass, after the end record has been read, so a cut
        // archive delivers none.
        EXPECT_TRUE(back.datas.empty()) << cut;
    }
}

TEST_F(ZipFileTest, LyingFieldsFailWithTheirError)
{
    // a.txt: local header at 0, content at 35; bb.bin at 40; central headers at 83 and 134; end record at 186.
    ZipFile zip = MakeZip({{"a.txt", "hello"}, {"bb.bin", "world!!"}});
    const std::string valid = Written(zip);
    ASSERT_EQ(valid.size(), 208u);
    // Start of the first central header. Constants such as this and the next can be used in the
    // lambdas without a capture. The CRC is at c + 16, the sizes at c + 20 and c + 24, the three
    // lengths from c + 28 and the local offset at c + 42.
    const size_t c = 83;
    // Start of the end record: disk numbers at e + 4 and e + 6, entry counts at e + 8 and e + 10.
    const size_t e = 186;

    struct Case
    {
        const char* what;
        // Changes a copy of the valid archive.
        std::function<void(std::string&)> damage;
        std::string error; // start of the message
    };
    // In the first case the local file would take 30 + 5 + 0xFFFFFF00 = 4294967075 bytes. The
    // exact number in the message shows that the sum did not wrap at 32 bits. One byte too many,
    // in the second case, moves the walk off the next signature.
    const std::vector<Case> cases{
        {"local size past the end", [](std::string& b) { Put32(b, 18, 0xFFFFFF00); },
         "incorrect file format, zip file of 208 bytes ends inside the local file of 4294967075 bytes at offset 0"},
        {"local size one too large", [](std::string& b) { Put32(b, 18, 6); },
         "incorrect file format, signature of end dir central in zip file is "},
        {"local name length past the end", [](std::string& b) { Put16(b, 26, 0xFFFF); },
         "incorrect file format, zip file of 208 bytes ends inside the local file of"},
        {"local extra field",
         [](std::string& b) {
             Put16(b, 28, 4);
             // The inserted bytes move the content to 39, but the walk steps over the name and 5
             // bytes and stops at 40. It takes "ello" for the next signature.
             b.insert(35, std::string("\x01\x00\x00\x00", 4));
         },
         "incorrect file format, signature of end dir central in zip file is " + std::to_string(Get32("ello", 0))},
        {"central compressed size", [](std::string& b) { Put32(b, c + 20, 4); }, "incorrect local header always "},
        {"central name length past the end", [](std::string& b) { Put16(b, c + 28, 0xFFFF); },
         "incorrect file format, zip file of 208 bytes ends inside the central directory header at offset 83"},
        {"central extra length past the end", [](std::string& b) { Put16(b, c + 30, 0xFFFF); },
         "incorrect file format, zip file of 208 bytes ends inside the central directory header at offset 83"},
        {"central comment length past the end", [](std::string& b) { Put16(b, c + 32, 200); },
         "incorrect file format, zip file of 208 bytes ends inside the central directory header at offset 83"},
        {"local header offset past the end", [](std::string& b) { Put32(b, c + 42, 0xFFFFFF00); },
         "incorrect file format, zip file of 208 bytes ends inside the local header of a.txt at offset 4294967040"},
        {"local header offset inside a header", [](std::string& b) { Put32(b, c + 42, 1); },
         "incorrect file format, signature of local header in zip file is "},
        {"central signature", [](std::string& b) { Put32(b, c, 0); },
         "incorrect file format, signature of end dir central in zip file is 0"},
        {"end record signature", [](std::string& b) { Put32(b, e, 0x12345678); },
         "incorrect file format, signature of end dir central in zip file is 305419896"},
        {"second disk", [](std::string& b) { Put16(b, e + 4, 1); },
         "We dont support more than one disk, this disk id is 1the central dir records start on disk 0"},
        {"directory on another disk", [](std::string& b) { Put16(b, e + 6, 3); },
         "We dont support more than one disk, this disk id is 0the central dir records start on disk 3"},
        {"entry counts differ", [](std::string& b) { Put16(b, e + 8, 1); },
         "We dont support more than one disk, this disk id is ("},
        {"huge entry count",
         [](std::string& b) {
             // Both counts must agree to pass the disk check. The third header read then meets the
             // end record's signature, 0x06054b50.
             Put16(b, e + 8, 0xFFFF);
             Put16(b, e + 10, 0xFFFF);
         },
         "incorrect file format, signature of dir central in zip file is 101010256"},
        {"entry count too small",
         [](std::string& b) {
             // The counts agree again, but the walk has found two headers, so accepting 1 would
             // lose bb.bin.
             Put16(b, e + 8, 1);
             Put16(b, e + 10, 1);
         },
         "incorrect file format, the end of central directory lists 1 entries but the central directory holds 2"},
        {"content changed", [](std::string& b) { b[36] ^= 0x20; }, "incorrect file format, the CRC-32 of a.txt is "},
        {"CRC changed in both headers",
         [](std::string& b) {
             // With equal values in both headers the field comparison passes, which leaves the CRC
             // of the content to reveal the change.
             Put32(b, 14, 1234);
             Put32(b, c + 16, 1234);
         },
         "incorrect file format, the CRC-32 of a.txt is 907060870 but its header says 1234"},
        {"deflated entry",
         [](std::string& b) {
             // The method is at 8 in the local header and at 10 in the central one. Both change,
             // so that the mismatch error does not come first.
             Put16(b, 8, 8);
             Put16(b, c + 10, 8);
         },
         "incorrect file format, the file a.txt is compressed with method 8, only stored files can be read"},
        {"uncompressed size changed in both",
         [](std::string& b) {
             // Again both headers, so that the check for stored files is reached.
             Put32(b, 22, 9);
             Put32(b, c + 24, 9);
         },
         "incorrect file format, the stored file a.txt has a compressed size of 5 and an uncompressed size of 9"},
    };
    for (const Case& test : cases)
    {
        std::string damaged = valid;
        test.damage(damaged);
        // Otherwise a message left by an earlier case could satisfy Logged.
        m_collector.lines.clear();
        try
        {
            ReadBack(damaged);
            ADD_FAILURE() << test.what << ": no error";
        }
        catch (const CException& error)
        {
            const std::string text = error.what();
            EXPECT_TRUE(text.starts_with(test.error)) << test.what << ": " << text;
            // Logged first, with the same text (the exception adds where it was raised).
            const std::string message = text.substr(0, text.rfind('('));
            EXPECT_TRUE(Logged("common", "error", message)) << test.what;
        }
    }
}

TEST_F(ZipFileTest, MismatchedLocalHeaderIsReportedFieldByField)
{
    ZipFile zip = MakeZip({{"a.txt", "hello"}});
    std::string bytes = Written(zip);
    // The central directory starts after 30 + 5 + 5 = 40 bytes. The local size stays 5, so the
    // walk still succeeds and the difference shows up in the comparison as "5[4]".
    Put32(bytes, 35 + 5 + 20, 4); // central compressed size
    try
    {
        ReadBack(bytes);
        FAIL() << "no error";
    }
    catch (const CException& error)
    {
        // The local value comes first and the directory's follows in brackets. The text is
        // compared in full, so a change to the message has to be made here as well.
        const std::string expected = "incorrect local header always 907060870[907060870]\n" + std::string(284, ' ') +
                                     "crc32, compressedsize, uncompressed, compressmethod, filename \n"
                                     "907060870[907060870]\n5[4]\n5[5]\n0[0]\na.txt[a.txt]\n(";
        EXPECT_TRUE(std::string(error.what()).starts_with(expected)) << error.what();
    }
}

TEST_F(ZipFileTest, WrongDirectoryOffsetOrSizeIsLoggedAndIgnored)
{
    ZipFile zip = MakeZip({{"a.txt", "hello"}});
    std::string bytes = Written(zip);
    const size_t end = bytes.size() - 22;
    // The directory size is at 12 in the end record and its offset at 16. Read finds the directory
    // by walking, so the contents still come back whole.
    Put32(bytes, end + 12, 999);
    Put32(bytes, end + 16, 0xFFFFFFF0);
    ZipFile back = ReadBack(bytes);
    EXPECT_EQ(back.datas, zip.datas);
    EXPECT_TRUE(Logged("common", "error",
                       "the position of the central directory computed by parsing the file and the one using the end "
                       "central dir are different"));
}

TEST_F(ZipFileTest, EntryListedTwiceKeepsBothEntriesAndTheFirstContent)
{
    ZipFile zip = MakeZip({{"a.txt", "one"}, {"b.txt", "two"}});
    std::string bytes = Written(zip);
    // A local file takes 30 + 5 + 3 = 38 bytes here, so this turns the second "b.txt" into
    // "a.txt". The length stays the same and no offset moves.
    bytes[38 + 30] = 'a';              // name of the second local header
    // The central directory starts at 76 and its first header takes 51 bytes. This name must
    // change too, or the two headers would disagree.
    bytes[2 * 38 + 46 + 5 + 46] = 'a'; // name of the second central header
    ZipFile back = ReadBack(bytes);
    ASSERT_EQ(back.directories.size(), 2u);
    EXPECT_EQ(back.directories[1].fileName, "a.txt");
    EXPECT_EQ(back.datas, (std::map<std::string, std::string>{{"a.txt", "one"}}));
}

TEST_F(ZipFileTest, WriteRefusesAnInconsistentDirectoryAndWritesNothing)
{
    ZipFile zip = MakeZip({{"a", "x"}});
    // The bad entry comes after a good one, so the empty output below shows that Write checks the
    // whole directory before its first byte.
    zip.directories.push_back(ZipDirectoryEntry{});
    zip.directories.back().fileName = "missing";
    std::stringstream out;
    try
    {
        zip.Write(out);
        FAIL() << "no error";
    }
    catch (const CException& error)
    {
        EXPECT_TRUE(
            std::string(error.what()).starts_with("ZipFile is corrupted, a directory entry does not exist in datas("));
    }
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(Logged("common", "error", "ZipFile is corrupted, a directory entry does not exist in datas"));

    ZipFile tooLong = MakeZip({{"a", "x"}});
    // One byte more than the 16-bit length field can express.
    tooLong.directories[0].extraField.assign(0x10000, 'e');
    EXPECT_THROW(tooLong.Write(out), CException);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(ZipFileTest, WriteToFileReplacesTheFileOnlyWhenTheWriteSucceeds)
{
    const fs::path path = Folder() / "bundle.zip";
    {
        std::ofstream old(path, std::ios::binary);
        old << "previous";
    }

    ZipFile broken = MakeZip({{"a", "x"}});
    // Renames the entry but not the content, so Write throws and WriteToFile has to turn that into
    // false.
    broken.directories[0].fileName = "missing";
    EXPECT_FALSE(broken.WriteToFile(path.string()));
    EXPECT_EQ(ReadFile(path), "previous");

    // The target is a folder: the rename fails.
    ZipFile zip = MakeZip({{"a", "x"}});
    const fs::path folderTarget = Folder() / "taken";
    fs::create_directory(folderTarget);
    // The folder is not empty, so a rename over it cannot succeed, and its content shows
    // afterwards that it was left alone.
    fs::create_directory(folderTarget / "inside");
    EXPECT_FALSE(zip.WriteToFile(folderTarget.string()));
    EXPECT_TRUE(fs::is_directory(folderTarget / "inside"));
    EXPECT_FALSE(zip.WriteToFile((Folder() / "no such folder" / "x.zip").string()));

    // Nothing but the old file and the folder is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);

    ASSERT_TRUE(zip.WriteToFile(path.string()));
    // The time was fixed when the entry was added, so writing the archive again gives identical
    // bytes.
    EXPECT_EQ(ReadFile(path), Written(zip));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);
}

} // namespace

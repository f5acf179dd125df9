#pragma once

// Helpers of the firmware package and updater tests: zip archives built by hand (so that
// hostile ones can be made too), a private temporary base folder, and a log capture.

#include "CLog.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace FwTest
{

struct ZipEntry
{
    std::string name;
    std::string content;
    bool deflate = false;
    uint32_t externalAttributes = 0;
};

inline void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::string Deflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip archive of the entries, in order, stored or deflated.
inline std::string BuildZip(const std::vector<ZipEntry>& entries)
{
    std::string archive;
    std::string directory;
    for (const ZipEntry& e : entries)
    {
        const std::string body = e.deflate ? Deflate(e.content) : e.content;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint16_t method = e.deflate ? 8 : 0;
        Put32(archive, 0x04034b50);
        Put16(archive, 20);
        Put16(archive, 0);
        Put16(archive, method);
        Put32(archive, 0); // time and date
        Put32(archive, crc);
        Put32(archive, static_cast<uint32_t>(body.size()));
        Put32(archive, static_cast<uint32_t>(e.content.size()));
        Put16(archive, static_cast<uint32_t>(e.name.size()));
        Put16(archive, 0);
        archive += e.name;
        archive += body;

        Put32(directory, 0x02014b50);
        Put16(directory, 0x0314); // made on Unix
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(body.size()));
        Put32(directory, static_cast<uint32_t>(e.content.size()));
        Put16(directory, static_cast<uint32_t>(e.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, e.externalAttributes);
        Put32(directory, offset);
        directory += e.name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline size_t CountEntries(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// A private folder that the unpacker's temporary folders go into ($XDG_RUNTIME_DIR), and a
// place for the test's own files beside it.
class TempBase : public ::testing::Test
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fwtest-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        runtime = root / "runtime";
        work = root / "work";
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(work);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime = previous != nullptr;
        if (hadRuntime)
            previousRuntime = previous;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    void TearDown() override
    {
        if (hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Writes a package built from entries and gives its path.
    std::string Package(const std::vector<ZipEntry>& entries, const std::string& name = "package.zip")
    {
        const std::filesystem::path path = work / name;
        WriteFile(path, BuildZip(entries));
        return path.string();
    }

    std::filesystem::path root;
    std::filesystem::path runtime;
    std::filesystem::path work;
    bool hadRuntime = false;
    std::string previousRuntime;
};

// Collects the log lines of the given categories, from debug level up, while alive.
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(std::vector<std::string> categories)
    {
        CLog* log = CLog::GetInstance();
        for (const std::string& category : categories)
            log->SetCategoryLevel(category, CLog::Debug);
        log->SetConsoleLoggingForTesting(true);
        log->SetColoursForTesting(false);
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog* log = CLog::GetInstance();
        log->SetOutput(nullptr);
        log->SetConsoleLoggingForTesting(false);
    }
    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    size_t CountContaining(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace FwTest

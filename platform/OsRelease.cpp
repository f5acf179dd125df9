/*
 * Finds the system's version by reading the text of an os-release file and turning its VERSION_ID
 * into three numbers. GetOsVersion returns the test's version if one is set, and otherwise hands
 * each file in turn to ParseOsRelease until one yields a version. The lock covers the test's
 * version alone, not the file reads.
 */
#include "platform/OsRelease.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Tarvel::Platform
{

namespace
{

std::mutex& FakeMutex()
{
    // Made on first use, so it also works during another file's static initialization.
    static std::mutex mutex;
    return mutex;
}

std::optional<OsVersion>& Fake()
{
    static std::optional<OsVersion> fake;
    return fake;
}

std::string Unquote(std::string value)
{
    while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool ReadFile(const char* path, OsVersion& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    return ParseOsRelease(content.str(), out);
}

} // namespace

bool ParseOsRelease(const std::string& content, OsVersion& out)
{
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line))
    {
        static constexpr std::string_view kKey = "VERSION_ID=";
        if (line.compare(0, kKey.size(), kKey) != 0)
            continue;
        const std::string value = Unquote(line.substr(kKey.size()));
        // "22.04" gives 22, 4, 0: from_chars stops at the dot, the loop steps over it, and the
        // second number reaches the end. A fourth part is ignored.
        uint32_t parts[3] = {0, 0, 0};
        const char* pos = value.data();
        const char* end = value.data() + value.size();
        for (int i = 0; i < 3; ++i)
        {
            const auto result = std::from_chars(pos, end, parts[i]);
            if (result.ec != std::errc())
            {
                // A first part that is no number, or overflows, fails the parse; a later one ends
                // it and stays 0, as "12.x" gives 12, 0, 0.
                if (i == 0)
                    return false;
                break;
            }
            pos = result.ptr;
            if (pos == end || *pos != '.')
                break;
            ++pos;
        }
        out = OsVersion{parts[0], parts[1], parts[2]};
        return true;
    }
    return false;
}

bool GetOsVersion(OsVersion& out)
{
    {
        std::lock_guard<std::mutex> lock(FakeMutex());
        if (Fake())
        {
            out = *Fake();
            return true;
        }
    }
    // The second file is also tried when the first opens but has no usable VERSION_ID.
    return ReadFile("/etc/os-release", out) || ReadFile("/usr/lib/os-release", out);
}

void SetOsVersionForTesting(std::optional<OsVersion> version)
{
    std::lock_guard<std::mutex> lock(FakeMutex());
    Fake() = version;
}

} // namespace Tarvel::Platform

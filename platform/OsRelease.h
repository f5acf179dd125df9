#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The running system's version, standing in for the Windows version test: Linux
// distributions name theirs in os-release's VERSION_ID ("12", "22.04", "3.19.1").
// Its first three numbers play the parts of major, minor and service-pack version.
namespace Tarvel::Platform
{

inline constexpr const char* kPlatformName = "linux";

// Threads: any; the test's stand-in is guarded by a lock.
struct OsVersion
{
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t servicePack = 0;
};

// VERSION_ID of an os-release text (quoted or not); false when it is absent or does not
// begin with a number. Missing parts count as 0.
bool ParseOsRelease(const std::string& content, OsVersion& out);

// This system's version: the fake when one is set, else /etc/os-release, else
// /usr/lib/os-release; false when none gives one.
bool GetOsVersion(OsVersion& out);

// Tests set the version the system pretends to run; nullopt restores the real files.
void SetOsVersionForTesting(std::optional<OsVersion> version);

} // namespace Tarvel::Platform

/*
 * Checks, mostly by tables, how version texts become comparable numbers, how platform limits are
 * held against a system version, how an uninstaller is chosen and how the resources address is
 * joined. Versions are packed into 64 bits with the first part on top, so plain integer comparison
 * orders them.
 */
#include "ProductDescription.h"
#include "UpdateManager.h"
#include "VersionNumber.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Tarvel::UpdateManager;

// Each part must stay below 65536 or it would spill into its neighbour. Version(1, 3, 0, 0) is
// 0x0001000300000000.
constexpr uint64_t Version(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return a << 48 | b << 32 | c << 16 | d;
}

TEST(VersionToNumber, ReadsUpToFourSixteenBitParts)
{
    // Zero stands for a text that is no version: a single part, an empty part, trailing characters
    // or a part above 65535. A fifth part is ignored, and -1 wraps to 65535.
    const struct
    {
        const char* text;
        uint64_t number;
    } cases[] = {
        {"1.3.1.1122", Version(1, 3, 1, 1122)},
        {"1.3", Version(1, 3, 0, 0)},
        {"1.3.1.1122.7", Version(1, 3, 1, 1122)},
        {"+2.0", Version(2, 0, 0, 0)},
        {"-1.0", Version(65535, 0, 0, 0)},
        {"65535.0", Version(65535, 0, 0, 0)},
        {"1..3", 0},
        {"70000.1", 0},
        {"1", 0},
        {"", 0},
        {"not_installed", 0},
        {"abc", 0},
        {"1.2a", 0},
        {"1.3.", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionToNumber(c.text), c.number) << c.text;
    EXPECT_GT(VersionToNumber("1.3.1.1122"), VersionToNumber("1.3.1.1121"));
    EXPECT_LT(VersionToNumber("1.3.1.1122"), VersionToNumber("1.3.2"));
    EXPECT_LT(VersionToNumber("2.1"), VersionToNumber("2.1.0.1"));
    // Parts compare as numbers, not as text: 10 is greater than 1.
    EXPECT_LT(VersionToNumber("2.1.0.1"), VersionToNumber("2.10"));
}

TEST(PlatformLimits, MinimumAndMaximumAgainstTheSystemVersion)
{
    // An empty limit sets no bound, while an unreadable or overflowing one refuses the system. A
    // maximum compares only the parts it names: "10.0" accepts 10.0.9 but not 10.1.0.
    const struct
    {
        const char* minimum;
        const char* maximum;
        Tarvel::Platform::OsVersion system;
        bool compatible;
    } cases[] = {
        {"", "", {12, 0, 0}, true},       {"12", "", {12, 0, 0}, true},   {"12.1", "", {12, 0, 0}, false},
        {"11.5.3", "", {12, 0, 0}, true}, {"x.1", "", {12, 0, 0}, false}, {"99999999999", "", {12, 0, 0}, false},
        {"", "6", {6, 3, 0}, true},                                       // a maximum of 6 accepts every 6.x
        {"", "6", {7, 0, 0}, false},      {"", "10.0", {10, 0, 9}, true}, // every 10.0 release
        {"", "10.0", {10, 1, 0}, false},  {"", "6.1.1", {6, 1, 1}, true}, // up to service pack 1
        {"", "6.1.1", {6, 1, 2}, false},  {"", "6.x", {6, 0, 0}, false},  {"13", "14", {12, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        ProductDescription description;
        description.platformMinVersion = c.minimum;
        description.platformMaxVersion = c.maximum;
        EXPECT_EQ(description.IsPlatformCompatible(c.system), c.compatible)
            << "min '" << c.minimum << "' max '" << c.maximum << "' system " << c.system.major << "." << c.system.minor
            << "." << c.system.servicePack;
    }
}

TEST(PlatformLimits, TheFakeSystemVersionIsUsedByDefault)
{
    ProductDescription description;
    description.platformMinVersion = "12.4";
    Tarvel::Platform::SetOsVersionForTesting(Tarvel::Platform::OsVersion{12, 4, 0});
    EXPECT_TRUE(description.IsPlatformCompatible());
    // The same description is asked again, so the answer has to follow the current system version
    // and not an earlier result.
    Tarvel::Platform::SetOsVersionForTesting(Tarvel::Platform::OsVersion{12, 3, 0});
    EXPECT_FALSE(description.IsPlatformCompatible());
    // The fake holds for the whole process; without this reset, later tests would run as 12.3.
    Tarvel::Platform::SetOsVersionForTesting(std::nullopt);
}

TEST(UninstallerSearch, FirstExistingCandidateOfAnAcceptedInstall)
{
    UpdateTest::TempFolder folder;
    UpdateTest::WriteFile(folder / "uninstall", "");
    // A version equal to the minimum is accepted and 1.5 against 2.0 is not. "not_installed" finds
    // nothing even though the file exists.
    const struct
    {
        const char* local;
        const char* minimum;
        bool withPaths;
        bool found;
    } cases[] = {
        {"1.0", "", true, true},     {"2.0", "2.0", true, true},
        {"1.5", "2.0", true, false}, {"not_installed", "", true, false},
        {"1.0", "", false, false},
    };
    for (const auto& c : cases)
    {
        ProductInfo info;
        info.localVersion = c.local;
        info.uninstallerMinVersion = c.minimum;
        if (c.withPaths)
            info.uninstallerPaths = {(folder / "absent").string(), (folder / "uninstall").string()};
        // Stale values from an earlier search: FindUninstaller must overwrite both, also when it
        // finds nothing.
        info.uninstallerFound = true;
        info.uninstallerIndex = 7;
        info.FindUninstaller();
        EXPECT_EQ(info.uninstallerFound, c.found) << c.local << " " << c.minimum;
        // Index 1 is the second path, as "absent" at index 0 does not exist. A failed search gives
        // 0, not the old 7.
        EXPECT_EQ(info.uninstallerIndex, c.found ? 1u : 0u) << c.local << " " << c.minimum;
    }
}

TEST(ResourcesUrl, JoinsIdsAndLeavesOutAnEmptyPlatform)
{
    // An empty platform drops its whole segment, so no double slash is left before "latest".
    EXPECT_EQ(BuildResourcesUrl("https://s", "soft", {"A", "B"}, "", "latest"),
              "https://s/api/resources/soft/A;B/latest");
    EXPECT_EQ(BuildResourcesUrl("https://s", "soft", {"A", "B"}, "windows", "latest"),
              "https://s/api/resources/soft/A;B/windows/latest");
}

} // namespace

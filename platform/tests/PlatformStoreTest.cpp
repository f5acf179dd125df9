#include "platform/OsRelease.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{

using namespace Tarvel::Platform;

TEST(OsRelease, VersionIdGivesMajorMinorAndServicePack)
{
    const struct
    {
        const char* content;
        bool read;
        OsVersion version;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", true, {12, 0, 0}},
        {"VERSION_ID=22.04\n", true, {22, 4, 0}},
        {"VERSION_ID='3.19.1'\r\n", true, {3, 19, 1}},
        {"VERSION_ID=\"1.2.3.4\"\n", true, {1, 2, 3}},
        {"VERSION_ID=rolling\n", false, {}},
        {"NAME=Arch\n", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases)
    {
        OsVersion version{9, 9, 9};
        EXPECT_EQ(ParseOsRelease(c.content, version), c.read) << c.content;
        if (c.read)
        {
            EXPECT_EQ(version.major, c.version.major) << c.content;
            EXPECT_EQ(version.minor, c.version.minor) << c.content;
            EXPECT_EQ(version.servicePack, c.version.servicePack) << c.content;
        }
    }
    SetOsVersionForTesting(OsVersion{6, 1, 1});
    OsVersion faked;
    ASSERT_TRUE(GetOsVersion(faked));
    EXPECT_EQ(faked.minor, 1u);
    SetOsVersionForTesting(std::nullopt);
}

TEST(RegistryStore, RootsReadTheirFiles)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "user.json") << R"({"Software\\Maker\\App\\Path": "/user/app", "Number": 3})";
    std::ofstream(folder / "machine.json") << R"({"SOFTWARE\\maker\\app\\path": "/machine/app", "Only\\Here": "/m"})";
    const RegistryStoreLocations locations{(folder / "user.json").string(), (folder / "machine.json").string()};

    std::string value;
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::CurrentUser, "software\\MAKER\\app", "PATH", value, locations));
    EXPECT_EQ(value, "/user/app");
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::LocalMachine, "Software\\Maker\\App", "Path", value, locations));
    EXPECT_EQ(value, "/machine/app");
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::ClassesRoot, "Only", "Here", value, locations));
    EXPECT_EQ(value, "/m");
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "Only", "Here", value, locations));
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "", "Number", value, locations)); // not a text
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "x", "y", value, RegistryStoreLocations{}));
    std::filesystem::remove_all(folder);
}

} // namespace

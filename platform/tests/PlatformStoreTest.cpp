/*
 * Checks the reading of os-release text and of the JSON files that stand in for a registry. The
 * registry tests write their files into a fresh temporary folder and pass the paths in explicitly,
 * so the machine's own files play no part. The last one reads on a second thread, so that a read
 * that blocks becomes a reported failure instead of a hung run.
 */
#include "platform/OsRelease.h"
#include "platform/DriverRegistry.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::Platform;

TEST(OsRelease, VersionIdGivesMajorMinorAndServicePack)
{
    // Parts that are missing count as 0 and a fourth is dropped; "22.04" gives minor 4. A version
    // without numbers is not read at all.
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
        // Starts at 9.9.9 so that a part the parser leaves unset shows: "12" has to bring the
        // minor back to 0.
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
    // Takes the faked version away again, so that it does not reach a later test.
    SetOsVersionForTesting(std::nullopt);
}

TEST(RegistryStore, RootsReadTheirFiles)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "registry-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so the folder's name can be taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    // In a raw string both backslashes reach the file, where JSON reads them as one. Each entry's
    // name is the key's path and the value's name joined by a backslash.
    std::ofstream(folder / "user.json") << R"({"Software\\Maker\\App\\Path": "/user/app", "Number": 3})";
    std::ofstream(folder / "machine.json") << R"({"SOFTWARE\\maker\\app\\path": "/machine/app", "Only\\Here": "/m"})";
    const RegistryStoreLocations locations{(folder / "user.json").string(), (folder / "machine.json").string()};

    std::string value;
    // The case differs from the file's on purpose: keys and value names match whatever their case.
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::CurrentUser, "software\\MAKER\\app", "PATH", value, locations));
    EXPECT_EQ(value, "/user/app");
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::LocalMachine, "Software\\Maker\\App", "Path", value, locations));
    EXPECT_EQ(value, "/machine/app");
    // The user file has no such entry, so ClassesRoot has to go on to the machine file;
    // CurrentUser, asked for the same below, must not.
    EXPECT_TRUE(ReadRegistryString(RegistryRoot::ClassesRoot, "Only", "Here", value, locations));
    EXPECT_EQ(value, "/m");
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "Only", "Here", value, locations));
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "", "Number", value, locations)); // not a text
    EXPECT_FALSE(ReadRegistryString(RegistryRoot::CurrentUser, "x", "y", value, RegistryStoreLocations{}));
    std::filesystem::remove_all(folder);
}

// A registry that is a FIFO without a writer (an open that waits for one) or a link to a device
// (/dev/zero would give bytes for ever) is no registry: the next source answers, and nothing waits.
TEST(RegistryStore, SpecialFilesAreNoRegistry)
{
    using namespace std::chrono_literals;
    std::string pattern = (std::filesystem::temp_directory_path() / "registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string fifo = (folder / "fifo.json").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", folder / "device.json");
    // Both entries exist only here, so finding them proves that the special user file was passed
    // over.
    std::ofstream(folder / "machine.json") << R"({"A\\B": "/machine/b", "CLSID\\{x}\\InprocServer32": "/lib/x.so"})";
    for (const char* user : {"fifo.json", "device.json"})
    {
        SCOPED_TRACE(user);
        const std::string userFile = (folder / user).string();
        // launch::async forces a real thread; a deferred call would run inside get, and wait_for
        // could never time out on it.
        auto read = std::async(std::launch::async, [&] {
            std::string value;
            const bool machine =
                ReadRegistryString(RegistryRoot::ClassesRoot, "A", "B", value,
                                   RegistryStoreLocations{userFile, (folder / "machine.json").string()});
            DriverRegistryLocations locations;
            locations.userRegistryFile = userFile;
            locations.machineRegistryFile = (folder / "machine.json").string();
            // A failed read comes back as an empty string, so the comparison below catches it.
            return std::pair{machine ? value : std::string(), ResolveDriverLibraryPath("{x}", locations)};
        });
        if (read.wait_for(60s) != std::future_status::ready)
        {
            // Not a fatal failure: the test has to go on and free the blocked thread, since the
            // future's destructor would wait for it.
            ADD_FAILURE() << "the read waits on the FIFO";
            // A writer that comes and goes lets each waiting open through.
            while (read.wait_for(100ms) != std::future_status::ready)
                if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                    ::close(writer);
        }
        const auto [value, library] = read.get();
        EXPECT_EQ(value, "/machine/b");
        EXPECT_EQ(library, "/lib/x.so");
    }
    std::filesystem::remove_all(folder);
}

} // namespace

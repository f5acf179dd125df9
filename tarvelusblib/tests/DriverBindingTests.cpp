/*
 * Checks how the driver library is found and bound, from the choice of a path to the calls made
 * through its function table. The binding tests load small prepared libraries and follow a refusal
 * or a missing entry point up to the status that callers of TUSBAudioInterface get. The registry
 * tests build a folder tree of their own and add one source after another to it, so the order of
 * their steps is the order of precedence being tested. The last test joins both halves through the
 * process environment, which it has to clean up.
 */
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"
#include "platform/DriverRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <dlfcn.h>
#include <unistd.h>

using namespace Tarvel::USB;
namespace fs = std::filesystem;

TEST(DriverBinding, MissingLibraryWrongVersionAndMissingEntryPoint)
{
    TUsbAudioApiDll api;
    EXPECT_EQ(api.LoadByPath("/nonexistent/libtusbaudio.so"), TUsbAudioApiDll::kFileNotFound);
    EXPECT_FALSE(api.IsLoaded());

    // A relative path is never loaded, even when it names a file in the current folder.
    const fs::path cwd = fs::current_path();
    // From inside that folder the bare file name does exist, so the refusal below can only come
    // from the path being relative. The current folder belongs to the whole process and is put
    // back right after.
    fs::current_path(fs::path(QC_TUSB_FAKE_INCOMPLETE).parent_path());
    EXPECT_EQ(api.LoadByPath(fs::path(QC_TUSB_FAKE_INCOMPLETE).filename().string()), TUsbAudioApiDll::kFileNotFound);
    fs::current_path(cwd);

    EXPECT_EQ(api.LoadByPath(QC_TUSB_FAKE_OLDVERSION), 0xEE000060u);
    EXPECT_FALSE(api.IsLoaded());
    EXPECT_EQ(api.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0xEE000030u) << "a refused library is unloaded";
    // Its code stays mapped all the same: what the version check set going in it (a thread, a
    // client it never frees) lives on for the rest of the process.
    void* still = dlopen(QC_TUSB_FAKE_OLDVERSION, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing and gives a handle only for a library that is still resident. That
    // handle holds a reference of its own, which dlclose gives back.
    EXPECT_NE(still, nullptr) << "the driver library was unmapped";
    if (still != nullptr)
        dlclose(still);

    // A missing entry point does not stop the load; it shows only when that function is called.
    // The same binding object can load again after a refusal.
    ASSERT_EQ(api.LoadByPath(QC_TUSB_FAKE_INCOMPLETE), 0u) << api.GetLastError();
    EXPECT_TRUE(api.IsLoaded());
    // The major version is in the upper 16 bits and the minor in the lower, so 5.8 is 0x00050008.
    EXPECT_EQ(api.GetApiVersion(), (5u << 16) | 8u);
    EXPECT_EQ(api.GetDeviceCount(), 1u);
    EXPECT_EQ(api.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0u);
    TUsbAudioHandle handle = 0;
    const uint32_t code = api.Call(&TUsbAudioApiFunctions::OpenDeviceByIndex, 0u, &handle);
    EXPECT_EQ(code, 0xEE000030u);
    EXPECT_EQ(DriverCodeToDeviceStatus(code), DeviceStatus::NotSupported);
    EXPECT_EQ(api.StatusCodeString(code), "TSTATUS_NOT_SUPPORTED");

    // Everything above the binding reports the missing entry point as NotSupported.
    DeviceRecord record;
    record.identifier.uid = "u";
    TUSBAudioInterface audio(&record);
    InterfaceContext context;
    context.driverApi = &api;
    EXPECT_EQ(audio.Open(context), DeviceStatus::NotSupported);
    std::vector<std::string> clocks;
    // The calls after the failed Open give NotSupported as well, and no separate error for an
    // interface that is not open.
    EXPECT_EQ(audio.GetClockSources(0, 40, clocks), DeviceStatus::NotSupported);
    uint32_t rate = 0;
    EXPECT_EQ(audio.GetCurrentSampleRate(0, 40, rate, 10), DeviceStatus::NotSupported);

    api.Unload();
    EXPECT_EQ(api.GetApiVersion(), 0u);
    EXPECT_EQ(api.StatusCodeString(0), "");
}

TEST(DriverBinding, TableWithoutVersionCheckIsRefused)
{
    TUsbAudioApiDll api;
    // A table built this way has no functions set. Without the version check the binding refuses
    // it with the same code it gives for a missing entry point.
    EXPECT_EQ(api.LoadFromTable(TUsbAudioApiFunctions{}), 0xEE000030u);
    EXPECT_FALSE(api.IsLoaded());
}

// Gives each test a folder of its own to stand for the user's registry, the machine's registry and
// the program folder, so the result does not depend on what is installed on the computer.
class DriverRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qc_registry_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "user");
        fs::create_directories(root / "etc");
        fs::create_directories(root / "bin");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    Tarvel::Platform::DriverRegistryLocations Locations()
    {
        Tarvel::Platform::DriverRegistryLocations where;
        where.userRegistryFile = (root / "user/registry.json").string();
        where.machineRegistryFile = (root / "etc/registry.json").string();
        where.programFolder = (root / "bin").string();
        return where;
    }

    fs::path root;
};

// The sources are added from the weakest to the strongest and the earlier files stay in place, so
// each step shows that the new one wins over those before it.
TEST_F(DriverRegistryTest, SourcesInOrder)
{
    const std::string id = "{2C1F9A4E-77B0-4E34-9D4B-0A1E5C3B7D21}";
    using Tarvel::Platform::ResolveDriverLibraryPath;

    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), "") << "nothing registered, no simulator";

    Write(root / "bin/libtusbaudio_sim.so", "");
    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), (root / "bin/libtusbaudio_sim.so").string());

    // In JSON a doubled backslash stands for one, so the key read back has single backslashes
    // around the class id.
    Write(root / "etc/registry.json", R"({"CLSID\\)" + id + R"(\\InprocServer32": "/opt/machine/lib.so"})");
    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), "/opt/machine/lib.so");

    // The user's registry comes first; keys match without regard to case; relative
    // values and broken files are skipped.
    Write(root / "user/registry.json",
          R"({"clsid\\{2c1f9a4e-77b0-4e34-9d4b-0a1e5c3b7d21}\\inprocserver32": "/home/u/lib.so"})");
    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), "/home/u/lib.so");
    Write(root / "user/registry.json", R"({"CLSID\\)" + id + R"(\\InprocServer32": "lib.so"})");
    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), "/opt/machine/lib.so");
    Write(root / "user/registry.json", "{ not json");
    EXPECT_EQ(ResolveDriverLibraryPath(id, Locations()), "/opt/machine/lib.so");
    // The machine's registry still has its entry, but for another class id, so the search goes on
    // to the simulator.
    EXPECT_EQ(ResolveDriverLibraryPath("{OTHER}", Locations()), (root / "bin/libtusbaudio_sim.so").string());

    // The environment override wins when it is absolute.
    auto where = Locations();
    where.environmentOverride = "relative/lib.so";
    // A relative override is skipped like a relative registry value, and the search continues with
    // the next source.
    EXPECT_EQ(ResolveDriverLibraryPath(id, where), "/opt/machine/lib.so");
    where.environmentOverride = "/env/lib.so";
    EXPECT_EQ(ResolveDriverLibraryPath(id, where), "/env/lib.so");
}

TEST_F(DriverRegistryTest, TheUsbDriverIsChosenOnlyWithAUnitOfTheMakerOnTheBus)
{
    using Tarvel::Platform::ChooseDriverLibrary;
    const std::string usb = (root / "bin/libtusbaudio_usb.so").string();
    const std::string simulated = (root / "bin/libtusbaudio_sim.so").string();
    auto where = Locations();
    where.usbDevicesFolder = (root / "sys").string();
    // The tree copies the layout of the system's USB device folder: one folder for each device,
    // with its vendor id in a text file.
    fs::create_directories(root / "sys/1-1");
    fs::create_directories(root / "sys/usb1");
    Write(root / "sys/usb1/idVendor", "1d6b\n"); // the root hub

    Write(root / "bin/libtusbaudio_usb.so", "");
    // With no simulator installed, the USB driver is chosen even though no unit is present.
    EXPECT_EQ(ChooseDriverLibrary("{ID}", where).path, usb) << "the only driver installed";
    Write(root / "bin/libtusbaudio_sim.so", "");
    const auto noUnit = ChooseDriverLibrary("{ID}", where);
    EXPECT_EQ(noUnit.path, simulated);
    EXPECT_NE(noUnit.reason.find("no unit is on the USB bus"), std::string::npos);

    // The vendor id is the only thing that changes, and it turns the choice from the simulator to
    // the USB driver. The file ends in a newline, which must not spoil the comparison.
    Write(root / "sys/1-1/idVendor", "1d5a\n");
    const auto unit = ChooseDriverLibrary("{ID}", where);
    EXPECT_EQ(unit.path, usb);
    EXPECT_NE(unit.reason.find("a unit is on the USB bus"), std::string::npos);

    // What is configured still comes first, and says where it was configured.
    Write(root / "user/registry.json", R"({"CLSID\\{ID}\\InprocServer32": "/home/u/lib.so"})");
    const auto configured = ChooseDriverLibrary("{ID}", where);
    EXPECT_EQ(configured.path, "/home/u/lib.so");
    EXPECT_NE(configured.reason.find("registry.json"), std::string::npos);
}

TEST_F(DriverRegistryTest, BindingLoadsByClassIdThroughTheEnvironment)
{
    ASSERT_EQ(setenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable, QC_TUSB_FAKE_INCOMPLETE, 1), 0);
    TUsbAudioApiDll api;
    EXPECT_EQ(api.LoadByClassId("{ANY}"), 0u);
    // The last argument makes setenv replace the value set above.
    ASSERT_EQ(setenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable, "/nonexistent/lib.so", 1), 0);
    // An absolute override that names a missing file is an error and not a reason to try the next
    // source.
    EXPECT_EQ(api.LoadByClassId("{ANY}"), TUsbAudioApiDll::kFileNotFound);
    // The variable would otherwise stay set for tests that run later in the same process.
    unsetenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable);
}

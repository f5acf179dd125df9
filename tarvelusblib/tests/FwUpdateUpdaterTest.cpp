#include "FwUpdateFakes.h"
#include "FwUpdateTestSupport.h"

#include "FwUpdate/TarvelUpdater.h"
#include "managers/DeviceManagerFactory.h"

using namespace Tarvel::FwUpdate;
using namespace FwTest;

namespace
{

constexpr int32_t kPid = 0x0218;

const std::string TwoImages = R"({"version_number":"3.0","images":[
    {"image_num":1,"file_name":"app.bin","kind":"FW"},
    {"image_num":0,"file_name":"os.bin","kind":"OS"}]})";

class FirmwareUpdater : public TempBase
{
public:
    void SetUp() override
    {
        TempBase::SetUp();
        device = FwDeviceId(kPid, "USB\\VID_1D5A&PID_0218\\S1");
        manager.devices = {device};
        manager.scripts = {FakeManager::GoodTransfer()};
        updater.SetProgression(&progression);
        updater.SetSleepFunction(sleep);
        updater.SetSleepInhibitor(std::make_unique<FakeInhibitor>(awake));
        updater.SetManagerFactory(
            [this](const Tarvel::USB::DeviceManagerConfig& config) -> std::unique_ptr<Tarvel::USB::IDeviceManager> {
                configs.push_back(config);
                if (factoryThrows)
                    throw std::runtime_error("no driver");
                if (!factoryManager)
                    return nullptr;
                return std::move(factoryManager);
            });
        package = Package({{"info.json", TwoImages, true},
                           {"os.bin", std::string(3000, 'o'), true},
                           {"app.bin", std::string(2000, 'a')}});
    }

    UpdateResult Run() { return updater.UpdateFirmware(device, package, &manager); }

    void ExpectCleanedUp()
    {
        EXPECT_EQ(CountEntries(runtime), 0u) << "unpacked files left behind";
        EXPECT_FALSE(awake->held) << "the computer is still kept awake";
        EXPECT_GE(awake->release.load(), 1);
        EXPECT_EQ(updater.GetStatusText(), "");
    }

    UniqueDeviceIdentifier device;
    FakeManager manager;
    Progression progression;
    CountingSleep sleep;
    std::shared_ptr<FakeInhibitor::Counts> awake = std::make_shared<FakeInhibitor::Counts>();
    std::vector<Tarvel::USB::DeviceManagerConfig> configs;
    std::unique_ptr<FakeManager> factoryManager;
    bool factoryThrows = false;
    TarvelUpdater updater;
    std::string package;
};

struct ProgressTrace : ProgressListener
{
    std::vector<std::pair<uint64_t, float>> overall;
    void OnProgress(int32_t, uint64_t index, const ProgressEntry&, uint64_t, float, float value) override
    {
        overall.emplace_back(index, value);
    }
};

} // namespace

TEST_F(FirmwareUpdater, PackageImagesGoInOrderWithOneUpdater)
{
    LogCapture log({"usb", "usb.update"});
    ProgressTrace trace;
    progression.AddListener(&trace);
    const UpdateResult result = Run();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "Success");

    // os.bin (number 0) first, app.bin last; only the first is selected for DFU.
    ASSERT_EQ(manager.dfu->loaded.size(), 2u);
    EXPECT_EQ(manager.dfu->loaded[0].substr(manager.dfu->loaded[0].size() - 6), "os.bin");
    EXPECT_EQ(manager.dfu->loaded[1].substr(manager.dfu->loaded[1].size() - 7), "app.bin");
    EXPECT_EQ(manager.CountCalls("select"), 1u);
    EXPECT_EQ(manager.CountCalls("download 0 0"), 1u);
    EXPECT_EQ(manager.CountCalls("download 1 1"), 1u);
    EXPECT_EQ(log.CountContaining("Setup updater of type 1"), 1u);

    // Weights: os 3000 bytes -> 3, app 2000 bytes of kind FW -> 2 x 2000.
    EXPECT_EQ(progression.GetEntryCount(), 2u);
    EXPECT_EQ(progression.GetTotalWeight(), 3u + 4000u);
    ASSERT_FALSE(trace.overall.empty());
    float previous = 0.0f;
    for (const auto& [index, value] : trace.overall)
    {
        EXPECT_GE(value, previous - 1e-6f) << "overall progress goes back at entry " << index;
        previous = value;
    }
    EXPECT_FLOAT_EQ(trace.overall.back().second, 1.0f);
    EXPECT_EQ(trace.overall.back().first, 1u);
    EXPECT_EQ(progression.GetStatus(), UpdateStatus::Done);
    EXPECT_GE(awake->keepAwake.load(), 1);
    ExpectCleanedUp();
    progression.RemoveListener(&trace);
}

TEST_F(FirmwareUpdater, DeviceBackUnderANewIdentityGetsANewUpdater)
{
    LogCapture log({"usb"});
    const UniqueDeviceIdentifier renamed = FwDeviceId(kPid, "USB\\VID_1D5A&PID_0218\\S1-NEW");
    manager.resolve = [&](UniqueDeviceIdentifier& identifier) {
        // The device re-enumerates after its first image.
        if (manager.CountCalls("download") == 0)
            return false;
        const bool changed = identifier.uid != renamed.uid;
        identifier = renamed;
        return changed;
    };
    std::vector<int32_t> cleanups;
    updater.customCleanup = [&](UpdaterContext&, int32_t method, const FirmwareImage&) {
        cleanups.push_back(method);
        return UpdateResult{true, "CustomCleanup OK."};
    };
    const UpdateResult result = Run();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(cleanups, (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(log.CountContaining("Setup updater of type 1"), 2u);
    // The second image goes to the device as it is now, not as it was.
    EXPECT_EQ(manager.calls.back(), "end 1");
    EXPECT_EQ(manager.CountCalls("interface " + renamed.uid), 1u);
    EXPECT_EQ(updater.GetDevice().uid, renamed.uid);
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, DeviceAwayBetweenImagesIsWaitedFor)
{
    // After its first image the unit re-enumerates: listed again 200 ms later.
    int awayPolls = 0;
    manager.onEndDfu = [&](bool release) {
        if (!release)
            manager.present = false;
    };
    sleep.hook = [&](std::chrono::milliseconds) {
        if (!manager.present && ++awayPolls == 8)
            manager.present = true;
    };
    updater.SetSleepFunction(sleep);
    UpdateResult result = Run();
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(manager.CountCalls("download"), 2u);
    ExpectCleanedUp();

    // One that never comes back is given up after ten seconds.
    manager.calls.clear();
    manager.present = true;
    sleep.hook = nullptr;
    updater.SetSleepFunction(sleep);
    *sleep.total = 0;
    package = Package({{"info.json", TwoImages}, {"os.bin", "o"}, {"app.bin", "a"}}, "again.zip");
    result = Run();
    EXPECT_EQ(result.message, "Failed to enter DFU mode for device " + device.ToString());
    EXPECT_EQ(manager.CountCalls("download"), 1u);
    EXPECT_GE(*sleep.total, 10000);
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, ImagesWithoutUpdaterFail)
{
    LogCapture log({"usb"});
    package =
        Package({{"info.json", R"({"images":[{"image_num":4,"file_name":"a.bin","method":"bulk"}]})"}, {"a.bin", "x"}},
                "bulk.zip");
    const UpdateResult result = Run();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Failed to initialize an updater for image 5 (a.bin)");
    EXPECT_EQ(log.CountContaining("Cannot create updater: Unknown Updater type to construct."), 1u);
    EXPECT_EQ(manager.CountCalls("download"), 0u);
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, RetriesAndTheirBudget)
{
    LogCapture log({"usb"});
    manager.startStatus = DeviceStatus::DeviceBusy;
    updater.retryOnFailure = true;
    UpdateResult result = Run();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Failed to start firmware download for device " + device.ToString());
    EXPECT_EQ(manager.CountCalls("download"), 7u) << "retryCount 5 allows 7 attempts";
    // A failed attempt ends the procedure and gives the device up, so each retry selects it.
    EXPECT_EQ(manager.CountCalls("select"), 7u);
    EXPECT_EQ(manager.CountCalls("end 1"), 7u);
    for (int left = 6; left >= 0; --left)
        EXPECT_EQ(log.CountContaining("Number of attempts remaining: " + std::to_string(left)), 1u) << left;
    EXPECT_EQ(*sleep.total, 7 * 500);
    ExpectCleanedUp();

    // A device that is gone after its failure is not tried again.
    manager.calls.clear();
    manager.onEndDfu = [&](bool) { manager.present = false; };
    package = Package({{"info.json", TwoImages}, {"os.bin", "o"}, {"app.bin", "a"}}, "again.zip");
    result = Run();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(manager.CountCalls("download"), 1u);
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, IgnoredErrorsStillFailTheUpdate)
{
    // The first image fails, the second is installed all the same; the update has failed.
    manager.scripts = {{{DfuState::Failed, 0, 0, 0}}, FakeManager::GoodTransfer()};
    updater.ignoreErrors = true;
    const UpdateResult result = Run();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "DFU Status is OK. The device may have been disconected.");
    EXPECT_EQ(manager.CountCalls("download"), 2u);
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, ManagersMadeForTheUpdate)
{
    struct Case
    {
        int32_t pid;
        std::string classId;
        int32_t kind;
    };
    for (const Case& c : std::vector<Case>{{kPid, "{CLASS}", 4}, {0xAF70, "{CLASS}", 3}, {kPid, "", 0}})
    {
        SCOPED_TRACE(c.kind);
        configs.clear();
        device.pid = c.pid;
        updater.driverClassId = c.classId;
        auto made = std::make_unique<FakeManager>();
        made->devices = {FwDeviceId(0x1111, "other"), FwDeviceId(c.pid, "found", "S9")};
        made->scripts = {FakeManager::GoodTransfer()};
        FakeManager* seen = made.get();
        factoryManager = std::move(made);
        package = Package({{"info.json", R"({"images":[{"file_name":"a.bin"}]})"}, {"a.bin", "x"}},
                          "p" + std::to_string(c.kind) + ".zip");
        const UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
        EXPECT_TRUE(result.success) << result.message;
        ASSERT_EQ(configs.size(), 1u);
        EXPECT_EQ(configs[0].kind, c.kind);
        EXPECT_EQ(configs[0].classId, c.classId);
        EXPECT_TRUE(configs[0].hotplug);
        ASSERT_NE(configs[0].products, nullptr);
        (void)seen; // destroyed with the update
        EXPECT_EQ(updater.GetDevice().uid, "found");
        ExpectCleanedUp();
    }

    // No device of the product: the manager goes, and so do the files.
    device.pid = kPid;
    factoryManager = std::make_unique<FakeManager>();
    package = Package({{"info.json", R"({"images":[{"file_name":"a.bin"}]})"}, {"a.bin", "x"}}, "none.zip");
    UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
    EXPECT_EQ(result.message, "Error. The device manager hasn't been created or the device hasn't been found.");
    ExpectCleanedUp();

    // A manager that cannot be made is reported to the caller, after the clean-up.
    factoryThrows = true;
    package = Package({{"info.json", R"({"images":[{"file_name":"a.bin"}]})"}, {"a.bin", "x"}}, "throw.zip");
    try
    {
        updater.UpdateFirmware(device, package, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "no driver");
    }
    ExpectCleanedUp();
}

TEST_F(FirmwareUpdater, FindDevicePicksTheFirstOfTheProduct)
{
    FakeManager two;
    two.devices = {FwDeviceId(kPid, "b", "S2"), FwDeviceId(kPid, "a", "S1"), FwDeviceId(0x0406, "c", "S0")};
    UniqueDeviceIdentifier found;
    ASSERT_TRUE(TarvelUpdater::FindDevice(two, kPid, found));
    EXPECT_EQ(found.serial, "S1") << "ordered by serial";
    EXPECT_FALSE(TarvelUpdater::FindDevice(two, 0x0601, found));
    EXPECT_EQ(found.pid, -1);
    FakeManager none;
    EXPECT_FALSE(TarvelUpdater::FindDevice(none, kPid, found));
}

TEST_F(FirmwareUpdater, RejectedPackagesAndUncheckedOnes)
{
    const std::string missing = (work / "missing.zip").string();
    EXPECT_EQ(updater.UpdateFirmware(device, missing, &manager).message, "Firmware file not found: " + missing);
    EXPECT_EQ(CountEntries(runtime), 0u);

    // A package that did not come through the loader is never flashed.
    FirmwarePackage handMade;
    handMade.folder = work;
    FirmwareImage image;
    image.fileName = "image.bin";
    image.method = UpdateMethod::Dfu;
    handMade.images.push_back(image);
    WriteFile(work / "image.bin", "x");
    EXPECT_FALSE(updater.InstallImages(device, handMade, &manager).success);
    EXPECT_TRUE(manager.calls.empty());
    EXPECT_TRUE(std::filesystem::exists(work / "image.bin")) << "a folder the package does not own stays";
}

TEST_F(FirmwareUpdater, ImageFiles)
{
    const std::string image = (work / "single.bin").string();
    WriteFile(image, "image");
    manager.startStatus = DeviceStatus::DeviceBusy;
    updater.retryOnFailure = true;
    updater.retryCount = 1;
    UpdateResult result = updater.UpdateFromImageFile(device, image, &manager);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(manager.CountCalls("download"), 3u);
    EXPECT_EQ(manager.CountCalls("select"), 3u) << "every attempt of the first file selects the device";
    EXPECT_EQ(*sleep.total, 0) << "no pause between attempts";

    manager.startStatus = DeviceStatus::Success;
    result = updater.UpdateFromImageFile(device, image, &manager);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Success");

    result = updater.UpdateFromImageFile(device, image, nullptr);
    EXPECT_EQ(result.message, "Undefined DeviceManager");
}

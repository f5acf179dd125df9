#include "FwUpdateFakes.h"
#include "FwUpdateTestSupport.h"

#include "FwUpdate/DFUUpdater.h"

using namespace Tarvel::FwUpdate;
using namespace FwTest;

namespace
{

struct ProgressRecorder : ProgressListener
{
    std::vector<std::pair<int32_t, float>> calls;
    void OnProgress(int32_t status, uint64_t, const ProgressEntry&, uint64_t, float progress, float) override
    {
        calls.emplace_back(status, progress);
    }
    std::vector<float> Installing() const
    {
        std::vector<float> values;
        for (const auto& [status, progress] : calls)
        {
            if (status == static_cast<int32_t>(UpdateStatus::Installing))
                values.push_back(progress);
        }
        return values;
    }
};

class DfuUpdater : public TempBase
{
public:
    void SetUp() override
    {
        TempBase::SetUp();
        image = (work / "image.bin").string();
        WriteFile(image, "firmware image");
        device = FwDeviceId(0x0218, "USB\\VID_1D5A&PID_0218\\S1");
        progression.AddEntry({"image.bin", 100, 0.0f, 0.0f, 1.0f});
        progression.SetCurrentEntry(0);
        progression.AddListener(&recorder);
        manager.scripts.push_back(FakeManager::GoodTransfer());
    }

    DfuUpdateParameters Parameters(uint64_t index = 0, uint64_t count = 1, bool last = true)
    {
        DfuUpdateParameters p;
        p.manager = &manager;
        p.device = device;
        p.file = image;
        p.index = index;
        p.count = count;
        p.last = last;
        p.enterDfuMode = true;
        return p;
    }

    std::string image;
    UniqueDeviceIdentifier device;
    Progression progression;
    ProgressRecorder recorder;
    FakeManager manager;
    CountingSleep sleep;
    DFUUpdater updater{0x0218, &progression, sleep};
};

} // namespace

TEST_F(DfuUpdater, SingleImageFromZeroToOne)
{
    EXPECT_EQ(updater.State(), 255) << "no progress query yet";
    const UpdateResult result = updater.Update(Parameters());
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Firmware download successful for device " + device.ToString());
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"select " + device.uid, "interface " + device.uid, "download 0 1", "end 1"}));
    EXPECT_EQ(manager.dfu->loaded, std::vector<std::string>{image});
    EXPECT_EQ(recorder.Installing(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(progression.GetStatus(), UpdateStatus::Done);
    EXPECT_EQ(updater.ProgressText(), "Update progress: 100%");
    EXPECT_EQ(updater.State(), 0);
    // The first record is read before the first wait.
    EXPECT_EQ(*sleep.total, 25 * static_cast<int64_t>(FakeManager::GoodTransfer().size() - 1));
}

TEST_F(DfuUpdater, EachImageCoversItsSliceAndNeverPassesTheWhole)
{
    // Image 1 of 0, 1, 2.
    EXPECT_TRUE(updater.Update(Parameters(1, 3, false)).success);
    const std::vector<float> middle = recorder.Installing();
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_FLOAT_EQ(middle.front(), 1.0f / 3);
    EXPECT_FLOAT_EQ(middle.back(), 2.0f / 3);
    EXPECT_EQ(manager.calls.back(), "end 0") << "not the last image: the device is kept";

    // Packages may number their images from 1: the last one must still end at the whole.
    recorder.calls.clear();
    progression.SetStatus(UpdateStatus::Unknown, 0.0f);
    EXPECT_TRUE(updater.Update(Parameters(2, 2, true)).success);
    for (float value : recorder.Installing())
        EXPECT_LE(value, 1.0f);
    EXPECT_LE(progression.ComputeProgress(), 1.0f);
}

TEST_F(DfuUpdater, FailuresEndWithTheirMessage)
{
    const std::string deviceText = device.ToString();
    struct Case
    {
        const char* what;
        std::function<void(DfuUpdater&, DfuUpdateParameters&)> arrange;
        std::string message;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"missing file",
         [](DfuUpdater& t, DfuUpdateParameters& p) { p.file = (t.work / "none.bin").string(); },
         "FW file " + (work / "none.bin").string() + " not found.",
         {}},
        {"cannot select",
         [](DfuUpdater& t, DfuUpdateParameters&) { t.manager.selectStatus = DeviceStatus::InvalidDevice; },
         "Failed to enter DFU mode for device " + deviceText,
         {"select " + device.uid, "end 1"}},
        {"no interface",
         [](DfuUpdater& t, DfuUpdateParameters&) { t.manager.dfu.reset(); },
         "Failed to enter DFU mode for device " + deviceText,
         {"select " + device.uid, "interface " + device.uid, "end 1"}},
        {"image not loaded",
         [](DfuUpdater& t, DfuUpdateParameters&) { t.manager.dfu->loadStatus = DeviceStatus::IoError; },
         "Failed to load firmware file '" + image + "' into memory.",
         {"select " + device.uid, "interface " + device.uid, "end 1"}},
        {"failed before the last image: the device is given up too",
         [](DfuUpdater& t, DfuUpdateParameters& p) {
             p.last = false;
             t.manager.scripts = {{{DfuState::Failed, 0, 0, 0x0A}}};
         },
         Tarvel::USB::DfuStatusText(0x0A),
         {"select " + device.uid, "interface " + device.uid, "download 0 0", "end 1"}},
        {"cannot start",
         [](DfuUpdater& t, DfuUpdateParameters&) { t.manager.startStatus = DeviceStatus::DeviceBusy; },
         "Failed to start firmware download for device " + deviceText,
         {"select " + device.uid, "interface " + device.uid, "download 0 1", "end 1"}},
        {"query fails",
         [](DfuUpdater& t, DfuUpdateParameters&) {
             t.manager.scripts = {
                 {{DfuState::InProgress, 10, 100}, {DfuState::InProgress, 0, 0, 0, DeviceStatus::OperationAborted}}};
         },
         "Firmware download failed for device " + deviceText +
             ". Reason: " + Tarvel::USB::DeviceStatusText(DeviceStatus::OperationAborted),
         {"select " + device.uid, "interface " + device.uid, "download 0 1", "end 1"}},
        {"failed, status OK",
         [](DfuUpdater& t, DfuUpdateParameters&) {
             t.manager.scripts = {{{DfuState::Failed, 0, 0, 0}}};
         },
         "DFU Status is OK. The device may have been disconected.",
         {"select " + device.uid, "interface " + device.uid, "download 0 1", "end 1"}},
        {"failed with a status",
         [](DfuUpdater& t, DfuUpdateParameters&) {
             t.manager.scripts = {{{DfuState::Failed, 0, 0, 0x0A}}};
         },
         Tarvel::USB::DfuStatusText(0x0A),
         {"select " + device.uid, "interface " + device.uid, "download 0 1", "end 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager.dfu = std::make_shared<FakeDfuInterface>(&manager.record);
        manager.calls.clear();
        manager.scripts = {FakeManager::GoodTransfer()};
        manager.selectStatus = DeviceStatus::Success;
        manager.startStatus = DeviceStatus::Success;
        DfuUpdateParameters p = Parameters();
        c.arrange(*this, p);
        const UpdateResult result = updater.Update(p);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(manager.calls, c.calls);
    }
}

TEST_F(DfuUpdater, InterfaceGoneBeforeTheLoadStartsNothing)
{
    // The unit goes away during the start delay: nothing may be started with a stale image.
    CountingSleep vanish;
    vanish.hook = [this](std::chrono::milliseconds d) {
        if (d >= std::chrono::seconds(1))
            manager.dfu.reset();
    };
    DFUUpdater delayed(0x0218, &progression, vanish);
    DfuUpdateParameters p = Parameters();
    p.startDelay = 2;
    const UpdateResult result = delayed.Update(p);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Failed to load firmware file '" + image + "' into memory.");
    EXPECT_EQ(manager.CountCalls("download"), 0u);
    EXPECT_EQ(*vanish.total, 2000);
}

TEST_F(DfuUpdater, AUnitThatStopsMovingIsAbandonedAndReleased)
{
    const struct
    {
        ProgressStep stuck;
        const char* log;
    } cases[] = {
        {{DfuState::Busy, 0, 0}, "blocked in \"Busy\" during more than 30 seconds. FW Update is aborted."},
        {{DfuState::EnteringDfuMode, 0, 0}, "blocked in \"Entering Dfu Mode\" during more than 30 seconds."},
        // Mid-transfer: the state stays the same and so does the byte count.
        {{DfuState::InProgress, 50, 100}, "blocked in \"In Progress\" during more than 30 seconds."},
        {{DfuState::EnteringAppMode, 100, 100, 0, DeviceStatus::Success, 1}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Tarvel::USB::DfuStateName(c.stuck.state));
        LogCapture log({"usb"});
        manager.calls.clear();
        manager.scripts = {{{DfuState::Initializing, 0, 0}, c.stuck}};
        *sleep.total = 0;
        const UpdateResult result = updater.Update(Parameters());
        ASSERT_FALSE(manager.calls.empty());
        EXPECT_EQ(manager.calls.back(), "end 1") << "the procedure ends and the device is free for a retry";
        if (c.log == nullptr)
        {
            EXPECT_TRUE(result.success) << "leaving for the application is the end of a good transfer";
            continue;
        }
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "FW Update failed. Please reboot your device and retry.");
        // One poll in Initializing, then 1 201 in the stuck state: the first counts as a move.
        EXPECT_EQ(*sleep.total, 25 * (1 + 1201));
        EXPECT_EQ(log.CountContaining(c.log), 1u);
    }
}

TEST_F(DfuUpdater, MovingTransfersRunPastTheStuckLimitButNotPastTheWholeLimit)
{
    // Bytes that keep coming never look stuck, however long the transfer takes within its
    // limit; a total of 0 leaves the progress alone.
    std::vector<ProgressStep> slow;
    for (uint32_t k = 0; k < 3000; ++k)
        slow.push_back({DfuState::InProgress, k, 0});
    slow.push_back({DfuState::InProgress, 30, 100});
    slow.push_back({DfuState::EnteringAppMode, 100, 100});
    manager.scripts = {slow};
    DfuUpdateParameters p = Parameters();
    p.enterDfuMode = false;
    UpdateResult result = updater.Update(p);
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(recorder.Installing(), std::vector<float>{0.3f});
    EXPECT_EQ(manager.CountCalls("select"), 0u) << "not selected again";
    EXPECT_GT(*sleep.total, 30000);

    // A unit that trickles for ever is stopped once the image at the slowest allowed rate
    // and the fixed allowance have passed: 40 KiB take 10 s at 4 KiB/s.
    WriteFile(image, std::string(40960, 'x'));
    EXPECT_EQ(DFUUpdater::TransferLimit(40960), std::chrono::milliseconds(130000));
    std::vector<ProgressStep> trickle;
    for (uint32_t k = 0; k < 6000; ++k)
        trickle.push_back({DfuState::InProgress, 10 + k % 2, 100});
    manager.scripts = {trickle};
    manager.calls.clear();
    *sleep.total = 0;
    LogCapture log({"usb"});
    result = updater.Update(p);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "FW Update failed. Please reboot your device and retry.");
    EXPECT_EQ(*sleep.total, 130000);
    EXPECT_EQ(manager.calls.back(), "end 1");
    EXPECT_EQ(log.CountContaining("took more than 130 seconds. FW Update is aborted."), 1u);
}

TEST_F(DfuUpdater, UploadIsSavedOrFails)
{
    DfuUpdateParameters p = Parameters();
    p.download = false;
    EXPECT_EQ(updater.Update(p).message, "Firmware upload successful for device " + device.ToString());
    EXPECT_EQ(manager.dfu->saved, std::vector<std::string>{image});

    manager.dfu->saveStatus = DeviceStatus::IoError;
    EXPECT_EQ(updater.Update(p).message, "Failed to save uploaded firmware to file '" + image + "'");

    EXPECT_THROW(CreateUpdater(UpdateMethod::Bulk, 1, &progression), std::runtime_error);
    try
    {
        CreateUpdater(UpdateMethod::RkUpdate, 1, &progression);
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Unknown Updater type to construct.");
    }
}

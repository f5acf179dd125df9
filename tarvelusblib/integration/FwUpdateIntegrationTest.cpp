// Firmware updates through the driver device manager over the simulated driver: the unit
// leaves the bus for the transfer and comes back with the revision of the image it was given.
#include "FwUpdateTestSupport.h"

#include "FwUpdate/TarvelUpdater.h"
#include "platform/DriverRegistry.h"
#include "platform/SleepInhibitor.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Tarvel::FwUpdate;
using namespace std::chrono_literals;

namespace
{

// This serial is also written into the scenario below. The two must agree, or the lookup in
// Revision() and the scripted DFU faults find no unit.
constexpr const char* kFwUpdateIntegrationSerial = "QL4X240117";
constexpr int32_t kPid = 0xAF70;

const char* const FwUpdateIntegrationScenario = R"({
    "dfu": {"init_ms": 10, "enter_ms": 20, "bytes_per_ms": 64, "leave_ms": 30},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"}]
})";

// An image the simulated unit takes its revision from.
std::string FwUpdateIntegrationImage(uint16_t revision, size_t size)
{
    // The size must be at least 6, because bytes 4 and 5 are written without a check. The
    // four-character tag replaces four characters, so the length stays as asked.
    std::string image(size, '\x5A');
    image.replace(0, 4, "QCFW");
    // Low byte first: revision 0x0150 is stored as 0x50 at offset 4 and 0x01 at offset 5.
    image[4] = static_cast<char>(revision & 0xFF);
    image[5] = static_cast<char>(revision >> 8);
    return image;
}

// An owning copy of a simulator log entry, so it stays valid when the log is reset or the read
// buffer is used again.
struct LoggedCall
{
    std::string call;
    uint16_t wValue;
    uint32_t length;
    std::string data;
};

// Returns the logged calls of that name in log order. The log is not cleared here, so the counts
// run from the last qcsim_reset, which is in SetUp or at the top of a test's loop.
std::vector<LoggedCall> Calls(const std::string& name)
{
    std::vector<LoggedCall> out;
    const uint32_t count = qcsim_log_count();
    std::vector<uint8_t> data(512);
    for (uint32_t i = 0; i < count; ++i)
    {
        qcsim_log_entry entry{};
        // An entry that cannot be read is skipped. Its status is tested first, so the name is
        // compared only after a successful read.
        if (qcsim_log_get(i, &entry, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK || name != entry.call)
            continue;
        // The buffer is shared by all entries and holds 512 bytes, so a longer payload is cut: a
        // data_size of 700 yields the first 512 bytes.
        out.push_back({entry.call, entry.w_value, entry.length,
                       std::string(data.begin(), data.begin() + std::min<uint32_t>(entry.data_size, 512))});
    }
    return out;
}

// Keeps just the last argument of each notice, the overall progress. The lock is there because
// notices may arrive on a thread other than the one that reads the list.
struct OverallTrace : ProgressListener
{
    std::mutex mutex;
    std::vector<float> overall;
    void OnProgress(int32_t, uint64_t, const ProgressEntry&, uint64_t, float, float value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        overall.push_back(value);
    }
};

// Reports success without doing anything, so an update in a test never depends on the machine's
// own sleep control.
class NoInhibitor : public Tarvel::Platform::SleepInhibitor
{
public:
    NoInhibitor()
        : SleepInhibitor("/nonexistent")
    {
    }
    bool KeepAwake() override { return true; }
    void Release() override {}
};

class FwUpdateOverDriver : public FwTest::TempBase
{
public:
    void SetUp() override
    {
        TempBase::SetUp();
        ::setenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable, QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(FwUpdateIntegrationScenario), QCSIM_OK) << qcsim_last_error();
        updater.driverClassId = "{8C5B4A1E-5E53-4B6C-9F2A-1D5A0000AF70}";
        updater.SetProgression(&progression);
        updater.SetSleepInhibitor(std::make_unique<NoInhibitor>());
        // Only the vendor and product ids are filled in here, so the updater has to find the unit
        // by these and not by its serial.
        device.vid = 0x1D5A;
        device.pid = kPid;
        package = Package({{"info.json", R"({"version_number": "2.0.0", "productid": "0xAF70", "images": [
                                {"image_num": 1, "file_name": "fw/app.bin", "kind": "FW"},
                                {"image_num": 0, "file_name": "boot.bin", "kind": "OS"}]})",
                            true},
                           {"boot.bin", FwUpdateIntegrationImage(0x0150, 3000), true},
                           {"fw/app.bin", FwUpdateIntegrationImage(0x0200, 6000)}});
    }

    void TearDown() override
    {
        // A fault scripted by one test would otherwise still be set in the simulator when the next
        // one starts.
        qcsim_clear_faults();
        ::unsetenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable);
        TempBase::TearDown();
    }

    // The lookup uses EXPECT because ASSERT cannot be used in a function that returns a value. If
    // it fails, info stays zeroed and the result is 0, which equals no revision these tests look
    // for.
    uint16_t Revision()
    {
        qcsim_device_info info{};
        EXPECT_EQ(qcsim_device_find(kFwUpdateIntegrationSerial, &info), QCSIM_OK);
        return info.revision;
    }

    // The updater holds a pointer to this object, so it is declared first and destroyed after the
    // updater.
    Progression progression;
    TarvelUpdater updater;
    Tarvel::USB::UniqueDeviceIdentifier device;
    // Its info.json lists image 1 ahead of image 0, so writing boot.bin first proves that the
    // order comes from image_num. The images carry revisions 0x0150 and 0x0200, so the unit's
    // final revision tells which one was written last.
    std::string package;
};

} // namespace

TEST_F(FwUpdateOverDriver, TwoImagesInOrderFromZeroToOneHundred)
{
    OverallTrace trace;
    progression.AddListener(&trace);
    std::atomic<bool> running{true};
    std::vector<float> polled; // what the message thread would show
    // Polls on its own thread because UpdateFirmware blocks until the update is over. The vector
    // needs no lock: it is read only after join().
    std::thread reader([&] {
        while (running)
        {
            polled.push_back(progression.ComputeProgress());
            std::this_thread::sleep_for(5ms);
        }
    });
    const UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
    running = false;
    reader.join();
    // The listener is a local and the progression a member that outlives it, so it must be removed
    // before the test returns. The assertions wait until after join(), since a failed ASSERT
    // returns at once and destroying a running std::thread ends the process.
    progression.RemoveListener(&trace);

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "Success");
    // Success comes as the unit leaves for its application; it is back shortly after.
    for (int i = 0; i < 200 && Revision() != 0x0200; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Revision(), 0x0200) << "the unit runs the last image";

    // On the wire: each image loaded and then written, boot.bin first; only the last one
    // sends the unit back to its application.
    const std::vector<LoggedCall> loads = Calls("LoadFirmwareImageFromFile");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[0].data.find("boot.bin"), std::string::npos) << loads[0].data;
    EXPECT_NE(loads[1].data.find("app.bin"), std::string::npos) << loads[1].data;
    const std::vector<LoggedCall> starts = Calls("StartDfuDownload");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].wValue, 0);
    EXPECT_EQ(starts[0].length, 0x10u);
    EXPECT_EQ(starts[1].wValue, 1);
    EXPECT_EQ(starts[1].length, 0x20u);

    {
        std::lock_guard<std::mutex> lock(trace.mutex);
        ASSERT_FALSE(trace.overall.empty());
        EXPECT_GE(trace.overall.front(), 0.0f);
        // Progress may not fall, apart from float rounding: 0.5 followed by 0.4999995 passes, 0.5
        // followed by 0.499 does not.
        for (size_t i = 1; i < trace.overall.size(); ++i)
            EXPECT_GE(trace.overall[i], trace.overall[i - 1] - 1e-6f) << i;
        EXPECT_FLOAT_EQ(trace.overall.back(), 1.0f);
    }
    // Polling may also give 2.0, the one value accepted outside 0 to 1. The listener's trace
    // cannot contain it, because it may not fall and has to end at 1.
    for (float value : polled)
        EXPECT_TRUE((value >= 0.0f && value <= 1.0f) || value == 2.0f) << value;
    EXPECT_FLOAT_EQ(progression.ComputeProgress(), 1.0f);
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u) << "unpacked files left behind";
}

// The replaced sleep converts to microseconds before dividing, so a 50 ms wait becomes 500 us,
// where dividing whole milliseconds would give 0. The test's own loops below still sleep in real
// time.
TEST_F(FwUpdateOverDriver, UnitStuckInAnyStateIsAbandonedAndAPlainRetryWorks)
{
    // Waits run 100 times faster: the 30 s without progress take about a third of a second.
    updater.SetSleepFunction(
        [](std::chrono::milliseconds d) { std::this_thread::sleep_for(std::chrono::microseconds(d) / 100); });
    const struct
    {
        uint32_t state;
        const char* name;
    } cases[] = {{1, "Initializing"}, {2, "Entering Dfu Mode"}, {3, "In Progress"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case ends with the unit on 0x0200 and three starts in the log. The reset
        // brings back 0x0120 and an empty log.
        ASSERT_EQ(qcsim_reset(FwUpdateIntegrationScenario), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(qcsim_script_dfu(kFwUpdateIntegrationSerial, QCSIM_DFU_STUCK, c.state), QCSIM_OK);
        FwTest::LogCapture log({"usb"});
        const auto start = std::chrono::steady_clock::now();
        UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "FW Update failed. Please reboot your device and retry.");
        // Measured in real time: far below 30 s, which shows that the stall is timed through the
        // replaced sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(log.CountContaining(std::string("The device is blocked in \"") + c.name +
                                      "\" during more than 30 seconds."),
                  1u);
        EXPECT_EQ(Calls("StartDfuDownload").size(), 1u) << "no further image after the first failed";
        EXPECT_EQ(Calls("EndDfuProc").size(), 1u) << "the procedure is ended";
        EXPECT_EQ(FwTest::CountEntries(runtime), 0u);

        // The unit comes back by itself with its old firmware; nobody replugs it.
        qcsim_device_info info{};
        for (int i = 0; i < 500 && !(qcsim_device_find(kFwUpdateIntegrationSerial, &info) == QCSIM_OK && info.plugged);
             ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(info.plugged, 1);
        EXPECT_EQ(Revision(), 0x0120);
        // Neither the updater nor the script is reset before the retry, so the fault must have
        // held up one procedure only and the updater must carry nothing over from the failure.
        result = updater.UpdateFirmware(device, package, nullptr);
        EXPECT_TRUE(result.success) << result.message;
        // One start from the stuck attempt and two from the retry, one for each image.
        EXPECT_EQ(Calls("StartDfuDownload").size(), 3u);
        for (int i = 0; i < 200 && Revision() != 0x0200; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(Revision(), 0x0200);
    }
}

TEST_F(FwUpdateOverDriver, UnitUnpluggedDuringTheTransfer)
{
    ASSERT_EQ(qcsim_script_dfu(kFwUpdateIntegrationSerial, QCSIM_DFU_UNPLUG, 0), QCSIM_OK);
    const UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
    EXPECT_FALSE(result.success);
    const std::string expected = "Firmware download failed for device ";
    // rfind with position 0 can match only at the very start, so this is a prefix test. The device
    // name and the reason that follow are left open.
    EXPECT_EQ(result.message.rfind(expected, 0), 0u) << result.message;
    EXPECT_NE(result.message.find(". Reason: "), std::string::npos) << result.message;
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
    qcsim_device_info info{};
    // An unplugged unit can still be looked up in the simulator, so plugged has to be checked as
    // well as the lookup's result.
    ASSERT_EQ(qcsim_device_find(kFwUpdateIntegrationSerial, &info), QCSIM_OK);
    EXPECT_EQ(info.plugged, 0);
    EXPECT_EQ(info.revision, 0x0120) << "the old firmware stays";
}

TEST_F(FwUpdateOverDriver, NoUnitOfTheProduct)
{
    // The images name no product of their own, so the package suits this id too.
    device.pid = 0xAF90;
    const UpdateResult result = updater.UpdateFirmware(device, package, nullptr);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Error. The device manager hasn't been created or the device hasn't been found.");
    EXPECT_TRUE(Calls("StartDfuDownload").empty());
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
}

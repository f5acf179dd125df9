// The driver device manager over the simulated driver: enumeration, plug and unplug
// notices through the hot-plug thread, renumbering, interfaces and a firmware download.
#include "ManagerTestSupport.h"

#include "AudioInterface.h"
#include "WriteOutcome.h"
#include "device/Device.h"
#include "driver/TUsbAudioApiDll.h"
#include "driver/TUsbInterface.h"
#include "hotplug/LinuxHotplugHandler.h"
#include "libusb_wrapper/DfuInterface.h"
#include "managers/DeviceManagerFactory.h"
#include "managers/TUSBDeviceManager.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

constexpr const char* kManagerDriverClassId = "{2C7F7E4A-9B1D-4F6E-8A3C-5D2B1E0F9A77}";
constexpr const char* kManagerDriverQl4 = "QL4X240117";
constexpr const char* kManagerDriverQl1 = "QL1X240001";
constexpr const char* kManagerDriverQl2 = "QL2X240002";

// The QL2 is known to the simulator but not plugged in, so a new manager finds two units and a
// test can have the third arrive later.
constexpr const char* kManagerDriverScenario = R"({
  "reenumerate_delay_ms": 0,
  "dfu": {"enter_ms": 20, "bytes_per_ms": 64, "leave_ms": 20},
  "devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"},
    {"model": "QL2", "serial": "QL2X240002", "plugged": false}
  ]
})";

// Builds the instance id expected from the driver, with the product id as four upper-case hex
// digits: 0xAF80 and QL1X240001 give USB\VID_1D5A&PID_AF80\QL1X240001.
std::string UidOf(const char* serial, uint16_t pid)
{
    char ids[64];
    std::snprintf(ids, sizeof ids, "USB\\VID_1D5A&PID_%04X\\", pid);
    return ids + std::string(serial);
}

// Records what it hears and, like the application's manager, asks the manager about the
// device from inside the notice (on the hot-plug thread, with the listener mutex held).
// Declared before its manager, so that it outlives it.
class CallingBackListener : public IDeviceManager::ManagerListener, public EventRecorder
{
public:
    void Attach(IDeviceManager* manager)
    {
        // Set before the listener is added, because a notice can arrive on the hot-plug thread as
        // soon as it is.
        m_manager = manager;
        manager->AddListener(this);
    }
    void OnDeviceChanged(const UniqueDeviceIdentifier& device, bool plugged) override
    {
        // These calls are made for their locking: if the manager held a lock they need while it
        // notifies, the notice would hang here. Recording comes last, so an event seen through
        // WaitFor means that its calls into the manager have returned.
        m_manager->GetDevices();
        m_manager->HasDevice(device);
        m_manager->GetAudioInterface(device);
        Record(device, plugged);
    }

private:
    IDeviceManager* m_manager = nullptr;
};

// Counts the logged calls of one name on one unit, whether they succeeded or not. An index below 0
// matches any index. No data buffer is passed, because only the entry's fields are compared.
size_t CountCalls(const char* call, const char* serial, int32_t index = -1)
{
    size_t count = 0;
    // The length is read once, so calls that other threads log during the loop are left out and
    // the loop is sure to end.
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK)
            continue;
        if (std::string(entry.call) == call && std::string(entry.serial) == serial &&
            (index < 0 || entry.w_index == index))
            ++count;
    }
    return count;
}

class DriverManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(kManagerDriverScenario), QCSIM_OK) << qcsim_last_error();
    }
    void TearDown() override
    {
        ::unsetenv("QC_TUSBAUDIO_LIBRARY");
        // The managers are locals of the tests and are gone by now, so a registration still
        // present means that one did not take itself off the hot-plug handler.
        EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
    }

    // With the default empty product list the manager reports both plugged units. A list that is
    // not empty limits it to the product ids it names.
    static std::unique_ptr<IDeviceManager> Create(const std::vector<ProductEntry>& products = {})
    {
        DeviceManagerConfig config;
        config.kind = 3;
        config.classId = kManagerDriverClassId;
        // The configuration carries a pointer to the caller's list. For the default argument that
        // list lasts until the call to Create ends.
        config.products = &products;
        return CreateDeviceManager(config);
    }

    // Looks a unit up by serial in the manager's current list. A unit that is not listed gives a
    // default identifier with an empty uid, which some tests use as the sign of absence.
    static UniqueDeviceIdentifier Find(IDeviceManager& manager, const char* serial)
    {
        for (const auto& device : manager.GetDevices())
        {
            if (device.serial == serial)
                return device;
        }
        return {};
    }
};

} // namespace

TEST_F(DriverManager, EnumeratesTheScenarioWithSerialsAndOpensInterfacesOnce)
{
    const auto manager = Create();
    ASSERT_NE(dynamic_cast<TUSBDeviceManager*>(manager.get()), nullptr);
    EXPECT_EQ(manager->GetDeviceCount(), 2);
    const std::set<UniqueDeviceIdentifier> devices = manager->GetDevices();
    ASSERT_EQ(devices.size(), 2u);
    const UniqueDeviceIdentifier ql4 = Find(*manager, kManagerDriverQl4);
    const UniqueDeviceIdentifier ql1 = Find(*manager, kManagerDriverQl1);
    EXPECT_EQ(ql4.uid, UidOf(kManagerDriverQl4, 0xAF70));
    EXPECT_EQ(ql4.pid, 0xAF70);
    EXPECT_EQ(ql1.uid, UidOf(kManagerDriverQl1, 0xAF80));

    // Cleared so that the count below covers the opening of the interface and not the enumeration
    // before it.
    qcsim_log_clear();
    // The manager hands out weak pointers. Locking one keeps the interface alive for the rest of
    // the test, so the second request can be compared with the same object.
    const std::shared_ptr<AudioInterface> audio = manager->GetAudioInterface(ql4).lock();
    ASSERT_NE(audio, nullptr);
    std::vector<uint32_t> rates;
    EXPECT_EQ(audio->GetSupportedSampleRates(0, 40, rates), DeviceStatus::Success);
    EXPECT_FALSE(rates.empty());
    EXPECT_EQ(manager->GetAudioInterface(ql4).lock(), audio);
    // Counted before the DFU interface is asked for, so a handle opened for that one cannot change
    // the number.
    EXPECT_EQ(CountCalls("OpenDeviceByIndex", kManagerDriverQl4), 1u);
    EXPECT_NE(manager->GetDfuInterface(ql4).lock(), nullptr);
    EXPECT_TRUE(manager->GetBulkInterface(ql4).expired());
}

TEST_F(DriverManager, UnknownProductIdsAreNeitherListedNorAnnounced)
{
    // The list names the QL4's 0xAF70 and the QL2's 0xAF90 but not the QL1's 0xAF80, so one of the
    // two plugged units is left out.
    const std::vector<ProductEntry> products{{0xAF70, "", 5}, {0xAF90, "", 0}};
    CallingBackListener listener;
    const auto manager = Create(products);
    listener.Attach(manager.get());
    ASSERT_EQ(manager->GetDevices().size(), 1u);

    // The QL1 goes and comes back before the QL2 arrives, so notices wrongly passed on for it
    // would be recorded ahead of the QL2's.
    ASSERT_EQ(qcsim_unplug(kManagerDriverQl1), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kManagerDriverQl1), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kManagerDriverQl2), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(1));
    // That no further event comes cannot be waited for, so a late one is given 200 ms to show up
    // before the count.
    std::this_thread::sleep_for(200ms);
    const std::vector<RecordedEvent> events = listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].device.serial, kManagerDriverQl2);
    EXPECT_EQ(manager->GetDevices().size(), 2u);

    // The product kind 0 gives an audio interface; asking twice does not reopen it.
    const UniqueDeviceIdentifier ql2 = Find(*manager, kManagerDriverQl2);
    ASSERT_NE(manager->GetAudioInterface(ql2).lock(), nullptr);
    // The first request may open the unit. The log starts again here so that the repeated request
    // is counted alone.
    qcsim_log_clear();
    ASSERT_NE(manager->GetAudioInterface(ql2).lock(), nullptr);
    EXPECT_EQ(CountCalls("OpenDeviceByIndex", kManagerDriverQl2), 0u);
}

TEST_F(DriverManager, PlugAndUnplugReachListenersInOrderThroughAStorm)
{
    CallingBackListener listener;
    const auto manager = Create();
    listener.Attach(manager.get());

    ASSERT_EQ(qcsim_unplug(kManagerDriverQl1), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kManagerDriverQl1), QCSIM_OK);
    // The notices come through the hot-plug thread, so the events may be read only after both have
    // been recorded.
    ASSERT_TRUE(listener.WaitFor(2));
    std::vector<RecordedEvent> events = listener.Events();
    EXPECT_FALSE(events[0].plugged);
    EXPECT_EQ(events[0].device.uid, UidOf(kManagerDriverQl1, 0xAF80));
    EXPECT_TRUE(events[1].plugged);
    EXPECT_EQ(events[1].device.serial, kManagerDriverQl1); // filled in from the device

    constexpr size_t kCycles = 500;
    for (size_t i = 0; i < kCycles; ++i)
    {
        ASSERT_EQ(qcsim_unplug(kManagerDriverQl1), QCSIM_OK);
        ASSERT_EQ(qcsim_plug(kManagerDriverQl1), QCSIM_OK);
    }
    // 500 cycles of two notices and the two from above make 1002 events. The limit is long because
    // it costs time only when notices are missing.
    ASSERT_TRUE(listener.WaitFor(2 + 2 * kCycles, 60s));
    events = listener.Events();
    ASSERT_EQ(events.size(), 2 + 2 * kCycles);
    // Events with an even number must be unplugs and those with an odd number plugs. A lost,
    // doubled or swapped notice breaks the alternation and is reported with its position.
    for (size_t i = 0; i < events.size(); ++i)
    {
        ASSERT_EQ(events[i].plugged, i % 2 == 1) << i;
        ASSERT_EQ(events[i].device.uid, UidOf(kManagerDriverQl1, 0xAF80)) << i;
    }
    EXPECT_EQ(manager->GetDevices().size(), 2u);
    EXPECT_TRUE(manager->HasDevice(Find(*manager, kManagerDriverQl1)));
}

// Closes of the handle in the request log.
size_t ManagerDriverCloses(uint32_t handle)
{
    // Counts by handle rather than by serial, so closing some other handle on the same unit does
    // not count.
    size_t count = 0;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.call) == "CloseDevice" &&
            entry.handle == handle)
            ++count;
    }
    return count;
}

TEST_F(DriverManager, ArrivalReindexesRenumberedDevicesAndKeepsTheirHandles)
{
    CallingBackListener listener;
    const auto manager = Create();
    // GetDeviceIndex is called on the concrete class, so the test needs more than the general
    // manager interface.
    auto* driver = dynamic_cast<TUSBDeviceManager*>(manager.get());
    ASSERT_NE(driver, nullptr);
    listener.Attach(manager.get());

    const UniqueDeviceIdentifier ql4 = Find(*manager, kManagerDriverQl4);
    const std::shared_ptr<AudioInterface> audio = manager->GetAudioInterface(ql4).lock();
    ASSERT_NE(audio, nullptr);
    const auto generic = std::dynamic_pointer_cast<TUsbInterface>(audio->GetGenericInterface());
    ASSERT_NE(generic, nullptr);
    const TUsbAudioHandle handle = generic->GetHandle();
    ASSERT_NE(handle, 0u);
    // No unit has index 99, so the check after the call shows that the value was really filled in.
    uint32_t index = 99;
    ASSERT_TRUE(driver->GetDeviceIndex(ql4, index));
    EXPECT_EQ(index, 0u);

    // QL1 moves in front of QL4; the arriving QL2 comes last.
    const char* order[] = {kManagerDriverQl1, kManagerDriverQl4};
    // Swaps the units in the driver without telling the manager, which still has the QL4 at 0. It
    // finds out when the arrival of the QL2 makes it list the units again.
    ASSERT_EQ(qcsim_renumber(order, 2), QCSIM_OK);
    qcsim_log_clear();
    ASSERT_EQ(qcsim_plug(kManagerDriverQl2), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_TRUE(listener.Events()[0].plugged);

    // The manager now has to follow the driver's order: QL1 at 0, QL4 at 1 and QL2 at 2.
    ASSERT_TRUE(driver->GetDeviceIndex(ql4, index));
    EXPECT_EQ(index, 1u);
    ASSERT_TRUE(driver->GetDeviceIndex(Find(*manager, kManagerDriverQl1), index));
    EXPECT_EQ(index, 0u);
    ASSERT_TRUE(driver->GetDeviceIndex(Find(*manager, kManagerDriverQl2), index));
    EXPECT_EQ(index, 2u);
    // The renumbered unit keeps its handle: the driver's handles are on the unit, not its place.
    EXPECT_EQ(ManagerDriverCloses(handle), 0u) << "the renumbered unit was closed";
    // The interface object handed out earlier must stay the same one with the same handle, since
    // callers may still hold it. The rate request then shows that the handle still works.
    EXPECT_EQ(manager->GetAudioInterface(ql4).lock(), audio);
    EXPECT_EQ(generic->GetHandle(), handle);
    std::vector<uint32_t> rates;
    EXPECT_EQ(audio->GetSupportedSampleRates(0, 40, rates), DeviceStatus::Success);
}

// Handles the unit's interface opened and has not closed, from the request log.
long ManagerDriverOpenHandles(const char* serial)
{
    // Signed, because the balance starts from an empty log: a handle opened before the log was
    // cleared and closed afterwards counts as -1.
    long open = 0;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        // A call that failed neither opened nor closed a handle, so it is left out along with the
        // calls on other units.
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK || entry.status != 0 ||
            std::string(entry.serial) != serial)
            continue;
        open += std::string(entry.call) == "OpenDeviceByIndex" ? 1 : 0;
        open -= std::string(entry.call) == "CloseDevice" ? 1 : 0;
    }
    return open;
}

// Calls answered "disconnected" (a renumbered unit, or the failures a soak injects) make the
// interface take its handle again: each time the old one is closed, so the driver ends with
// the handles it began with.
TEST_F(DriverManager, HandlesTakenAgainCloseTheOldOnes)
{
    const auto manager = Create();
    // Cleared before the interface is opened, so that the handle it opens is part of the balance
    // taken as the starting point.
    qcsim_log_clear();
    const std::shared_ptr<AudioInterface> audio = manager->GetAudioInterface(Find(*manager, kManagerDriverQl4)).lock();
    ASSERT_NE(audio, nullptr);
    const long before = ManagerDriverOpenHandles(kManagerDriverQl4);

    // Whoever makes the call that meets the fault (this test or the interface's own watch)
    // takes the handle again.
    const auto disconnectedReplies = [] {
        size_t count = 0;
        for (uint32_t k = 0, kEnd = qcsim_log_count(); k < kEnd; ++k)
        {
            qcsim_log_entry entry{};
            if (qcsim_log_get(k, &entry, nullptr, 0) == QCSIM_OK && entry.status == 0xEE000071u)
                ++count;
        }
        return count;
    };
    constexpr size_t kCycles = 30;
    for (size_t i = 0; i < kCycles; ++i)
    {
        // Makes one request for the clock source fail with the disconnected status, which is what
        // the interface answers by taking its handle again.
        ASSERT_EQ(qcsim_inject_failure(kManagerDriverQl4, "GetCurrentClockSource", -1, 0xEE000071u, 1), QCSIM_OK);
        uint32_t rate = 0;
        // In cycle i the log must come to hold i + 1 such replies: one in cycle 0, thirty after
        // cycle 29. The result of the request is ignored, because the interface's own watch may
        // have met the fault instead.
        ASSERT_TRUE(WaitUntil([&] {
            audio->GetCurrentSampleRate(0, 40, rate, 100);
            return disconnectedReplies() > i;
        })) << "cycle "
            << i;
    }
    uint32_t rate = 0;
    EXPECT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 100), DeviceStatus::Success) << "the handle taken again works";
    // If each cycle left its old handle open, the balance would end 30 above the start.
    EXPECT_LE(ManagerDriverOpenHandles(kManagerDriverQl4), before);
}

// Renumbered by an enumeration the manager did not see (another process's), a unit whose
// handle must be taken again is looked for by its instance id: not the unit now at its old
// index, which is closed again at once.
TEST_F(DriverManager, AHandleTakenAgainAfterARenumberingIsOnItsOwnUnit)
{
    const auto manager = Create();
    const std::shared_ptr<AudioInterface> audio = manager->GetAudioInterface(Find(*manager, kManagerDriverQl4)).lock();
    ASSERT_NE(audio, nullptr);
    const char* order[] = {kManagerDriverQl1, kManagerDriverQl4};
    // The QL4 had index 0, and after this the QL1 has it. Opening by the remembered index would
    // therefore reach the wrong unit.
    ASSERT_EQ(qcsim_renumber(order, 2), QCSIM_OK);
    // A second load of the driver library plays the other process: its enumeration puts the new
    // order into effect without going through the manager.
    TUsbAudioApiDll other;
    ASSERT_EQ(other.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << other.GetLastError();
    ASSERT_EQ(other.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0u);
    qcsim_log_clear();
    const long ql1Before = ManagerDriverOpenHandles(kManagerDriverQl1);

    ASSERT_EQ(qcsim_inject_failure(kManagerDriverQl4, "GetCurrentClockSource", -1, 0xEE000071u, 1), QCSIM_OK);
    uint32_t rate = 0;
    // This request meets the injected fault and fails. The handle is replaced on the way, so the
    // next one has to succeed.
    EXPECT_NE(audio->GetCurrentSampleRate(0, 40, rate, 100), DeviceStatus::Success);
    qcsim_log_clear();
    EXPECT_EQ(audio->GetCurrentSampleRate(0, 40, rate, 100), DeviceStatus::Success);
    // The simulator logs the unit each request reached, so the serial in the log shows which unit
    // the new handle belongs to.
    EXPECT_EQ(CountCalls("GetCurrentClockSource", kManagerDriverQl4), 1u) << "the handle is not on the QL4";
    EXPECT_EQ(CountCalls("GetCurrentClockSource", kManagerDriverQl1), 0u) << "the handle is on the QL1";
    EXPECT_LE(ManagerDriverOpenHandles(kManagerDriverQl1), ql1Before);
}

TEST_F(DriverManager, DestroyingOneManagerKeepsTheOtherHearing)
{
    CallingBackListener listener;
    const auto first = Create();
    listener.Attach(first.get());
    {
        // The second manager is destroyed at the end of this block. Taking it off the hot-plug
        // handler must leave the first one's registration in place.
        const auto second = Create();
        EXPECT_EQ(second->GetDevices().size(), 2u);
    }
    ASSERT_EQ(qcsim_unplug(kManagerDriverQl4), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_FALSE(listener.Events()[0].plugged);
    // Listeners hear of a removal before the device leaves the list.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls because the notice is sent before the list changes: a single read straight after
    // WaitFor could still find two units.
    while (first->GetDevices().size() != 1u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(first->GetDevices().size(), 1u);
}

TEST_F(DriverManager, FirmwareDownloadThroughTheDriver)
{
    const auto manager = Create();
    const UniqueDeviceIdentifier ql4 = Find(*manager, kManagerDriverQl4);
    const UniqueDeviceIdentifier ql1 = Find(*manager, kManagerDriverQl1);

    DfuProgress progress;
    // Without a selected unit there is nothing to report on or to start, and both calls must say
    // so rather than pick a unit themselves.
    EXPECT_EQ(manager->GetDfuProgress(progress), DeviceStatus::InvalidDevice);
    EXPECT_EQ(manager->StartDfuDownload(0, 1), DeviceStatus::InvalidDevice);
    ASSERT_EQ(manager->SelectDfuDevice(ql4), DeviceStatus::Success);
    EXPECT_TRUE(manager->HasDfuDevice());

    const std::filesystem::path image =
        std::filesystem::temp_directory_path() / ("qc_manager_image_" + std::to_string(::getpid()) + ".bin");
    {
        // The stream lives in its own block, so the file is complete and closed before the
        // interface is given its path.
        std::ofstream file(image, std::ios::binary);
        const std::string bytes(32768, '\x5A');
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::shared_ptr<DfuInterface> dfu = manager->GetDfuInterface(ql4).lock();
    ASSERT_NE(dfu, nullptr);
    // The file is set on the unit's DFU interface while the start goes through the manager. Both
    // act on the QL4 because it is the unit selected above.
    ASSERT_EQ(dfu->SetInputFile(image.string()), DeviceStatus::Success);
    ASSERT_EQ(manager->StartDfuDownload(0, 1), DeviceStatus::Success);

    // At the scenario's 64 bytes per ms, 32768 bytes take 512 ms. Polling every 25 ms is therefore
    // close enough to meet the transfer while it runs.
    bool sawTransfer = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Starts from an empty report each time, so a value left from the previous poll cannot
        // pass for a new one.
        progress = DfuProgress{};
        ASSERT_EQ(manager->GetDfuProgress(progress), DeviceStatus::Success);
        if (progress.state == DfuState::InProgress && !sawTransfer)
        {
            sawTransfer = true;
            // A procedure is running: another unit cannot be selected.
            EXPECT_EQ(manager->SelectDfuDevice(ql1), DeviceStatus::GenericFailure);
        }
        if (progress.state == DfuState::Finished)
            break;
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_TRUE(sawTransfer);
    // Also catches the loop running into its deadline, which leaves it without a failure of its
    // own.
    EXPECT_EQ(progress.state, DfuState::Finished);
    EXPECT_EQ(progress.total, 32768u);
    EXPECT_EQ(manager->EndDfu(true), DeviceStatus::Success);
    // Ending the procedure also gives up the selection made at the start.
    EXPECT_FALSE(manager->HasDfuDevice());
    // Index 0 is the image number given to StartDfuDownload, so this shows that it reached the
    // driver once and on the selected unit.
    EXPECT_EQ(CountCalls("StartDfuDownload", kManagerDriverQl4, 0), 1u);
    std::filesystem::remove(image);
}

// Read apart, a unit that answers at once is listed while a slow one is still being read, and
// the slow one is announced when its own read has ended; a wait for the reads ends with it (and
// not before), or at its deadline. A manager let go during such a read ends with it and
// announces nothing more.
TEST_F(DriverManager, ReadApartAFastUnitIsListedWhileASlowOneIsRead)
{
    // Set before the manager is created, so that its very first read of the QL1 is already slow.
    ASSERT_EQ(qcsim_inject_latency(kManagerDriverQl1, nullptr, -1, 300, 0), QCSIM_OK) << qcsim_last_error();
    const auto waitUntil = [](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    };
    // The configuration points at this list and serves both managers below, so the list is
    // declared outside their blocks.
    const std::vector<ProductEntry> products;
    DeviceManagerConfig config;
    config.kind = 3;
    config.classId = kManagerDriverClassId;
    config.products = &products;
    config.readUnitsApart = true;
    {
        CallingBackListener listener;
        const auto manager = CreateDeviceManager(config);
        listener.Attach(manager.get());
        ASSERT_TRUE(waitUntil([&] { return !Find(*manager, kManagerDriverQl4).uid.empty(); }));
        EXPECT_TRUE(Find(*manager, kManagerDriverQl1).uid.empty()) << "the QL4 waited for the slow unit's read";
        // The QL4 is listed a moment before its read ends: it is announced in between.
        EXPECT_TRUE(waitUntil([&] { return manager->UnitsBeingRead() <= 1; }));
        // The one read still open is the slow QL1's. A count of 0 here would mean that the test
        // came too late to see the two units apart.
        EXPECT_EQ(manager->UnitsBeingRead(), 1u);
        EXPECT_EQ(CountCalls("GetDeviceInstanceIdString", kManagerDriverQl1), 0u)
            << "the QL4 waited for the slow unit's identifier";

        // 20 ms is far less than the 300 ms delay, so the wait has to give up at its deadline and
        // return false.
        EXPECT_FALSE(manager->WaitForUnitsRead(std::chrono::steady_clock::now() + 20ms))
            << "the wait ended while a unit was still being read";
        ASSERT_TRUE(manager->WaitForUnitsRead(std::chrono::steady_clock::now() + 60s));
        EXPECT_EQ(manager->UnitsBeingRead(), 0u);
        const UniqueDeviceIdentifier ql1 = Find(*manager, kManagerDriverQl1);
        ASSERT_FALSE(ql1.uid.empty());
        // The number of events is left open, because the QL4 may have been announced before the
        // listener was attached. The last one must be the QL1, whose read ended last.
        const std::vector<RecordedEvent> events = listener.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().device.serial, kManagerDriverQl1);
        EXPECT_TRUE(events.back().plugged);
    }
    qcsim_log_clear();
    {
        CallingBackListener listener;
        auto manager = CreateDeviceManager(config);
        listener.Attach(manager.get());
        // The logged open shows that the QL1's read has begun, so the manager is let go in the
        // middle of it.
        ASSERT_TRUE(waitUntil([&] { return CountCalls("OpenDeviceByIndex", kManagerDriverQl1) > 0; }));
        // Destroying the manager has to wait for that read. Afterwards no notice can come, so the
        // events checked next are final.
        manager.reset();
        for (const RecordedEvent& event : listener.Events())
            EXPECT_NE(event.device.serial, kManagerDriverQl1) << "announced while its manager went";
    }
}

// A write that fails says whether its unit is going away, which its unplug tells later (the
// unit still looks present meanwhile), or is still there: it refused the write, its handle was
// taken again after a renumbering, or it was closed on purpose (given to another program).
TEST_F(DriverManager, AFailedWriteSaysWhetherItsUnitIsGoingAway)
{
    // One situation: what is done to the open interface before the writes, and whether their
    // failure must count as the unit going away.
    struct Case
    {
        const char* what;
        std::function<void(AudioInterface&)> before;
        bool gone;
    };
    // The last argument of the injection sets how often it applies: 0 keeps it up until the faults
    // are cleared, 1 uses it up on one call. The two rows with 0xEE000048 differ only in this, and
    // so in whether the unit can be found again.
    const Case cases[] = {
        {"refused by the unit",
         [](AudioInterface&) { qcsim_inject_failure(kManagerDriverQl4, "", -1, 0xEE000064u, 0); }, false},
        {"answered as unplugged",
         [](AudioInterface&) { qcsim_inject_failure(kManagerDriverQl4, "", -1, 0xEE000071u, 0); }, true},
        {"cut short by the unit's leaving",
         [](AudioInterface&) { qcsim_inject_failure(kManagerDriverQl4, "", -1, 0xEF000011u, 0); }, true},
        {"its handle unknown, and the unit not found again",
         [](AudioInterface&) { qcsim_inject_failure(kManagerDriverQl4, "", -1, 0xEE000048u, 0); }, true},
        {"its handle unknown once, then taken again",
         [](AudioInterface&) { qcsim_inject_failure(kManagerDriverQl4, "", -1, 0xEE000048u, 1); }, false},
        {"closed on purpose", [](AudioInterface& audio) { audio.Close(); }, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // Gives each case a plugged unit without the previous case's faults, and the manager made
        // after it starts with a fresh handle.
        ASSERT_EQ(qcsim_reset(kManagerDriverScenario), QCSIM_OK) << qcsim_last_error();
        const auto manager = Create();
        const std::shared_ptr<AudioInterface> audio =
            manager->GetAudioInterface(Find(*manager, kManagerDriverQl4)).lock();
        ASSERT_NE(audio, nullptr);
        entry.before(*audio);
        // The writes are not given this object, yet their failures are counted in it, so it has to
        // exist before the first of them.
        const WriteOutcome outcome;
        // Two writes, because a handle that is unknown once fails the first and is replaced for
        // the second. That is also why at least one failure is asked for and not two.
        for (int write = 0; write < 2; ++write)
        {
            uint8_t data[2] = {1, 0};
            uint32_t transferred = 0;
            audio->ClassRequestOut(0, 0x33, 0x0800, 2, data, transferred, 100, 1);
        }
        // Cleared while the interface and manager still exist, so that their closing does not run
        // into the injected failures.
        qcsim_clear_faults();
        EXPECT_GE(outcome.Failed(), 1u);
        EXPECT_EQ(outcome.Gone() > 0, entry.gone) << outcome.Gone() << " of " << outcome.Failed() << " failed";
    }
}

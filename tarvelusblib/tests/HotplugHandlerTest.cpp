// The process-wide hot-plug handler: path parsing, the queue and its order, the vendor
// filter, registrations, and the handler's life across several managers.
#include "ManagerTestSupport.h"

#include "hotplug/HotplugHandler.h"
#include "hotplug/LinuxHotplugHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

std::string HotplugHandlerPathOf(uint16_t vid, uint16_t pid, const std::string& serial)
{
    char ids[64];
    std::snprintf(ids, sizeof ids, "\\\\?\\USB#VID_%04X&PID_%04X#", vid, pid);
    return ids + serial + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

// A manager as the handler sees it: it registers in its constructor and unregisters in its
// destructor, and holds a HotplugHandler member that shuts the handler down.
class HotplugHandlerFakeManager : public HotplugHandler::HotplugListener
{
public:
    explicit HotplugHandlerFakeManager(bool throwing = false)
        : m_throwing(throwing)
    {
        m_handler.AddListener(this);
    }
    ~HotplugHandlerFakeManager() override { m_handler.RemoveListener(this); }

    void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) override
    {
        recorder.Record(device, arrived);
        if (m_throwing)
            throw std::runtime_error("broken device data");
    }

    HotplugHandler& Handler() { return m_handler; }
    EventRecorder recorder;

private:
    bool m_throwing;
    HotplugHandler m_handler;
};

class HotplugHandlerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        LinuxHotplugHandler::SetVendorFilter(true);
        EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
        EXPECT_FALSE(LinuxHotplugHandler::IsRunning());
    }
};

} // namespace

TEST(HotplugPath, ParsesIdsAndUidInEitherCase)
{
    struct Case
    {
        std::string path;
        bool parsed;
        int32_t vid;
        int32_t pid;
        std::string uid;
    };
    const Case cases[] = {
        {HotplugHandlerPathOf(0x1D5A, 0xAF70, "QL4X240117"), true, 0x1D5A, 0xAF70,
         "USB\\VID_1D5A&PID_AF70\\QL4X240117"},
        {"\\\\?\\usb#vid_1d5a&pid_af80#ql1x240001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x1D5A, 0xAF80,
         "USB\\vid_1d5a&pid_af80\\QL1X240001"},
        // Two separators only: ids, but no uid.
        {"\\\\?\\USB#VID_1D5A&PID_AF70&MI_00", true, 0x1D5A, 0xAF70, ""},
        {"\\\\?\\USB#VID_1D5A#serial#{x}", false, 0, 0, ""},
        {"USB#VID_1D5A&PID_AF70#serial#{x}", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        UniqueDeviceIdentifier device;
        EXPECT_EQ(LinuxHotplugHandler::ParseDevicePath(c.path, device), c.parsed) << c.path;
        if (!c.parsed)
            continue;
        EXPECT_EQ(device.vid, c.vid) << c.path;
        EXPECT_EQ(device.pid, c.pid) << c.path;
        EXPECT_EQ(device.uid, c.uid) << c.path;
        EXPECT_TRUE(device.serial.empty());
        EXPECT_TRUE(device.locationId.empty());
    }
}

TEST_F(HotplugHandlerTest, EventsReachManagersInOrderEvenInAStorm)
{
    HotplugHandlerFakeManager manager;
    constexpr int kEvents = 1000;
    for (int i = 0; i < kEvents; ++i)
        ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(
            HotplugHandlerPathOf(0x1D5A, 0xAF70, "S" + std::to_string(i / 2)), i % 2 == 0));
    ASSERT_TRUE(manager.recorder.WaitFor(kEvents));
    const std::vector<RecordedEvent> events = manager.recorder.Events();
    ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i)
    {
        EXPECT_EQ(events[i].plugged, i % 2 == 0) << i;
        EXPECT_EQ(events[i].device.uid, "USB\\VID_1D5A&PID_AF70\\S" + std::to_string(i / 2)) << i;
    }
}

TEST_F(HotplugHandlerTest, OtherVendorsAreQueuedOnlyWithoutFilterAndNeverDelivered)
{
    HotplugHandlerFakeManager manager;
    EXPECT_FALSE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x0BDA, 0x1234, "OTHER"), true));
    LinuxHotplugHandler::SetVendorFilter(false);
    EXPECT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x0BDA, 0x1234, "OTHER"), true));
    // A maker's event after it: once it is delivered, the other one has been dropped.
    ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "MINE"), true));
    ASSERT_TRUE(manager.recorder.WaitFor(1));
    std::this_thread::sleep_for(50ms);
    const std::vector<RecordedEvent> events = manager.recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].device.vid, 0x1D5A);
}

TEST_F(HotplugHandlerTest, NoticesWithoutRegistrationAreDropped)
{
    EXPECT_FALSE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), true));
}

TEST_F(HotplugHandlerTest, DoubleRegistrationIsCalledTwiceAndRemovedAtOnce)
{
    HotplugHandlerFakeManager manager;
    manager.Handler().AddListener(&manager);
    EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 2u);
    ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), true));
    ASSERT_TRUE(manager.recorder.WaitFor(2));
    manager.Handler().RemoveListener(&manager);
    EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
}

TEST_F(HotplugHandlerTest, DestroyingOneManagerKeepsDeliveringToTheOther)
{
    HotplugHandlerFakeManager first;
    {
        HotplugHandlerFakeManager second;
        ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), true));
        ASSERT_TRUE(second.recorder.WaitFor(1));
    }
    EXPECT_TRUE(LinuxHotplugHandler::IsRunning());
    ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), false));
    ASSERT_TRUE(first.recorder.WaitFor(2));
    EXPECT_FALSE(first.recorder.Events()[1].plugged);
}

TEST_F(HotplugHandlerTest, AFailingManagerNeitherStopsTheThreadNorTheOthers)
{
    HotplugHandlerFakeManager failing(true);
    HotplugHandlerFakeManager healthy;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), i % 2 == 0));
    ASSERT_TRUE(healthy.recorder.WaitFor(3));
    EXPECT_EQ(failing.recorder.Size(), 3u);
}

TEST_F(HotplugHandlerTest, RegistrationFromTheHotplugThreadIsRefused)
{
    struct Reentrant : HotplugHandler::HotplugListener
    {
        HotplugHandler handler;
        EventRecorder recorder;
        void OnHotplugEvent(UniqueDeviceIdentifier& device, bool /*arrived*/) override
        {
            try
            {
                handler.AddListener(this);
            }
            catch (const std::system_error& error)
            {
                recorder.Record(device, error.code() == std::errc::resource_deadlock_would_occur);
                return;
            }
            recorder.Record(device, false);
        }
    } manager;
    manager.handler.AddListener(&manager);
    ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(HotplugHandlerPathOf(0x1D5A, 0xAF70, "A"), true));
    ASSERT_TRUE(manager.recorder.WaitFor(1));
    EXPECT_TRUE(manager.recorder.Events()[0].plugged);
    manager.handler.RemoveListener(&manager);
}

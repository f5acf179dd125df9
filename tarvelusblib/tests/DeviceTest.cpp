// Device construction: function discovery over the driver and over libusb, the interface
// objects made for each kind, closing with the wait for other holders, and the two uid
// builders.
#include "FakeDriver.h"
#include "ManagerFakeLibusb.h"
#include "ManagerTestSupport.h"

#include "AudioInterface.h"
#include "device/Device.h"
#include "driver/TUsbAudioApiDll.h"
#include "libusb_wrapper/LibusbDfuInterface.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/TUSBDfuInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

using Kinds = std::set<InterfaceKind>;

// Puts the fake driver's function table into a real binding, so that Device takes the driver path.
// The members are destroyed in reverse order, so the binding goes before the fake whose table it
// was loaded from.
class DriverDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(api.LoadFromTable(FakeDriver::Table()), 0u);
        const std::u16string serial = u"QL4X240117";
        // memcpy counts bytes: the 10 characters are 20 bytes, and the terminator is not copied.
        std::memcpy(fake.properties.serialNumberString, serial.data(), serial.size() * sizeof(char16_t));
        identifier.vid = 0x1D5A;
        identifier.pid = 0xAF70;
        identifier.uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
        context.driverApi = &api;
        context.managerKind = 3;
    }

    // The flags have to be in the fake before the Device is built, because its constructor reads
    // them to find the kinds. The manager kind goes in twice, through the context and as an
    // argument, and the two must agree.
    std::unique_ptr<Device> Make(uint32_t flags, int32_t managerKind, int32_t productKind)
    {
        fake.properties.flags = flags;
        context.managerKind = managerKind;
        return std::make_unique<Device>(identifier, context, managerKind, productKind);
    }

    FakeDriver fake;
    TUsbAudioApiDll api;
    UniqueDeviceIdentifier identifier;
    InterfaceContext context;
};

// Runs Device over libusb with one scripted unit. A test describes the unit first and then calls
// Install, which hands the fake a pointer to it, not a copy, so later changes to the unit are seen
// as well.
class LibusbDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        identifier.vid = 0x1D5A;
        identifier.pid = 0xAF70;
        identifier.uid = "0xfeed";
        context.deviceReference = unit.Pointer();
    }
    // The wrapper is shared by the whole process and outlives the test. The fake has to leave it
    // here, while the unit it points to still exists.
    void TearDown() override { LibusbWrapper::GetInstance()->SetLibusb(nullptr); }

    void Install() { LibusbWrapper::GetInstance()->SetLibusb(std::make_unique<ManagerFakeLibusb>(std::vector{&unit})); }

    FakeUsbDevice unit;
    UniqueDeviceIdentifier identifier;
    InterfaceContext context;
};

} // namespace

TEST_F(DriverDevice, KindsFollowTheDevicePropertiesAndProductKind)
{
    struct Case
    {
        uint32_t flags;
        int32_t managerKind;
        int32_t productKind;
        Kinds kinds;
    };
    // The 0x10 bit is set in exactly the rows that expect Dfu. With no flags at all, product kind
    // 5 gives nothing while product kind 0 still gives Audio.
    const Case cases[] = {
        {0x110, 3, 5, {InterfaceKind::Audio, InterfaceKind::Dfu}},
        {0x200, 3, 5, {InterfaceKind::Audio}},
        {0x000, 3, 5, {}},
        {0x000, 3, 0, {InterfaceKind::Audio}},
        {0x312, 4, 5, {InterfaceKind::Dfu}}, // MIDI is recognised but gets no object
    };
    for (const Case& c : cases)
    {
        const auto device = Make(c.flags, c.managerKind, c.productKind);
        EXPECT_EQ(device->GetInterfaceKinds(), c.kinds) << std::hex << c.flags << " kind " << c.managerKind;
        EXPECT_EQ(device->GetIdentifier().serial, "QL4X240117");
        // What the unit offers is read; no interface counts as open before a manager opens it.
        EXPECT_EQ(device->GetRecord().handle.load(), 0u);
    }
    const auto device = Make(0x310, 3, 5);
    EXPECT_NE(device->GetInterface<TUSBDfuInterface>(InterfaceKind::Dfu), nullptr);
    EXPECT_NE(device->GetInterface<AudioInterface>(InterfaceKind::Audio), nullptr);
    // The Dfu object exists but is of another class, so the typed lookup gives null instead of a
    // wrongly cast pointer.
    EXPECT_EQ(device->GetInterface<AudioInterface>(InterfaceKind::Dfu), nullptr);
    EXPECT_EQ(device->GetInterface(InterfaceKind::BulkData), nullptr);
}

TEST_F(DriverDevice, AnUnopenableUnitGetsNoInterfaces)
{
    // Product kind 0 would give Audio even without flags, so the empty set here can only come from
    // the failed open.
    fake.openCode = 0xEE000001u;
    EXPECT_TRUE(Make(0x310, 3, 0)->GetInterfaceKinds().empty());
}

TEST_F(DriverDevice, CloseAllInterfacesWaitsForOtherHoldersThenCloses)
{
    const auto device = Make(0x200, 3, 5);
    ASSERT_NE(device->OpenInterface(InterfaceKind::Audio, context), nullptr);
    ASSERT_TRUE(device->WasOpened(InterfaceKind::Audio));
    ASSERT_NE(device->GetRecord().handle.load(), 0u);

    ManagerLogCapture log({"usb"});
    // This second owner is what the close has to wait for. The thread drops it after 250 ms, and
    // this thread does not touch it again before the join.
    std::shared_ptr<ICommunicationInterface> held = device->GetInterface(InterfaceKind::Audio);
    std::thread holder([&held] {
        std::this_thread::sleep_for(250ms);
        held.reset();
    });
    EXPECT_EQ(device->CloseAllInterfaces(), 0);
    holder.join();
    // One line per wait while the holder keeps it; how many depends on the load.
    EXPECT_GE(log.Count("Device::CloseAllInterfaces: Interface is still in use"), 1u);
    EXPECT_EQ(log.Count("Device::CloseAllInterfaces: Closed interface."), 1u);
    EXPECT_EQ(log.Count("All interfaces closed for device USB\\VID_1D5A&PID_AF70\\QL4X240117"), 1u);
    // A handle of 0 means that the driver device is not open, so closing must reset the record as
    // well as the interface.
    EXPECT_EQ(device->GetRecord().handle.load(), 0u);
    EXPECT_FALSE(device->WasOpened(InterfaceKind::Audio));
}

// The holder never lets go, so the destructor runs into its limit: nine logged waits over at least
// 900 ms. It then closes the interface under the holder. The holder can still read the record,
// which therefore has to outlive the Device.
TEST_F(DriverDevice, DestroyedDeviceGivesUpWaitingAfter900MsAndLeavesHoldersAValidRecord)
{
    auto device = Make(0x200, 3, 5);
    ASSERT_NE(device->OpenInterface(InterfaceKind::Audio, context), nullptr);
    const std::shared_ptr<ICommunicationInterface> held = device->GetInterface(InterfaceKind::Audio);
    ManagerLogCapture log({"usb"});
    const auto start = std::chrono::steady_clock::now();
    device.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(log.Count("Interface is still in use"), 9u);
    EXPECT_FALSE(held->IsOpen());
    ASSERT_NE(held->GetDeviceRecord(), nullptr);
    EXPECT_EQ(held->GetDeviceRecord()->identifier.uid, "USB\\VID_1D5A&PID_AF70\\QL4X240117");
}

// The path is split at "#" and needs four parts. The first example has three and leaves the string
// as it was. In the second, the prefix before USB and the trailing guid are dropped, the rest is
// joined with backslashes, and "ql4x" becomes "QL4X".
TEST(DeviceUid, PathOfTheWrongShapeLeavesTheUid)
{
    std::string uid = "kept";
    Device::MakeUidFromPath("\\\\?\\USB#VID_1D5A&PID_AF70#x", uid);
    EXPECT_EQ(uid, "kept");
    Device::MakeUidFromPath("\\\\?\\USB##VID_1D5A&PID_AF70#ql4x#{guid}", uid); // runs count as one
    EXPECT_EQ(uid, "USB\\VID_1D5A&PID_AF70\\QL4X");
}

TEST_F(LibusbDevice, IdentifierFromBusAndPorts)
{
    Install();
    struct Case
    {
        uint8_t bus;
        std::vector<uint8_t> ports;
        std::string location;
    };
    // The location is the bus in hex followed by the port numbers, filled with zeros to six
    // digits. Bus 1 with ports 3 and 2 gives "1" and "320000". Bus 0 is written with two digits,
    // "00", while bus 1 and bus 0x0A take one.
    const Case cases[] = {
        {1, {3, 2}, "1320000"},
        {0x0A, {1}, "a100000"},
        {0, {4}, "00400000"},
        {0x10, {}, "10000000"},
    };
    for (const Case& c : cases)
    {
        unit.bus = c.bus;
        unit.ports = c.ports;
        const UniqueDeviceIdentifier id = Device::MakeIdentifierFromLibusb(unit.Pointer());
        EXPECT_EQ(id.locationId, c.location);
        EXPECT_EQ(id.vid, 0x1D5A);
        EXPECT_EQ(id.pid, 0xAF70);
        EXPECT_FALSE(id.uid.empty());
        EXPECT_TRUE(id.serial.empty());
    }
}

TEST_F(LibusbDevice, InterfacesAreClassifiedInInterfaceOrder)
{
    struct Case
    {
        std::vector<std::array<uint8_t, 3>> interfaces;
        int32_t productKind;
        Kinds kinds;
        size_t audioLines;
        size_t midiLines;
    };
    // Each triple is the class, subclass and protocol of one interface. The first two rows differ
    // only in the product kind: with 5 the two 1/2 interfaces count as audio, with 0 the 1/1
    // interface counts too, which makes three lines. The set of kinds holds Audio once either way.
    const Case cases[] = {
        {{{1, 1, 0}, {1, 2, 0}, {1, 2, 0}, {254, 1, 0}}, 5, {InterfaceKind::Audio, InterfaceKind::Dfu}, 2, 0},
        {{{1, 1, 0}, {1, 2, 0}, {1, 2, 0}, {254, 1, 0}}, 0, {InterfaceKind::Audio, InterfaceKind::Dfu}, 3, 0},
        {{{1, 1, 0}, {1, 3, 0}}, 5, {}, 0, 1},
        {{{255, 0, 0}, {255, 6, 5}, {255, 6, 4}, {3, 0, 0}}, 5, {InterfaceKind::BulkData, InterfaceKind::Loader}, 0, 0},
    };
    for (const Case& c : cases)
    {
        unit.interfaces = c.interfaces;
        Install();
        // The capture has to start before the Device is built, since the lines are logged during
        // construction.
        ManagerLogCapture log({"manager"});
        Device device(identifier, context, 0, c.productKind);
        EXPECT_EQ(device.GetInterfaceKinds(), c.kinds);
        EXPECT_EQ(log.Count("Audio interface available for: 0xfeed"), c.audioLines);
        EXPECT_EQ(log.Count("Midi interface available for: 0xfeed"), c.midiLines);
        if (c.kinds.count(InterfaceKind::Dfu) != 0)
        {
            EXPECT_NE(device.GetInterface<LibusbDfuInterface>(InterfaceKind::Dfu), nullptr);
        }
    }
    // Checked after the devices of all cases are gone, so a handle left open by any one of them
    // would show here.
    EXPECT_EQ(unit.openHandles.load(), 0);
}

TEST_F(LibusbDevice, BrokenConfigurationGivesNoInterfacesAndLeavesNothingOpen)
{
    unit.interfaces = {{254, 1, 0}};
    // The unit lists a DFU interface, yet a configuration that cannot be read properly yields no
    // kinds and no exception. The inner block ends the Device before the handles are counted.
    unit.interfaceWithoutSettings = true;
    Install();
    {
        Device device(identifier, context, 0, 5);
        EXPECT_TRUE(device.GetInterfaceKinds().empty());
    }
    EXPECT_EQ(unit.openHandles.load(), 0);
}

TEST_F(LibusbDevice, DiscoveryThatThrowsLeavesTheUnitClosed)
{
    unit.interfaces = {{254, 1, 0}};
    unit.configThrows = true;
    Install();
    // A constructor that throws gets no destructor call, so the handle opened for discovery has to
    // be released while the exception unwinds.
    EXPECT_THROW(Device(identifier, context, 0, 5), std::runtime_error);
    EXPECT_EQ(unit.openHandles.load(), 0);
}

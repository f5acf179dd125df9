// The libusb generic interface, the bulk and the loader interface against a scripted binding.
#include "LibusbFake.h"

#include "libusb_wrapper/BulkInterface.h"
#include "libusb_wrapper/LibusbInterface.h"
#include "libusb_wrapper/LoaderInterface.h"

using namespace Tarvel::USB;
using namespace Tarvel::USB::Testing;

class LibusbGeneric : public LibusbFakeFixture
{
protected:
    void SetUp() override
    {
        // Must come first, because it creates the fake that is filled in below.
        LibusbFakeFixture::SetUp();
        record.identifier.uid = "dev-1";
        // The total is 9 + 3 * 9 + 9 = 45 bytes. The DFU interface sits at position 2 behind two
        // audio ones, which FindDfuInterfaceByPositionAndMode relies on.
        fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 1, 1), InterfaceBytes(1, 0, 1, 2),
                                                InterfaceBytes(2, 0, 0xFE, 1), DfuFunctionalBytes(256)})};
    }
    // Shared by the interfaces of one unit; it holds the common handle and the strings read on
    // opening.
    DeviceRecord record;
};

TEST_F(LibusbGeneric, OpenSharesOneHandleAndReadsTheStrings)
{
    fake->deviceDescriptor.iManufacturer = 1;
    fake->deviceDescriptor.iProduct = 2;
    fake->deviceDescriptor.iSerialNumber = 3;
    fake->strings[1] = StringBytes(u"Tarvel");
    fake->strings[2] = StringBytes(u"Quillet \u00e9\U0001F3B9");
    fake->strings[3] = StringBytes(u"QL4X240117");

    LibusbInterface first(&record, fake->device);
    LibusbInterface second(&record, fake->device);
    ASSERT_EQ(first.Open(), DeviceStatus::Success);
    EXPECT_EQ(second.Open(), DeviceStatus::Success);
    EXPECT_EQ(fake->opens, 1) << "the second interface shares the handle";
    EXPECT_EQ(record.manufacturer, "Tarvel");
    // Text arrives as UTF-16 and is stored as UTF-8: 0xE9 becomes C3 A9, and the surrogate pair
    // D83C DFB9 becomes the four bytes F0 9F 8E B9.
    EXPECT_EQ(record.product, "Quillet \xC3\xA9\xF0\x9F\x8E\xB9");
    EXPECT_EQ(record.identifier.serial, "QL4X240117");

    // The handle lives in the record, not in the interface that opened it, so closing through the
    // second one ends it for both.
    EXPECT_EQ(second.Close(), DeviceStatus::Success);
    EXPECT_EQ(fake->closes, 1);
    EXPECT_EQ(record.handle.load(), 0u) << "closed for every interface of the unit";
    EXPECT_EQ(second.Open(), DeviceStatus::InvalidDevice) << "a closed interface forgot its device";
}

TEST_F(LibusbGeneric, BadStringDescriptorsAreReportedNotThrown)
{
    fake->deviceDescriptor.iManufacturer = 1;
    fake->deviceDescriptor.iProduct = 2;
    fake->deviceDescriptor.iSerialNumber = 3;
    fake->strings[1] = StringBytes(u"\xD800x"); // lone high surrogate
    // The length byte says 10, but the transfer returns 4 bytes.
    fake->strings[2] = Bytes{10, 3, 'A', 0};    // claims more than it holds
    fake->strings[3] = StringBytes(u"\xDC00");  // lone low surrogate
    record.manufacturer = "old";

    LibusbInterface generic(&record, fake->device);
    EXPECT_EQ(generic.Open(), DeviceStatus::Success);
    // Unreadable strings don't make Open() fail, and the matching record field keeps its earlier
    // value: "old" survives, while the other two were empty to begin with.
    EXPECT_EQ(record.manufacturer, "old");
    EXPECT_EQ(record.product, "");
    EXPECT_EQ(record.identifier.serial, "");

    // A direct read behaves differently from Open(): the output is cleared and the bad descriptor
    // is reported through the status.
    std::string text = "x";
    EXPECT_EQ(generic.GetStringDescriptor(text, 1, 0x0409), DeviceStatus::BadDeviceResponse);
    EXPECT_EQ(text, "");
    EXPECT_EQ(generic.GetStringDescriptor(text, 2, 0x0409), DeviceStatus::BadDeviceResponse);
    // A bare two-byte header is a valid empty string, so this is a success and not a bad response.
    fake->strings[4] = Bytes{2, 3};
    EXPECT_EQ(generic.GetStringDescriptor(text, 4, 0x0409), DeviceStatus::Success);
    EXPECT_EQ(text, "");
}

TEST_F(LibusbGeneric, ConfigurationWithoutAlternateSettingsIsReported)
{
    // Returns a structure that the parser would not produce: the second interface has a null array
    // and a count of 0, so code that takes the first alternate without looking would dereference
    // null.
    struct BrokenBinding : FakeLibusb
    {
        int libusb_get_active_config_descriptor(libusb_device*, libusb_config_descriptor** out) override
        {
            auto* config = new libusb_config_descriptor{};
            config->bNumInterfaces = 2;
            config->interface = interfaces;
            *out = config;
            return 0;
        }
        // Must override the base version, which would release the nested arrays; here those are
        // members of this object and just the outer structure came from new.
        void libusb_free_config_descriptor(libusb_config_descriptor* config) override { delete config; }
        libusb_interface_descriptor setting{9, 4, 0, 0, 0, 0xFE, 1, 0, 0, nullptr, nullptr, 0};
        libusb_interface interfaces[2] = {{&setting, 1}, {nullptr, 0}};
    };
    // Takes the place of the fixture's binding, so the rest of the test uses broken and not fake.
    auto owned = std::make_unique<BrokenBinding>();
    BrokenBinding* broken = owned.get();
    LibusbWrapper::GetInstance()->SetLibusb(std::move(owned));

    LibusbInterface generic(&record, broken->device);
    ConfigDescriptor config;
    config.bConfigurationValue = 9;
    EXPECT_EQ(generic.GetConfigDescriptor(config), DeviceStatus::BadDeviceResponse);
    // The 9 set above is still there, so a refused configuration leaves the caller's object alone.
    EXPECT_EQ(config.bConfigurationValue, 9);
    uint16_t index = 0;
    bool inDfuMode = false;
    // Interface 0 does have the DFU class, but the search fails as a whole when the configuration
    // can't be converted.
    EXPECT_EQ(generic.FindDfuInterface(index, inDfuMode), DeviceStatus::IoError);
}

TEST_F(LibusbGeneric, TransfersAndTheirStatuses)
{
    LibusbInterface generic(&record, fake->device);
    // Starts at 7 so the check below shows that a failed transfer resets it to 0. Nothing has been
    // opened yet, and the status depends on the call: InvalidDevice for a release, GenericFailure
    // for the other two.
    uint32_t transferred = 7;
    uint8_t byte = 0;
    EXPECT_EQ(generic.ControlTransfer(0xC0, 1, 0, 0, &byte, 1, transferred, 100), DeviceStatus::GenericFailure);
    EXPECT_EQ(transferred, 0u);
    EXPECT_EQ(generic.ReleaseInterface(0), DeviceStatus::InvalidDevice);
    EXPECT_EQ(generic.SetConfiguration(1), DeviceStatus::GenericFailure);

    ASSERT_EQ(generic.Open(), DeviceStatus::Success);
    struct Case
    {
        int libusbResult;
        DeviceStatus status;
    };
    // libusb returns a byte count on success and a negative code on failure, so 2 stands for a
    // full two-byte read.
    for (const Case& c :
         {Case{2, DeviceStatus::Success}, Case{LIBUSB_ERROR_PIPE, DeviceStatus::GenericFailure},
          Case{LIBUSB_ERROR_TIMEOUT, DeviceStatus::Timeout}, Case{LIBUSB_ERROR_NO_DEVICE, DeviceStatus::InvalidDevice}})
    {
        // Captures c by reference, which holds because the callback is replaced after the loop
        // before another transfer is made.
        fake->onControl = [&](const ControlCall&, unsigned char*) { return c.libusbResult; };
        uint8_t data[2] = {};
        EXPECT_EQ(generic.ControlTransfer(0xC0, 1, 0, 0, data, 2, transferred, 100), c.status) << c.libusbResult;
    }
    // Zero bytes is no error to libusb, but the alternate setting needs one byte, so the short
    // answer has to be reported.
    fake->onControl = [](const ControlCall&, unsigned char*) { return 0; };
    uint8_t alternate = 0;
    EXPECT_EQ(generic.GetAlternateSetting(1, alternate, 100), DeviceStatus::BadDeviceResponse);
    const ControlCall last = fake->Controls().back();
    // 0x81 is a standard IN request addressed to an interface, with the interface number in the
    // index field.
    EXPECT_EQ(last.type, 0x81);
    EXPECT_EQ(last.request, LIBUSB_REQUEST_GET_INTERFACE);
    EXPECT_EQ(last.index, 1);

    EXPECT_TRUE(generic.IsHighSpeed());
    fake->speed = LIBUSB_SPEED_FULL;
    EXPECT_FALSE(generic.IsHighSpeed());
    // The mapping is meant for error codes: 0 does not come out as Success, so callers have to
    // handle success themselves before using it.
    EXPECT_EQ(generic.ToDeviceStatus(0), DeviceStatus::NotSupported);
    EXPECT_EQ(fake->liveDescriptors, 0);
}

TEST_F(LibusbGeneric, ClaimRetriesAfterDetachingTheKernelDriver)
{
    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 2, 0xFF, 0), EndpointBytes(0x81), EndpointBytes(0x02)})};
    LibusbInterface generic(&record, fake->device);
    ASSERT_EQ(generic.Open(), DeviceStatus::Success);
    // The first claim is refused, detaching the kernel driver succeeds by default, and the second
    // claim goes through; that is why interface 0 appears twice in claimed.
    fake->claimResults = {LIBUSB_ERROR_BUSY, 0};
    uint8_t first = 0;
    uint8_t second = 0;
    EXPECT_EQ(generic.ClaimInterface(0, 0, first, second), DeviceStatus::Success);
    // Endpoint addresses come back in descriptor order, whatever their direction.
    EXPECT_EQ(first, 0x81);
    EXPECT_EQ(second, 0x02);
    EXPECT_EQ(fake->claimed, (std::vector<int>{0, 0}));

    // Nothing to detach and the claim still refused: the unit is closed.
    fake->claimResults = {LIBUSB_ERROR_BUSY};
    // With one queued refusal, a second claim would find the queue empty and succeed. The failure
    // therefore shows that no retry follows a failed detach.
    fake->detachResult = LIBUSB_ERROR_NOT_FOUND;
    EXPECT_EQ(generic.ClaimInterface(0, 0, first, second), DeviceStatus::EntityNotFound);
    EXPECT_EQ(record.handle.load(), 0u);
    EXPECT_EQ(fake->liveDescriptors, 0);
}

TEST_F(LibusbGeneric, UnconfiguredDeviceReadsTheConfigurationItChose)
{
    // Configuration value 1 lives at index 1 here: the value is not an index.
    fake->deviceDescriptor.bNumConfigurations = 2;
    fake->configurations = {ConfigBytes(2, {InterfaceBytes(0, 0, 0xFF, 0)}),
                            ConfigBytes(1, {InterfaceBytes(0, 0, 0xFE, 1)})};
    // The first lookup of the active configuration fails until libusb_set_configuration clears
    // this, so the code has to choose a configuration and read again.
    fake->activeResult = LIBUSB_ERROR_NOT_FOUND;
    LibusbInterface generic(&record, fake->device);
    ASSERT_EQ(generic.Open(), DeviceStatus::Success);
    ConfigDescriptor config;
    ASSERT_EQ(generic.GetConfigDescriptor(config), DeviceStatus::Success);
    EXPECT_EQ(fake->setConfigurations, (std::vector<int>{1}));
    EXPECT_EQ(config.bConfigurationValue, 1);
    // Taking the value minus one as an index would reach index 0 and find class 0xFF instead.
    EXPECT_EQ(config.interfaces.at(0).at(0).bInterfaceClass, 0xFE);
    EXPECT_EQ(fake->liveDescriptors, 0);
}

TEST_F(LibusbGeneric, FindDfuInterfaceByPositionAndMode)
{
    LibusbInterface generic(&record, fake->device);
    // Both outputs start with values that differ from the expected ones, so a call that leaves
    // them unset is noticed.
    uint16_t index = 9;
    bool inDfuMode = true;
    ASSERT_EQ(generic.FindDfuInterface(index, inDfuMode), DeviceStatus::Success);
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(inDfuMode);

    // The protocol byte is 0 here as well as above, so the mode does not come from it; what
    // differs is that the DFU interface now stands alone. The new bytes take effect without
    // reopening, so the configuration is read afresh on each call.
    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 0xFE, 1), DfuFunctionalBytes(64)})};
    ASSERT_EQ(generic.FindDfuInterface(index, inDfuMode), DeviceStatus::Success);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(inDfuMode);

    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 1, 1)})};
    EXPECT_EQ(generic.FindDfuInterface(index, inDfuMode), DeviceStatus::IoError);
    EXPECT_EQ(fake->liveDescriptors, 0);
}

TEST_F(LibusbGeneric, BulkOpenDrainsTheInEndpointOnly)
{
    struct Case
    {
        const char* what;
        Bytes endpoints;
        std::deque<std::pair<int, int>> replies;
        size_t reads;
        uint8_t drained;
    };
    // Draining goes on until a read fails, so the expected reads are the queued replies plus the
    // final timeout: two replies give 3. Without an IN endpoint, or with a single endpoint,
    // nothing is read and opening still succeeds.
    const std::vector<Case> cases = {
        {"nothing queued", Bytes{0x81, 0x02}, {}, 1, 0x81},
        {"two reads with data", Bytes{0x81, 0x02}, {{0, 512}, {0, 12}}, 3, 0x81},
        {"OUT endpoint first", Bytes{0x02, 0x83}, {{0, 4}}, 2, 0x83},
        {"no IN endpoint", Bytes{0x01, 0x02}, {}, 0, 0},
        {"one endpoint", Bytes{0x81}, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Interface and endpoints are joined into one part, so ConfigBytes counts one interface.
        // Two endpoints make 9 + 7 + 7 = 23 bytes and a total of 32.
        Bytes parts = InterfaceBytes(0, static_cast<uint8_t>(c.endpoints.size()), 0xFF, 0);
        for (uint8_t address : c.endpoints)
        {
            const Bytes e = EndpointBytes(address);
            parts.insert(parts.end(), e.begin(), e.end());
        }
        fake->configurations = {ConfigBytes(1, {parts})};
        fake->bulks.clear();
        fake->bulkReplies = c.replies;
        // A new record for each row, so no handle is carried over from the row before.
        DeviceRecord unit;
        unit.identifier.uid = "bulk";
        BulkInterface bulk(InterfaceKind::BulkData, &unit);
        EXPECT_FALSE(bulk.IsOpen());
        InterfaceContext context;
        context.deviceReference = fake->device;
        EXPECT_EQ(bulk.Open(context), DeviceStatus::Success) << c.what;
        EXPECT_TRUE(bulk.IsOpen()) << c.what;
        ASSERT_EQ(fake->bulks.size(), c.reads) << c.what;
        for (const BulkCall& call : fake->bulks)
        {
            EXPECT_EQ(call.endpoint, c.drained) << c.what;
            EXPECT_EQ(call.length, 1024);
            EXPECT_EQ(call.timeoutMs, 1u);
        }
        // Open again on an open interface does nothing.
        EXPECT_EQ(bulk.Open(context), DeviceStatus::Success);
        EXPECT_EQ(fake->bulks.size(), c.reads) << c.what;
    }
    EXPECT_EQ(fake->liveDescriptors, 0);
}

TEST_F(LibusbGeneric, BulkDrainOfAChattyUnitEnds)
{
    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 2, 0xFF, 0), EndpointBytes(0x81), EndpointBytes(0x02)})};
    // Every reply carries data, so the timeout that normally ends the drain is never reached and
    // the read limit has to stop it.
    fake->bulkReplies.assign(BulkInterface::kMaxDrainReads + 100, {0, 64});
    BulkInterface bulk(InterfaceKind::BulkData, &record);
    InterfaceContext context;
    context.deviceReference = fake->device;
    bulk.Open(context);
    // One read more than the constant is made, which leaves 99 of the replies unused.
    EXPECT_EQ(fake->bulks.size(), size_t(BulkInterface::kMaxDrainReads + 1));
}

TEST_F(LibusbGeneric, LoaderOpenClosesTheSharedHandle)
{
    LoaderInterface loader(InterfaceKind::Loader, &record);
    // The loader reports itself open before Open() and after the shared handle is closed, so its
    // state says nothing about the handle.
    EXPECT_TRUE(loader.IsOpen());
    InterfaceContext context;
    context.deviceReference = fake->device;
    EXPECT_EQ(loader.Open(context), DeviceStatus::Success);
    EXPECT_EQ(fake->closes, 0) << "no handle was open: nothing changes";

    LibusbInterface other(&record, fake->device);
    ASSERT_EQ(other.Open(), DeviceStatus::Success);
    // The loader finds the handle through the record it shares with the other interface. Closing
    // it also ends that interface's access, although it never called Close() itself.
    EXPECT_EQ(loader.Open(context), DeviceStatus::Success);
    EXPECT_EQ(fake->closes, 1);
    EXPECT_EQ(record.handle.load(), 0u);
    EXPECT_TRUE(loader.IsOpen());
}

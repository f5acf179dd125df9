/*
 * Covers the records that describe a USB device and how they are filled: from libusb structures,
 * from raw configuration bytes served by the fake driver, and from device properties. The first
 * two tests need no fixture because they build their input by hand. The last one goes through the
 * generic interface obtained from the fixture's audio interface and changes the fake between reads
 * to reach each outcome.
 */
#include "DriverFixture.h"

#include "UsbDescriptors.h"
#include "driver/TUsbInterface.h"

#include <libusb-1.0/libusb.h>

using namespace Tarvel::USB;

TEST(UsbRecords, ConvertsLibusbConfigurationsInOrderWithExtraBytes)
{
    // The libusb structures hold only pointers to these arrays, so the arrays must stay alive
    // until the conversion has run.
    unsigned char endpointExtra[] = {0x07, 0x25, 0x01};
    unsigned char interfaceExtra[] = {0x09, 0x24, 0x01, 0x00};
    unsigned char configExtra[] = {0x08, 0x0B};
    libusb_endpoint_descriptor endpoint{};
    endpoint.bLength = 7;
    endpoint.bEndpointAddress = 0x81;
    endpoint.bmAttributes = 0x05;
    endpoint.wMaxPacketSize = 0x0200;
    endpoint.bInterval = 4;
    endpoint.extra = endpointExtra;
    endpoint.extra_length = sizeof(endpointExtra);

    libusb_interface_descriptor first{};
    first.bInterfaceNumber = 0;
    first.bInterfaceClass = 1;
    first.extra = interfaceExtra;
    first.extra_length = sizeof(interfaceExtra);
    // Both elements carry interface number 1 and differ in the alternate setting; only the second
    // has an endpoint.
    libusb_interface_descriptor alternates[2]{};
    alternates[0].bInterfaceNumber = 1;
    alternates[1].bInterfaceNumber = 1;
    alternates[1].bAlternateSetting = 1;
    alternates[1].bNumEndpoints = 1;
    alternates[1].endpoint = &endpoint;

    libusb_interface interfaces[2]{};
    interfaces[0].altsetting = &first;
    interfaces[0].num_altsetting = 1;
    interfaces[1].altsetting = alternates;
    interfaces[1].num_altsetting = 2;

    libusb_config_descriptor config{};
    config.bLength = 9;
    config.bDescriptorType = 2;
    // Does not match the real size of the data, which shows that the field is carried over as
    // given and not recomputed.
    config.wTotalLength = 0x1234;
    config.bNumInterfaces = 2;
    config.bConfigurationValue = 1;
    config.MaxPower = 50;
    config.interface = interfaces;
    config.extra = configExtra;
    config.extra_length = sizeof(configExtra);

    const ConfigDescriptor out = ConvertConfigDescriptor(config);
    EXPECT_EQ(out.wTotalLength, 0x1234);
    EXPECT_EQ(out.MaxPower, 50);
    EXPECT_EQ(out.extra, (std::vector<uint8_t>{0x08, 0x0B}));
    // The outer list is indexed by interface and the inner one by alternate setting, so [1][1] is
    // the second alternate of the second interface. The size checks are assertions because the
    // indexing below depends on them.
    ASSERT_EQ(out.interfaces.size(), 2u);
    ASSERT_EQ(out.interfaces[0].size(), 1u);
    ASSERT_EQ(out.interfaces[1].size(), 2u);
    EXPECT_EQ(out.interfaces[0][0].extra, (std::vector<uint8_t>{0x09, 0x24, 0x01, 0x00}));
    EXPECT_EQ(out.interfaces[1][1].bAlternateSetting, 1);
    ASSERT_EQ(out.interfaces[1][1].endpoints.size(), 1u);
    EXPECT_EQ(out.interfaces[1][1].endpoints[0].bEndpointAddress, 0x81);
    EXPECT_EQ(out.interfaces[1][1].endpoints[0].wMaxPacketSize, 0x0200);
    EXPECT_EQ(out.interfaces[1][1].endpoints[0].extra, (std::vector<uint8_t>{0x07, 0x25, 0x01}));
}

TEST(UsbRecords, OpenNeedsHandleAndUidAndContextsCompareByField)
{
    DeviceRecord record;
    // Keeps a pointer to the record, so later changes to the handle and uid show up in IsOpen
    // without any further call.
    TUSBAudioInterface audio(&record);
    record.handle = 5;
    EXPECT_FALSE(audio.IsOpen()) << "empty uid";
    record.identifier.uid = "u";
    EXPECT_TRUE(audio.IsOpen());
    record.handle = 0;
    EXPECT_FALSE(audio.IsOpen());

    InterfaceContext a;
    InterfaceContext b;
    EXPECT_EQ(a, b);
    b.index = 1;
    EXPECT_NE(a, b) << "a renumbered unit gets its interfaces opened again";
}

using DriverGeneric = DriverFixture;

TEST_F(DriverGeneric, ConfigurationReadsLengthThenWholeDescriptor)
{
    auto generic = std::dynamic_pointer_cast<TUsbInterface>(audio->GetGenericInterface());
    ASSERT_TRUE(generic);
    // Bytes 2 and 3 hold the total length, low byte first: 12, which is the 9-byte header plus
    // three extra bytes.
    fake.configBytes = {9, 2, 12, 0, 1, 1, 0, 0x80, 50, 0xAA, 0xBB, 0xCC};

    // Static, so that the lambda below can fill it without a capture.
    static std::vector<uint8_t> parsed;
    TUsbInterface::SetConfigurationParser([](const uint8_t* data, size_t size, ConfigDescriptor& out) {
        parsed.assign(data, data + size);
        out.bNumInterfaces = data[4];
        return true;
    });
    ConfigDescriptor config;
    ASSERT_EQ(generic->GetConfigDescriptor(config), DeviceStatus::Success);
    EXPECT_EQ(parsed, fake.configBytes);
    EXPECT_EQ(config.bNumInterfaces, 1);

    // The parser is set on the class, not on this object, so clearing it also keeps it from
    // reaching later tests.
    TUsbInterface::SetConfigurationParser(nullptr);
    ASSERT_EQ(generic->GetConfigDescriptor(config), DeviceStatus::Success);
    EXPECT_EQ(config.bNumInterfaces, 0) << "no parser: an all-zero configuration";

    // The descriptor now arrives one byte short, which must be reported as a bad response and not
    // as success.
    fake.configShortBy = 1;
    EXPECT_EQ(generic->GetConfigDescriptor(config), DeviceStatus::BadDeviceResponse);

    // Device strings come from the properties, bounded by their fields.
    std::string manufacturer, product, serial;
    ASSERT_EQ(generic->GetDeviceStrings(manufacturer, product, serial), DeviceStatus::Success);
    EXPECT_TRUE(manufacturer.empty());
    DeviceDescriptor descriptor;
    ASSERT_EQ(generic->GetDeviceDescriptor(descriptor), DeviceStatus::Success);
    EXPECT_EQ(descriptor.idVendor, 0x1234);
    EXPECT_EQ(descriptor.idProduct, 0x0004);
}

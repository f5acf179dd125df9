#pragma once

#include <cstdint>
#include <vector>

struct libusb_config_descriptor;
struct libusb_interface_descriptor;
struct libusb_endpoint_descriptor;

namespace Tarvel::USB
{

// Parsed USB 2.0 standard descriptors; `extra` keeps the class-specific descriptors
// that follow each standard one.
// Threads: values, parsed on the thread that opens the unit and then only read.
struct DescriptorBase
{
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    std::vector<uint8_t> extra;

    virtual ~DescriptorBase() = default;
};

struct EndpointDescriptor : DescriptorBase
{
    uint8_t bEndpointAddress = 0;
    uint8_t bmAttributes = 0;
    uint16_t wMaxPacketSize = 0;
    uint8_t bInterval = 0;
    uint8_t bRefresh = 0;
    uint8_t bSynchAddress = 0;
};

struct InterfaceDescriptor : DescriptorBase
{
    uint8_t bInterfaceNumber = 0;
    uint8_t bAlternateSetting = 0;
    uint8_t bNumEndpoints = 0;
    uint8_t bInterfaceClass = 0;
    uint8_t bInterfaceSubClass = 0;
    uint8_t bInterfaceProtocol = 0;
    uint8_t iInterface = 0;
    std::vector<EndpointDescriptor> endpoints;
};

struct ConfigDescriptor : DescriptorBase
{
    uint16_t wTotalLength = 0;
    uint8_t bNumInterfaces = 0;
    uint8_t bConfigurationValue = 0;
    uint8_t iConfiguration = 0;
    uint8_t bmAttributes = 0;
    uint8_t MaxPower = 0;
    // One entry per interface, each holding one descriptor per alternate setting.
    std::vector<std::vector<InterfaceDescriptor>> interfaces;
};

// USB standard device descriptor.
struct DeviceDescriptor
{
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint16_t bcdUSB = 0;
    uint8_t bDeviceClass = 0;
    uint8_t bDeviceSubClass = 0;
    uint8_t bDeviceProtocol = 0;
    uint8_t bMaxPacketSize0 = 0;
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint16_t bcdDevice = 0;
    uint8_t iManufacturer = 0;
    uint8_t iProduct = 0;
    uint8_t iSerialNumber = 0;
    uint8_t bNumConfigurations = 0;
};

// Conversions from libusb's parsed descriptors, in libusb's order.
EndpointDescriptor ConvertEndpointDescriptor(const libusb_endpoint_descriptor& source);
InterfaceDescriptor ConvertInterfaceDescriptor(const libusb_interface_descriptor& source);
ConfigDescriptor ConvertConfigDescriptor(const libusb_config_descriptor& source);

} // namespace Tarvel::USB

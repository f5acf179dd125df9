#pragma once

// Descriptors of a simulated unit in one mode, as raw bytes, and the reading of raw
// configuration descriptors into libusb's structures.

#include "UsbScenario.h"

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qcsim::usb
{

// Threads: values, built once per unit and read under the bus's mutex (UsbBus).
struct EndpointInfo
{
    uint8_t address = 0;
    uint8_t type = 0; // LIBUSB_TRANSFER_TYPE_
};

struct InterfaceInfo
{
    uint8_t number = 0;
    Function function = Function::Dfu;
    uint8_t alternates = 1;
    std::vector<std::vector<EndpointInfo>> endpoints; // per alternate setting
};

struct DescriptorSet
{
    std::vector<uint8_t> device;         // 18 bytes
    std::vector<uint8_t> config;         // the whole configuration (value 1)
    std::vector<std::u16string> strings; // index 1 = manufacturer, 2 = product, 3 = serial
    std::vector<InterfaceInfo> interfaces;
    int dfuInterface = -1; // interface number of the first DFU interface

    // The string descriptor of an index (0: the language list); empty when there is none.
    std::vector<uint8_t> StringDescriptor(uint8_t index) const;
    const InterfaceInfo* Interface(uint8_t number) const;
    // The endpoint of the current alternate settings, or null.
    const EndpointInfo* Endpoint(uint8_t address, const std::vector<uint8_t>& altSettings) const;
};

DescriptorSet BuildDescriptors(const UnitConfig& config, Mode mode);

// libusb's parsed configuration descriptor with the storage its pointers lead into.
struct ConfigHolder
{
    libusb_config_descriptor desc{};
    std::vector<libusb_interface> interfaces;
    std::vector<std::vector<libusb_interface_descriptor>> alternates;
    std::vector<std::vector<std::vector<libusb_endpoint_descriptor>>> endpoints;
    std::deque<std::vector<unsigned char>> extras;
};

// Reads a raw configuration descriptor as libusb does: class-specific descriptors go to the
// `extra` bytes of the configuration, interface or endpoint they follow. A configuration
// shorter than it claims keeps the interfaces and endpoints that are complete. Returns
// LIBUSB_SUCCESS or LIBUSB_ERROR_IO for bytes that are no configuration descriptor;
// `consumed` receives the bytes the configuration covers.
int ParseConfigDescriptor(const uint8_t* data, size_t size, ConfigHolder& out, size_t* consumed = nullptr);

void FillDeviceDescriptor(const std::vector<uint8_t>& raw, libusb_device_descriptor& out);

} // namespace qcsim::usb

#pragma once

// Calls into the simulated libusb for the entry points that cannot see libusb.h: those that
// its header defines inline or does not declare in this version.

#include <cstdint>

struct libusb_context;
struct libusb_device_handle;
struct libusb_config_descriptor;

namespace qcsim::usb::bridge
{

int Init(libusb_context** ctx);
// A standard GET_DESCRIPTOR request to the device, logged under `call`.
int DescriptorRead(const char* call, libusb_device_handle* handle, uint16_t wValue, uint16_t wIndex,
                   unsigned char* data, uint16_t length);
int ParseConfiguration(libusb_config_descriptor* config, const unsigned char* buffer, int size);

} // namespace qcsim::usb::bridge

// Entry points that libusb.h of this version defines inline (the descriptor reads) or does not
// declare (libusb_init_context, newer), and the configuration parser that a host may bind by
// the name "parse_configuration". This file does not include libusb.h, so the inline
// definitions do not clash with these.

#include "UsbBridge.h"

#include <cstdint>

#define QCUSB_EXPORT __attribute__((visibility("default")))

namespace
{
constexpr int kErrorInvalidParam = -2; // LIBUSB_ERROR_INVALID_PARAM
constexpr uint16_t kDtString = 0x03;
} // namespace

struct libusb_init_option;

extern "C"
{
    QCUSB_EXPORT int libusb_init_context(libusb_context** ctx, const struct libusb_init_option* options,
                                         int num_options)
    {
        // Options (log level, log callback, device discovery) do not change the simulation.
        if (num_options < 0 || (num_options > 0 && !options))
            return kErrorInvalidParam;
        return qcsim::usb::bridge::Init(ctx);
    }

    QCUSB_EXPORT int libusb_get_descriptor(libusb_device_handle* dev_handle, uint8_t desc_type, uint8_t desc_index,
                                           unsigned char* data, int length)
    {
        return qcsim::usb::bridge::DescriptorRead("get_descriptor", dev_handle,
                                                  static_cast<uint16_t>((desc_type << 8) | desc_index), 0, data,
                                                  static_cast<uint16_t>(length));
    }

    QCUSB_EXPORT int libusb_get_string_descriptor(libusb_device_handle* dev_handle, uint8_t desc_index, uint16_t langid,
                                                  unsigned char* data, int length)
    {
        return qcsim::usb::bridge::DescriptorRead("get_string_descriptor", dev_handle,
                                                  static_cast<uint16_t>((kDtString << 8) | desc_index), langid, data,
                                                  static_cast<uint16_t>(length));
    }

    // Reads `size` bytes as a configuration descriptor into the caller's record; returns the
    // bytes left after the configuration or a LIBUSB_ERROR_ code. libusb_free_config_descriptor
    // releases what the record points to. host_endian is not used: the bytes are read as USB
    // sends them, little-endian.
    QCUSB_EXPORT int parse_configuration(libusb_context*, libusb_config_descriptor* config, const unsigned char* buffer,
                                         int size, int /*host_endian*/)
    {
        return qcsim::usb::bridge::ParseConfiguration(config, buffer, size);
    }

} // extern "C"

#undef QCUSB_EXPORT

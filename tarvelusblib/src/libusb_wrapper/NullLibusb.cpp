#include "libusb_wrapper/NullLibusb.h"

#include <cstring>

namespace Tarvel::USB
{

namespace
{
constexpr unsigned char kFiller = '#';
}

int NullLibusb::parse_configuration(libusb_context*, libusb_config_descriptor*, const uint8_t*, int, int)
{
    return 0;
}

void NullLibusb::libusb_init(void*) {}

void NullLibusb::libusb_init_context(void*, const LibusbInitOption*, int) {}

void NullLibusb::libusb_exit(void*) {}

int64_t NullLibusb::libusb_get_device_list(libusb_context*, libusb_device***)
{
    return 0;
}

int NullLibusb::libusb_get_device_descriptor(libusb_device*, libusb_device_descriptor*)
{
    return 0;
}

void NullLibusb::libusb_free_device_list(libusb_device**, int) {}

int NullLibusb::libusb_open(libusb_device*, libusb_device_handle**)
{
    return 0;
}

void NullLibusb::libusb_close(libusb_device_handle*) {}

int NullLibusb::libusb_get_string_descriptor_ascii(libusb_device_handle*, uint8_t index, unsigned char* data,
                                                   int length)
{
    if (data != nullptr && length > 0)
        std::memset(data, static_cast<unsigned char>('0' + index), static_cast<size_t>(length));
    return length > 0 ? length : 0;
}

int NullLibusb::libusb_hotplug_register_callback(libusb_context*, int, int, int, int, int, LibusbHotplugCallback, void*,
                                                 int*)
{
    return 0;
}

int NullLibusb::libusb_handle_events_timeout(libusb_context*, timeval*)
{
    return 0;
}

bool NullLibusb::event_descriptors(libusb_context*, std::vector<pollfd>& out, int& timeoutMs)
{
    // No events ever come: nothing to wait on, and nothing to poll.
    out.clear();
    timeoutMs = -1;
    return true;
}

void NullLibusb::libusb_unref_device(libusb_device*) {}

int NullLibusb::libusb_bulk_transfer(libusb_device_handle*, uint8_t endpoint, unsigned char* data, int length,
                                     int* transferred, uint32_t)
{
    if (transferred != nullptr)
        *transferred = length;
    if ((endpoint & LIBUSB_ENDPOINT_IN) != 0 && length > 0 && data != nullptr)
        std::memset(data, kFiller, static_cast<size_t>(length));
    return 0;
}

int NullLibusb::libusb_control_transfer(libusb_device_handle*, uint8_t bmRequestType, uint8_t, uint16_t, uint16_t,
                                        unsigned char* data, uint16_t wLength, uint32_t)
{
    if ((bmRequestType & LIBUSB_ENDPOINT_IN) != 0 && wLength > 0 && data != nullptr)
        std::memset(data, kFiller, wLength);
    return 0;
}

int NullLibusb::libusb_claim_interface(libusb_device_handle*, int)
{
    return 0;
}

int NullLibusb::libusb_release_interface(libusb_device_handle*, int)
{
    return 0;
}

uint8_t NullLibusb::libusb_get_port_number(libusb_device*)
{
    return 0;
}

libusb_device* NullLibusb::libusb_get_parent(libusb_device*)
{
    return nullptr;
}

int NullLibusb::libusb_get_active_config_descriptor(libusb_device*, libusb_config_descriptor**)
{
    return 0;
}

int NullLibusb::libusb_get_config_descriptor(libusb_device*, uint8_t, libusb_config_descriptor**)
{
    return 0;
}

void NullLibusb::libusb_free_config_descriptor(libusb_config_descriptor*) {}

int NullLibusb::libusb_set_configuration(libusb_device_handle*, int)
{
    return 0;
}

int NullLibusb::libusb_get_configuration(libusb_device_handle*, int*)
{
    return 0;
}

int NullLibusb::libusb_detach_kernel_driver(libusb_device_handle*, int)
{
    return 0;
}

void NullLibusb::libusb_set_debug(libusb_context*, int) {}

int NullLibusb::get_string_descriptor(libusb_device_handle*, uint8_t, uint16_t, unsigned char*, int)
{
    return 0;
}

int NullLibusb::libusb_get_device_speed(libusb_device*)
{
    return LIBUSB_SPEED_HIGH;
}

int NullLibusb::libusb_get_port_numbers(libusb_device*, uint8_t*, int)
{
    return 0;
}

int NullLibusb::libusb_get_port_path(libusb_context*, libusb_device*, uint8_t*, uint8_t)
{
    return 0;
}

uint8_t NullLibusb::libusb_get_device_address(libusb_device*)
{
    return 0;
}

uint8_t NullLibusb::libusb_get_bus_number(libusb_device*)
{
    return 0;
}

libusb_device* NullLibusb::libusb_ref_device(libusb_device* device)
{
    return device;
}

} // namespace Tarvel::USB

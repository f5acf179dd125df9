#pragma once

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <vector>

#include <poll.h>

namespace Tarvel::USB
{

// libusb 1.0.27's init option, laid out as that version passes it; older headers lack it.
// Threads: any; the bindings are shared by every thread of the process (see LibusbWrapper).
struct LibusbInitOption
{
    libusb_option option;
    union
    {
        int ival;
        libusb_log_cb log_cbval;
    } value;
};

using LibusbHotplugCallback = int (*)(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                      void* userData);

// The libusb functions the USB layer uses, one operation each. Two implementations: Libusb
// (the library loaded at run time) and NullLibusb (touches no hardware). The libusb types
// come from libusb's own header; the program never links libusb.
//
// libusb_init, libusb_init_context and libusb_exit take an opaque pointer and drop libusb's
// result. get_string_descriptor is not a library function: it is a GET_DESCRIPTOR request.
class ILibusb
{
public:
    virtual ~ILibusb() = default;

    // Parses raw configuration-descriptor bytes into libusb's structure. The arrays it
    // allocates are released with ReleaseParsedConfiguration (ConfigurationParser.h).
    // Returns the bytes left unparsed (>= 0) or a negative libusb error.
    virtual int parse_configuration(libusb_context* context, libusb_config_descriptor* config, const uint8_t* buffer,
                                    int size, int hostEndian) = 0;
    virtual void libusb_init(void* context) = 0;
    virtual void libusb_init_context(void* context, const LibusbInitOption* options, int count) = 0;
    virtual void libusb_exit(void* context) = 0;
    virtual int64_t libusb_get_device_list(libusb_context* context, libusb_device*** list) = 0;
    virtual int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) = 0;
    virtual void libusb_free_device_list(libusb_device** list, int unrefDevices) = 0;
    virtual int libusb_open(libusb_device* device, libusb_device_handle** handle) = 0;
    virtual void libusb_close(libusb_device_handle* handle) = 0;
    virtual int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                                   int length) = 0;
    virtual int libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int vendorId,
                                                 int productId, int deviceClass, LibusbHotplugCallback callback,
                                                 void* userData, int* handle) = 0;
    virtual int libusb_handle_events_timeout(libusb_context* context, timeval* timeout) = 0;
    // What to wait on for the context's events instead of polling them: its descriptors
    // (libusb_get_pollfds) and the milliseconds until a timeout of libusb's falls due
    // (libusb_get_next_timeout; -1 for none). False when the library cannot say: its events
    // are then handled at intervals.
    virtual bool event_descriptors(libusb_context* context, std::vector<pollfd>& out, int& timeoutMs) = 0;
    virtual void libusb_unref_device(libusb_device* device) = 0;
    virtual int libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                                     int* transferred, uint32_t timeoutMs) = 0;
    // Bytes transferred, or a negative libusb error.
    virtual int libusb_control_transfer(libusb_device_handle* handle, uint8_t bmRequestType, uint8_t bRequest,
                                        uint16_t wValue, uint16_t wIndex, unsigned char* data, uint16_t wLength,
                                        uint32_t timeoutMs) = 0;
    virtual int libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber) = 0;
    virtual int libusb_release_interface(libusb_device_handle* handle, int interfaceNumber) = 0;
    virtual uint8_t libusb_get_port_number(libusb_device* device) = 0;
    virtual libusb_device* libusb_get_parent(libusb_device* device) = 0;
    virtual int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config) = 0;
    virtual int libusb_get_config_descriptor(libusb_device* device, uint8_t index,
                                             libusb_config_descriptor** config) = 0;
    virtual void libusb_free_config_descriptor(libusb_config_descriptor* config) = 0;
    virtual int libusb_set_configuration(libusb_device_handle* handle, int configuration) = 0;
    virtual int libusb_get_configuration(libusb_device_handle* handle, int* configuration) = 0;
    virtual int libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber) = 0;
    virtual void libusb_set_debug(libusb_context* context, int level) = 0;
    virtual int get_string_descriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId,
                                      unsigned char* data, int length) = 0;
    virtual int libusb_get_device_speed(libusb_device* device) = 0;
    virtual int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) = 0;
    virtual int libusb_get_port_path(libusb_context* context, libusb_device* device, uint8_t* path, uint8_t length) = 0;
    virtual uint8_t libusb_get_device_address(libusb_device* device) = 0;
    virtual uint8_t libusb_get_bus_number(libusb_device* device) = 0;
    // Takes a reference on a device that must outlive the list it came from; the device
    // manager gives it back with libusb_unref_device.
    virtual libusb_device* libusb_ref_device(libusb_device* device) = 0;
};

} // namespace Tarvel::USB

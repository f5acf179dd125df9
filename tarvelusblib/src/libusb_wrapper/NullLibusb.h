#pragma once

#include "libusb_wrapper/ILibusb.h"

namespace Tarvel::USB
{

// A binding that touches no hardware: every call succeeds, lists no device, opens nothing,
// and every read delivers filler bytes ('#').
// Threads: any; it keeps no state.
class NullLibusb : public ILibusb
{
public:
    NullLibusb() = default;

    int parse_configuration(libusb_context* context, libusb_config_descriptor* config, const uint8_t* buffer, int size,
                            int hostEndian) override;
    void libusb_init(void* context) override;
    void libusb_init_context(void* context, const LibusbInitOption* options, int count) override;
    void libusb_exit(void* context) override;
    int64_t libusb_get_device_list(libusb_context* context, libusb_device*** list) override;
    int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) override;
    void libusb_free_device_list(libusb_device** list, int unrefDevices) override;
    int libusb_open(libusb_device* device, libusb_device_handle** handle) override;
    void libusb_close(libusb_device_handle* handle) override;
    int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                           int length) override;
    int libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int vendorId, int productId,
                                         int deviceClass, LibusbHotplugCallback callback, void* userData,
                                         int* handle) override;
    int libusb_handle_events_timeout(libusb_context* context, timeval* timeout) override;
    bool event_descriptors(libusb_context* context, std::vector<pollfd>& out, int& timeoutMs) override;
    void libusb_unref_device(libusb_device* device) override;
    int libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                             int* transferred, uint32_t timeoutMs) override;
    int libusb_control_transfer(libusb_device_handle* handle, uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                uint16_t wIndex, unsigned char* data, uint16_t wLength, uint32_t timeoutMs) override;
    int libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber) override;
    int libusb_release_interface(libusb_device_handle* handle, int interfaceNumber) override;
    uint8_t libusb_get_port_number(libusb_device* device) override;
    libusb_device* libusb_get_parent(libusb_device* device) override;
    int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config) override;
    int libusb_get_config_descriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config) override;
    void libusb_free_config_descriptor(libusb_config_descriptor* config) override;
    int libusb_set_configuration(libusb_device_handle* handle, int configuration) override;
    int libusb_get_configuration(libusb_device_handle* handle, int* configuration) override;
    int libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber) override;
    void libusb_set_debug(libusb_context* context, int level) override;
    int get_string_descriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                              int length) override;
    int libusb_get_device_speed(libusb_device* device) override;
    int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) override;
    int libusb_get_port_path(libusb_context* context, libusb_device* device, uint8_t* path, uint8_t length) override;
    uint8_t libusb_get_device_address(libusb_device* device) override;
    uint8_t libusb_get_bus_number(libusb_device* device) override;
    libusb_device* libusb_ref_device(libusb_device* device) override;
};

} // namespace Tarvel::USB

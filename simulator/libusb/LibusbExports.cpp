// The libusb-1.0 entry points of the simulated library, with libusb's ABI: each forwards to
// the process's Bus. No exception leaves these functions.

// libusb's declarations get default visibility, so their definitions here are exported.
#pragma GCC visibility push(default)
#include <libusb-1.0/libusb.h>
#pragma GCC visibility pop

#include "UsbBridge.h"
#include "UsbBus.h"

#include <cstdlib>
#include <new>

using qcsim::usb::Bus;

namespace
{

template <class Fn>
auto Guard(Fn&& fn) noexcept -> decltype(fn())
{
    try
    {
        return fn();
    }
    catch (const std::bad_alloc&)
    {
        return LIBUSB_ERROR_NO_MEM;
    }
    catch (...)
    {
        return LIBUSB_ERROR_OTHER;
    }
}

template <class Fn>
void GuardVoid(Fn&& fn) noexcept
{
    try
    {
        fn();
    }
    catch (...)
    {
    }
}

} // namespace

extern "C"
{
    int libusb_init(libusb_context** ctx)
    {
        return Guard([&] { return Bus::Instance().Init(ctx); });
    }

    void libusb_exit(libusb_context* ctx)
    {
        GuardVoid([&] { Bus::Instance().Exit(ctx); });
    }

    void libusb_set_debug(libusb_context*, int) {}

    int libusb_has_capability(uint32_t capability)
    {
        switch (capability)
        {
        case LIBUSB_CAP_HAS_CAPABILITY:
        case LIBUSB_CAP_HAS_HOTPLUG:
        case LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER:
            return 1;
        default:
            return 0;
        }
    }

    const char* libusb_error_name(int code)
    {
        switch (code)
        {
        case LIBUSB_SUCCESS:
            return "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED";
        case LIBUSB_ERROR_IO:
            return "LIBUSB_ERROR_IO";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "LIBUSB_ERROR_INVALID_PARAM";
        case LIBUSB_ERROR_ACCESS:
            return "LIBUSB_ERROR_ACCESS";
        case LIBUSB_ERROR_NO_DEVICE:
            return "LIBUSB_ERROR_NO_DEVICE";
        case LIBUSB_ERROR_NOT_FOUND:
            return "LIBUSB_ERROR_NOT_FOUND";
        case LIBUSB_ERROR_BUSY:
            return "LIBUSB_ERROR_BUSY";
        case LIBUSB_ERROR_TIMEOUT:
            return "LIBUSB_ERROR_TIMEOUT";
        case LIBUSB_ERROR_OVERFLOW:
            return "LIBUSB_ERROR_OVERFLOW";
        case LIBUSB_ERROR_PIPE:
            return "LIBUSB_ERROR_PIPE";
        case LIBUSB_ERROR_INTERRUPTED:
            return "LIBUSB_ERROR_INTERRUPTED";
        case LIBUSB_ERROR_NO_MEM:
            return "LIBUSB_ERROR_NO_MEM";
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return "LIBUSB_ERROR_NOT_SUPPORTED";
        case LIBUSB_ERROR_OTHER:
            return "LIBUSB_ERROR_OTHER";
        case LIBUSB_TRANSFER_ERROR:
            return "LIBUSB_TRANSFER_ERROR";
        case LIBUSB_TRANSFER_TIMED_OUT:
            return "LIBUSB_TRANSFER_TIMED_OUT";
        case LIBUSB_TRANSFER_CANCELLED:
            return "LIBUSB_TRANSFER_CANCELLED";
        case LIBUSB_TRANSFER_STALL:
            return "LIBUSB_TRANSFER_STALL";
        case LIBUSB_TRANSFER_NO_DEVICE:
            return "LIBUSB_TRANSFER_NO_DEVICE";
        case LIBUSB_TRANSFER_OVERFLOW:
            return "LIBUSB_TRANSFER_OVERFLOW";
        default:
            return "**UNKNOWN**";
        }
    }

    const char* libusb_strerror(int code)
    {
        switch (code)
        {
        case LIBUSB_SUCCESS:
            return "Success";
        case LIBUSB_ERROR_IO:
            return "Input/Output Error";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "Invalid parameter";
        case LIBUSB_ERROR_ACCESS:
            return "Access denied (insufficient permissions)";
        case LIBUSB_ERROR_NO_DEVICE:
            return "No such device (it may have been disconnected)";
        case LIBUSB_ERROR_NOT_FOUND:
            return "Entity not found";
        case LIBUSB_ERROR_BUSY:
            return "Resource busy";
        case LIBUSB_ERROR_TIMEOUT:
            return "Operation timed out";
        case LIBUSB_ERROR_OVERFLOW:
            return "Overflow";
        case LIBUSB_ERROR_PIPE:
            return "Pipe error";
        case LIBUSB_ERROR_INTERRUPTED:
            return "System call interrupted (perhaps due to signal)";
        case LIBUSB_ERROR_NO_MEM:
            return "Insufficient memory";
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return "Operation not supported or unimplemented on this platform";
        case LIBUSB_ERROR_OTHER:
            return "Other error";
        default:
            return "Unknown error";
        }
    }

    ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list)
    {
        return Guard([&]() -> ssize_t { return Bus::Instance().GetDeviceList(ctx, list); });
    }

    void libusb_free_device_list(libusb_device** list, int unref_devices)
    {
        GuardVoid([&] { Bus::Instance().FreeDeviceList(list, unref_devices); });
    }

    libusb_device* libusb_ref_device(libusb_device* dev)
    {
        try
        {
            return Bus::Instance().RefDevice(dev);
        }
        catch (...)
        {
            return dev;
        }
    }

    void libusb_unref_device(libusb_device* dev)
    {
        GuardVoid([&] { Bus::Instance().UnrefDevice(dev); });
    }

    int libusb_get_device_descriptor(libusb_device* dev, struct libusb_device_descriptor* desc)
    {
        return Guard([&] { return Bus::Instance().GetDeviceDescriptor(dev, desc); });
    }

    int libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index, struct libusb_config_descriptor** config)
    {
        return Guard([&] {
            return Bus::Instance().GetConfigDescriptor("get_config_descriptor", dev, config_index, false, config);
        });
    }

    int libusb_get_config_descriptor_by_value(libusb_device* dev, uint8_t value,
                                              struct libusb_config_descriptor** config)
    {
        // The one configuration has the value 1.
        return Guard([&] {
            return Bus::Instance().GetConfigDescriptor("get_config_descriptor_by_value", dev, value == 1 ? 0 : -1,
                                                       false, config);
        });
    }

    int libusb_get_active_config_descriptor(libusb_device* dev, struct libusb_config_descriptor** config)
    {
        return Guard(
            [&] { return Bus::Instance().GetConfigDescriptor("get_active_config_descriptor", dev, 0, true, config); });
    }

    void libusb_free_config_descriptor(struct libusb_config_descriptor* config)
    {
        GuardVoid([&] { Bus::Instance().FreeConfigDescriptor(config); });
    }

    uint8_t libusb_get_bus_number(libusb_device* dev)
    {
        uint8_t bus = 0;
        GuardVoid([&] { Bus::Instance().DeviceTopology("get_bus_number", dev, &bus, nullptr, nullptr); });
        return bus;
    }

    uint8_t libusb_get_device_address(libusb_device* dev)
    {
        uint8_t address = 0;
        GuardVoid([&] { Bus::Instance().DeviceTopology("get_device_address", dev, nullptr, &address, nullptr); });
        return address;
    }

    uint8_t libusb_get_port_number(libusb_device* dev)
    {
        std::vector<uint8_t> ports;
        GuardVoid([&] { Bus::Instance().DeviceTopology("get_port_number", dev, nullptr, nullptr, &ports); });
        return ports.empty() ? 0 : ports.back();
    }

    namespace
    {

    int PortNumbers(const char* call, libusb_device* dev, uint8_t* port_numbers, int port_numbers_len)
    {
        return Guard([&] {
            std::vector<uint8_t> ports;
            const int r = Bus::Instance().DeviceTopology(call, dev, nullptr, nullptr, &ports);
            if (r < 0)
                return r;
            if (!port_numbers || port_numbers_len <= 0)
                return static_cast<int>(LIBUSB_ERROR_INVALID_PARAM);
            if (ports.size() > static_cast<size_t>(port_numbers_len))
                return static_cast<int>(LIBUSB_ERROR_OVERFLOW);
            std::copy(ports.begin(), ports.end(), port_numbers);
            return static_cast<int>(ports.size());
        });
    }

    } // namespace

    int libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len)
    {
        return PortNumbers("get_port_numbers", dev, port_numbers, port_numbers_len);
    }

    int libusb_get_port_path(libusb_context*, libusb_device* dev, uint8_t* path, uint8_t path_length)
    {
        return PortNumbers("get_port_path", dev, path, path_length);
    }

    libusb_device* libusb_get_parent(libusb_device*)
    {
        // Hubs are not simulated.
        return nullptr;
    }

    int libusb_get_device_speed(libusb_device* dev)
    {
        return Guard([&] {
            const int r = Bus::Instance().DeviceTopology("get_device_speed", dev, nullptr, nullptr, nullptr);
            return r < 0 ? static_cast<int>(LIBUSB_SPEED_UNKNOWN) : static_cast<int>(LIBUSB_SPEED_HIGH);
        });
    }

    int libusb_open(libusb_device* dev, libusb_device_handle** dev_handle)
    {
        return Guard([&] { return Bus::Instance().Open(dev, dev_handle); });
    }

    void libusb_close(libusb_device_handle* dev_handle)
    {
        GuardVoid([&] { Bus::Instance().Close(dev_handle); });
    }

    libusb_device* libusb_get_device(libusb_device_handle* dev_handle)
    {
        try
        {
            return Bus::Instance().GetDevice(dev_handle);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    int libusb_get_configuration(libusb_device_handle* dev_handle, int* config)
    {
        return Guard([&] { return Bus::Instance().GetConfiguration(dev_handle, config); });
    }

    int libusb_set_configuration(libusb_device_handle* dev_handle, int configuration)
    {
        return Guard([&] { return Bus::Instance().SetConfiguration(dev_handle, configuration); });
    }

    int libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number)
    {
        return Guard([&] { return Bus::Instance().ClaimInterface(dev_handle, interface_number); });
    }

    int libusb_release_interface(libusb_device_handle* dev_handle, int interface_number)
    {
        return Guard([&] { return Bus::Instance().ReleaseInterface(dev_handle, interface_number); });
    }

    int libusb_set_interface_alt_setting(libusb_device_handle* dev_handle, int interface_number, int alternate_setting)
    {
        return Guard([&] { return Bus::Instance().SetAltSetting(dev_handle, interface_number, alternate_setting); });
    }

    int libusb_reset_device(libusb_device_handle* dev_handle)
    {
        return Guard([&] { return Bus::Instance().ResetDevice(dev_handle); });
    }

    int libusb_kernel_driver_active(libusb_device_handle* dev_handle, int interface_number)
    {
        return Guard([&] { return Bus::Instance().KernelDriverActive(dev_handle, interface_number); });
    }

    int libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int interface_number)
    {
        return Guard([&] { return Bus::Instance().DetachKernelDriver(dev_handle, interface_number); });
    }

    int libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type, uint8_t bRequest,
                                uint16_t wValue, uint16_t wIndex, unsigned char* data, uint16_t wLength,
                                unsigned int timeout)
    {
        return Guard([&] {
            return Bus::Instance().ControlTransfer("control_transfer", dev_handle,
                                                   {request_type, bRequest, wValue, wIndex, wLength}, data, timeout);
        });
    }

    int libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint, unsigned char* data, int length,
                             int* actual_length, unsigned int timeout)
    {
        return Guard(
            [&] { return Bus::Instance().BulkTransfer(dev_handle, endpoint, data, length, actual_length, timeout); });
    }

    int libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index, unsigned char* data,
                                           int length)
    {
        return Guard([&] { return Bus::Instance().GetStringDescriptorAscii(dev_handle, desc_index, data, length); });
    }

    int libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags, int vendor_id, int product_id,
                                         int dev_class, libusb_hotplug_callback_fn cb_fn, void* user_data,
                                         libusb_hotplug_callback_handle* callback_handle)
    {
        return Guard([&] {
            return Bus::Instance().HotplugRegister(ctx, events, flags, vendor_id, product_id, dev_class, cb_fn,
                                                   user_data, callback_handle);
        });
    }

    void libusb_hotplug_deregister_callback(libusb_context* ctx, libusb_hotplug_callback_handle callback_handle)
    {
        GuardVoid([&] { Bus::Instance().HotplugDeregister(ctx, callback_handle); });
    }

    int libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv)
    {
        return Guard([&] { return Bus::Instance().HandleEventsTimeout(ctx, tv); });
    }

    const struct libusb_pollfd** libusb_get_pollfds(libusb_context* ctx)
    {
        try
        {
            return Bus::Instance().GetPollfds(ctx);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void libusb_free_pollfds(const struct libusb_pollfd** pollfds)
    {
        std::free(static_cast<void*>(pollfds));
    }

    int libusb_get_next_timeout(libusb_context* ctx, struct timeval* tv)
    {
        return Guard([&] { return Bus::Instance().GetNextTimeout(ctx, tv); });
    }

} // extern "C"

namespace qcsim::usb::bridge
{

int Init(libusb_context** ctx)
{
    return Guard([&] { return Bus::Instance().Init(ctx); });
}

int DescriptorRead(const char* call, libusb_device_handle* handle, uint16_t wValue, uint16_t wIndex,
                   unsigned char* data, uint16_t length)
{
    return Guard([&] {
        return Bus::Instance().ControlTransfer(
            call, handle, {LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR, wValue, wIndex, length}, data, 1000);
    });
}

int ParseConfiguration(libusb_config_descriptor* config, const unsigned char* buffer, int size)
{
    return Guard([&] { return Bus::Instance().ParseConfiguration(config, buffer, size); });
}

} // namespace qcsim::usb::bridge

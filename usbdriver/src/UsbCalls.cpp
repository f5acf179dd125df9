#include "UsbCalls.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tarvel::UsbDriver
{

namespace
{

int UsbCallsInit(libusb_context** context)
{
    return libusb_init(context);
}

int UsbCallsRegister(libusb_context* context, int events, int flags, int vendorId, int productId, int deviceClass,
                     libusb_hotplug_callback_fn callback, void* userData, libusb_hotplug_callback_handle* handle)
{
    return libusb_hotplug_register_callback(context, events, static_cast<libusb_hotplug_flag>(flags), vendorId,
                                            productId, deviceClass, callback, userData, handle);
}

int UsbCallsHasCapability(uint32_t capability)
{
    return libusb_has_capability(capability);
}

int UsbCallsLockNode(libusb_device* device, bool exclusive)
{
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", unsigned{libusb_get_bus_number(device)},
                  unsigned{libusb_get_device_address(device)});
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LIBUSB_ERROR_NO_DEVICE : errno == EACCES ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_IO;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_IO;
    }
    return fd;
}

void UsbCallsUnlockNode(int token)
{
    if (token >= 0)
        ::close(token); // the lock goes with its open file
}

} // namespace

const UsbCalls& RealUsbCalls()
{
    static const UsbCalls calls = {
        &UsbCallsInit,
        &libusb_exit,
        &libusb_get_device_list,
        &libusb_free_device_list,
        &libusb_ref_device,
        &libusb_unref_device,
        &libusb_get_device_descriptor,
        &libusb_get_bus_number,
        &libusb_get_device_address,
        &libusb_get_port_numbers,
        &libusb_get_device_speed,
        &libusb_open,
        &libusb_close,
        &libusb_control_transfer,
        &libusb_interrupt_transfer,
        &libusb_kernel_driver_active,
        &libusb_claim_interface,
        &libusb_release_interface,
        &libusb_reset_device,
        &UsbCallsHasCapability,
        &UsbCallsRegister,
        &libusb_hotplug_deregister_callback,
        &libusb_handle_events_timeout,
        &libusb_detach_kernel_driver,
        &libusb_attach_kernel_driver,
        &UsbCallsLockNode,
        &UsbCallsUnlockNode,
        &libusb_get_configuration,
    };
    return calls;
}

} // namespace Tarvel::UsbDriver

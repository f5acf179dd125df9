#include "UsbCalls.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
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

int UsbCallsOpenKernelEvents()
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own messages, not udev's
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return LIBUSB_ERROR_IO;
    }
    return fd;
}

int UsbCallsReadKernelEvent(int token, char* buffer, int size, int timeoutMs)
{
    pollfd wait = {token, POLLIN, 0};
    const int ready = ::poll(&wait, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (ready < 0 || size < 1)
        return LIBUSB_ERROR_IO;
    sockaddr_nl from = {};
    socklen_t fromSize = sizeof(from);
    const ssize_t n =
        ::recvfrom(token, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 0)
        return errno == ENOBUFS ? LIBUSB_ERROR_OVERFLOW : errno == EAGAIN || errno == EINTR ? 0 : LIBUSB_ERROR_IO;
    // Only the kernel's own (port 0): no process passes for it.
    if (fromSize != sizeof(from) || from.nl_pid != 0)
        return 0;
    return static_cast<int>(n);
}

void UsbCallsCloseKernelEvents(int token)
{
    if (token >= 0)
        ::close(token);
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
        &UsbCallsOpenKernelEvents,
        &UsbCallsReadKernelEvent,
        &UsbCallsCloseKernelEvents,
    };
    return calls;
}

} // namespace Tarvel::UsbDriver

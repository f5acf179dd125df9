#include "UsbCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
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
    return LockNodeFile(path, exclusive);
}

struct Credentials
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// A process's effective user and groups, from /proc (readable for any process).
bool ReadCredentials(long pid, Credentials& out)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool uid = false, gid = false;
    while (std::getline(status, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        unsigned long real = 0, effective = 0;
        if (key == "Uid:" && (fields >> real >> effective))
        {
            out.uid = static_cast<uid_t>(effective);
            uid = true;
        }
        else if (key == "Gid:" && (fields >> real >> effective))
        {
            out.gid = static_cast<gid_t>(effective);
            gid = true;
        }
        else if (key == "Groups:")
            for (unsigned long group = 0; fields >> group;)
                out.groups.push_back(static_cast<gid_t>(group));
    }
    return uid && gid;
}

// Whether a process of these credentials may open the node for writing: its mode bits, or its
// access ACL where it has one (udev's seat access is one).
bool MayWrite(const char* path, const struct stat& node, const Credentials& who)
{
    if (who.uid == 0)
        return true;
    if (who.uid == node.st_uid)
        return (node.st_mode & S_IWUSR) != 0;
    const auto inGroup = [&](gid_t group) {
        return group == who.gid || std::find(who.groups.begin(), who.groups.end(), group) != who.groups.end();
    };
    unsigned char acl[1024];
    const ssize_t size = ::getxattr(path, "system.posix_acl_access", acl, sizeof acl);
    if (size >= 4 && (size - 4) % 8 == 0 && acl[0] == 2)
    {
        constexpr uint16_t kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
        const auto read16 = [&](size_t at) { return static_cast<uint16_t>(acl[at] | (acl[at + 1] << 8)); };
        const auto read32 = [&](size_t at) {
            return static_cast<uint32_t>(acl[at] | (acl[at + 1] << 8) | (acl[at + 2] << 16) |
                                         (static_cast<uint32_t>(acl[at + 3]) << 24));
        };
        uint16_t mask = 07, other = 0;
        bool named = false, namedWrites = false, grouped = false, groupWrites = false;
        for (size_t at = 4; at + 8 <= static_cast<size_t>(size); at += 8)
        {
            const uint16_t tag = read16(at), perm = read16(at + 2);
            const uint32_t id = read32(at + 4);
            if (tag == kMask)
                mask = perm;
            else if (tag == kOther)
                other = perm;
            else if (tag == kUser && id == who.uid)
                named = true, namedWrites = (perm & 02) != 0;
            else if ((tag == kGroupObj && inGroup(node.st_gid)) || (tag == kGroup && inGroup(static_cast<gid_t>(id))))
                grouped = true, groupWrites = groupWrites || (perm & 02) != 0;
        }
        if (named)
            return namedWrites && (mask & 02) != 0;
        if (grouped)
            return groupWrites && (mask & 02) != 0;
        return (other & 02) != 0;
    }
    if (inGroup(node.st_gid))
        return (node.st_mode & S_IWGRP) != 0;
    return (node.st_mode & S_IWOTH) != 0;
}

// The processes holding a lock on the node, from /proc/locks; false when some holder cannot
// be told (an open file description's lock names none).
bool LockHolders(const struct stat& node, std::vector<long>& holders)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long>(node.st_ino));
    while (std::getline(locks, line))
    {
        if (line.find("->") != std::string::npos)
            continue; // a waiter, not a holder
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, file;
        if (!(fields >> number >> kind >> advisory >> mode >> pid >> file) || file != wanted)
            continue;
        const long holder = std::strtol(pid.c_str(), nullptr, 10);
        if (holder <= 0)
            return false;
        holders.push_back(holder);
    }
    return true;
}

// Whether the lock in the way matters: true unless every holder is known and none could write.
bool LockInTheWayMatters(const char* path, int fd)
{
    struct stat node
    {
    };
    std::vector<long> holders;
    if (::fstat(fd, &node) != 0 || !LockHolders(node, holders) || holders.empty())
        return true;
    Credentials first;
    for (const long holder : holders)
    {
        Credentials who;
        if (!ReadCredentials(holder, who) || MayWrite(path, node, who))
            return true;
        if (holder == holders.front())
            first = who;
    }
    std::fprintf(stderr,
                 "tusbaudio_usb: %s is locked by process %ld (user %u), which cannot write to it and so cannot use "
                 "the unit: the lock is ignored\n",
                 path, holders.front(), static_cast<unsigned>(first.uid));
    return false;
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

int LockNodeFile(const char* path, bool exclusive)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LIBUSB_ERROR_NO_DEVICE : errno == EACCES ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_IO;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    {
        const int error = errno;
        if (error == EWOULDBLOCK && !LockInTheWayMatters(path, fd))
            return fd; // unlocked: the only lock is one that cannot matter
        ::close(fd);
        return error == EWOULDBLOCK ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_IO;
    }
    return fd;
}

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

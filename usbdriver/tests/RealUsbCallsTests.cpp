#include "UsbCalls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Tarvel::UsbDriver::HolderOfFile;
using Tarvel::UsbDriver::RealUsbCalls;

// The child's answers, as its exit status.
enum ChildEnd : int
{
    kMarked = 0,
    kNoNamespace = 10, // no private mount namespace here: the test cannot run
    kNoDevice = 11,    // libusb made no device of the node
    kNotMarked = 12,   // the mark failed, or its node does not name this user
    kElsewhere = 13,   // the mark is on another node than the device's
    kOutlived = 14,    // the mark outlived its token
};

bool Put(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole;
}

// A private /dev, as a usbfs folder of regular files: in a mount namespace of its own (and a user
// namespace where the test is not root).
bool PrivateDevFolder()
{
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    const int flags = CLONE_NEWNS | (user != 0 ? CLONE_NEWUSER : 0);
    if (::unshare(flags) != 0)
        return false;
    if (user != 0 &&
        (!Put("/proc/self/setgroups", "deny") || !Put("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
         !Put("/proc/self/gid_map", "0 " + std::to_string(group) + " 1")))
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) == 0 && ::mkdir("/dev/bus", 0755) == 0 &&
           ::mkdir("/dev/bus/usb", 0755) == 0;
}

// A node as usbfs reads it: the device's descriptor and its one configuration.
int MakeNode(const std::string& folder, const std::string& path)
{
    ::mkdir(folder.c_str(), 0755);
    const unsigned char descriptors[] = {18,   1,    0x00, 0x02, 0, 0, 0, 64, 0x34, 0x12, 0x78, 0x56,
                                         0x00, 0x01, 1,    2,    3, 1, 9, 2,  18,   0,    1,    1,
                                         0,    0x80, 50,   9,    4, 0, 0, 0,  0xFF, 0,    0,    0};
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, descriptors, sizeof descriptors) != static_cast<ssize_t>(sizeof descriptors))
        return -1;
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// In the child: libusb's device of a node at bus/address, marked through the real calls.
ChildEnd MarkThroughLibusb(unsigned bus, unsigned address)
{
    char folder[32], path[48], neighbour[48];
    std::snprintf(folder, sizeof folder, "/dev/bus/usb/%03u", bus);
    std::snprintf(path, sizeof path, "%s/%03u", folder, address);
    // The address and the bus swapped: a mark there is on another unit's node.
    std::snprintf(neighbour, sizeof neighbour, "/dev/bus/usb/%03u/%03u", address, bus);
    const int fd = MakeNode(folder, path);
    char swappedFolder[32];
    std::snprintf(swappedFolder, sizeof swappedFolder, "/dev/bus/usb/%03u", address);
    const int other = MakeNode(swappedFolder, neighbour);
    if (fd < 0 || other < 0)
        return kNoDevice;
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    if (libusb_init(&context) != 0 || libusb_wrap_sys_device(context, fd, &handle) != 0)
        return kNoDevice;
    libusb_device* device = libusb_get_device(handle);
    if (libusb_get_bus_number(device) != bus || libusb_get_device_address(device) != address)
        return kNoDevice;
    const Tarvel::UsbDriver::UsbCalls& calls = RealUsbCalls();
    const int token = calls.markHolder(device);
    if (token < 0 || HolderOfFile(path) != static_cast<long>(::getuid()) ||
        calls.holderOf(device) != static_cast<long>(::getuid()))
        return kNotMarked;
    if (HolderOfFile(neighbour) != -1)
        return kElsewhere;
    calls.unlockNode(token);
    if (HolderOfFile(path) != -1)
        return kOutlived;
    libusb_close(handle);
    libusb_exit(context);
    return kMarked;
}

// The claimant's mark through the installed libusb, as the driver makes it: on the device's own
// node (/dev/bus/usb/BBB/DDD of libusb's device, not its neighbour's), naming this user, and gone
// with its token. libusb makes the device of a node folder of regular files in a mount namespace
// of the test's own.
TEST(RealUsbCalls, TheClaimantsMarkGoesOnTheDevicesOwnNodeUnderThisUser)
{
    const struct
    {
        unsigned bus, address;
    } units[] = {{1, 2}, {3, 117}, {12, 5}};
    for (const auto& unit : units)
    {
        SCOPED_TRACE("bus " + std::to_string(unit.bus) + ", address " + std::to_string(unit.address));
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            ::_exit(PrivateDevFolder() ? MarkThroughLibusb(unit.bus, unit.address) : kNoNamespace);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == kNoNamespace)
            GTEST_SKIP() << "no private mount namespace here (unshare refused)";
        EXPECT_EQ(WEXITSTATUS(status), kMarked)
            << "11: no device made, 12: no mark of this user, 13: the mark on another node, 14: it outlived its token";
    }
}

} // namespace

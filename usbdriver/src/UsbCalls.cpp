#include "UsbCalls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

std::string NodePath(libusb_device* device)
{
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", unsigned{libusb_get_bus_number(device)},
                  unsigned{libusb_get_device_address(device)});
    return path;
}

int UsbCallsLockNode(libusb_device* device, bool exclusive)
{
    return LockNodeFile(NodePath(device).c_str(), exclusive);
}

void UsbCallsUnlockNode(int token)
{
    if (token >= 0)
        ::close(token); // the lock goes with its open file
}

int UsbCallsMarkHolder(libusb_device* device)
{
    return MarkHolderFile(NodePath(device).c_str(), ::getuid());
}

long UsbCallsHolderOf(libusb_device* device)
{
    return HolderOfFile(NodePath(device).c_str());
}

int UsbCallsTakeMarked(libusb_device* device, long pid)
{
    return TakeMarkedFile(NodePath(device).c_str(), pid);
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

namespace
{

// The node's locks are open-file-description locks (fcntl's F_OFD_*): they go with the open
// file that took them, whatever becomes of the process that took it, and the kernel lets a
// write lock be taken only on a file opened for writing. Byte 0 is the take's: a take holds a
// write lock there, a claim a read lock. A claim also holds a write lock on a byte of its own
// past it, so that a take can tell a claim under way from a read lock anybody who may read
// the node can take.
constexpr off_t kClaimBytes = 1;
// A claimant's mark (MarkHolderFile): its byte is this one plus its user's id, past every
// claim's byte (1 + pid * 256 + 255 stays below 2^31 for any pid the kernel gives).
constexpr off_t kHolderBytes = off_t{1} << 40;
constexpr off_t kUserIds = off_t{1} << 32;
// A take's mark: its byte is this one plus the taking process's id (below 2^22), past every
// claim's byte and before the claimants' marks. A read lock, which no reader's lock keeps out.
constexpr off_t kTakeMarks = off_t{1} << 39;
constexpr off_t kProcessIds = off_t{1} << 32;

int NodeLock(int fd, int command, short type, off_t start, off_t length, struct flock* answer = nullptr)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    const int r = ::fcntl(fd, command, &lock);
    if (answer != nullptr)
        *answer = lock;
    return r;
}

// The type of the lock of another open file in the way of one of this type there, or F_UNLCK.
short LockInTheWay(int fd, short type, off_t start, off_t length)
{
    struct flock answer = {};
    if (NodeLock(fd, F_OFD_GETLK, type, start, length, &answer) != 0)
        return F_UNLCK;
    return answer.l_type;
}

std::atomic<unsigned> g_claimCount{0};

// The marks in [first, first + count) on the node of fd that a reader's lock hides from
// F_OFD_GETLK, which answers only the first lock in the way, as the kernel lists them in
// /proc/locks, which every user may read and which names the locks of every open file: the
// bytes of the one-byte read locks there that a longer read lock covers, one per open file. A
// take mark no such lock covers is no hidden take's (its take would hold the write lock on that
// byte). Empty, and listed false, with no /proc/locks to read.
std::vector<off_t> HiddenMarks(int fd, off_t first, off_t count, bool& listed)
{
    std::vector<off_t> marks;
    struct stat node = {};
    std::ifstream locks("/proc/locks");
    listed = ::fstat(fd, &node) == 0 && locks.is_open();
    if (!listed)
        return marks;
    char where[64];
    std::snprintf(where, sizeof where, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    std::vector<std::pair<off_t, off_t>> covers;
    std::string line;
    while (std::getline(locks, line))
    {
        // "1: OFDLCK  ADVISORY  READ  -1 00:05:123 START END" (END "EOF" to the end); a
        // waiter's line has "->" after its number, and holds nothing.
        std::istringstream fields(line);
        std::string number, kind, advisory, type, pid, file, start, end;
        if (!(fields >> number >> kind) || kind == "->" || !(fields >> advisory >> type >> pid >> file >> start >> end))
            continue;
        if (type != "READ" || file != where)
            continue;
        const off_t from = static_cast<off_t>(std::strtoll(start.c_str(), nullptr, 10));
        const off_t to = end == "EOF" ? std::numeric_limits<off_t>::max()
                                      : static_cast<off_t>(std::strtoll(end.c_str(), nullptr, 10));
        if (kind == "OFDLCK" && from == to && from >= first && from < first + count)
            marks.push_back(from);
        else if (to > from)
            covers.emplace_back(from, to);
    }
    const auto covered = [&covers](off_t at) {
        return std::any_of(covers.begin(), covers.end(),
                           [at](const std::pair<off_t, off_t>& c) { return c.first <= at && at <= c.second; });
    };
    marks.erase(std::remove_if(marks.begin(), marks.end(), [&](off_t at) { return !covered(at); }), marks.end());
    return marks;
}

// How long a take mark hidden under a reader's lock is taken for a take under way on a node
// whose control interface is free: a take lasts from its detach to its claim, and a reader
// could make such a mark too (a read lock is all it is), which must not keep a unit from its
// claims and its give-backs for good.
std::chrono::steady_clock::duration g_hiddenTakeGrace = std::chrono::seconds(10); // under g_hiddenTakesLock
struct HiddenTakes
{
    std::chrono::steady_clock::time_point since; // the first look of a run that found a mark
    std::chrono::steady_clock::time_point last;
    bool said = false;
};
// A run's looks are this close at most; a node found again after longer (another device may
// have its number now) begins a run of its own.
constexpr auto kHiddenTakesRun = std::chrono::seconds(60);
std::mutex g_hiddenTakesLock;
std::map<std::pair<dev_t, ino_t>, HiddenTakes> g_hiddenTakes;

// Whether a take of another open file is under way on the node of fd though a reader's lock
// over its marks hides them from F_OFD_GETLK (the take could take no write lock of its own):
// by the marks /proc/locks lists, for as long as the grace since they were first seen lasts.
// ownMark: fd holds this process's take mark, which is not another's.
bool HiddenTakeUnderWay(int fd, const char* path, bool ownMark)
{
    if (LockInTheWay(fd, F_WRLCK, kTakeMarks, kProcessIds) != F_RDLCK)
        return false; // no read lock of another file there, hidden or not
    bool listed = false;
    std::vector<off_t> marks = HiddenMarks(fd, kTakeMarks, kProcessIds, listed);
    struct stat node = {};
    if (!listed || ::fstat(fd, &node) != 0)
        return false;
    if (ownMark)
    {
        const auto own = std::find(marks.begin(), marks.end(), kTakeMarks + static_cast<off_t>(::getpid()));
        if (own != marks.end())
            marks.erase(own);
    }
    const auto key = std::make_pair(node.st_dev, node.st_ino);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(g_hiddenTakesLock);
    if (marks.empty())
    {
        g_hiddenTakes.erase(key);
        return false;
    }
    HiddenTakes& seen = g_hiddenTakes.emplace(key, HiddenTakes{now, now}).first->second;
    if (now - seen.last > kHiddenTakesRun)
        seen = HiddenTakes{now, now};
    seen.last = now;
    if (now - seen.since <= g_hiddenTakeGrace)
        return true;
    if (!seen.said)
        std::fprintf(stderr,
                     "tusbaudio_usb: %s has had a take's mark under a reader's lock for %.1f s, longer than a take "
                     "goes from its detach to its claim (a reader may have made it): it keeps claims out no "
                     "longer, and a take that holds the unit keeps it by its claim\n",
                     path, std::chrono::duration<double>(now - seen.since).count());
    seen.said = true;
    return false;
}

} // namespace

void SetHiddenTakeGrace(std::chrono::milliseconds grace)
{
    std::lock_guard<std::mutex> guard(g_hiddenTakesLock);
    g_hiddenTakeGrace = grace;
}

int LockNodeFile(const char* path, bool exclusive)
{
    // Opened for writing: only a program that may write the node can use the unit, and only
    // such an open file can hold the write locks the others respect.
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LIBUSB_ERROR_NO_DEVICE : errno == EACCES ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_IO;
    const auto refused = [fd](int result) {
        ::close(fd);
        return result;
    };
    if (!exclusive)
    {
        // A claim: its own byte first, then byte 0, so that a take that looks between the two
        // sees one or the other. Another process of any user taking the unit holds byte 0's
        // write lock; nothing else keeps a read lock out.
        const off_t own = kClaimBytes + static_cast<off_t>(::getpid()) * 256 + g_claimCount.fetch_add(1) % 256;
        NodeLock(fd, F_OFD_SETLK, F_WRLCK, own, 1); // a reader's lock over it only hides this claim
        if (NodeLock(fd, F_OFD_SETLK, F_RDLCK, 0, 1) != 0)
            return refused(errno == EAGAIN || errno == EACCES ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_IO);
        // A take that a reader's lock kept from byte 0 holds the write lock on its mark's
        // byte instead (see below): in the way too.
        if (LockInTheWay(fd, F_RDLCK, kTakeMarks, kProcessIds) == F_WRLCK)
            return refused(LIBUSB_ERROR_BUSY);
        // A take that a reader's lock over its marks kept from every write lock: told by its
        // mark, which the kernel lists all the same.
        if (HiddenTakeUnderWay(fd, path, false))
            return refused(LIBUSB_ERROR_BUSY);
        return fd;
    }
    // A take. Its mark first, on the same open file: a process that finds the take's own
    // mark on the node knows the take lives, whatever became of its pid.
    NodeLock(fd, F_OFD_SETLK, F_RDLCK, kTakeMarks + static_cast<off_t>(::getpid()), 1);
    // In the way: another take (a write lock on byte 0), or a claim under way (the
    // write lock on its byte), each of a program that may write the node. Read locks on byte
    // 0 with no claim under way are a reader's, who cannot use the unit: looked at a few
    // times, as a claim may just be starting, then ignored.
    for (int look = 0;; ++look)
    {
        if (NodeLock(fd, F_OFD_SETLK, F_WRLCK, 0, 1) == 0)
        {
            if (LockInTheWay(fd, F_RDLCK, kClaimBytes, 0) == F_WRLCK)
                return refused(LIBUSB_ERROR_BUSY); // a claim began meanwhile
            return fd;
        }
        if (errno != EAGAIN && errno != EACCES)
            return refused(LIBUSB_ERROR_IO);
        if (LockInTheWay(fd, F_WRLCK, 0, 1) == F_WRLCK || LockInTheWay(fd, F_RDLCK, kClaimBytes, 0) == F_WRLCK)
            return refused(LIBUSB_ERROR_BUSY);
        if (look == 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Not locked there: the take goes on without byte 0, and holds the write lock on its
    // mark's byte instead, which claims and other takes look for (a reader cannot take a write
    // lock, and can keep this one out only by a read lock over that byte too). Then whether a
    // claim began meanwhile: of the two, one sees the other.
    const bool own = NodeLock(fd, F_OFD_SETLK, F_WRLCK, kTakeMarks + static_cast<off_t>(::getpid()), 1) == 0;
    if (own && LockInTheWay(fd, F_RDLCK, kClaimBytes, kTakeMarks - kClaimBytes) == F_WRLCK)
        return refused(LIBUSB_ERROR_BUSY);
    // Kept from that byte too (a reader's lock over the marks): another take is told by its
    // mark as the kernel lists it. Two such takes at once both give way.
    if (!own && HiddenTakeUnderWay(fd, path, true))
        return refused(LIBUSB_ERROR_BUSY);
    std::fprintf(stderr,
                 "tusbaudio_usb: %s has a read lock on it that no program taking or claiming the unit holds (anybody "
                 "who may read the node can take one, and cannot use the unit): it is ignored%s\n",
                 path, own ? ", and the take holds a byte of its own" : "");
    return fd;
}

int MarkHolderFile(const char* path, uid_t user)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LIBUSB_ERROR_NO_DEVICE : errno == EACCES ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_IO;
    if (NodeLock(fd, F_OFD_SETLK, F_RDLCK, kHolderBytes + static_cast<off_t>(user), 1) != 0)
    {
        ::close(fd);
        return LIBUSB_ERROR_IO;
    }
    return fd;
}

int TakeMarkedFile(const char* path, long pid)
{
    if (pid <= 0 || pid >= kProcessIds)
        return 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LIBUSB_ERROR_NO_DEVICE : errno == EACCES ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_IO;
    const off_t mark = kTakeMarks + static_cast<off_t>(pid);
    struct flock answer = {};
    const int asked = NodeLock(fd, F_OFD_GETLK, F_WRLCK, mark, 1, &answer);
    int result = asked != 0 ? LIBUSB_ERROR_IO : answer.l_type == F_UNLCK ? 0 : 1;
    if (result == 1 && (answer.l_start != mark || answer.l_len != 1))
    {
        // A lock over more than the mark's byte (a reader's over the whole node) hides it from
        // F_OFD_GETLK, not from the kernel's list.
        bool listed = false;
        const std::vector<off_t> marks = HiddenMarks(fd, kTakeMarks, kProcessIds, listed);
        result = !listed ? LIBUSB_ERROR_BUSY : std::find(marks.begin(), marks.end(), mark) != marks.end() ? 1 : 0;
    }
    ::close(fd);
    return result;
}

long HolderOfFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock answer = {};
    const int asked = NodeLock(fd, F_OFD_GETLK, F_WRLCK, kHolderBytes, kUserIds, &answer);
    long user = -1;
    if (asked == 0 && answer.l_type != F_UNLCK && answer.l_len == 1 && answer.l_start >= kHolderBytes &&
        answer.l_start < kHolderBytes + kUserIds)
        user = static_cast<long>(answer.l_start - kHolderBytes);
    else if (asked == 0 && answer.l_type != F_UNLCK)
    {
        // A reader's lock over the marks hides them from F_OFD_GETLK, not from the kernel's list.
        bool listed = false;
        const std::vector<off_t> marks = HiddenMarks(fd, kHolderBytes, kUserIds, listed);
        if (!marks.empty())
            user = static_cast<long>(marks.front() - kHolderBytes);
    }
    ::close(fd);
    return user;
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
        &UsbCallsMarkHolder,
        &UsbCallsHolderOf,
        &UsbCallsTakeMarked,
    };
    return calls;
}

} // namespace Tarvel::UsbDriver

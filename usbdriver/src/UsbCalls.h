#pragma once

#include <chrono>

#include <libusb-1.0/libusb.h>
#include <sys/types.h>

// The libusb-1.0 functions the driver uses, as one table, so that the tests can put a fake
// bus behind the driver. RealUsbCalls() points at the installed libusb.
namespace Tarvel::UsbDriver
{

// Threads: a constant table of libusb's calls, set before the driver starts; any thread calls through it.
struct UsbCalls
{
    int (*init)(libusb_context** context);
    void (*exit)(libusb_context* context);
    ssize_t (*getDeviceList)(libusb_context* context, libusb_device*** list);
    void (*freeDeviceList)(libusb_device** list, int unrefDevices);
    libusb_device* (*refDevice)(libusb_device* device);
    void (*unrefDevice)(libusb_device* device);
    int (*getDeviceDescriptor)(libusb_device* device, libusb_device_descriptor* descriptor);
    uint8_t (*getBusNumber)(libusb_device* device);
    uint8_t (*getDeviceAddress)(libusb_device* device);
    int (*getPortNumbers)(libusb_device* device, uint8_t* ports, int length);
    int (*getDeviceSpeed)(libusb_device* device);
    int (*open)(libusb_device* device, libusb_device_handle** handle);
    void (*close)(libusb_device_handle* handle);
    int (*controlTransfer)(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                           uint16_t index, unsigned char* data, uint16_t length, unsigned int timeoutMs);
    int (*interruptTransfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                             int* transferred, unsigned int timeoutMs);
    int (*kernelDriverActive)(libusb_device_handle* handle, int interfaceNumber);
    int (*claimInterface)(libusb_device_handle* handle, int interfaceNumber);
    int (*releaseInterface)(libusb_device_handle* handle, int interfaceNumber);
    int (*resetDevice)(libusb_device_handle* handle);
    int (*hasCapability)(uint32_t capability);
    int (*hotplugRegister)(libusb_context* context, int events, int flags, int vendorId, int productId, int deviceClass,
                           libusb_hotplug_callback_fn callback, void* userData,
                           libusb_hotplug_callback_handle* callbackHandle);
    void (*hotplugDeregister)(libusb_context* context, libusb_hotplug_callback_handle callbackHandle);
    int (*handleEventsTimeout)(libusb_context* context, struct timeval* timeout);
    int (*detachKernelDriver)(libusb_device_handle* handle, int interfaceNumber);
    int (*attachKernelDriver)(libusb_device_handle* handle, int interfaceNumber);
    // An advisory lock (never waiting long) on the unit's device node, which every process
    // that can open the unit sees, whatever its user. A token (>= 0) to unlock it with, or
    // LIBUSB_ERROR_BUSY when another open file holds a lock in the way, or another error. Only
    // a lock of a file opened for writing is in the way (see LockNodeFile).
    int (*lockNode)(libusb_device* device, bool exclusive);
    void (*unlockNode)(int token);
    int (*getConfiguration)(libusb_device_handle* handle, int* configuration);
    // The kernel's own uevents (a netlink socket): a token to read them with, or a libusb
    // error. A read waits up to timeoutMs for one message and answers its length, 0 when none
    // came, LIBUSB_ERROR_OVERFLOW when some were lost, or another error.
    int (*openKernelEvents)();
    int (*readKernelEvent)(int token, char* buffer, int size, int timeoutMs);
    void (*closeKernelEvents)(int token);
    // The mark on the unit's device node that tells the processes of every user whose claim of
    // its control interface is in their way, held for as long as this process claims it (see
    // MarkHolderFile): a token to end it with unlockNode, or a libusb error.
    int (*markHolder)(libusb_device* device);
    // The user whose process's mark is on the node (see HolderOfFile); -1 without one.
    long (*holderOf)(libusb_device* device);
    // Whether the take of process pid still holds its mark on the unit's device node (see
    // TakeMarkedFile): 1 when it does, 0 when it does not, LIBUSB_ERROR_BUSY when another lock
    // hides it, another libusb error when the node cannot be read.
    int (*takeMarked)(libusb_device* device, long pid);
};

const UsbCalls& RealUsbCalls();

// lockNode's lock on the node at path: exclusive for a take, shared for a claim of a free
// interface 0. Any user who may read a node can lock it; one who may not write it can neither
// take nor claim the unit (usbfs refuses its requests). So the locks are ones the kernel lets
// only a file opened for writing hold, and they go with that open file, not with the process
// that took them (which may have ended while the file lives on in another): a lock of a
// program that may only read the node, alive or gone, keeps nobody out, and is said on stderr.
// A take's file also holds its take mark (TakeMarkedFile), whatever locks are in the way.
// A take that a reader's lock kept from every write lock is told by that mark, as the kernel
// lists it in /proc/locks, for a while (SetHiddenTakeGrace): a reader could make such a mark.
int LockNodeFile(const char* path, bool exclusive);

// How long a take mark that a reader's lock hides from F_OFD_GETLK keeps claims and takes of a
// node out, from the first look that found it (10 s unless set).
void SetHiddenTakeGrace(std::chrono::milliseconds grace);

// Whether the take of process pid holds its mark on the node at path: a read lock at a byte
// of that pid's, which the take's open file holds for as long as the take lasts and which
// goes with that file, whatever becomes of the pid (another process given it after the holder
// was killed holds no such lock). 1, 0, LIBUSB_ERROR_BUSY when a lock over more than that
// byte (a reader's over the whole node) hides whether it is there and /proc/locks cannot be
// read, or another libusb error when the node cannot be read.
int TakeMarkedFile(const char* path, long pid);

// The claimant's mark on the node at path: a read lock at a byte past every take's and claim's
// whose place is the user's id, on the node opened for writing. It is in nobody's way (a take
// and a claim look only for write locks); a process whose claim is refused reads from it whose
// claim holds the control interface (HolderOfFile), to say who has the unit. A token to end
// it with (closing the file ends the lock), or a libusb error.
int MarkHolderFile(const char* path, uid_t user);
// The user of the mark (MarkHolderFile) another open file holds on the node at path, or -1
// when there is none or the node cannot be read. Only words hang on it: anybody who may write
// the node can place one.
long HolderOfFile(const char* path);

} // namespace Tarvel::UsbDriver

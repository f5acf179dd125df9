/*
 * Simulates libusb and the Linux USB file system for the driver's tests, without hardware. Calls
 * hands the driver a table of these functions; they work on the units that a test has put on
 * TheBus, whose lock guards nearly all shared state. A unit's fields set the outcome of a call,
 * while the bus and the units record what the driver did. Tests queue plug and kernel events,
 * which wake the waiting functions. One running sequence number orders contexts, device objects
 * and unplugs, and so decides which context still sees a unit.
 */
#include "FakeUsb.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <algorithm>

namespace FakeUsb
{

namespace
{

// Moved on by every context made and every device libusb takes for unplugged; with the bus lock.
int g_fakeUsbSequence = 0;

// A libusb context: when it was made.
struct FakeContext
{
    // A context lists a unit only while this is greater than the unit's droppedAt. With the
    // context made at 1 and the unit dropped at 3, the unit is gone from it; a context made at 4
    // lists it again.
    int made;
};

// libusb's object of a unit's device in one context, as it lists it there: made at the first
// listing (or plug notice), taken for unplugged with the unit's droppedAt.
struct FakeDevice
{
    Unit* unit;
    const FakeContext* context;
    // Compared with the unit's droppedAt: an object made before the drop can no longer be opened.
    int made;
};

// A deque, because push_back leaves its elements where they are: their addresses are handed out as
// libusb_device pointers and must stay valid.
std::deque<FakeDevice>& FakeDevices()
{
    static std::deque<FakeDevice> devices; // each lives to the tests' end; with the bus lock
    return devices;
}

const FakeContext* FakeUsbContext(libusb_context* context)
{
    return reinterpret_cast<const FakeContext*>(context);
}

// The unit's newest device object of the context (with the bus lock).
libusb_device* FakeUsbDevice(Unit* unit, libusb_context* context)
{
    for (auto it = FakeDevices().rbegin(); it != FakeDevices().rend(); ++it)
        if (it->unit == unit && it->context == FakeUsbContext(context))
            return reinterpret_cast<libusb_device*>(&*it);
    // Made only when the pair has none yet. A context that lost the unit thus keeps its old
    // object, which FakeUsbOpen refuses, while a later context gets a new one.
    FakeDevices().push_back({unit, FakeUsbContext(context), ++g_fakeUsbSequence});
    return reinterpret_cast<libusb_device*>(&FakeDevices().back());
}

Unit* FakeUsbUnit(libusb_device* device)
{
    return reinterpret_cast<FakeDevice*>(device)->unit;
}

// A handle: its unit and the unit's binding it was opened in. One of an earlier binding (the
// device unbound from usbcore's driver since) reaches nothing: it answers as a unit gone.
struct FakeHandle
{
    Unit* unit;
    // The unit's binding number at the time of opening. The handle works while the two are equal.
    int binding;
    const FakeDevice* device;
    bool closed = false;
    bool ended = false; // its file's end was seen by libusb's event handling
};

// A deque for the same reason as the devices: the handles given out are addresses of its elements.
std::deque<FakeHandle>& FakeHandles()
{
    static std::deque<FakeHandle> handles; // each lives to the tests' end; with the bus lock
    return handles;
}

// Gives the unit behind a handle, or a shared unplugged one when the binding has moved on. A
// caller that tests plugged, or returns interruptResult, then answers with LIBUSB_ERROR_NO_DEVICE
// and needs no test of its own for an old handle.
Unit* FakeUsbUnit(libusb_device_handle* handle)
{
    static Unit dead = [] {
        Unit unit;
        unit.plugged = false;
        unit.interruptResult = LIBUSB_ERROR_NO_DEVICE;
        return unit;
    }();
    const auto* opened = reinterpret_cast<const FakeHandle*>(handle);
    // A handle opened at binding 0 reaches its unit until the unit's binding becomes 1; from then
    // on it gets the unplugged one, even if the unit itself is still on the bus.
    return opened->binding == opened->unit->binding ? opened->unit : &dead;
}

int FakeUsbInit(libusb_context** context)
{
    static std::deque<FakeContext> contexts; // each lives to the tests' end
    std::lock_guard<std::mutex> lock(TheBus().lock);
    // Takes the next number, so a new context is later than every drop so far and sees all plugged
    // units.
    contexts.push_back({++g_fakeUsbSequence});
    *context = reinterpret_cast<libusb_context*>(&contexts.back());
    return 0;
}

// libusb's event handling around a transfer on a handle of the context (with the bus lock):
// it polls the files of every handle open in that context, and one an unbind ended makes it
// take that handle's device for unplugged, in every context at once (the hot-plug callback is
// told it left), unless it has already.
void FakeUsbEventHandling(const FakeContext* context)
{
    for (FakeHandle& handle : FakeHandles())
    {
        // Passes over closed handles, those dealt with before, those of other contexts, and those
        // whose binding still holds.
        if (handle.closed || handle.ended || handle.device->context != context ||
            handle.binding == handle.unit->binding)
            continue;
        // Set even if the device turns out to have been dropped before, so that each handle is
        // dealt with once.
        handle.ended = true;
        // Two handles opened from the same device object and ended by one unbind drop the unit
        // once: the first moves droppedAt past the object's number, and the second stops here.
        if (handle.device->made < handle.unit->droppedAt)
            continue; // its device object was taken for unplugged before
        // The drop takes the next number, later than every context and device object there is, so
        // all of them lose the unit together.
        handle.unit->droppedAt = ++g_fakeUsbSequence;
        if (TheBus().hotplug == nullptr)
            continue;
        // Queued here directly, because QueuePlugEvent would take the bus lock that the caller
        // already holds.
        TheBus().plugEvents.emplace_back(handle.unit, false);
        TheBus().plugEventsChanged.notify_all();
    }
}

void FakeUsbExit(libusb_context*) {}

ssize_t FakeUsbList(libusb_context* context, libusb_device*** list)
{
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.lock);
    // One place more than there are units, for the null that ends the list.
    auto* devices = new libusb_device*[bus.units.size() + 1];
    size_t n = 0;
    // A unit must be both on the bus and not dropped since this context was made.
    for (Unit* unit : bus.units)
        if (unit->plugged && FakeUsbContext(context)->made > unit->droppedAt)
            devices[n++] = FakeUsbDevice(unit, context);
    devices[n] = nullptr;
    *list = devices;
    return static_cast<ssize_t>(n);
}

// Frees the array alone. The device objects live on, so the flag that asks for them to be
// unreferenced has no effect.
void FakeUsbFreeList(libusb_device** list, int)
{
    delete[] list;
}

// References are not counted, since device objects are never freed; the pointer itself serves as
// the new reference.
libusb_device* FakeUsbRef(libusb_device* device)
{
    return device;
}

void FakeUsbUnref(libusb_device*) {}

int FakeUsbDescriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    *descriptor = FakeUsbUnit(device)->descriptor;
    return 0;
}

uint8_t FakeUsbBusNumber(libusb_device* device)
{
    return FakeUsbUnit(device)->bus;
}

uint8_t FakeUsbAddress(libusb_device* device)
{
    return FakeUsbUnit(device)->address;
}

int FakeUsbPorts(libusb_device* device, uint8_t* ports, int length)
{
    const auto& list = FakeUsbUnit(device)->ports;
    // A path longer than the caller's array is cut to fit, and the return value is the number
    // copied.
    const int n = std::min<int>(length, static_cast<int>(list.size()));
    std::copy_n(list.begin(), n, ports);
    return n;
}

int FakeUsbSpeed(libusb_device*)
{
    return LIBUSB_SPEED_HIGH;
}

int FakeUsbOpen(libusb_device* device, libusb_device_handle** handle)
{
    Unit* unit = FakeUsbUnit(device);
    // libusb opens from any thread: the driver's notice reader and a caller's thread may both.
    std::lock_guard<std::mutex> lock(TheBus().lock);
    // A result set by the test comes before the test for a dropped device, and a failed open is
    // not counted in opens.
    if (unit->openResult != 0)
        return unit->openResult;
    const FakeDevice* object = reinterpret_cast<const FakeDevice*>(device);
    if (object->made < unit->droppedAt)
        return LIBUSB_ERROR_NO_DEVICE; // libusb: the device is no longer attached
    ++unit->opens;
    FakeHandles().push_back({unit, unit->binding, object});
    *handle = reinterpret_cast<libusb_device_handle*>(&FakeHandles().back());
    return 0;
}

void FakeUsbClose(libusb_device_handle* handle)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    // Only marked: the object stays in the deque, and event handling no longer looks at it. Claims
    // made through the handle are left as they are.
    reinterpret_cast<FakeHandle*>(handle)->closed = true;
}

// Answers a control request in the order that matters to the driver: log, event handling,
// presence, size, interface claim, forced result, then the reply. A negative return is a libusb
// error, any other the number of bytes moved.
int FakeUsbControl(libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                   unsigned char* data, uint16_t length, unsigned int)
{
    Unit* unit = FakeUsbUnit(handle);
    // Slept without the bus lock, so that other threads can go on using the bus during a slow
    // request.
    if (unit->requestDelayMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(unit->requestDelayMs));
    Setup setup{type, request, value, index, length, {}};
    // Outgoing data is copied, as the caller's buffer need not outlive the call while the log
    // does.
    if ((type & 0x80) == 0 && data != nullptr)
        setup.out.assign(data, data + length);
    Bus& bus = TheBus();
    {
        std::lock_guard<std::mutex> lock(bus.lock);
        // Reading standard descriptors is neither logged nor charged against nextResults, so a
        // test can count and fail the driver's other requests without regard to how often it reads
        // descriptors.
        const bool standardDescriptor = type == 0x80 && request == LIBUSB_REQUEST_GET_DESCRIPTOR;
        // Logged ahead of every check, so the log also holds requests that then fail.
        if (!standardDescriptor)
            bus.log.push_back(setup);
        // Comes before the test of plugged, as a real transfer runs libusb's event handling: any
        // request in a context can bring to light that another handle of it has ended.
        FakeUsbEventHandling(reinterpret_cast<const FakeHandle*>(handle)->device->context);
        if (!unit->plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        if (length > 4096)
            return LIBUSB_ERROR_INVALID_PARAM; // usbfs takes one page at most
        // For a request to an interface, the low byte of wIndex is the interface and the high byte
        // the entity: 0x0A00 is unit 10 on interface 0.
        const int interfaceNumber = index & 0xFF;
        if ((type & 0x1F) == LIBUSB_RECIPIENT_INTERFACE && unit->configuration == 0)
            return LIBUSB_ERROR_IO; // usbfs: ENOENT, no such interface
        // Class and standard requests need the interface claimed. Type 0x21 has recipient 1
        // (interface) and type bits 0x20 (class), so it is tested; a vendor request is let
        // through.
        if ((type & 0x1F) == LIBUSB_RECIPIENT_INTERFACE && (type & 0x60) != LIBUSB_REQUEST_TYPE_VENDOR &&
            !unit->claimed.count(interfaceNumber))
        {
            if (unit->kernelDriverOn.count(interfaceNumber) || (interfaceNumber == 0 && unit->claimedByOther))
            {
                ++bus.refused;
                return LIBUSB_ERROR_IO; // usbfs: EBUSY from the submission
            }
            // As usbfs does, an unclaimed but free interface is claimed on the quiet. Only the
            // first time counts, since insert reports whether the number was new.
            if (unit->implicitlyClaimed.insert(interfaceNumber).second)
                ++bus.implicitClaims;
        }
        if (!standardDescriptor && !bus.nextResults.empty())
        {
            // Each such request uses up one entry. A negative one is its result; 0 or more lets it
            // go on as usual, so the list 0, 0, error fails the third request.
            const int forced = bus.nextResults.front();
            bus.nextResults.erase(bus.nextResults.begin());
            if (forced < 0)
                return forced;
        }
    }
    // From here on the lock is free, so a unit's handler may itself queue events or use the bus.
    std::vector<uint8_t> reply;
    int result = 0;
    if (type == 0x80 && request == LIBUSB_REQUEST_GET_DESCRIPTOR)
    {
        // The high byte of wValue is the descriptor type and the low byte its index: 0x0302 asks
        // for string 2.
        const uint8_t kind = static_cast<uint8_t>(value >> 8);
        const uint8_t number = static_cast<uint8_t>(value);
        if (kind == LIBUSB_DT_CONFIG)
            reply = unit->config;
        else if (kind == LIBUSB_DT_STRING && unit->strings.count(number))
        {
            const std::string& text = unit->strings[number];
            // Two bytes of header, then each character as UTF-16LE: "Quillet 4" has 9 characters
            // and gives a length of 20. The text must be ASCII and at most 126 characters, or the
            // length no longer fits its byte.
            reply = {static_cast<uint8_t>(2 + 2 * text.size()), LIBUSB_DT_STRING};
            for (char c : text)
                reply.insert(reply.end(), {static_cast<uint8_t>(c), 0});
        }
        else
            return LIBUSB_ERROR_PIPE;
    }
    else if (unit->handler)
        result = unit->handler(setup, reply);
    if (result < 0)
        return result;
    // An outgoing request that did not fail counts as sent in full.
    if ((type & 0x80) == 0)
        return length;
    // A reply longer than the buffer is cut and a shorter one gives a short count. Without a
    // handler the reply is empty and the count 0.
    const size_t n = std::min<size_t>(reply.size(), length);
    std::copy_n(reply.begin(), n, data);
    return static_cast<int>(n);
}

int FakeUsbInterrupt(libusb_device_handle* handle, unsigned char, unsigned char*, int, int* transferred,
                     unsigned int timeoutMs)
{
    *transferred = 0;
    // As a device's interrupt endpoint: nothing to send blocks until the transfer's time-out
    // (kept short here), unless the bus changes meanwhile.
    Bus& bus = TheBus();
    std::unique_lock<std::mutex> lock(bus.lock);
    const FakeContext* context = reinterpret_cast<const FakeHandle*>(handle)->device->context;
    FakeUsbEventHandling(context);
    Unit* unit = FakeUsbUnit(handle);
    // The wait gives up the lock, so other threads can change the bus meanwhile. A change of
    // interruptResult is noticed early only if plugEventsChanged is notified as well; otherwise at
    // the end of the wait.
    bus.plugEventsChanged.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, 20u)),
                                   [unit] { return unit->interruptResult != LIBUSB_ERROR_TIMEOUT; });
    // The transfer waits inside the event handling: a file an unbind ends meanwhile is seen.
    FakeUsbEventHandling(context);
    // The unit is looked up again, because the binding may have changed during the wait; the
    // handle then answers LIBUSB_ERROR_NO_DEVICE. No data is ever delivered.
    return FakeUsbUnit(handle)->interruptResult;
}

int FakeUsbKernelDriver(libusb_device_handle* handle, int interfaceNumber)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(handle);
    if (!unit->plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    // An unconfigured unit has no interfaces, so no driver can be on one.
    if (unit->configuration == 0)
        return 0;
    return unit->kernelDriverOn.count(interfaceNumber) ? 1 : 0;
}

int FakeUsbGetConfiguration(libusb_device_handle* handle, int* configuration)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(handle);
    if (!unit->plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    *configuration = unit->configuration;
    return 0;
}

int FakeUsbClaim(libusb_device_handle* handle, int interfaceNumber)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(handle);
    // Refused while a kernel driver, another program or another claim has the interface. Claiming
    // again what is already claimed succeeds, as the set takes the number once.
    if (unit->kernelDriverOn.count(interfaceNumber) || (interfaceNumber == 0 && unit->claimedByOther) ||
        unit->otherClaims.count(interfaceNumber))
        return LIBUSB_ERROR_BUSY;
    unit->claimed.insert(interfaceNumber);
    unit->implicitlyClaimed.erase(interfaceNumber); // the process's claim now, to release
    return 0;
}

int FakeUsbRelease(libusb_device_handle* handle, int interfaceNumber)
{
    unsigned delayMs = 0;
    int result;
    {
        std::lock_guard<std::mutex> lock(TheBus().lock);
        Unit* unit = FakeUsbUnit(handle);
        // The claim is gone before the delay and the hook, so both see the interface as already
        // free.
        result = unit->claimed.erase(interfaceNumber) != 0 ? 0 : LIBUSB_ERROR_NOT_FOUND;
        delayMs = unit->releaseDelayMs;
    }
    if (delayMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Called without the lock, so that the hook may use the bus. The handle is looked up again, as
    // its binding may have changed during the delay.
    if (FakeUsbUnit(handle)->onRelease)
        FakeUsbUnit(handle)->onRelease(interfaceNumber);
    return result;
}

int FakeUsbDetach(libusb_device_handle* handle, int interfaceNumber)
{
    Unit* unit = FakeUsbUnit(handle);
    {
        std::lock_guard<std::mutex> lock(TheBus().lock);
        if (unit->detachResult != 0)
            return unit->detachResult;
        // Nothing to detach is an error of its own, which the caller can tell from a detach that
        // failed.
        if (unit->kernelDriverOn.erase(interfaceNumber) == 0)
            return LIBUSB_ERROR_NOT_FOUND;
        // Remembers that the driver exists, so that FakeUsbAttach can put it back even when no
        // interface has it any more.
        unit->kernelDriverLoaded = true;
        if (interfaceNumber == 0 && !unit->asoundCard.empty())
            std::filesystem::remove_all(unit->asoundCard); // the card goes with its control interface
    }
    // Called after the lock is released, for the same reason as onRelease.
    if (unit->onDetach)
        unit->onDetach(interfaceNumber);
    return 0;
}

int FakeUsbNextToken();

std::map<int, std::pair<Unit*, bool>>& FakeUsbLocks()
{
    static std::map<int, std::pair<Unit*, bool>> locks; // token -> unit, exclusive; with the bus lock
    return locks;
}

int FakeUsbLockNode(libusb_device* device, bool exclusive)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(device);
    // Shared locks go together, while an exclusive one goes with no other: with one shared lock
    // held, a second shared request succeeds and an exclusive one is busy.
    if (unit->lockedByOther || unit->exclusiveLocks > 0 || (exclusive && unit->sharedLocks > 0))
        return LIBUSB_ERROR_BUSY;
    ++(exclusive ? unit->exclusiveLocks : unit->sharedLocks);
    const int token = FakeUsbNextToken();
    FakeUsbLocks()[token] = {unit, exclusive};
    return token;
}

std::map<int, Unit*>& FakeUsbMarks()
{
    static std::map<int, Unit*> marks; // token -> unit; with the bus lock
    return marks;
}

// Locks and marks draw on one counter, so a token names either a lock or a mark, never both, and
// FakeUsbUnlockNode can take both kinds. It has no lock of its own: its callers hold the bus lock.
int FakeUsbNextToken()
{
    static int next = 100;
    return next++;
}

int FakeUsbMarkHolder(libusb_device* device)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(device);
    // A count and not a flag, since several marks can stand on one unit; each is taken back by its
    // token.
    ++unit->holderMarks;
    const int token = FakeUsbNextToken();
    FakeUsbMarks()[token] = unit;
    return token;
}

long FakeUsbHolderOf(libusb_device* device)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    return FakeUsbUnit(device)->otherHolderUser;
}

int FakeUsbTakeMarked(libusb_device* device, long pid)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    return FakeUsbUnit(device)->takeMarks.count(pid) != 0 ? 1 : 0;
}

void FakeUsbUnlockNode(int token)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    // Looks among the marks first and then among the locks. Erasing the entry makes a second call
    // with the same token do nothing, so no count is lowered twice.
    if (const auto mark = FakeUsbMarks().find(token); mark != FakeUsbMarks().end())
    {
        --mark->second->holderMarks;
        FakeUsbMarks().erase(mark);
        return;
    }
    const auto at = FakeUsbLocks().find(token);
    if (at == FakeUsbLocks().end())
        return;
    --(at->second.second ? at->second.first->exclusiveLocks : at->second.first->sharedLocks);
    FakeUsbLocks().erase(at);
}

int FakeUsbAttach(libusb_device_handle* handle, int interfaceNumber)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    Unit* unit = FakeUsbUnit(handle);
    // A forced result comes first and leaves the unit as it was.
    if (unit->attachResult != 0)
        return unit->attachResult;
    // usbfs: EBUSY when any driver has the interface, usbfs's claim for a process included.
    if (unit->kernelDriverOn.count(interfaceNumber) || unit->claimed.count(interfaceNumber) ||
        unit->implicitlyClaimed.count(interfaceNumber) || (interfaceNumber == 0 && unit->claimedByOther) ||
        unit->otherClaims.count(interfaceNumber))
        return LIBUSB_ERROR_BUSY;
    // Needs a sign that the driver exists: an earlier detach, or the driver still on some other
    // interface.
    if (!unit->kernelDriverLoaded && unit->kernelDriverOn.empty())
        return LIBUSB_ERROR_NOT_FOUND; // libusb: no driver took the interface
    unit->kernelDriverOn.insert(interfaceNumber);
    // Only the control interface brings the sound card and the streaming interfaces with it; any
    // other is attached alone.
    if (interfaceNumber != 0)
        return 0;
    std::string streams;
    // Streaming interfaces that someone has claimed stay without the driver and get no entry in
    // stream0, so a claim held during the attach shows up as a card with missing streams.
    for (int streaming : unit->claimedWithControl)
        if (!unit->claimed.count(streaming) && !unit->implicitlyClaimed.count(streaming) &&
            !unit->otherClaims.count(streaming) && unit->kernelDriverOn.insert(streaming).second)
            streams += "Playback:\n  Status: Stop\n  Interface " + std::to_string(streaming) + "\n    Altset 1\n";
    if (!unit->asoundCard.empty())
    {
        std::filesystem::create_directories(unit->asoundCard);
        // Both texts fit 16 bytes with their ending null: ids 0x1D5A and 0x0010 give "1d5a:0010",
        // and bus 1 with address 3 gives "001/003".
        char id[16], place[16];
        std::snprintf(id, sizeof id, "%04x:%04x", unit->descriptor.idVendor, unit->descriptor.idProduct);
        std::snprintf(place, sizeof place, "%03u/%03u", unit->bus, unit->address);
        std::ofstream(unit->asoundCard + "/usbid") << id << "\n";
        std::ofstream(unit->asoundCard + "/usbbus") << place << "\n";
        std::ofstream(unit->asoundCard + "/stream0") << "Tarvel Quillet 4 : USB Audio\n\n" << streams;
    }
    return 0;
}

int FakeUsbReset(libusb_device_handle* handle)
{
    Unit* unit = FakeUsbUnit(handle);
    // Runs before the result is read and without the lock, so the hook can unplug the unit or
    // change its mode; one that is then off the bus gives LIBUSB_ERROR_NOT_FOUND, libusb's word
    // for a device that must be found anew.
    if (unit->onReset)
        unit->onReset();
    return unit->plugged ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int FakeUsbCapability(uint32_t capability)
{
    return capability == LIBUSB_CAP_HAS_HOTPLUG ? 1 : 0;
}

int FakeUsbRegister(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn callback, void* data,
                    libusb_hotplug_callback_handle*)
{
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.lock);
    // The bus has room for one callback, so a later registration takes the place of the earlier
    // one. The filters are not applied: every queued event reaches the callback.
    bus.hotplug = callback;
    bus.hotplugData = data;
    return 0;
}

void FakeUsbDeregister(libusb_context*, libusb_hotplug_callback_handle)
{
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.lock);
    bus.hotplug = nullptr;
    bus.hotplugData = nullptr;
}

// Delivers the queued plug events, as libusb's event handling calls the hot-plug callback.
int FakeUsbEvents(libusb_context* context, timeval* timeout)
{
    Bus& bus = TheBus();
    std::vector<std::pair<Unit*, bool>> events;
    libusb_hotplug_callback_fn callback;
    void* data;
    {
        // As libusb does: events are waited for until the caller's time-out.
        std::unique_lock<std::mutex> lock(bus.lock);
        // Without a time-out it does not wait, and delivers just what is already queued.
        const auto limit = timeout != nullptr
                               ? std::chrono::seconds(timeout->tv_sec) + std::chrono::microseconds(timeout->tv_usec)
                               : std::chrono::microseconds(0);
        bus.plugEventsChanged.wait_for(lock, limit, [&] { return !bus.plugEvents.empty(); });
        // Takes the whole queue in one go, so an event queued during delivery waits for the next
        // call. Events taken while no callback is registered are dropped.
        events.swap(bus.plugEvents);
        callback = bus.hotplug;
        data = bus.hotplugData;
    }
    for (const auto& [unit, arrived] : events)
        if (callback != nullptr)
        {
            libusb_device* device;
            {
                // Held for the lookup alone: the callback below must run without it, as it may
                // open the device, and FakeUsbOpen takes the same lock.
                std::lock_guard<std::mutex> lock(bus.lock);
                device = FakeUsbDevice(unit, context);
            }
            callback(context, device, arrived ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                     data);
        }
    return 0;
}

int FakeUsbOpenKernelEvents()
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    // Goes up here and down in FakeUsbCloseKernelEvents, so a test can see whether each watcher
    // was closed. The descriptor returned is the same each time, as neither reading nor closing
    // looks at it.
    ++TheBus().kernelEventWatchers;
    return 7;
}

int FakeUsbReadKernelEvent(int, char* buffer, int size, int timeoutMs)
{
    Bus& bus = TheBus();
    std::unique_lock<std::mutex> lock(bus.lock);
    ++bus.kernelEventReads;
    // Waits 20 ms at most, whatever the caller allows, which keeps the tests quick; 0 then means
    // that nothing came.
    bus.plugEventsChanged.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, 20)),
                                   [&bus] { return !bus.kernelEvents.empty(); });
    if (bus.kernelEvents.empty())
        return 0;
    const std::string message = bus.kernelEvents.front();
    bus.kernelEvents.pop_front();
    // An empty message in the queue stands for a reader that fell behind and lost events.
    if (message.empty())
        return LIBUSB_ERROR_OVERFLOW;
    // A message longer than the buffer is cut and its rest is lost, since it has already left the
    // queue.
    const size_t n = std::min(message.size(), static_cast<size_t>(size));
    std::copy_n(message.begin(), n, buffer);
    return static_cast<int>(n);
}

void FakeUsbCloseKernelEvents(int)
{
    std::lock_guard<std::mutex> lock(TheBus().lock);
    --TheBus().kernelEventWatchers;
}

// Takes ints so that the descriptor rows below can be written as plain numbers; each is cut to its
// low byte.
void FakeUsbAppend(std::vector<uint8_t>& to, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        to.push_back(static_cast<uint8_t>(b));
}

} // namespace

// Made at the first call and shared by all tests of the process, so what one test leaves on it is
// still there for the next.
Bus& TheBus()
{
    static Bus bus;
    return bus;
}

void QueueKernelEvent(const std::string& message)
{
    Bus& bus = TheBus();
    {
        std::lock_guard<std::mutex> lock(bus.lock);
        bus.kernelEvents.push_back(message);
    }
    // The one condition variable serves plug events, kernel events and interrupt transfers, so all
    // waiters must be woken; each tests its own condition again.
    bus.plugEventsChanged.notify_all();
}

void QueuePlugEvent(Unit* unit, bool arrived)
{
    Bus& bus = TheBus();
    {
        std::lock_guard<std::mutex> lock(bus.lock);
        bus.plugEvents.emplace_back(unit, arrived);
    }
    bus.plugEventsChanged.notify_all();
}

const Tarvel::UsbDriver::UsbCalls& Calls()
{
    // Filled by position, so the order must follow the members of UsbCalls. Neighbours of the same
    // type, such as FakeUsbBusNumber and FakeUsbAddress or FakeUsbClaim and FakeUsbRelease, would
    // still compile if swapped.
    static const Tarvel::UsbDriver::UsbCalls calls = {
        &FakeUsbInit,
        &FakeUsbExit,
        &FakeUsbList,
        &FakeUsbFreeList,
        &FakeUsbRef,
        &FakeUsbUnref,
        &FakeUsbDescriptor,
        &FakeUsbBusNumber,
        &FakeUsbAddress,
        &FakeUsbPorts,
        &FakeUsbSpeed,
        &FakeUsbOpen,
        &FakeUsbClose,
        &FakeUsbControl,
        &FakeUsbInterrupt,
        &FakeUsbKernelDriver,
        &FakeUsbClaim,
        &FakeUsbRelease,
        &FakeUsbReset,
        &FakeUsbCapability,
        &FakeUsbRegister,
        &FakeUsbDeregister,
        &FakeUsbEvents,
        &FakeUsbDetach,
        &FakeUsbAttach,
        &FakeUsbLockNode,
        &FakeUsbUnlockNode,
        &FakeUsbGetConfiguration,
        &FakeUsbOpenKernelEvents,
        &FakeUsbReadKernelEvent,
        &FakeUsbCloseKernelEvents,
        &FakeUsbMarkHolder,
        &FakeUsbHolderOf,
        &FakeUsbTakeMarked,
    };
    return calls;
}

// Builds a configuration descriptor in the order a parser walks it: each row starts with its own
// length, and a wrong one would throw off everything after it. Interface 0 is audio control, 1
// playback, 2 capture if wanted, and DFU comes last; in DFU mode only the DFU interface is there.
std::vector<uint8_t> AudioConfig(bool withSelector, bool dfuMode, bool capture)
{
    std::vector<uint8_t> c;
    FakeUsbAppend(c, {9, 2, 0, 0, static_cast<uint8_t>(capture ? 4 : 3), 1, 0, 0x80, 50});
    if (!dfuMode)
    {
        FakeUsbAppend(c, {9, 4, 0, 0, 1, 1, 1, 0x20, 0});  // audio control, class 2
        FakeUsbAppend(c, {9, 0x24, 1, 0, 2, 8, 0, 0, 0});  // header
        FakeUsbAppend(c, {8, 0x24, 0x0A, 40, 3, 7, 0, 4}); // clock 40, internal, name 4
        if (withSelector)
        {
            FakeUsbAppend(c, {8, 0x24, 0x0A, 42, 0, 7, 0, 5});   // clock 42, external, name 5
            FakeUsbAppend(c, {8, 0x24, 0x0B, 41, 2, 40, 42, 3}); // selector 41: pins 40, 42
        }
        // Master and two channels, each with controls 0xF: mute and volume, both readable and
        // settable by the host.
        FakeUsbAppend(c, {18, 0x24, 0x06, 10, 40, 0xF, 0, 0, 0, 0xF, 0, 0, 0, 0xF, 0, 0, 0, 0}); // feature unit
        FakeUsbAppend(c, {7, 5, 0x83, 3, 6, 0, 4});                                              // interrupt IN
        FakeUsbAppend(c, {9, 4, 1, 0, 0, 1, 2, 0x20, 0});                                        // streaming, idle
        FakeUsbAppend(c, {9, 4, 1, 1, 1, 1, 2, 0x20, 0});                                        // streaming, format
        // Four channels of PCM, which the next row puts in 3-byte slots of 24 bits each.
        FakeUsbAppend(c, {16, 0x24, 1, 1, 0, 1, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0});
        FakeUsbAppend(c, {6, 0x24, 2, 1, 3, 24});
        FakeUsbAppend(c, {7, 5, 0x01, 5, 0, 2, 1});
        if (capture)
        {
            FakeUsbAppend(c, {9, 4, 2, 0, 0, 1, 2, 0x20, 0}); // capture streaming, idle
            FakeUsbAppend(c, {9, 4, 2, 1, 1, 1, 2, 0x20, 0}); // capture streaming, format
            FakeUsbAppend(c, {16, 0x24, 1, 2, 0, 1, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0});
            FakeUsbAppend(c, {6, 0x24, 2, 1, 3, 24});
            FakeUsbAppend(c, {7, 5, 0x82, 5, 0, 2, 1});
        }
    }
    // The DFU interface takes the number after the audio ones: 2 without capture, 3 with it, and 0
    // when it stands alone.
    const uint8_t dfu = dfuMode ? 0 : capture ? 3 : 2;
    // The protocol byte tells the modes apart: 1 at run time, 2 in DFU mode.
    FakeUsbAppend(c, {9, 4, dfu, 0, 0, 0xFE, 1, static_cast<uint8_t>(dfuMode ? 2 : 1), 0});
    // The attributes 0x0F include 0x08, so the unit says it detaches by itself. E8 03 is a detach
    // time-out of 1000 ms.
    FakeUsbAppend(c, {9, 0x21, 0x0F, 0xE8, 3, 64, 0, 0x10, 1}); // transfer size 64
    // The total length is known only now and goes into bytes 2 and 3, low byte first. Without
    // selector, capture and DFU mode it is 125, so the bytes are 125 and 0.
    c[2] = static_cast<uint8_t>(c.size());
    c[3] = static_cast<uint8_t>(c.size() >> 8);
    return c;
}

// Gives a unit by value, not yet on the bus: it is listed only once a pointer to it is in the
// units of TheBus, and must then stay where it is.
Unit MakeUnit(uint16_t productId, const std::string& serial, uint8_t port)
{
    Unit unit;
    unit.descriptor.bLength = 18;
    unit.descriptor.bDescriptorType = 1;
    unit.descriptor.idVendor = 0x1D5A;
    unit.descriptor.idProduct = productId;
    unit.descriptor.bcdDevice = 0x0120;
    unit.descriptor.iManufacturer = 1;
    unit.descriptor.iProduct = 2;
    unit.descriptor.iSerialNumber = 3;
    // Derived from the port, so units on different ports also differ in address: port 2 gives
    // address 3.
    unit.address = static_cast<uint8_t>(port + 1);
    unit.ports = {port};
    // The keys are string indices: 1 to 3 are named by the device descriptor above, 4 and 5 by the
    // clocks in AudioConfig.
    unit.strings = {{1, "Tarvel"}, {2, "Quillet 4"}, {3, serial}, {4, "TARVEL Internal"}, {5, "SPDIF"}};
    unit.config = AudioConfig(false);
    return unit;
}

} // namespace FakeUsb

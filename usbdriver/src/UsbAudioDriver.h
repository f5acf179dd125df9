#pragma once

#include "AudioDescriptors.h"
#include "UsbCalls.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TUsbAudioDeviceProperties;
struct TUsbAudioClockSource;
struct TUsbAudioStreamFormat;

// The USB-audio driver interface over libusb-1.0, for real units on the bus. One instance
// serves a process (the exported functions create it on first use). Thread-safe: every
// call may come from any thread; transfers run without the driver's lock held.
namespace Tarvel::UsbDriver
{

struct DriverOptions
{
    uint16_t vendorId = 0x1D5A;
    std::vector<uint16_t> productIds; // the family's application-mode ids
    std::string asoundRoot = "/proc/asound";
    std::string procRoot = "/proc";
    std::string usbDevicesRoot = "/sys/bus/usb/devices"; // the devices as sysfs names them ("3-1.2")
    unsigned pollIntervalMs = 250;    // notices read from the unit when its interrupt endpoint is taken
    unsigned defaultTimeoutMs = 5000; // for a caller's time-out of 0
    unsigned maxPollRequests = 32;    // requests one notice poll makes at most; the next goes on
    // Where a process that took a unit from the kernel's driver leaves its mark, so that the
    // next start gives the unit back when that process died holding it.
    std::string markFolder;
    // A pause between the release of interface 0 and the kernel driver's attach at a give-back
    // (QC_USB_GIVE_BACK_PAUSE_MS, at most 2 s): the kernel lane widens the moment in which
    // another process could claim the interface with it. 0 in use.
    unsigned giveBackPauseMs = 0;
    // A pause between the detach of the kernel's driver and the claim of interface 0 at a take
    // (QC_USB_TAKE_PAUSE_MS, at most 2 s), for the lane to end a process inside a take. 0 in use.
    unsigned takePauseMs = 0;
    // A unit unbound and bound again in place is opened from a libusb context of its own, as
    // when libusb took it for unplugged (QC_USB_OWN_CONTEXT=1): the kernel lane reaches that
    // path on purpose, which libusb takes in some runs only. false in use.
    bool ownContextAtRebind = false;
};

DriverOptions DefaultDriverOptions();

using HotplugNoticeFn = void (*)(void* context, const char* devicePath, uint16_t vendorId, uint16_t productId,
                                 int arrived);

class UsbAudioDriver
{
public:
    UsbAudioDriver(const UsbCalls& calls, DriverOptions options);
    ~UsbAudioDriver();
    UsbAudioDriver(const UsbAudioDriver&) = delete;
    UsbAudioDriver& operator=(const UsbAudioDriver&) = delete;

    uint32_t EnumerateDevices();
    uint32_t DeviceCount() const;
    uint32_t OpenDeviceByIndex(uint32_t index, uint32_t* handle);
    uint32_t CloseDevice(uint32_t handle);
    uint32_t GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties);
    uint32_t GetDeviceInstanceId(uint32_t handle, char16_t* buffer, uint32_t units);

    uint32_t AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                 uint8_t channel, void* data, uint32_t length, uint32_t* transferred,
                                 uint32_t timeoutMs);
    uint32_t ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest, uint8_t request,
                                uint16_t wIndex, uint16_t wValue, uint32_t length, void* data, uint32_t* transferred,
                                uint32_t timeoutMs);

    uint32_t GetConfigDescriptor(uint32_t handle, void* buffer, uint32_t size, uint32_t* returned);
    uint32_t GetStringDescriptor(uint32_t handle, uint8_t index, uint16_t language, char16_t* buffer, uint32_t units);

    uint32_t GetClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* records, uint32_t* count);
    uint32_t GetCurrentClockSource(uint32_t handle, TUsbAudioClockSource* record);
    uint32_t SetCurrentClockSource(uint32_t handle, uint32_t clockId);
    uint32_t GetSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count);
    uint32_t SetSampleRate(uint32_t handle, uint32_t rate);
    uint32_t GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format);

    uint32_t ReadNotification(uint32_t handle, uint32_t* kind, void* buffer, uint32_t size, uint32_t* count);

    // The unit's control interface and the kernel's audio driver: who holds it (UnitHold;
    // answered with kStatusAudioBackWithoutInterface beside the kernel's hold while the card a
    // hand-over of this process made lacks a stream),
    // taking it from the kernel's driver with the user's consent (the unit's audio stops
    // until it is given back), and giving it back. Closing the unit's last handle gives it
    // back too.
    uint32_t GetUnitHold(uint32_t handle, uint32_t* hold);
    uint32_t TakeControl(uint32_t handle);
    uint32_t GiveAudioBack(uint32_t handle);
    // Every unit taken from the kernel's driver goes back to it (at the process's end).
    void GiveBackAll();

    // Plug and unplug notices in the Windows device-path form; null stops them.
    void SetHotplugCallback(HotplugNoticeFn callback, void* context);

    // The text of a status, naming the rule or the audio server where that is the cause.
    const char* StatusText(uint32_t status);

    // For the firmware update: the bus device of an enumeration index, and the calls.
    const UsbCalls& Calls() const { return m_calls; }
    libusb_context* Context() const { return m_context; }

    struct Notice
    {
        uint32_t kind = 0;
        uint8_t bytes[4] = {};
        uint32_t count = 0;
    };

    struct Unit;

    // For the firmware update: the unit of an enumeration index (null when out of range or
    // gone), and any unit of the vendor read from the bus, whatever its mode.
    std::shared_ptr<Unit> UnitAt(uint32_t index) const;
    std::shared_ptr<Unit> MakeUnit(libusb_device* device, const libusb_device_descriptor& descriptor);
    void ForgetUnit(const std::shared_ptr<Unit>& unit);
    uint16_t VendorId() const { return m_options.vendorId; }
    bool IsFamily(const libusb_device_descriptor& descriptor) const;

private:
    struct OpenHandle
    {
        std::shared_ptr<Unit> unit;
        std::deque<Notice> notices;
    };

    std::shared_ptr<Unit> UnitOf(uint32_t handle, uint32_t& status);
    // The unit of a handle for a take or a give-back: null, with the status to answer, when
    // the handle names none or the unit is gone, cannot be opened or has left the bus; its
    // handle renewed when it was unbound and bound again in place.
    std::shared_ptr<Unit> UnitToChangeHands(uint32_t handle, uint32_t& status);
    class RequestGate;
    class GateAlone;
    void AcquireControl(Unit& unit);
    void ReleaseControl(const std::shared_ptr<Unit>& unit);
    void StopReader(Unit& unit);
    // With the request gate taken alone and the hold lock held.
    uint32_t GiveBackLocked(Unit& unit);
    // A give-back when this process took nothing from the kernel's driver: answered by who
    // holds the unit, and a card the kernel's driver made without one of the unit's audio
    // interfaces (another program held it) made again whole. Gate alone, hold lock held.
    uint32_t GiveBackNothingTaken(Unit& unit);
    // The unit's streaming interfaces its ALSA card has no stream of (by the card's stream
    // files; with no card listed, those no driver holds).
    std::vector<int> StreamsTheCardLacks(Unit& unit);
    // The one way back to the kernel's audio driver, for every path that hands it a unit (a
    // give-back, one with nothing taken, a free interface 0 found, a dead holder's unit, a
    // claim let go): every audio interface a card of the kernel's driver holds is unbound
    // (an old card keeps the streaming interfaces it claimed, and the new probe would pass
    // them over), interface 0 bound, and the whole unit verified by the card's streams. Under
    // the take lock (taken here unless held). Hold lock held, the gate alone where requests
    // of this process could run.
    struct HandOver
    {
        enum Result
        {
            Whole,    // the kernel's driver has the unit, its card with every stream
            Lacking,  // the kernel's driver has interface 0, its card lacks streams
            NotBound, // no kernel driver took interface 0
            Busy,     // another process is taking the unit or giving it back
            Claimed,  // another process claimed interface 0 (nothing was changed)
            Left,     // the unit left the bus
        } result = NotBound;
        bool bound = false;       // anything was unbound or bound (not: the card was whole already)
        std::vector<int> lacking; // streaming interfaces the card has no stream of
        std::vector<int> others;  // of those, held by another program
        std::vector<int> unbound; // of those, bound by no driver
    };
    HandOver HandToKernelDriver(Unit& unit);
    // What a card lacks, in the driver's words for its log.
    std::string SayLacking(const Unit& unit, const HandOver& over) const;
    // Keeps what a hand-over left the card lacking (Unit::cardLacking), for the hold query.
    void NoteCard(Unit& unit, const HandOver& over) const;
    // 0 when a class request to the interface may be sent, else why not (a libusb result or
    // one of the driver's own); claims the control interface when it is free. Hold lock held.
    // afterRefusal: a request to the interface has just failed, so whether the unit still has
    // its interfaces is asked too.
    int MayReach(Unit& unit, int interfaceNumber, bool afterRefusal = false);
    void ClaimLost(Unit& unit);
    // The hold of a unit whose control interface another process's claim keeps from this one:
    // kHoldOtherUser when its mark names another user, else kHoldOtherProgram.
    uint32_t ClaimantHold(const Unit& unit) const;
    // The refusal of a take or a give-back by the other program's hold (the unit's hold, as
    // ClaimantHold set it): of another user's, or of another program.
    static uint32_t HeldByAnotherStatus(const Unit& unit);
    // The take lock of the unit (see Unit::takeLock): taken, or LIBUSB_ERROR_BUSY when another
    // process of any user is taking the unit from the kernel's driver or giving it back.
    int LockForTake(Unit& unit);
    void UnlockTake(Unit& unit);
    // Lets go of interface 0: released, and left to the kernel's driver when none is bound.
    void LetGoLocked(Unit& unit);
    bool MarkedByAnotherProcess(const Unit& unit) const;
    // The unit's mark, when the mark folder is one this process would write in; else empty.
    std::string ReadableMarkPath(const Unit& unit) const;
    // Whether the take of the process a mark names still holds the unit (this process's does).
    bool TakeLives(const Unit& unit, long pid) const;
    void RenewHandle(Unit& unit);
    // What a take held once an unbind ended the handle's file, let go. Hold lock held.
    void LetGoOfWhatTheUnbindEnded(Unit& unit);
    bool StillOnBus(Unit& unit);
    // Whether sysfs has a device of the unit's ids at its place with its address (a replug
    // gets a new one), or with none while a reset gives it its address again.
    bool AtItsPlace(const Unit& unit) const;
    // A handle opened afresh on the unit's device, from a context made afresh when libusb has
    // taken the device for unplugged (see Unit::freshContexts): 0, or libusb's error.
    int OpenAfresh(Unit& unit, libusb_device_handle** handle);
    std::string MarkPath(const Unit& unit) const;
    void ReattachAfterCrash(Unit& unit);
    int Transfer(Unit& unit, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                 uint16_t length, uint32_t timeoutMs);
    uint32_t Finish(Unit& unit, int result);
    uint32_t ClockRequest(Unit& unit, bool in, uint8_t entity, uint8_t selector, uint8_t* data, uint16_t length,
                          uint8_t request = 0x01);
    uint8_t CurrentClockId(Unit& unit, uint32_t& status);
    void FillClockRecord(Unit& unit, const ClockEntity& clock, uint32_t pin, TUsbAudioClockSource& record);
    void PushNotice(const std::shared_ptr<Unit>& unit, const Notice& notice);
    void PollNotices(const std::shared_ptr<Unit>& unit);
    void StartNoticeReader(const std::shared_ptr<Unit>& unit);
    void NoticeReader(std::shared_ptr<Unit> unit);
    // The kernel's uevents, watched from before the first claim made for want of a kernel
    // driver: when a driver arrives (a module loaded, a USB driver registered), every unit
    // held so is offered to it.
    void WatchKernelDrivers();
    void KernelEventLoop();
    // Released and left to the kernel's driver when one binds it, else claimed again; false
    // when it is to be tried again (another process is taking or giving back a unit).
    bool OfferToKernelDriver(const std::shared_ptr<Unit>& unit);
    void HotplugLoop();
    static void Announce(HotplugNoticeFn callback, void* context, const Unit& unit, bool arrived);
    static int HotplugEvent(libusb_context* context, libusb_device* device, libusb_hotplug_event event, void* self);

    const UsbCalls& m_calls;
    const DriverOptions m_options;
    libusb_context* m_context = nullptr;
    int m_initResult = 0;

    std::mutex m_enumerateLock; // one bus scan at a time (callers and the hot-plug thread)
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Unit>> m_enumerated;
    std::map<libusb_device*, std::shared_ptr<Unit>> m_known;
    std::map<uint32_t, OpenHandle> m_handles;
    uint32_t m_nextHandle = 1;
    // Moved (under m_lock) by every change of m_handles, to a value no driver had before: a
    // thread's last handle lookup stands while this is what it saw.
    std::atomic<uint64_t> m_handlesVersion{0};
    void HandlesChanged();

    std::mutex m_hotplugLock;
    HotplugNoticeFn m_hotplugCallback = nullptr;
    void* m_hotplugContext = nullptr;
    // Plug notices come through a context of their own: a thread pumping events on the
    // context the transfers use would slow every synchronous transfer down.
    libusb_context* m_hotplugUsb = nullptr;
    struct PlugEvent
    {
        uint8_t bus;
        std::vector<uint8_t> ports;
        bool arrived;
    };
    std::vector<PlugEvent> m_hotplugPending;
    std::thread m_hotplugThread;
    std::atomic<bool> m_hotplugStop{false};
    libusb_hotplug_callback_handle m_hotplugHandle = 0;
    bool m_hotplugRegistered = false;

    std::mutex m_kernelEventsLock;
    int m_kernelEvents = -1;
    bool m_kernelEventsTried = false;
    std::thread m_kernelEventThread;
    std::atomic<bool> m_kernelEventStop{false};

    std::once_flag m_serverOnce;
    std::string m_inUseText;
};

} // namespace Tarvel::UsbDriver

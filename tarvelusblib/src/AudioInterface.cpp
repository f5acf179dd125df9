/*
 * Builds the control requests of a USB audio unit and runs a background thread that reads watched
 * values and reports them to listeners. The class and typed requests end in ControlRequestIn or
 * ControlRequestOut, which pack the setup fields; vendor requests go straight to SendOn. Watch
 * calls fill a map that a tick copies before it reads what is due. One mutex guards watches and
 * listeners, one the thread's start and join, and one the pointer to its stop control, so a stop
 * can be requested while another thread waits in the join.
 */
#include "AudioInterface.h"

#include <CLog.h>
#include <WakeableSleep.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <system_error>

namespace Tarvel::USB
{

namespace
{

// Size must not exceed 4, or the shift leaves the 32 bits. The bytes 80 BB 00 00 give 48000;
// shorter values are filled up with zeros and not sign-extended, so FF FF gives 65535.
uint32_t ReadLittleEndian(const uint8_t* bytes, uint32_t size)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// Bytes of the value beyond size are dropped: 0x1234 written with size 1 stores 0x34.
void WriteLittleEndian(uint8_t* bytes, uint32_t size, uint32_t value)
{
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// One control request on the interface snapshot taken by the caller; none open: InvalidDevice.
DeviceStatus SendOn(const std::shared_ptr<IUsbGenericIface>& generic, uint8_t requestType, uint8_t request,
                    uint16_t wValue, uint16_t wIndex, uint16_t length, uint8_t* data, uint32_t& transferred,
                    uint32_t timeoutMs)
{
    if (!generic)
        return DeviceStatus::InvalidDevice;
    return generic->SendControlRequest(requestType, request, wValue, wIndex, length, data, transferred, timeoutMs);
}

// Joins the poll threads whose interface went at the end of a tick on the thread itself,
// which cannot join itself. Such a thread holds its own control block and ends right after
// the tick without touching the interface; it is joined here rather than left running
// unowned, at the latest when the process ends.
class PollThreadReaper
{
public:
    static PollThreadReaper& Instance()
    {
        // Created when the first thread is handed over and destroyed at process end, where the
        // destructor joins what is left.
        static PollThreadReaper reaper;
        return reaper;
    }

    // Takes over the thread and returns without waiting for it, as the caller may be that very
    // thread. The worker is started under the lock, so two callers cannot both start one.
    void Join(std::thread thread)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(std::move(thread));
            if (!m_worker.joinable())
                m_worker = std::thread([this] { Run(); });
        }
        m_wake.notify_one();
    }

    ~PollThreadReaper()
    {
        {
            // The flag is set under the lock; otherwise the worker could test it, miss the change
            // and then go to sleep after the notification had passed.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true)
        {
            m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            std::vector<std::thread> ended;
            ended.swap(m_pending);
            // A stop with threads still pending does not return yet: they are joined first, and
            // the next round finds the list empty and leaves.
            if (ended.empty() && m_stop)
                return;
            // Joining can take as long as the thread still runs, so the lock is released and other
            // interfaces can hand over their threads meanwhile.
            lock.unlock();
            for (std::thread& thread : ended)
                thread.join();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_pending;
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace

AudioInterface::AudioInterface(DeviceRecord* record)
    : ICommunicationInterface(InterfaceKind::Audio, record)
{
}

// Shared by the interface and its poll thread, each holding a reference, so the thread can still
// read the flag and finish its sleep after the interface is gone.
struct AudioInterface::PollControl
{
    // Goes from true to false once and is not set back: StartPolling makes a new control, so a
    // thread told to end cannot be revived by a restart.
    std::atomic<bool> keep{true};
    WakeableSleep sleep; // between ticks; woken when keep goes false
    // Lets StopPolling recognise a call made from the poll thread itself; a default id means that
    // no thread is running on this control.
    std::atomic<std::thread::id> thread{};
};

// StopPolling normally joins the thread. When it ran on the poll thread it could not, and
// destroying a thread that is still joinable would terminate the process, so the handle moves to
// the reaper.
AudioInterface::~AudioInterface()
{
    StopPolling();
    std::lock_guard<std::mutex> lock(m_lifecycleMutex);
    if (m_pollThread.joinable())
    {
        // Only when the last holder let go at the end of a tick, on the poll thread itself.
        PollThreadReaper::Instance().Join(std::move(m_pollThread));
    }
}

// Hands out a counted copy under a lock of its own. Using the lifecycle lock here would block a
// listener's stop while another thread holds that lock and waits for the poll thread to end.
std::shared_ptr<AudioInterface::PollControl> AudioInterface::Control() const
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_control;
}

// ---------------------------------------------------------------------------------------
// Requests

DeviceStatus AudioInterface::ControlRequestOut(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector,
                                               uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                               uint32_t timeoutMs, uint8_t type)
{
    // Direction bit clear, recipient interface, type in bits 5 and 6: type 1 gives 0x21. The mask
    // keeps a larger type from reaching bit 7, which would turn the request into a read.
    const uint8_t requestType = static_cast<uint8_t>(((type & 3) << 5) | 0x01);
    // Selector 8 with channel 0 becomes 0x0800; in the next line entity 40 on interface 0 becomes
    // 0x2800.
    const uint16_t wValue = static_cast<uint16_t>((selector << 8) | channel);
    const uint16_t wIndex = static_cast<uint16_t>((entity << 8) | iface);
    return SendOn(GetGenericInterface(), requestType, request, wValue, wIndex, length, data, transferred, timeoutMs);
}

DeviceStatus AudioInterface::ControlRequestIn(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector,
                                              uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                              uint32_t timeoutMs, uint8_t type)
{
    // Type 1 gives 0xA1. No mask on the type is needed here, since bit 7 is set anyway and higher
    // bits are cut off: type 5 also gives 0xA1.
    const uint8_t requestType = static_cast<uint8_t>(((type << 5) | 0x81) & 0xFF);
    const uint16_t wValue = static_cast<uint16_t>((selector << 8) | channel);
    const uint16_t wIndex = static_cast<uint16_t>((entity << 8) | iface);
    return SendOn(GetGenericInterface(), requestType, request, wValue, wIndex, length, data, transferred, timeoutMs);
}

// Splits wValue into selector and channel, which ControlRequestIn joins again, so 0x0200 reaches
// the wire unchanged. The byte count is passed on without being compared with length; that is left
// to the caller.
DeviceStatus AudioInterface::ClassRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                            uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request)
{
    return ControlRequestIn(iface, entity, request, static_cast<uint8_t>(wValue >> 8),
                            static_cast<uint8_t>(wValue & 0xFF), length, data, transferred, timeoutMs, kTypeClass);
}

// Same path as ClassRequestIn, but the caller picks the request type instead of getting the class
// type.
DeviceStatus AudioInterface::TypedRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                            uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                            uint8_t type)
{
    return ControlRequestIn(iface, entity, request, static_cast<uint8_t>(wValue >> 8),
                            static_cast<uint8_t>(wValue & 0xFF), length, data, transferred, timeoutMs, type);
}

DeviceStatus AudioInterface::VendorRequestIn(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                             uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs)
{
    // Keeps the caller's recipient bits and forces direction and type to a vendor read, so 0x21
    // becomes 0xC1. wValue and wIndex go out as given.
    const uint8_t type = static_cast<uint8_t>((requestType & 0x1F) | 0xC0);
    return SendOn(GetGenericInterface(), type, request, wValue, wIndex, length, data, transferred, timeoutMs);
}

DeviceStatus AudioInterface::VendorRequestOut(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                              uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs)
{
    // The write counterpart clears the direction bit: 0xA1 becomes 0x41.
    const uint8_t type = static_cast<uint8_t>((requestType & 0x1F) | 0x40);
    return SendOn(GetGenericInterface(), type, request, wValue, wIndex, length, data, transferred, timeoutMs);
}

// Fixes the type to class. ClassRequestOut comes through here as well, after splitting its wValue.
DeviceStatus AudioInterface::ClassControlOut(uint8_t iface, uint8_t entity, uint8_t selector, uint8_t channel,
                                             uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                             uint8_t request)
{
    return ControlRequestOut(iface, entity, request, selector, channel, length, data, transferred, timeoutMs,
                             kTypeClass);
}

DeviceStatus AudioInterface::ClassRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                             uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request)
{
    return ClassControlOut(iface, entity, static_cast<uint8_t>(wValue >> 8), static_cast<uint8_t>(wValue & 0xFF),
                           length, data, transferred, timeoutMs, request);
}

// For callers that need another type than class; TypedRequestOut splits its wValue and lands here.
DeviceStatus AudioInterface::TypedControlOut(uint8_t iface, uint8_t entity, uint8_t selector, uint8_t channel,
                                             uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                             uint8_t request, uint8_t type)
{
    return ControlRequestOut(iface, entity, request, selector, channel, length, data, transferred, timeoutMs, type);
}

DeviceStatus AudioInterface::TypedRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                             uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                             uint8_t type)
{
    return TypedControlOut(iface, entity, static_cast<uint8_t>(wValue >> 8), static_cast<uint8_t>(wValue & 0xFF),
                           length, data, transferred, timeoutMs, request, type);
}

// The control word carries the value's size in its high byte and the selector in its low byte:
// 0x0401 is a four-byte value of selector 1. On failure the caller's value is left untouched.
DeviceStatus AudioInterface::GetCur(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel, int32_t& value,
                                    int32_t timeoutMs)
{
    // This limit is what keeps the size within the four-byte buffer below, so it must not admit a
    // control word with a larger size.
    if (control > kMaxControlWord)
        return DeviceStatus::NotSupported;
    const uint8_t size = static_cast<uint8_t>(control >> 8);
    const uint8_t selector = static_cast<uint8_t>(control & 0xFF);
    uint8_t buffer[4] = {0, 0, 0, 0};
    uint32_t transferred = 0;
    const DeviceStatus status = ControlRequestIn(iface, entity, kRequestCur, selector, channel, size, buffer,
                                                 transferred, static_cast<uint32_t>(timeoutMs), kTypeClass);
    if (status != DeviceStatus::Success)
        return status;
    // A short reply would leave zeros in the upper bytes and pass for a smaller value, so it
    // counts as an error.
    if (transferred != size)
        return DeviceStatus::BadDeviceResponse;
    value = static_cast<int32_t>(ReadLittleEndian(buffer, size));
    return DeviceStatus::Success;
}

// Takes the same control word as GetCur. The value is cut to the control's size, so bits above it
// do not reach the unit.
DeviceStatus AudioInterface::SetCur(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel, uint32_t value,
                                    int32_t timeoutMs)
{
    if (control > kMaxControlWord)
        return DeviceStatus::NotSupported;
    const uint8_t size = static_cast<uint8_t>(control >> 8);
    const uint8_t selector = static_cast<uint8_t>(control & 0xFF);
    uint8_t buffer[4] = {0, 0, 0, 0};
    WriteLittleEndian(buffer, size, value);
    uint32_t transferred = 0;
    return ControlRequestOut(iface, entity, kRequestCur, selector, channel, size, buffer, transferred,
                             static_cast<uint32_t>(timeoutMs), kTypeClass);
}

// Needs two requests: the first fetches the two-byte count, the second the whole block of count
// and entries. The list is emptied first, so it is empty after a failure and the caller cannot
// take old ranges for new ones.
DeviceStatus AudioInterface::GetRange(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel,
                                      std::vector<RangeEntry>& ranges, int32_t timeoutMs)
{
    ranges.clear();
    if (control > kMaxControlWord)
        return DeviceStatus::NotSupported;
    const uint32_t size = control >> 8;
    const uint8_t selector = static_cast<uint8_t>(control & 0xFF);

    uint8_t header[2] = {0, 0};
    uint32_t transferred = 0;
    DeviceStatus status = ControlRequestIn(iface, entity, kRequestRange, selector, channel, 2, header, transferred,
                                           static_cast<uint32_t>(timeoutMs), kTypeClass);
    if (status != DeviceStatus::Success)
        return status;
    if (transferred != 2)
        return DeviceStatus::BadDeviceResponse;

    // The subrange count comes from the device: size the reply in 32 bits and refuse a
    // count whose reply would not fit a control transfer, instead of letting the
    // 16-bit length wrap and reading entries past the buffer.
    const uint32_t count = ReadLittleEndian(header, 2);
    // An entry holds minimum, maximum and resolution: three entries of a four-byte control take 3
    // x 3 x 4 + 2 = 38 bytes. At that size 5461 entries, 65534 bytes, are the most that pass. A
    // count of 0 gives 2 bytes and ends in an empty list with Success.
    const uint32_t total = 3 * count * size + 2;
    if (total > 0xFFFF)
        return DeviceStatus::BadDeviceResponse;

    std::vector<uint8_t> reply(total, 0);
    transferred = 0;
    status = ControlRequestIn(iface, entity, kRequestRange, selector, channel, static_cast<uint16_t>(total),
                              reply.data(), transferred, static_cast<uint32_t>(timeoutMs), kTypeClass);
    if (status != DeviceStatus::Success)
        return status;
    if (transferred != total)
        return DeviceStatus::BadDeviceResponse;

    // Uses the count of the first reply, for which the buffer was sized; the one repeated at the
    // start of the second reply is skipped.
    ranges.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // With four-byte values entry 1 starts at 2 + 12 = 14, its maximum at 18 and its
        // resolution at 22.
        const uint8_t* entry = reply.data() + 2 + 3 * size * i;
        ranges[i].minimum = ReadLittleEndian(entry, size);
        ranges[i].maximum = ReadLittleEndian(entry + size, size);
        ranges[i].resolution = ReadLittleEndian(entry + 2 * size, size);
    }
    return DeviceStatus::Success;
}

// Builds the same layout that GetRange reads, but sends it in one request. With two-byte values
// 10922 entries make 65534 bytes and still fit; one more makes 65540 and is refused before
// anything is sent.
DeviceStatus AudioInterface::SetRange(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel,
                                      const std::vector<RangeEntry>& ranges, int32_t timeoutMs)
{
    if (control > kMaxControlWord)
        return DeviceStatus::NotSupported;
    const uint32_t size = control >> 8;
    const uint8_t selector = static_cast<uint8_t>(control & 0xFF);

    // A list too long for one control transfer is refused rather than cut.
    if (ranges.size() > 0xFFFF || 3 * size * ranges.size() + 2 > 0xFFFF)
        return DeviceStatus::InvalidParameter;
    // The check above has bounded both numbers, so the narrowing here and the 16-bit length below
    // lose nothing.
    const uint32_t count = static_cast<uint32_t>(ranges.size());
    const uint32_t total = 3 * size * count + 2;

    std::vector<uint8_t> buffer(total, 0);
    WriteLittleEndian(buffer.data(), 2, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* entry = buffer.data() + 2 + 3 * size * i;
        WriteLittleEndian(entry, size, ranges[i].minimum);
        WriteLittleEndian(entry + size, size, ranges[i].maximum);
        WriteLittleEndian(entry + 2 * size, size, ranges[i].resolution);
    }
    uint32_t transferred = 0;
    const DeviceStatus status =
        ControlRequestOut(iface, entity, kRequestRange, selector, channel, static_cast<uint16_t>(total), buffer.data(),
                          transferred, static_cast<uint32_t>(timeoutMs), kTypeClass);
    if (status != DeviceStatus::Success)
        return status;
    // A transfer that succeeded but took fewer bytes would leave the unit with part of the list,
    // so it is reported as an error.
    return transferred == total ? DeviceStatus::Success : DeviceStatus::BadDeviceResponse;
}

// ---------------------------------------------------------------------------------------
// Watches and listeners

void AudioInterface::WatchSampleRate(uint8_t iface, uint8_t entity, uint32_t everyN)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (!HandlesSampleRateWatch(iface, entity, everyN))
        m_watches[WatchKey{WatchKind::SampleRate, iface, entity, 0, 0}] = everyN;
}

// The kind travels in the key's entity field, 0 for the buffer size and 1 for the safe mode.
// Another kind is stored too, but PollItem has no read for it and reports nothing.
void AudioInterface::WatchAsioValue(uint8_t kind, uint32_t everyN)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (!HandlesAsioWatch(kAsioWatchUnit, kind, everyN))
        m_watches[WatchKey{WatchKind::AsioValue, kAsioWatchUnit, kind, 0, 0}] = everyN;
}

// Has no hook for a derived class, unlike the other watches, so the list is read by PollItem
// whenever it is due.
void AudioInterface::WatchClockList(uint8_t iface, uint8_t entity, uint32_t everyN)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    m_watches[WatchKey{WatchKind::ClockList, iface, entity, 0, 0}] = everyN;
}

void AudioInterface::WatchCurrentClock(uint8_t iface, uint8_t entity, uint32_t everyN)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (!HandlesClockWatch(iface, entity, everyN))
        m_watches[WatchKey{WatchKind::CurrentClock, iface, entity, 0, 0}] = everyN;
}

// Length and wValue are both part of the key, so two lengths at the same wValue are two separate
// watches.
void AudioInterface::WatchMemoryBlock(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint32_t everyN)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (!HandlesControlWatch(iface, entity, wValue, length, everyN))
        m_watches[WatchKey{WatchKind::MemoryBlock, iface, entity, length, wValue}] = everyN;
}

void AudioInterface::ClearWatches()
{
    // Stopped first: a tick in progress takes the watch lock to tell the listeners.
    StopPolling();
    std::lock_guard<std::mutex> lock(m_watchMutex);
    // Map and derived state are emptied under one lock, so nobody sees one cleared and the other
    // not. Polling stays stopped until StartPolling is called again.
    m_watches.clear();
    OnWatchesCleared();
}

// Returns a copy that later changes do not touch. A watch taken over by a derived class is not in
// it.
std::map<WatchKey, uint32_t> AudioInterface::GetWatches() const
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    return m_watches;
}

// Keeps the plain pointer without owning it, so the listener has to be removed before it dies. One
// added twice is called twice.
void AudioInterface::AddListener(Listener* listener)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    m_listeners.push_back(listener);
}

// Takes out all entries of this listener. Since the calls are made under the same lock, this waits
// for a round in progress, and another thread may destroy the listener once it returns.
void AudioInterface::RemoveListener(Listener* listener)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    std::erase(m_listeners, listener);
}

// ---------------------------------------------------------------------------------------
// Poll thread

void AudioInterface::StartPolling()
{
    StopPolling();
    std::lock_guard<std::mutex> lock(m_lifecycleMutex);
    m_stopping.clear();
    auto control = std::make_shared<PollControl>();
    {
        std::lock_guard<std::mutex> controlLock(m_controlMutex);
        m_control = control;
    }
    // Set before the thread runs: a listener may stop the poll in the very first tick.
    m_polling.store(true);
    // An interface held by shared_ptr is watched through a weak pointer, so the thread notices
    // when it is gone. Otherwise the thread gets the plain pointer, and the owner must stop
    // polling before destroying the object.
    std::weak_ptr<AudioInterface> owner = weak_from_this();
    AudioInterface* unowned = owner.expired() ? this : nullptr;
    try
    {
        m_pollThread = std::thread([owner, unowned, control] { PollThread(owner, unowned, control); });
    }
    catch (...)
    {
        // Creating a thread can fail. The state is put back so that the interface does not claim
        // to poll, and the error goes on to the caller.
        control->keep.store(false);
        m_polling.store(false);
        throw;
    }
}

// Asks the thread to end without waiting for it. It takes no lock that is held during a join or a
// listener call, so a listener may use it.
void AudioInterface::RequestStopPolling()
{
    if (const std::shared_ptr<PollControl> control = Control())
    {
        // The flag before the wake: a poll thread about to sleep sees one or the other.
        control->keep.store(false);
        control->sleep.Wake();
    }
}

// After a call from another thread the poll thread has normally been joined; after one from the
// poll thread itself the current tick still runs to its end.
void AudioInterface::StopPolling()
{
    RequestStopPolling();
    const std::shared_ptr<PollControl> control = Control();

    // Tested before the lifecycle lock is taken: another thread may hold that lock while joining
    // this one, and waiting for it here would block both.
    if (control && std::this_thread::get_id() == control->thread.load())
    {
        // A listener stopping the poll from inside its call: the thread cannot join
        // itself. It ends after this tick; the next stop from elsewhere joins it.
        if (!m_stopping.test_and_set())
        {
            const std::error_code error = std::make_error_code(std::errc::resource_deadlock_would_occur);
            TLOG("usb", CLog::Error, "Cannot close Poll Thread. Error occured. " << error.message());
            m_stopping.clear();
        }
        // IsPolling state and thread part ways here: the flag already says stopped while the
        // handle stays joinable for a later stop or the destructor.
        m_polling.store(false);
        return;
    }

    // Held during the join. A second stop waits here, then finds nothing joinable and returns.
    std::lock_guard<std::mutex> lock(m_lifecycleMutex);
    if (!m_stopping.test_and_set() && m_pollThread.joinable())
    {
        try
        {
            m_pollThread.join();
            m_pollThread = std::thread();
        }
        catch (const std::system_error& error)
        {
            TLOG("usb", CLog::Error, "Cannot close Poll Thread. Error occured. " << error.what());
        }
    }
    m_stopping.clear();
    m_polling.store(false);
}

template <typename Call>
void AudioInterface::TellListeners(Call&& call)
{
    // Under the watch lock, so that a listener that has left is never called afterwards.
    std::lock_guard<std::mutex> watchLock(m_watchMutex);
    // The watch lock is held for the whole round, so a listener must not add or clear watches or
    // add or remove listeners from inside its call; stopping the poll is possible, as that takes
    // other locks.
    for (Listener* listener : m_listeners)
    {
        if (listener == nullptr)
            continue;
        std::lock_guard<std::mutex> lock(m_listenerCallMutex);
        call(*listener);
    }
}

// The template is defined in this source file, so code elsewhere reaches the listeners through
// this plain function.
void AudioInterface::ForEachListener(const std::function<void(Listener&)>& call)
{
    TellListeners(call);
}

// Reads one watched value and tells the listeners whenever the read succeeds, even if the value is
// the same as last time. A failed read is passed over in silence and tried again when the watch is
// next due.
void AudioInterface::PollItem(const WatchKey& key)
{
    switch (key.kind)
    {
    case WatchKind::SampleRate:
    {
        uint32_t rate = 0;
        if (GetCurrentSampleRate(key.iface, key.entity, rate, 10) == DeviceStatus::Success)
            TellListeners([&](Listener& l) { l.OnSampleRateChanged(key.iface, key.entity, rate); });
        break;
    }
    case WatchKind::AsioValue:
    {
        uint32_t value = 0;
        // Starts as a failure, so a kind other than 0 or 1 falls through without a report.
        DeviceStatus status = DeviceStatus::GenericFailure;
        if (key.entity == 0)
            status = GetAsioBufferSize(key.iface, 0, value, 10);
        else if (key.entity == 1)
            status = GetAsioSafeMode(key.iface, 1, value, 10);
        if (status == DeviceStatus::Success)
            TellListeners([&](Listener& l) { l.OnAsioInfoChanged(key.iface, key.entity, value); });
        break;
    }
    case WatchKind::ClockList:
    {
        std::vector<std::string> clocks;
        if (GetClockSources(key.iface, key.entity, clocks) == DeviceStatus::Success)
            TellListeners([&](Listener& l) { l.OnClockListChanged(key.iface, key.entity, clocks); });
        break;
    }
    case WatchKind::CurrentClock:
    {
        uint8_t index = 0;
        if (GetCurrentClockSource(key.iface, key.entity, index, 10) == DeviceStatus::Success)
            TellListeners([&](Listener& l) { l.OnCurrentClockChanged(key.iface, key.entity, index); });
        break;
    }
    case WatchKind::MemoryBlock:
    {
        // In the key wordA is the length and wordB the wValue, as WatchMemoryBlock stored them.
        std::vector<uint8_t> buffer(key.wordA, 0);
        uint32_t transferred = 0;
        if (ClassRequestIn(key.iface, key.entity, key.wordB, key.wordA, buffer.data(), transferred, 0, kRequestMem) ==
            DeviceStatus::Success)
        {
            // Never more than was asked for, whatever count the transport reports.
            buffer.resize(std::min<uint32_t>(transferred, key.wordA));
            // Without a record the listeners get a default identifier, and the block is still
            // delivered.
            const UniqueDeviceIdentifier device = m_record != nullptr ? m_record->identifier : UniqueDeviceIdentifier{};
            TellListeners(
                [&](Listener& l) { l.OnMemoryBlockChanged(device, key.iface, key.entity, key.wordB, buffer); });
        }
        break;
    }
    }
}

// Makes two reads and keeps a status for each, so a failure of one does not hide the other value.
AudioInterface::AsioValues AudioInterface::GetAsioValues(uint8_t iface, uint32_t timeoutMs)
{
    AsioValues values;
    values.bufferSizeStatus = GetAsioBufferSize(iface, 0, values.bufferSize, timeoutMs);
    values.safeModeStatus = GetAsioSafeMode(iface, 1, values.safeMode, timeoutMs);
    return values;
}

// Reports one half of a shared read under the same condition as PollItem: its own status must be
// Success.
void AudioInterface::TellAsioValue(const WatchKey& key, const AsioValues& values)
{
    const bool size = key.entity == 0;
    const uint32_t value = size ? values.bufferSize : values.safeMode;
    if ((size ? values.bufferSizeStatus : values.safeModeStatus) == DeviceStatus::Success)
        TellListeners([&](Listener& l) { l.OnAsioInfoChanged(key.iface, key.entity, value); });
}

// Touches the interface only inside a tick and otherwise works on the control alone, which is what
// allows the interface to disappear between ticks.
void AudioInterface::PollThread(std::weak_ptr<AudioInterface> owner, AudioInterface* unowned,
                                std::shared_ptr<PollControl> control)
{
    // Stored before the first tick, so a listener that stops the poll in its first call is
    // recognised as being on this thread.
    control->thread.store(std::this_thread::get_id());
    uint32_t tick = 0;
    while (control->keep.load())
    {
        const auto tickStart = std::chrono::steady_clock::now();
        {
            // Holds the interface for one tick. If other holders let go meanwhile, this is the
            // last reference, and the destructor runs on this thread at the closing brace; nothing
            // after it may use self.
            const std::shared_ptr<AudioInterface> kept = owner.lock();
            AudioInterface* self = kept ? kept.get() : unowned;
            if (self == nullptr)
                break; // the interface is gone
            self->PollTick(tick, *control);
        }

        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tickStart);
        // With a period of 50 ms, a tick that took 20 ms is followed by a wait of 30. One that
        // overran is followed by the next at once, and lost time is not made up.
        const auto remaining = std::chrono::milliseconds(kTickPeriodMs) - elapsed;
        if (remaining.count() > 0)
        {
            // A fixed end time, so that waking early does not lengthen the wait. In the loop the
            // wake state is read before the flag is tested, so a stop arriving between the test
            // and the sleep is not slept through.
            const auto wakeTime = std::chrono::steady_clock::now() + remaining;
            // Early returns sleep again: only a stop ends the tick's wait.
            for (uint32_t seen = control->sleep.Seen();
                 control->keep.load() && std::chrono::steady_clock::now() < wakeTime; seen = control->sleep.Seen())
                control->sleep.SleepUntil(seen, wakeTime);
        }
        ++tick;
    }
    // Thread ids can be reused by the system; without this a later thread could be taken for the
    // poll thread and its stop would not join.
    control->thread.store(std::thread::id());
}

void AudioInterface::PollTick(uint32_t tick, const PollControl& control)
{
    // The transfers run without the watch lock: on a slow unit they take a while, and the
    // application's threads change watches and listeners meanwhile.
    std::map<WatchKey, uint32_t> watches;
    {
        // Does not wait for the lock: if another thread holds it, this tick is given up, including
        // its end hook. The tick number still advances, so a watch that was due waits for its next
        // multiple.
        std::unique_lock<std::mutex> watchLock(m_watchMutex, std::try_to_lock);
        if (!watchLock.owns_lock())
            return;
        watches = m_watches;
    }
    // An interval of 4 is due in ticks 0, 4 and 8. An interval of 0 means each tick and is tested
    // first, as the remainder by zero is undefined.
    const auto due = [tick](uint32_t everyN) { return everyN == 0 || tick % everyN == 0; };
    // Both ASIO values due in one tick come from one read of the driver's record.
    std::optional<AsioValues> asio;
    // Walks the copy, so a watch changed meanwhile takes effect from the next tick.
    for (const auto& [key, everyN] : watches)
    {
        // Tested between the reads, so a stop waits for the transfer under way and not for the
        // rest of the list.
        if (!control.keep.load())
            return;
        if (!due(everyN))
            continue;
        if (key.kind == WatchKind::AsioValue && (key.entity == 0 || key.entity == 1))
        {
            // Looks up the partner value on the same unit; the two zero words must match the key
            // that WatchAsioValue builds. With intervals 1 and 4, tick 4 shares one read, while in
            // tick 5 the first value goes through PollItem alone.
            const auto other = watches.find(
                WatchKey{WatchKind::AsioValue, key.iface, key.entity == 0 ? uint8_t{1} : uint8_t{0}, 0, 0});
            if (!asio && other != watches.end() && due(other->second))
                asio = GetAsioValues(key.iface, 10);
            if (asio)
            {
                // The first of the pair fills asio, and the second finds it filled and is answered
                // without another read.
                TellAsioValue(key, *asio);
                continue;
            }
        }
        PollItem(key);
    }
    // Runs after the reads and without the watch lock, so the hook may tell listeners. A stopped
    // tick leaves it out.
    if (control.keep.load())
        OnPollTickEnd();
}

} // namespace Tarvel::USB

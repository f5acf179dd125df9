#pragma once

#include "DeviceIdentifier.h"
#include "DeviceStatus.h"
#include "ICommunicationInterface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tarvel::USB
{

// One subrange of an audio-class RANGE reply.
struct RangeEntry
{
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t resolution = 0;

    bool operator==(const RangeEntry&) const = default;
};

// What one item of the watch map reads on each of its polls.
enum class WatchKind : int32_t
{
    SampleRate = 1,
    AsioValue = 2,
    ClockList = 3,
    CurrentClock = 4,
    MemoryBlock = 5,
};

// The unit number an ASIO value watch is kept under.
inline constexpr uint8_t kAsioWatchUnit = 6;

// Key of one item of the watch map.
struct WatchKey
{
    WatchKind kind = WatchKind::SampleRate;
    uint8_t iface = 0;  // interface number; kAsioWatchUnit for an ASIO value
    uint8_t entity = 0; // entity id; the ASIO value kind for an ASIO value
    uint16_t wordA = 0; // memory block: block length
    uint16_t wordB = 0; // memory block: the request's wValue

    auto operator<=>(const WatchKey&) const = default;
};

// The audio-class communication interface of one unit: request packing, the
// driver-level operations (supplied by the driver class), and the watch map with its
// poll thread.
//
// Threads: request operations take no lock of this class and may run on any thread.
// The poll thread only ever tries the watch mutex and skips a tick when it is busy.
// Listeners run on the poll thread with the watch mutex held: they must return quickly
// and must not add watches, change listeners or clear watches; they may stop polling.
// An interface must not be released from inside one of its own listener calls, and a
// subclass stops polling first thing in its destructor (the poll thread calls into it).
class AudioInterface : public ICommunicationInterface, public std::enable_shared_from_this<AudioInterface>
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnControlValueChanged(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel,
                                           int32_t value) = 0;
        virtual void OnClockListChanged(uint8_t iface, uint8_t entity, std::vector<std::string> clocks) = 0;
        virtual void OnCurrentClockChanged(uint8_t iface, uint8_t entity, uint8_t index) = 0;
        virtual void OnSampleRateChanged(uint8_t iface, uint8_t entity, uint32_t rate) = 0;
        virtual void OnAsioInfoChanged(uint8_t unit, uint8_t kind, uint32_t value) = 0;
        virtual void OnMemoryBlockChanged(const UniqueDeviceIdentifier& device, uint8_t iface, uint8_t entity,
                                          uint16_t wValue, const std::vector<uint8_t>& data) = 0;
    };

    // Audio-class request codes.
    static constexpr uint8_t kRequestCur = 1;
    static constexpr uint8_t kRequestRange = 2;
    static constexpr uint8_t kRequestMem = 3;
    static constexpr uint8_t kTypeClass = 1;
    static constexpr uint16_t kMaxControlWord = 0x04FF;
    static constexpr uint32_t kTickPeriodMs = 50;

    explicit AudioInterface(DeviceRecord* record);
    ~AudioInterface() override;

    DeviceStatus Open(const InterfaceContext& context) override = 0;
    void Close() override = 0;

    // Audio-class values. Control word = (value size << 8) | selector, sizes 0 to 4.
    virtual DeviceStatus GetRange(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel,
                                  std::vector<RangeEntry>& ranges, int32_t timeoutMs);
    virtual DeviceStatus SetRange(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel,
                                  const std::vector<RangeEntry>& ranges, int32_t timeoutMs);
    virtual DeviceStatus GetCur(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel, int32_t& value,
                                int32_t timeoutMs);
    virtual DeviceStatus SetCur(uint8_t iface, uint8_t entity, uint16_t control, uint8_t channel, uint32_t value,
                                int32_t timeoutMs);

    // Requests. Two reach the wire for a request to an entity of an interface:
    // ControlRequestIn and ControlRequestOut (class or another type, the control word split
    // into selector and channel); the driver's interface sends them through
    // TUSBAUDIO_AudioControlRequestGet/Set. Vendor requests go through VendorRequestIn/Out.
    // The rest are the same two with their arguments put another way, kept because the unit
    // facades and the driver's interface are written against them: Class... is the class
    // type, Typed... takes the type, ...Request... takes the control word whole (wValue),
    // ...Control... takes selector and channel. The driver's interface replaces
    // TypedRequestIn/Out with the driver's class-vendor calls.
    virtual DeviceStatus ClassRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                        uint32_t& transferred, uint32_t timeoutMs, uint8_t request);
    virtual DeviceStatus TypedRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                        uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type);
    virtual DeviceStatus VendorRequestIn(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                         uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs);
    virtual DeviceStatus VendorRequestOut(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                          uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs);
    virtual DeviceStatus ClassControlOut(uint8_t iface, uint8_t entity, uint8_t selector, uint8_t channel,
                                         uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                         uint8_t request);
    virtual DeviceStatus ClassRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                         uint32_t& transferred, uint32_t timeoutMs, uint8_t request);
    virtual DeviceStatus TypedControlOut(uint8_t iface, uint8_t entity, uint8_t selector, uint8_t channel,
                                         uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                         uint8_t request, uint8_t type);
    virtual DeviceStatus TypedRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                         uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type);
    virtual DeviceStatus ControlRequestOut(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector,
                                           uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                           uint32_t timeoutMs, uint8_t type);
    virtual DeviceStatus ControlRequestIn(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector,
                                          uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                          uint32_t timeoutMs, uint8_t type);

    // Driver-level operations.
    virtual DeviceStatus GetClockSources(uint8_t iface, uint8_t entity, std::vector<std::string>& clocks) = 0;
    virtual DeviceStatus GetCurrentClockSource(uint8_t iface, uint8_t entity, uint8_t& index, uint32_t timeoutMs) = 0;
    virtual DeviceStatus SetCurrentClockSource(uint8_t iface, uint8_t entity, uint8_t index, uint32_t timeoutMs) = 0;
    virtual DeviceStatus GetSupportedSampleRates(uint8_t iface, uint8_t entity, std::vector<uint32_t>& rates) = 0;
    virtual DeviceStatus GetCurrentSampleRate(uint8_t iface, uint8_t entity, uint32_t& rate, uint32_t timeoutMs) = 0;
    virtual DeviceStatus SetSampleRate(uint8_t iface, uint8_t entity, uint32_t rate, uint32_t timeoutMs) = 0;
    virtual DeviceStatus GetCurrentStreamFormat(uint8_t iface, uint8_t entity, uint32_t direction,
                                                uint32_t& formatId) = 0;
    virtual DeviceStatus SetCurrentStreamFormat(uint8_t iface, uint8_t entity, uint32_t direction,
                                                uint32_t formatId) = 0;
    virtual DeviceStatus GetStreamFormatSelectionMode(uint8_t iface, uint8_t entity, uint32_t& mode) = 0;
    virtual DeviceStatus GetAsioMinBufferSize(uint8_t iface, uint8_t entity, uint32_t& size) = 0;
    virtual DeviceStatus GetAsioMaxBufferSize(uint8_t iface, uint8_t entity, uint32_t& size) = 0;
    virtual DeviceStatus GetAsioBufferSize(uint8_t iface, uint8_t entity, uint32_t& size, uint32_t timeoutMs) = 0;
    virtual DeviceStatus SetAsioBufferSize(uint8_t iface, uint8_t entity, uint32_t size) = 0;
    virtual DeviceStatus GetAsioSafeMode(uint8_t iface, uint8_t entity, uint32_t& on, uint32_t timeoutMs) = 0;
    virtual DeviceStatus SetAsioSafeMode(uint8_t iface, uint8_t entity, uint32_t on) = 0;
    // The ASIO buffer size and safe mode at one moment, each with the status of its read. By
    // default the two reads above; a driver that keeps both in one record reads it once.
    struct AsioValues
    {
        DeviceStatus bufferSizeStatus = DeviceStatus::GenericFailure;
        uint32_t bufferSize = 0;
        DeviceStatus safeModeStatus = DeviceStatus::GenericFailure;
        uint32_t safeMode = 0;
    };
    virtual AsioValues GetAsioValues(uint8_t iface, uint32_t timeoutMs);

    virtual bool IsDriverInterface() const { return false; }

    // Who holds the unit's control interface, as the USB driver for real units says it
    // (0 this program, 1 the kernel's audio driver, 2 another program, 3 taken from the
    // kernel's driver, 4 not known, 5 a program of another user), and taking it from the
    // kernel's driver with the user's consent and giving it back. NotSupported where the
    // driver has no such thing.
    enum UnitHold : uint32_t
    {
        kHoldThisProgram = 0,
        kHoldKernelDriver = 1,
        kHoldOtherProgram = 2,
        kHoldTakenFromKernel = 3,
        kHoldUnknown = 4,
        kHoldOtherUser = 5
    };
    virtual DeviceStatus GetUnitHold(uint32_t& /*hold*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus TakeUnitControl() { return DeviceStatus::NotSupported; }
    virtual DeviceStatus GiveUnitAudioBack() { return DeviceStatus::NotSupported; }
    // The driver's own words for the answer of the last take or give-back that did not
    // succeed (who holds what, what the card lacks); empty where it has none.
    virtual std::string UnitHoldChangeText() const { return {}; }
    // The driver's words beside the hold it last answered (the kernel's audio driver has the
    // unit, but its card lacks a stream); empty where it has none.
    virtual std::string UnitHoldNote() const { return {}; }
    // Opens the unit again with the context of the last Open, after a Close that let another
    // program have it. NotSupported where the interface cannot.
    virtual DeviceStatus Reopen() { return DeviceStatus::NotSupported; }

    // Hooks that let a subclass take a kind of watch over itself.
    virtual bool HandlesSampleRateWatch(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t /*everyN*/) { return false; }
    virtual bool HandlesAsioWatch(uint8_t /*unit*/, uint8_t /*kind*/, uint32_t /*everyN*/) { return false; }
    virtual bool HandlesClockWatch(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t /*everyN*/) { return false; }
    virtual bool HandlesControlWatch(uint8_t /*iface*/, uint8_t /*entity*/, uint16_t /*wValue*/, uint16_t /*length*/,
                                     uint32_t /*everyN*/)
    {
        return false;
    }
    virtual void OnWatchesCleared() {}
    // Runs on the poll thread at the end of every tick that held the watch mutex.
    virtual void OnPollTickEnd() {}

    // Software mixer; flat channel numbers.
    virtual void SetCrosspointGain(uint32_t source, uint32_t destination, double gain) = 0;
    virtual double GetCrosspointGain(uint32_t source, uint32_t destination) = 0;
    virtual void SetDestinationGain(uint32_t channel, double gain) = 0;
    virtual int16_t GetDestinationLevel(uint32_t channel) = 0;
    virtual int16_t GetSourceLevel(uint32_t channel) = 0;
    virtual void RefreshLevels() = 0;

    // Watch map and polling. every-N is the number of ticks between two reads of an
    // item (0 reads it every tick, like 1).
    void WatchSampleRate(uint8_t iface, uint8_t entity, uint32_t everyN);
    void WatchAsioValue(uint8_t kind, uint32_t everyN);
    void WatchClockList(uint8_t iface, uint8_t entity, uint32_t everyN);
    void WatchCurrentClock(uint8_t iface, uint8_t entity, uint32_t everyN);
    void WatchMemoryBlock(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint32_t everyN);
    void ClearWatches();
    // Throws std::system_error when no thread can be started.
    void StartPolling();
    void StopPolling();
    // Tells the poll thread to end after the transfer in progress, without waiting for it;
    // StopPolling joins it.
    void RequestStopPolling();
    bool IsPolling() const { return m_polling.load(); }

    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);

    std::map<WatchKey, uint32_t> GetWatches() const;

protected:
    // Calls every listener, under the lock that RemoveListener takes: for the notification
    // handling of the poll thread.
    void ForEachListener(const std::function<void(Listener&)>& call);

private:
    // What the poll thread shares with the interface: it keeps it alive itself, so it never
    // touches the interface outside a tick.
    struct PollControl;

    // The poll thread. An interface owned by a shared pointer is kept alive for each tick, so
    // the last release can come at the end of a tick on this thread; the thread then ends
    // on its own. An interface owned otherwise (unowned) is destroyed from another thread.
    static void PollThread(std::weak_ptr<AudioInterface> owner, AudioInterface* unowned,
                           std::shared_ptr<PollControl> control);
    void PollTick(uint32_t tick, const PollControl& control);
    std::shared_ptr<PollControl> Control() const;
    void PollItem(const WatchKey& key);
    // Tells the listeners one ASIO value of a record read for its tick.
    void TellAsioValue(const WatchKey& key, const AsioValues& values);
    template <typename Call>
    void TellListeners(Call&& call);

    std::vector<Listener*> m_listeners;
    std::atomic_flag m_stopping;
    mutable std::mutex m_watchMutex;
    std::mutex m_listenerCallMutex;
    std::mutex m_lifecycleMutex; // thread handle; never taken by the poll thread
    std::thread m_pollThread;
    mutable std::mutex m_controlMutex; // m_control only
    std::shared_ptr<PollControl> m_control;
    std::map<WatchKey, uint32_t> m_watches;
    std::atomic<bool> m_polling{false};
};

} // namespace Tarvel::USB

#pragma once

// The simulated driver: the virtual interfaces of a scenario, the driver's enumeration and
// handles, firmware update, fault injection, a log of every call, and plug notices.
//
// The class has no process front end: the shared library (and later a daemon) forwards the
// TUSBAUDIO_ and qcsim_ functions to one instance. All members are thread-safe. Calls never
// hold the internal lock while they wait (injected latency) or while a plug notice runs.

#include "Scenario.h"
#include "VirtualDevice.h"
#include "qcsim_control.h"
#include "tusbaudio_sim.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qcsim
{

// A control call that cannot be done; `code` is a QCSIM_E_ value.
class ControlError : public std::runtime_error
{
public:
    ControlError(int code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    int Code() const { return m_code; }

private:
    int m_code;
};

struct HotplugEvent
{
    std::string path; // Windows device-interface path form
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool arrived = false;
};

// Fault rules with this call name do not fail a call: they make every matching GET_UPDATE
// reply of a vendor-block unit ask the host to continue (continuation 1).
inline constexpr const char* kUpdateLoopFault = "UpdateLoop";

struct FaultRule
{
    std::string serial; // empty = any device
    std::string call;   // empty = any call
    int32_t request = -1;
    uint32_t status = 0;
    int32_t shortLength = -1;
    uint32_t latencyMs = 0;
    uint32_t count = 0; // 0 = persistent
};

// A scripted DFU failure for the next procedure on a device (empty serial: any device).
struct DfuScript
{
    std::string serial;
    int kind = 0; // QCSIM_DFU_ value
    uint32_t value = 0;
};

struct LogRecord
{
    qcsim_log_entry entry{};
    std::vector<uint8_t> data;
};

class VirtualDriver
{
public:
    static constexpr size_t kLogCapacity = 100000;
    static constexpr size_t kNotificationQueue = 64;

    explicit VirtualDriver(Scenario scenario = DefaultScenario());
    ~VirtualDriver();
    VirtualDriver(const VirtualDriver&) = delete;
    VirtualDriver& operator=(const VirtualDriver&) = delete;

    // Starts over with the scenario: no handles, faults, log or DFU state; no plug notices.
    void Reset(Scenario scenario);

    // Driver calls, named and ordered as the exported functions.
    uint32_t GetApiVersion();
    uint32_t CheckApiVersion(uint32_t major, uint32_t minor);
    static const char* StatusCodeString(uint32_t status);
    uint32_t EnumerateDevices();
    uint32_t GetDeviceCount();
    uint32_t OpenDeviceByIndex(uint32_t index, uint32_t* handle);
    uint32_t CloseDevice(uint32_t handle);
    uint32_t GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties);
    // Who holds an "exclusive" unit: always the program that opened it (0); a daemon's clients
    // share its units (shared), so they are not told. A unit bound by the kernel's driver: the
    // kernel's driver (1), the handle that took control of it (3) or another (2). Other units
    // are shared, as every simulated unit is otherwise: not supported.
    uint32_t GetUnitHold(uint32_t handle, uint32_t* hold, bool shared = false);
    // A unit bound by the kernel's driver taken from it for this handle, and given back.
    uint32_t TakeControl(uint32_t handle);
    uint32_t GiveAudioBack(uint32_t handle);
    uint32_t GetDeviceInstanceIdString(uint32_t handle, char16_t* buffer, uint32_t size);
    uint32_t UnregisterPnpNotification();
    uint32_t AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                 uint8_t channel, void* data, uint32_t length, uint32_t* transferred,
                                 uint32_t timeoutMs);
    uint32_t ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest, uint8_t request,
                                uint16_t wIndex, uint16_t wValue, uint32_t length, void* data, uint32_t* transferred,
                                uint32_t timeoutMs);
    uint32_t GetUsbConfigDescriptor(uint32_t handle, void* buffer, uint32_t size, uint32_t* returned);
    uint32_t GetUsbStringDescriptorString(uint32_t handle, uint8_t index, uint16_t language, char16_t* buffer,
                                          uint32_t size);
    uint32_t GetSupportedClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* list, uint32_t* count);
    uint32_t GetCurrentClockSource(uint32_t handle, TUsbAudioClockSource* clock);
    uint32_t SetCurrentClockSource(uint32_t handle, uint32_t clockId);
    uint32_t GetSupportedSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count);
    uint32_t SetSampleRate(uint32_t handle, uint32_t rate);
    uint32_t GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format);
    uint32_t SetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t value);
    uint32_t GetStreamFormatSelectionMode(uint32_t handle, uint32_t* mode);
    uint32_t GetASIOInstanceInfo(uint32_t instance, TUsbAudioAsioInstanceInfo* info);
    uint32_t SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId, uint32_t size, uint32_t flags);
    uint32_t SetPreferredASIODevice(uint32_t handle, uint32_t flags);
    uint32_t GetDspProperty(uint32_t handle, void* block, uint32_t size);
    uint32_t SetDspProperty(uint32_t handle, const void* block, uint32_t size);
    uint32_t ReadDeviceNotification(uint32_t handle, uint32_t* kind, void* buffer, uint32_t size, uint32_t* count);
    uint32_t LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags);
    // The same with the file read by the caller (a daemon's client reads its own file and
    // sends the bytes): readStatus is what ReadFirmwareFile gave; path is what the log shows.
    static constexpr uint32_t kMaxImageSize = 64u << 20;
    static uint32_t ReadFirmwareFile(const char16_t* path, std::vector<uint8_t>& image);
    uint32_t LoadFirmwareImage(const char16_t* path, uint32_t flags, uint32_t readStatus, std::vector<uint8_t> image);
    uint32_t GetFirmwareImageSize(uint32_t* size, uint32_t flags);
    uint32_t GetFirmwareImage(void* buffer, uint32_t size, uint32_t* copied, uint32_t flags);
    uint32_t StartDfuDownload(uint32_t index, uint32_t image, uint32_t flags);
    uint32_t StartDfuUpload(uint32_t index, uint32_t image, uint32_t flags);
    uint32_t GetDfuStatus(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error);
    uint32_t EndDfuProc();

    // Control. These throw ControlError.
    std::vector<qcsim_device_info> Devices() const;
    qcsim_device_info FindDevice(const std::string& serial) const;
    void AddDevice(const std::string& deviceJson);
    void Plug(const std::string& serial);
    void Unplug(const std::string& serial);
    void Renumber(const std::vector<std::string>& serials);
    void PressButton(const std::string& serial);
    void SetStateWord(const std::string& serial, uint32_t word, uint16_t value);
    uint16_t GetStateWord(const std::string& serial, uint32_t word) const;
    std::vector<uint16_t> StateWords(const std::string& serial) const;
    std::vector<int32_t> Meters(const std::string& serial) const;
    void SetMeter(const std::string& serial, uint32_t index, int32_t raw);
    void ReleaseMeter(const std::string& serial, int32_t index);
    void SetControl(const std::string& serial, uint8_t entity, uint8_t selector, uint8_t channel, int32_t value);
    void PushNotification(const std::string& serial, uint32_t kind, const uint8_t* data, uint32_t size);

    // Rack model: its companion interface on its own.
    void PlugCompanion(const std::string& serial);
    void UnplugCompanion(const std::string& serial);
    // Larger models' memory (entity, control word).
    void SetMemory(const std::string& serial, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size);
    std::vector<uint8_t> GetMemory(const std::string& serial, uint8_t entity, uint16_t control, uint32_t size) const;
    // Vendor models' state blocks: a value the unit changes itself, and the blocks as they are.
    void SetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t value);
    uint16_t GetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub) const;
    std::vector<uint16_t> GetBlock(const std::string& serial, uint8_t block) const;
    void SetScreen(const std::string& serial, const ScreenConfig& screen);
    ScreenConfig GetScreen(const std::string& serial, std::vector<uint8_t>* bytes) const;

    void AddFault(const FaultRule& rule);
    void AddDfuScript(const DfuScript& script);
    void ClearFaults();
    void SetLatency(const LatencyConfig& latency);

    size_t LogCount() const;
    bool LogEntry(size_t index, LogRecord& out) const;
    // The log's epoch, which moves whenever an index comes to name another entry: at a clear,
    // and when the oldest entry is dropped. With the count, in one look.
    uint64_t LogState(size_t& count) const;
    // Up to `most` entries from `first` on, each one's data cut at dataLimit, while they fit in
    // `budget` bytes (sizeof entry, its data and 8 bytes each; the first always); the epoch
    // they belong to.
    uint64_t LogRange(size_t first, size_t most, size_t dataLimit, size_t budget, std::vector<LogRecord>& out) const;
    std::vector<LogRecord> Log() const;
    void ClearLog();

    void SetHotplugCallback(std::function<void(const HotplugEvent&)> callback);
    // Whether the caller may use a handle, for a daemon that serves several clients (each
    // one's handles are its own); called with the driver's lock held. Unset: any handle.
    void SetHandleGuard(std::function<bool(uint32_t)> guard);

    static std::string DevicePath(uint16_t vendorId, uint16_t productId, const std::string& serial);

private:
    using Clock = std::chrono::steady_clock;
    using DevicePtr = std::shared_ptr<VirtualDevice>;

    struct Notification
    {
        uint32_t kind;
        std::vector<uint8_t> payload;
    };
    struct Handle
    {
        DevicePtr device;
        uint64_t generation;
        std::deque<Notification> notifications;
    };
    struct EnumEntry
    {
        DevicePtr device;
        uint64_t generation;
    };
    struct DfuView
    {
        uint32_t state = 0, done = 0, total = 0, error = 0;
    };
    // The phases of a procedure, numbered as the states GetDfuStatus reports.
    enum class DfuPhase : uint32_t
    {
        None = 0,
        Init = 1,
        Enter = 2,
        Transfer = 3,
        Leave = 4,
        Finished = 5,
        Failed = 6
    };
    struct DfuProcedure
    {
        bool active = false;
        uint64_t id = 0;
        DevicePtr device;
        bool upload = false;
        bool returnsToApp = true; // the unit restarts into its application at the end
        uint32_t image = 0;
        Clock::time_point start;
        std::vector<uint8_t> data; // the image a download writes
        uint32_t total = 0;
        DfuScript script;
        DfuPhase phase = DfuPhase::None;
        DfuView failure;
        // Milliseconds from the start at which each phase ends; tHalf is where scripted
        // failures strike.
        double tInit = 0, tEnter = 0, tTransfer = 0, tLeave = 0, tHalf = 0;
    };
    // One driver call under way: what the log records and what the call reaches.
    struct Call
    {
        Call() { record.entry.request = -1; }
        std::unique_lock<std::mutex> lock;
        LogRecord record;
        DevicePtr device;
        Handle* handle = nullptr;
        int32_t shortLength = -1;
        uint32_t timeoutMs = 0;
        bool busyCheck = false;
        bool audioOnly = false;     // needs the audio-class interfaces
        bool reachesDevice = false; // goes on the wire (latency)
        bool classRequest = false;  // refused while the kernel's audio driver holds the unit
        bool holdQuery = false;     // who holds the unit: waits at the request gate too
        bool holdChange = false;    // a take or a give-back: holds the request gate
        uint32_t wireBytes = 0;
    };
    using Resolver = std::function<uint32_t(Call&)>;
    using Body = std::function<uint32_t(Call&)>;

    uint32_t Run(const char* name, Call& call, const Resolver& resolve, const Body& body);
    uint32_t ApplyFaults(Call& call, const Resolver& resolve);
    Resolver ByHandle(uint32_t handle, bool allowGone = false);
    Resolver ByIndex(uint32_t index);
    Resolver AsioDevice();
    static uint32_t NoDevice(Call&) { return TSTATUS_SUCCESS; }
    FaultRule* FindFault(const std::string& serial, const std::string& call, int32_t request);
    FaultRule ConsumeFault(FaultRule* rule);
    // A rule with call kUpdateLoopFault for this GET_UPDATE: taken (counted) when found.
    bool TakeUpdateLoopFault(const std::string& serial, int32_t request);
    uint32_t ControlTransfer(const char* name, uint32_t handle, const ControlSetup& setup, void* data, uint32_t length,
                             uint32_t* transferred, uint32_t timeoutMs);

    void BuildLocked(const Scenario& scenario);
    DevicePtr FindLocked(const std::string& serial) const;
    DevicePtr RequireLocked(const std::string& serial) const;
    bool Current(const DevicePtr& device, uint64_t generation) const;
    void PlugLocked(const DevicePtr& device);
    void UnplugLocked(const DevicePtr& device);
    void RestartLocked(const DevicePtr& device);
    std::vector<DevicePtr> UnitLocked(const DevicePtr& device) const;
    void UnplugUnitLocked(const DevicePtr& device);
    void PlugUnitLocked(const DevicePtr& device);
    void NotifyLocked(const DevicePtr& device, uint32_t kind, std::vector<uint8_t> payload);
    void EnumerateLocked();
    DevicePtr AsioDeviceLocked() const;
    void AdvanceDfuLocked();
    DfuView DfuViewLocked() const;
    bool DfuBusyLocked(const DevicePtr& device);
    // The driver call that starts a download or an upload.
    uint32_t StartDfu(bool upload, uint32_t index, uint32_t image, uint32_t flags);
    uint32_t StartDfuLocked(Call& call, bool upload, uint32_t image, uint32_t flags);
    void FailDfuLocked(uint32_t error);
    void LeaveForDfuLocked(const DevicePtr& device);
    void RejoinAfterDfuLocked(const DevicePtr& device, std::optional<std::vector<uint8_t>> image);
    void ScheduleRejoinLocked(const DevicePtr& device, double delayMs, std::optional<std::vector<uint8_t>> image);
    void ScheduleDfuLocked(double atMs);
    void CableOffLocked(const DevicePtr& device);
    void Wait(uint32_t micros) const;
    double Seconds() const;
    uint64_t Micros() const;

    void Schedule(uint32_t delayMs, std::function<void()> task);
    void ScheduleAt(Clock::time_point when, std::function<void()> task);
    void TimerLoop();
    void FlushEvents();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // a device left or the driver was reset
    Scenario m_scenario;
    std::vector<DevicePtr> m_devices; // driver order
    std::vector<EnumEntry> m_enumeration;
    std::map<uint32_t, Handle> m_handles;
    uint32_t m_nextHandle = 0x1001;
    std::vector<FaultRule> m_faults;
    std::deque<LogRecord> m_log;
    uint64_t m_logEpoch = 0;
    uint64_t m_sequence = 0;
    std::weak_ptr<VirtualDevice> m_asioPreferred;
    std::vector<uint8_t> m_image;
    bool m_imageLoaded = false;
    DfuProcedure m_dfu;
    uint64_t m_dfuIds = 0;
    std::vector<DfuScript> m_dfuScripts;
    std::atomic<uint32_t> m_callUs{0}, m_transferUs{0}, m_perKibUs{0};
    Clock::time_point m_epoch;
    uint64_t m_world = 0; // bumped by Reset; stale timer tasks and waits notice it

    std::deque<HotplugEvent> m_events;
    size_t m_undelivered = 0; // queued or being delivered
    std::function<void(const HotplugEvent&)> m_callback;
    std::function<bool(uint32_t)> m_handleGuard;
    std::mutex m_callbackMutex;

    std::multimap<Clock::time_point, std::function<void()>> m_tasks;
    std::condition_variable m_timerWake;
    bool m_stopping = false;
    std::thread m_timer;
};

} // namespace qcsim

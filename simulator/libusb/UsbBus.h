#pragma once

// The simulated libusb: the units of a scenario on their buses, libusb's contexts, device
// objects with their reference counts, device handles, hot-plug callbacks, transfers,
// fault injection and the request log.
//
// One process-wide instance; every member is thread-safe. One mutex guards everything; it is
// never held while a hot-plug callback runs or while a transfer waits (latency, a unit that
// does not answer, a bulk IN without data). Moves of the units (leaving the bus and coming
// back after a detach, an end of DFU or a reset) are scheduled and run by whichever call
// comes in after their time, or by a thread waiting in libusb_handle_events_timeout or in a
// transfer: no thread of its own.
//
// Objects handed out (contexts, devices, handles) are never freed while the process runs, so
// a stale pointer the caller still uses is found and reported instead of crashing.

#include "UsbScenario.h"
#include "UsbUnit.h"
#include "qcsim_usb_control.h"

#include <libusb-1.0/libusb.h>
#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace qcsim::usb
{
struct HotplugCallback
{
    int id = 0;
    int events = 0;
    int vendorId = LIBUSB_HOTPLUG_MATCH_ANY;
    int productId = LIBUSB_HOTPLUG_MATCH_ANY;
    int deviceClass = LIBUSB_HOTPLUG_MATCH_ANY;
    libusb_hotplug_callback_fn fn = nullptr;
    void* user = nullptr;
    bool active = true;
};
struct HotplugEvent
{
    libusb_device* device = nullptr;
    libusb_hotplug_event event = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
};
} // namespace qcsim::usb

struct libusb_context
{
    uint64_t id = 0;
    bool live = true;
    bool isDefault = false;
    int initCount = 1;                    // libusb_init(NULL) calls on the default context
    std::vector<libusb_device*> attached; // on the bus, in arrival order
    std::vector<libusb_device*> all;      // every device object made for this context
    std::deque<qcsim::usb::HotplugEvent> events;
    std::vector<qcsim::usb::HotplugCallback> callbacks;
    int nextCallback = 0;
    bool delivering = false;
    // Readable while hot-plug events wait or a move of a unit was scheduled: what a program
    // waits on (libusb_get_pollfds) instead of polling the context.
    int wakeFd = -1;
    libusb_pollfd wakePollfd{};
};

struct libusb_device
{
    uint64_t id = 0;
    libusb_context* ctx = nullptr;
    std::shared_ptr<qcsim::usb::Unit> unit;
    uint64_t session = 0;
    std::string serial;
    uint8_t bus = 0;
    uint8_t address = 0;
    std::vector<uint8_t> ports;
    std::vector<uint8_t> deviceDescriptor;
    std::vector<uint8_t> configDescriptor;
    int refs = 0;          // every reference
    bool attached = false; // libusb's own reference while on the bus
    int handles = 0;       // open handles, one reference each
    int events = 0;        // hot-plug events waiting for delivery, one reference each
    bool freed = false;    // the last reference went
};

struct libusb_device_handle
{
    uint64_t id = 0;
    libusb_device* dev = nullptr;
    bool open = true;
};

namespace qcsim::usb
{

class UsbControlError : public std::runtime_error
{
public:
    UsbControlError(int code, const std::string& message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }
    int Code() const { return m_code; }

private:
    int m_code;
};

struct UsbFault
{
    std::string serial;
    std::string call;
    int32_t request = -1;
    int32_t result = 0;
    int32_t shortLength = -1;
    uint32_t latencyMs = 0;
    bool silent = false;
    uint32_t count = 0;
};

struct UsbLogRecord
{
    qcsim_usb_log_entry entry{};
    std::vector<uint8_t> data;
};

class Bus
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kLogCapacity = 100000;     // entries
    static constexpr size_t kLogDataPerEntry = 65536;  // bytes recorded per entry
    static constexpr size_t kLogDataTotal = 64u << 20; // bytes recorded in all

    explicit Bus(UsbScenario scenario);
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // The instance of this process, made on first use from QC_SIM_SCENARIO (else the default).
    static Bus& Instance();
    static UsbScenario ScenarioFromEnvironment();

    // libusb, named as the exported functions.
    int Init(libusb_context** ctx);
    void Exit(libusb_context* ctx);
    ssize_t GetDeviceList(libusb_context* ctx, libusb_device*** list);
    void FreeDeviceList(libusb_device** list, int unrefDevices);
    libusb_device* RefDevice(libusb_device* dev);
    void UnrefDevice(libusb_device* dev);
    int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc);
    int GetConfigDescriptor(const char* call, libusb_device* dev, int index, bool active,
                            libusb_config_descriptor** config);
    void FreeConfigDescriptor(libusb_config_descriptor* config);
    int ParseConfiguration(libusb_config_descriptor* config, const unsigned char* buffer, int size);
    int DeviceTopology(const char* call, libusb_device* dev, uint8_t* bus, uint8_t* address,
                       std::vector<uint8_t>* ports);

    int Open(libusb_device* dev, libusb_device_handle** handle);
    void Close(libusb_device_handle* handle);
    libusb_device* GetDevice(libusb_device_handle* handle);
    int ControlTransfer(const char* call, libusb_device_handle* handle, const Setup& setup, unsigned char* data,
                        unsigned timeoutMs);
    int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                     int* transferred, unsigned timeoutMs);
    int GetStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length);
    int ClaimInterface(libusb_device_handle* handle, int interface);
    int ReleaseInterface(libusb_device_handle* handle, int interface);
    int SetAltSetting(libusb_device_handle* handle, int interface, int alt);
    int KernelDriverActive(libusb_device_handle* handle, int interface);
    int DetachKernelDriver(libusb_device_handle* handle, int interface);
    int SetConfiguration(libusb_device_handle* handle, int configuration);
    int GetConfiguration(libusb_device_handle* handle, int* configuration);
    int ResetDevice(libusb_device_handle* handle);

    int HotplugRegister(libusb_context* ctx, int events, int flags, int vendorId, int productId, int deviceClass,
                        libusb_hotplug_callback_fn fn, void* user, libusb_hotplug_callback_handle* handle);
    void HotplugDeregister(libusb_context* ctx, libusb_hotplug_callback_handle handle);
    int HandleEventsTimeout(libusb_context* ctx, const timeval* tv);
    // The context's descriptors, as libusb_get_pollfds hands them out (freed with free()); null
    // for a context that is not one of this library's.
    const libusb_pollfd** GetPollfds(libusb_context* ctx);
    // 1 with the time until the next scheduled move of a unit, 0 when none is scheduled.
    int GetNextTimeout(libusb_context* ctx, timeval* tv);

    // Control; these throw UsbControlError or ScenarioError.
    void Reset(UsbScenario scenario);
    std::vector<qcsim_usb_device_info> Devices();
    qcsim_usb_device_info FindDevice(const std::string& serial);
    void AddDevice(const std::string& json);
    void Plug(const std::string& serial);
    void Unplug(const std::string& serial);
    void ScriptStatus(const std::string& serial, const std::vector<StatusStep>& steps);
    void ClearScript(const std::string& serial);
    void SetLatency(const std::string& serial, uint32_t ms);
    void SetNoTimeoutLimit(uint32_t ms);
    void AddFault(const UsbFault& fault);
    void ClearFaults();
    void BulkQueue(const std::string& serial, uint8_t endpoint, std::vector<uint8_t> packet);
    std::vector<uint8_t> ReadFlash(const std::string& serial, uint16_t image);
    void WriteFlash(const std::string& serial, uint16_t image, std::vector<uint8_t> bytes);
    size_t LogCount();
    bool LogEntry(size_t index, UsbLogRecord& out);
    void ClearLog();
    uint32_t MisuseCount();

private:
    using Lock = std::unique_lock<std::mutex>;
    using UnitPtr = std::shared_ptr<Unit>;

    struct Task
    {
        UnitPtr unit;
        uint64_t ticket = 0;
        bool arrive = false;
        Mode mode = Mode::Application;
    };

    // Validation of what the caller hands in; each failure is logged as a misuse.
    libusb_context* CheckContext(const char* call, libusb_context* ctx);
    libusb_device* CheckDevice(const char* call, libusb_device* dev);
    libusb_device_handle* CheckHandle(const char* call, libusb_device_handle* handle);
    // The start of every call on an open handle: pending moves done, the handle checked.
    bool EnterHandleCall(const char* call, libusb_device_handle* handle);

    UsbLogRecord Record(const char* call, const libusb_device* dev) const;
    void Append(UsbLogRecord record);
    // Appends the record with its result and gives the result back.
    int AppendResult(UsbLogRecord record, int result);
    // A logged call on one interface of an open handle; the body runs only while the device is
    // attached and gives the call's result.
    template <class Body>
    int InterfaceCall(const char* call, libusb_device_handle* handle, int interface, Body body);
    void Misuse(const char* call, const libusb_device* dev, const std::string& text);
    // A misuse that makes the check fail.
    std::nullptr_t Reject(const char* call, const libusb_device* dev, const std::string& text);

    void Advance();
    template <class Done>
    bool WaitFor(Lock& lock, Clock::time_point deadline, Done done);
    Clock::time_point Deadline(Clock::time_point start, unsigned timeoutMs) const;

    UnitPtr FindUnit(const std::string& serial) const;
    UnitPtr RequireUnit(const std::string& serial) const;
    void Attach(const UnitPtr& unit, Mode mode, bool notify);
    void Detach(const UnitPtr& unit, bool notify);
    void ScheduleMove(const UnitPtr& unit, Move move, bool leaveNow);
    void CancelMove(const UnitPtr& unit);
    libusb_device* MakeDevice(libusb_context* ctx, const UnitPtr& unit);
    void WakeContext(libusb_context* ctx);
    void QueueEvent(libusb_context* ctx, libusb_device* dev, libusb_hotplug_event event);
    void Deactivate(libusb_context* ctx, int callbackId);
    void DropReference(libusb_device* dev);
    void ReleaseContext(libusb_context* ctx);
    std::optional<UsbFault> TakeFault(const std::string& serial, const char* call, int32_t request);
    qcsim_usb_device_info Info(Unit& unit);

    int DeviceRequest(Lock& lock, const char* call, libusb_device_handle* handle, const Setup& setup,
                      unsigned char* data, unsigned timeoutMs);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    UsbScenario m_scenario;
    uint32_t m_noTimeoutLimitMs = 10000;
    std::vector<UnitPtr> m_units;
    std::multimap<Clock::time_point, Task> m_tasks;
    std::map<uint8_t, uint8_t> m_nextAddress; // per bus
    Clock::time_point m_epoch;

    std::vector<libusb_context*> m_contexts; // live, in creation order
    libusb_context* m_default = nullptr;
    std::unordered_map<const libusb_context*, std::unique_ptr<libusb_context>> m_allContexts;
    std::unordered_map<const libusb_device*, std::unique_ptr<libusb_device>> m_allDevices;
    std::unordered_map<const libusb_device_handle*, std::unique_ptr<libusb_device_handle>> m_allHandles;
    std::set<libusb_device**> m_lists;
    std::unordered_map<const libusb_config_descriptor*, std::unique_ptr<ConfigHolder>> m_configs;
    uint64_t m_nextId = 1;

    std::vector<UsbFault> m_faults;
    std::deque<UsbLogRecord> m_log;
    size_t m_logBytes = 0;
    uint64_t m_sequence = 0;
    uint32_t m_misuses = 0;
};

} // namespace qcsim::usb

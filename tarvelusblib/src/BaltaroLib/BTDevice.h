#pragma once

#include "AudioInterface.h"
#include "DeviceIdentifier.h"
#include "DeviceStatus.h"

#include <CLog.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tarvel::BaltaroLib
{

// The facade through which everything above the USB layer talks to one opened unit.
//
// The audio interface is held only weakly: every operation locks it, makes one request
// (or runs one closure) and lets it go, so an unplugged unit makes calls fail instead of
// keeping its interface alive. One subclass per model fixes the parameter addressing,
// the entities and the file names.
//
// Threads: any thread. The facade has no request lock of its own; serialising requests,
// the watch map and the poll thread belong to the interface. The ready flag and the
// ready notification are guarded so that a device becoming ready on one thread and a
// notification stored on another never lose or double the notification.
//
// A subclass that overrides one overload of GetParam or SetParam brings the others back
// with `using`.
class BTDevice
{
public:
    using InterfacePtr = std::shared_ptr<USB::AudioInterface>;

    // The clock-source entity that rate and clock operations address on every model.
    static constexpr uint8_t kClockEntity = 40;
    static constexpr uint32_t kParamTimeoutMs = 500;
    static constexpr uint8_t kMemoryRequest = 3; // audio-class memory request
    static constexpr uint32_t kWatchEveryTicks = 8;

    // Logs "Couldn't get audio interface" when the reference is empty or expired; the
    // device is built all the same and every later call takes the missing-interface path.
    explicit BTDevice(const InterfacePtr& audioInterface);
    virtual ~BTDevice();

    BTDevice(const BTDevice&) = delete;
    BTDevice& operator=(const BTDevice&) = delete;

    // Parameters. The value points to DataSize(id) bytes, little-endian. The block
    // selects a state block on models that have several; the memory models ignore it.
    virtual bool GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block);
    virtual bool GetParam(uint16_t id, uint16_t subIndex, void* value, uint8_t block);
    virtual bool SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block);
    virtual bool SetParam(uint16_t id, uint16_t subIndex, const void* value, uint8_t block);

    virtual bool SetSampleRate(uint32_t rate, uint32_t timeoutMs);
    virtual bool ReadStateWord(uint16_t& value);
    virtual bool WriteText16(const std::string& text);

    // Filter of the firmware file chooser, and the extension (no dot) of device presets.
    virtual std::string GetFirmwareFileWildcard() const = 0;
    virtual std::string GetPresetFileExtension() const = 0;

    // Class memory requests: wValue = control word, wIndex = entity << 8 (interface 0).
    // `transferred` may be null.
    virtual bool ReadMemory(uint8_t entity, uint16_t control, uint16_t length, void* data, uint32_t* transferred,
                            uint32_t timeoutMs);
    virtual bool WriteMemory(uint8_t entity, uint16_t control, uint16_t length, const void* data, uint32_t* transferred,
                             uint32_t timeoutMs);

    // The entity holding the parameter memory, a parameter's byte size, the model's
    // second entity, and where a parameter lives in the control word.
    virtual uint8_t EntityId() const = 0;
    virtual uint16_t DataSize(uint16_t id) const = 0;
    virtual uint8_t Entity() const = 0;
    virtual uint16_t ControlWord(uint16_t id, uint16_t subIndex) const;

    // Runs `closure` with the locked interface; the closure returns nothing, a
    // DeviceStatus, a bool, an int16_t or a UniqueDeviceIdentifier. When the interface is
    // gone it logs "Cannot access audio interface" (warning, "internal") and answers the
    // failure of the kind: InvalidDevice, false, 0, or an identifier with ids 0xFFFFFFFF
    // and empty texts. An empty std::function throws std::bad_function_call.
    template <typename Closure>
    auto CallInterface(Closure&& closure) const -> std::invoke_result_t<Closure&, const InterfacePtr&>;

    // Class IN request with any request code (the small interfaces read with 0xA2).
    bool GetControl(uint8_t entity, uint16_t control, uint16_t length, void* data, uint32_t* transferred,
                    uint32_t timeoutMs, uint8_t request);
    // Class OUT memory request: wValue = (selector << 8) | channel, wIndex = entity << 8.
    bool SetControl(uint8_t entity, uint8_t selector, uint8_t channel, uint16_t length, const void* data,
                    uint32_t* transferred, uint32_t timeoutMs);

    // Rates, formats, clocks, ASIO and the software mixer.
    uint32_t GetSampleRate(); // 0 when unknown
    bool GetSupportedSampleRates(uint8_t iface, uint8_t entity, std::vector<uint32_t>& rates);
    bool SetStreamFormat(uint32_t direction, uint32_t formatId);
    std::vector<std::string> GetClockSources(); // empty when unknown
    uint8_t GetCurrentClockSource();            // 0 when unknown
    bool SetCurrentClockSource(uint8_t index, uint32_t timeoutMs);
    bool SetPreferredAsioDevice();
    void SetDspValue(uint32_t source, uint32_t destination, double gain);
    void SetDspProperty(uint32_t channel, double gain);

    // Watches of the interface's poll thread.
    void WatchControl(uint8_t entity, uint16_t control, uint16_t length, int32_t everyN);
    void WatchSampleRate();
    void WatchAsioValue(uint8_t kind); // 0 buffer size, 1 safe mode
    void ClearWatches();
    void StopPolling();

    // True when both the device and its interface are alive.
    static bool IsConnected(const std::weak_ptr<BTDevice>& device);

    // Readiness. Models that finish setting up later start not ready.
    bool IsReady() const { return m_ready.load(); }
    // Stores the notification to run when the device becomes ready, unless it is ready
    // already: then nothing is stored and the answer is false, and the caller announces
    // the device itself. Checked and stored under one lock, so the announcement is made
    // exactly once either way.
    bool StoreReadyNotification(std::function<void()> notification);

protected:
    InterfacePtr LockInterface() const { return m_interface.lock(); }
    void MarkNotReady();
    // Sets ready and runs the stored notification, if any, outside the lock. Each call
    // runs it once; the notification stays stored.
    void MarkReady();

private:
    std::weak_ptr<USB::AudioInterface> m_interface;
    std::atomic<bool> m_ready{true};
    mutable std::mutex m_readyMutex; // the notification, and ready when it is stored
    std::function<void()> m_readyNotification;
};

namespace Detail
{
void LogMissingInterface();
void LogCallResult(USB::DeviceStatus status);
void LogCallResult(bool result);
} // namespace Detail

template <typename Closure>
auto BTDevice::CallInterface(Closure&& closure) const -> std::invoke_result_t<Closure&, const InterfacePtr&>
{
    using Result = std::invoke_result_t<Closure&, const InterfacePtr&>;
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, USB::DeviceStatus> || std::is_same_v<Result, bool> ||
                      std::is_same_v<Result, int16_t> || std::is_same_v<Result, USB::UniqueDeviceIdentifier>,
                  "a closure answers nothing, a DeviceStatus, a bool, an int16_t or an identifier");

    if constexpr (std::is_void_v<Result>)
    {
        if (const InterfacePtr locked = m_interface.lock())
            closure(locked);
        else
            Detail::LogMissingInterface();
    }
    else
    {
        Result result{};
        if (const InterfacePtr locked = m_interface.lock())
        {
            result = closure(locked);
        }
        else
        {
            Detail::LogMissingInterface();
            // A vanished unit is a failure, never a success.
            if constexpr (std::is_same_v<Result, USB::DeviceStatus>)
                result = USB::DeviceStatus::InvalidDevice;
        }
        if constexpr (std::is_same_v<Result, USB::DeviceStatus> || std::is_same_v<Result, bool>)
            Detail::LogCallResult(result);
        return result;
    }
}

} // namespace Tarvel::BaltaroLib

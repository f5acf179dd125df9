#pragma once

// The client side of the simulator daemon: the same driver and control calls as
// VirtualDriver, each sent to the daemon and answered there.
//
// Calls from several threads run side by side, each on a connection of its own (kept for
// the next call); all connections of one RemoteDriver are one client to the daemon, so its
// handles are shared by its threads and closed when it goes. Plug notices arrive on one more
// connection, read by a thread that calls the hotplug callback; a call returns only after
// the notices the daemon sent before its reply have been delivered, as in-process.
//
// When the daemon goes, its units are announced as unplugged, and once one answers again its
// units as plugged (a restarted daemon knows none of the old handles).
//
// When the daemon cannot be reached the driver calls answer as a driver without devices
// (TSTATUS_NO_DEVICE, a count of 0), the control calls throw ControlError, and one line on
// standard error says why; there is no fallback to an in-process driver.

#include "Protocol.h"
#include "VirtualDriver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qcsim::daemon
{

class RemoteDriver
{
public:
    // unusable: why there is no socket to reach (a bad QC_SIM_DAEMON); every call then fails
    // with it.
    explicit RemoteDriver(std::string socketPath, std::string unusable = {});
    ~RemoteDriver();
    RemoteDriver(const RemoteDriver&) = delete;
    RemoteDriver& operator=(const RemoteDriver&) = delete;

    const std::string& Path() const { return m_path; }
    // Whether a daemon answers now; error says why not.
    bool Reachable(std::string* error = nullptr);

    // Driver calls, as VirtualDriver's.
    uint32_t GetApiVersion();
    uint32_t CheckApiVersion(uint32_t major, uint32_t minor);
    uint32_t EnumerateDevices();
    uint32_t GetDeviceCount();
    uint32_t OpenDeviceByIndex(uint32_t index, uint32_t* handle);
    uint32_t CloseDevice(uint32_t handle);
    uint32_t GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties);
    // Who holds a unit, and taking it from the kernel's driver and giving it back.
    uint32_t GetUnitHold(uint32_t handle, uint32_t* hold);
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
    // The file is read here and its bytes sent: the daemon need not see the caller's files.
    uint32_t LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags);
    uint32_t GetFirmwareImageSize(uint32_t* size, uint32_t flags);
    uint32_t GetFirmwareImage(void* buffer, uint32_t size, uint32_t* copied, uint32_t flags);
    uint32_t StartDfuDownload(uint32_t index, uint32_t image, uint32_t flags);
    uint32_t StartDfuUpload(uint32_t index, uint32_t image, uint32_t flags);
    uint32_t GetDfuStatus(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error);
    uint32_t EndDfuProc();

    // Control calls, as VirtualDriver's; they throw ControlError. A reset names its scenario
    // by JSON text, by file, or not at all (the scenario the daemon started with).
    void ResetFromText(const std::string& json);
    void ResetFromFile(const std::string& path);
    void ResetToStart();
    std::vector<qcsim_device_info> Devices();
    qcsim_device_info FindDevice(const std::string& serial);
    void AddDevice(const std::string& deviceJson);
    void Plug(const std::string& serial);
    void Unplug(const std::string& serial);
    void PlugCompanion(const std::string& serial);
    void UnplugCompanion(const std::string& serial);
    void Renumber(const std::vector<std::string>& serials);
    void PressButton(const std::string& serial);
    void SetStateWord(const std::string& serial, uint32_t word, uint16_t value);
    uint16_t GetStateWord(const std::string& serial, uint32_t word);
    std::vector<uint16_t> StateWords(const std::string& serial);
    std::vector<int32_t> Meters(const std::string& serial);
    void SetMeter(const std::string& serial, uint32_t index, int32_t raw);
    void ReleaseMeter(const std::string& serial, int32_t index);
    void SetControl(const std::string& serial, uint8_t entity, uint8_t selector, uint8_t channel, int32_t value);
    void PushNotification(const std::string& serial, uint32_t kind, const uint8_t* data, uint32_t size);
    void SetMemory(const std::string& serial, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size);
    std::vector<uint8_t> GetMemory(const std::string& serial, uint8_t entity, uint16_t control, uint32_t size);
    void SetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t value);
    uint16_t GetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub);
    std::vector<uint16_t> GetBlock(const std::string& serial, uint8_t block);
    void SetScreen(const std::string& serial, const ScreenConfig& screen);
    ScreenConfig GetScreen(const std::string& serial, std::vector<uint8_t>* bytes);
    void AddFault(const FaultRule& rule);
    void AddDfuScript(const DfuScript& script);
    void ClearFaults();
    void SetLatency(const LatencyConfig& latency);
    size_t LogCount();
    bool LogEntry(size_t index, LogRecord& out);
    std::vector<LogRecord> Log();
    void ClearLog();

    // Plug notices of the daemon's driver; null stops delivering them.
    void SetHotplugCallback(std::function<void(const HotplugEvent&)> callback);

private:
    struct Reply
    {
        std::vector<uint8_t> frame;
        Reader r{nullptr, 0};
    };

    template <Call C, class... Args>
    bool Send(Reply& reply, const Args&... args);
    bool Exchange(Call call, Writer& request, Reply& reply);
    template <Call C, class... Args>
    void Control(Reply& reply, const Args&... args);
    int Connect(std::string& error);
    int TakeConnection(std::string& error);
    void GiveBack(int fd);
    void Down(const std::string& why);
    void Up();
    bool StartWatching();
    int OpenWatch(uint64_t& seq, std::string& error);
    void WatchLoop(int fd);
    void ReadNotices(int fd);
    // Lists the plugged units; announce: as arrived (after the daemon came back).
    void TakeStock(bool announce);
    void Announce(const HotplugEvent& event);
    void WaitForNotices(uint64_t watermark);

    const std::string m_path;
    const std::string m_unusable;
    const uint64_t m_token;
    std::mutex m_imageMutex; // one image at a time goes in or out
    std::atomic<uint32_t> m_ids{0};

    std::mutex m_mutex;
    std::vector<int> m_idle;
    std::atomic<bool> m_down{false};
    std::string m_lastError;

    // The log entries last read, from m_logFirst on, of the epoch m_logEpoch (the last one the
    // daemon told): a reader that goes through the log entry by entry asks for them in
    // batches. An index names the same entry until the epoch moves (see LogCount).
    std::mutex m_logMutex;
    uint64_t m_logEpoch = 0;
    size_t m_logFirst = 0;
    std::vector<LogRecord> m_logBatch;

    std::mutex m_watchMutex;
    std::condition_variable m_delivered;
    std::function<void(const HotplugEvent&)> m_callback;
    std::atomic<bool> m_wantsNotices{false};
    std::atomic<bool> m_watching{false};
    int m_watchFd = -1;
    bool m_watchRunning = false; // the watch thread runs (connected or connecting again)
    bool m_stopWatching = false;
    std::condition_variable m_watchStop;
    std::thread m_watchThread;
    // The units the driver's user has been told are plugged: path, vendor and product id.
    // Watch thread only.
    std::map<std::string, std::pair<uint16_t, uint16_t>> m_present;
    uint64_t m_deliveredSeq = 0;
    bool m_stockTaken = false; // the watch thread knows the units present when it started
};

} // namespace qcsim::daemon

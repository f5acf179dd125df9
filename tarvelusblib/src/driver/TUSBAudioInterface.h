#pragma once

#include "AudioInterface.h"
#include "driver/DspMixer.h"
#include "driver/TUsbAudioApi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvel::USB
{

class TUsbAudioApiDll;
class TUsbInterface;

// The audio interface of a unit behind the vendor driver: audio-class requests go to the
// driver's audio-control calls; clock sources, rates, stream formats, ASIO settings,
// notifications and the software mixer come from the driver API.
//
// Open may run again (the driver renumbered its units) while other threads send
// requests: each request works on a snapshot of the generic interface and the mixer.
class TUSBAudioInterface : public AudioInterface
{
public:
    explicit TUSBAudioInterface(DeviceRecord* record);
    ~TUSBAudioInterface() override;

    DeviceStatus Open(const InterfaceContext& context) override;
    void Close() override;

    DeviceStatus TypedRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type) override;
    DeviceStatus TypedRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                 uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type) override;
    DeviceStatus ControlRequestOut(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                                   uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                   uint8_t type) override;
    DeviceStatus ControlRequestIn(uint8_t iface, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                                  uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                  uint8_t type) override;

    DeviceStatus GetClockSources(uint8_t iface, uint8_t entity, std::vector<std::string>& clocks) override;
    DeviceStatus GetCurrentClockSource(uint8_t iface, uint8_t entity, uint8_t& index, uint32_t timeoutMs) override;
    DeviceStatus SetCurrentClockSource(uint8_t iface, uint8_t entity, uint8_t index, uint32_t timeoutMs) override;
    DeviceStatus GetSupportedSampleRates(uint8_t iface, uint8_t entity, std::vector<uint32_t>& rates) override;
    DeviceStatus GetCurrentSampleRate(uint8_t iface, uint8_t entity, uint32_t& rate, uint32_t timeoutMs) override;
    DeviceStatus SetSampleRate(uint8_t iface, uint8_t entity, uint32_t rate, uint32_t timeoutMs) override;
    DeviceStatus GetCurrentStreamFormat(uint8_t iface, uint8_t entity, uint32_t direction, uint32_t& formatId) override;
    DeviceStatus SetCurrentStreamFormat(uint8_t iface, uint8_t entity, uint32_t direction, uint32_t formatId) override;
    DeviceStatus GetStreamFormatSelectionMode(uint8_t iface, uint8_t entity, uint32_t& mode) override;
    DeviceStatus GetAsioMinBufferSize(uint8_t iface, uint8_t entity, uint32_t& size) override;
    DeviceStatus GetAsioMaxBufferSize(uint8_t iface, uint8_t entity, uint32_t& size) override;
    DeviceStatus GetAsioBufferSize(uint8_t iface, uint8_t entity, uint32_t& size, uint32_t timeoutMs) override;
    DeviceStatus SetAsioBufferSize(uint8_t iface, uint8_t entity, uint32_t size) override;
    DeviceStatus GetAsioSafeMode(uint8_t iface, uint8_t entity, uint32_t& on, uint32_t timeoutMs) override;
    DeviceStatus SetAsioSafeMode(uint8_t iface, uint8_t entity, uint32_t on) override;
    AsioValues GetAsioValues(uint8_t iface, uint32_t timeoutMs) override;

    bool IsDriverInterface() const override { return true; }
    DeviceStatus GetUnitHold(uint32_t& hold) override;
    DeviceStatus TakeUnitControl() override;
    std::string UnitHoldChangeText() const override;
    std::string UnitHoldNote() const override;
    DeviceStatus GiveUnitAudioBack() override;
    DeviceStatus Reopen() override;
    void OnPollTickEnd() override;

    void SetCrosspointGain(uint32_t source, uint32_t destination, double gain) override;
    double GetCrosspointGain(uint32_t source, uint32_t destination) override;
    void SetDestinationGain(uint32_t channel, double gain) override;
    int16_t GetDestinationLevel(uint32_t channel) override;
    int16_t GetSourceLevel(uint32_t channel) override;
    void RefreshLevels() override;

    std::shared_ptr<DspMixer> GetMixer() const;

private:
    // What one driver call needs, taken once per request.
    struct Driver
    {
        std::shared_ptr<TUsbInterface> generic;
        TUsbAudioApiDll* api = nullptr;
        TUsbAudioHandle handle = 0;
    };
    Driver GetDriver() const;
    static DeviceStatus Convert(const Driver& driver, uint32_t code);
    DeviceStatus ReadAsioInfo(const Driver& driver, TUsbAudioAsioInstanceInfo& info);
    // Drops the mixer, whose release writes to the unit: before the handle is closed.
    void ReleaseMixer();
    // One data transfer through the driver entry, which takes the handle first and the count
    // and timeout last; `check` holds the count to the length asked for.
    template <typename Entry, typename... Args>
    DeviceStatus Transfer(DeviceStatus (*check)(DeviceStatus, uint32_t&, uint16_t), uint16_t length,
                          uint32_t& transferred, uint32_t timeoutMs, Entry entry, Args... args);

    mutable std::mutex m_mixerMutex;
    std::shared_ptr<DspMixer> m_mixer;
    std::mutex m_clockMutex;
    std::vector<uint32_t> m_clockSourceIds;
    // The driver shares this unit and has no hold to tell: the query is not sent again.
    std::atomic<bool> m_holdUnsupported{false};
    std::atomic<uint32_t> m_lastHold{kHoldUnknown}; // the hold last told, to notice a change
    mutable std::mutex m_holdChangeMutex;
    std::string m_holdChangeText; // the driver's words for the last take or give-back that failed
    std::string m_holdNote;       // the driver's words beside the hold it last answered
    // The USB driver's answer to a hold query while the kernel's driver has the unit with a
    // card that lacks a stream (the status of a give-back "not all of it").
    static constexpr uint32_t kCardLacksAStream = 0xEE001003u;
    void NoteHoldChange(const Driver& driver, uint32_t code);
};

} // namespace Tarvel::USB

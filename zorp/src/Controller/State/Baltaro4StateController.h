#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "BaltaroLib/UnitModels.h"
#include "Controller/State/Baltaro4ParameterTable.h"
#include "Controller/State/BaltaroFirmwareState.h"
#include "Controller/State/IDeviceStateController.h"
#include "Controller/State/VindlePoller.h"

namespace Tarvel::Baltaro::BT4
{

// The state controller of the BT4 (product id 0xAF04). It keeps two copies of the unit's
// 350-word state record in step with the registry: its own timers (VindlePoller, message
// thread) post the polls as jobs that its worker thread runs one at a time with parameter
// writes, each newer job of a key replacing a pending one. Changed fields reach the registry
// through the host, marked as coming from the device.
//
// Threads:
// - message thread: the poller's and the hold windows' timers, ReadAll, SetInitialized;
// - worker thread: every job (state, meter, clock and rate polls, queued writes);
// - the audio interface's poll thread: the listener calls;
// - the parameter-sender thread: SetStateParam.
// The records are guarded by recordMutex, held only for accessor, compare and copy calls,
// never over a transfer. The job table has its own mutex, not held while a job runs.
class Baltaro4StateController : public IDeviceStateController, public juce::MultiTimer
{
public:
    static constexpr uint16_t kProductId = BaltaroLib::UnitModelNamed("BT4").productId;
    static constexpr size_t kMeterCount = 48;

    // Throws std::out_of_range naming the first parameter the registry lacks, and
    // std::system_error when the worker cannot be started.
    Baltaro4StateController(IStateControllerHost* controller, ParameterSet* registry, DeviceRef device);
    ~Baltaro4StateController() override;

    void OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel, int32_t value) override;
    void OnClockListChanged(uint8_t iface, uint8_t unit, std::vector<std::string> names) override;
    void OnCurrentClockChanged(uint8_t iface, uint8_t unit, uint8_t value) override;
    void OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate) override;
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier& device, uint8_t iface, uint8_t entity,
                              uint16_t selector, const std::vector<uint8_t>& bytes) override;

    void ReadAll() override;
    bool SetInitialized() override;
    bool SetStateParam(uint32_t id, float value, const std::string& text) override;

    // Hold windows: timer 0 ends the output hold, timer 1 the mixer hold.
    void timerCallback(int timerId) override;

    const Baltaro4ParameterTable& Table() const { return table; }

    // What a direct write sends: the text when there is one (the name: exactly 16 bytes, cut
    // before a character that would not fit whole, zero-padded), else one value byte and a 0
    // byte: the item index for a list, 0 for an empty list, else whether the value is not 0.
    static std::vector<uint8_t> DirectPayload(const USBParameter& record, float value, const std::string& text,
                                              bool isName);

    // Time between two jobs of the worker.
    static constexpr std::chrono::milliseconds kWorkerPause{10};

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;

private:
    using Record = Bt4Fw::bt4_state_t;
    using Job = std::function<bool()>;

    // Timers of this controller (the poller has its own).
    static constexpr int kOutputHoldTimer = 0;
    static constexpr int kMixerHoldTimer = 1;

    // ---- Polling and the worker ----
    void PostJob(int key, Job job);
    void RunJobs();
    bool ReadStateBlock(const DevicePtr& device);
    bool ReadMeters(const DevicePtr& device);
    // Applies a block of selector 0, 1 or 2; shorter blocks are ignored.
    void ApplyStateBlock(uint16_t selector, const std::vector<uint8_t>& bytes);
    void RunReadBack(const std::vector<const std::vector<ReadBackEntry>*>& lists);
    void ReadBackField(const ReadBackEntry& entry);
    void ReadBackMixerCell(const MixerCellEntry& entry);
    void UpdateMeters(const std::vector<uint8_t>& bytes);

    // ---- Records (each call takes recordMutex) ----
    uint16_t Current(uint16_t code, uint16_t index);
    uint16_t Previous(uint16_t code, uint16_t index);
    void Store(uint16_t code, uint16_t index, uint16_t value);

    // ---- Reports ----
    USBParameter& ExpandName(const std::string& nameTemplate, int index, int channel, int mixer);
    uint32_t IdOf(const std::string& name);
    // Posts the value unconverted, from the device.
    void Post(uint32_t id, float value);
    void Post(const std::string& name, float value);
    void PostScaled(uint32_t id, float scaled);
    float ScaledOf(const std::string& name);
    float ScaledOf(uint32_t id);

    // ---- Clock, rate and digital outputs ----
    void UpdateClockLocked();
    void UpdateClockParam(uint32_t clockId);
    void UpdateAdatAvailability();
    void SetAdatEnabled(bool on);
    void SetSpdifEnabled(bool on);

    // ---- Writes ----
    bool WriteField(uint8_t entity, uint16_t code, int32_t subIndex, const std::vector<uint8_t>& payload,
                    uint32_t timeoutMs);
    bool PostFieldWrite(uint32_t key, uint8_t entity, uint16_t code, int32_t subIndex, std::vector<uint8_t> payload);
    bool DirectWrite(uint32_t id, const FieldAddress& address, float value, const std::string& text);
    bool RunHandler(uint32_t id, const FieldAddress& address, float value);
    bool WritePadBoost(uint16_t pad, uint16_t boost, int input);
    bool WriteInstrument(const FieldAddress& address);
    bool WriteCommutation56();
    bool WriteCommutation78();
    bool WriteSource(const FieldAddress& address);
    bool WriteLevel(uint32_t id, const FieldAddress& address);
    bool WriteAnalogOutputLevel(uint32_t id, const FieldAddress& address, float value);
    void FollowSpeakerB();
    void SetSpeakerBLevel(double dB);
    bool WriteMixerCell(const FieldAddress& address);
    bool WriteReamp(const FieldAddress& address);
    bool WriteGroundLift();
    bool WriteInputLinks(const FieldAddress& address);
    bool WriteSpdifType(const FieldAddress& address);
    bool WriteSpeakersLink(float value);
    bool WriteDimLevel(const FieldAddress& address);
    bool WriteRoutingBits(uint16_t code, const std::vector<const char*>& names);
    bool SetClockSource();
    void SetSampleRate(const USBParameter& record, float value);
    void StartHold(int timerId, std::atomic<bool>& hold);
    void UpdateInput56States();
    void UpdateInput78States();
    void UpdatePairStates(uint16_t commutation, uint16_t first, uint16_t second, int firstInput,
                          const std::string& pair, bool bothOffWhenCommuted);

    // ---- Composite read-back ----
    void DecodeCompositeField(const ReadBackEntry& entry);
    bool DecodeMixerCell(const MixerCellEntry& entry);
    void DecodeRangeMic(const ReadBackEntry& entry);
    void DecodeInputType(const ReadBackEntry& entry);
    void DecodeBits(uint16_t code, const std::vector<const char*>& names);
    void DecodeSpdifType();

    const int statePeriod = 100;
    const int meterPeriod = 50;
    const int clockPeriod = 1000;
    const int ratePeriod = 200;
    Record current;                               // guarded by recordMutex
    Record previous;                              // guarded by recordMutex
    std::array<float, kMeterCount> meterLevels{}; // worker and poll thread, by turns
    std::atomic<bool> initialised{false};
    Baltaro4ParameterTable table;
    std::array<int32_t, kMeterCount> meterBuffer{};
    std::atomic<int> currentClock{-1};
    std::atomic<float> sampleRate{0.0f};
    std::mutex jobsMutex;
    std::map<int, Job> jobs; // guarded by jobsMutex
    std::thread worker;
    std::atomic<bool> workerRunning{false};
    std::atomic<bool> outputHold{false};
    std::atomic<bool> mixerHold{false};
    std::mutex clockMutex;
    std::mutex recordMutex;
    std::mutex meterMutex;     // meterLevels and meterBuffer
    std::mutex holdTimerMutex; // the hold windows' timers against the destructor
    std::array<uint32_t, kMeterCount> meterIds{};
    uint32_t talkbackVuId = 0;
    std::array<uint32_t, 2> loopbackVuIds{};
    // Destroyed first of all, before the worker stops: no poll is posted afterwards.
    std::unique_ptr<VindlePoller> poller;
};

} // namespace Tarvel::Baltaro::BT4

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "Controller/State/BtTower/BtTowerFw.h"
#include "Controller/State/Multistate/GenericMultistateController.h"

namespace Tarvel::Baltaro::BtTower
{

using VolatilesBlock = StateHandler<BtTowerFw::btss_volatiles_state_t, BtTowerFw::btss_volatiles_state_param_index_e,
                                    BtTowerFw::kVolatilesBlock, BtTowerFw::btss_volatiles_state_param_shift>;
using SettingsBlock = StateHandler<BtTowerFw::btss_state_t, BtTowerFw::btss_state_param_index_e, BtTowerFw::kStateBlock,
                                   BtTowerFw::btss_state_param_shift>;
using NamesBlock = StateHandler<BtTowerFw::btss_names_state_t, BtTowerFw::btss_names_state_param_index_e,
                                BtTowerFw::kNamesBlock, BtTowerFw::btss_names_state_param_shift>;
using GlobalsBlock = StateHandler<BtTowerFw::btss_globals_state_t, BtTowerFw::btss_globals_state_param_index_e,
                                  BtTowerFw::kGlobalsBlock, BtTowerFw::btss_globals_state_param_shift>;

// How a binding turns its field into a registry value and back. The standard kinds convert
// a word or a text; the others derive further parameters or keep several in step.
enum class HandlerKind
{
    InputFlag,
    InvertedFlag,
    RawWord,
    MappedWord,
    LevelWord,
    FloorLevelWord,
    ScaledWord,
    OutputSource,
    MatrixButton,
    MidiSourceWrite,
    FirmwareGated,
    MidiSourceFlag,
    ImmersiveDestination,
    MeterLinkedLevel,
    DetectStatus,
    MidiActivity,
    MidiLearn,
    DeviceName,
    SerialNumber,
    CurrentPreset,
    PresetName,
    MidiMixControl,
    MidiMixStrip,
    ChannelName,
};

// Parameters the program has just written, held for a short time so that the unit's older
// values of them are not shown. Any thread: one mutex over the map, atomic marks.
class HoldMarks
{
public:
    using Clock = std::chrono::steady_clock;

    // A parameter without a mark is not held.
    bool IsHeld(uint32_t id) const;
    void Hold(uint32_t id, Clock::time_point until);
    // Clears the mark unless a later hold runs past `now`; true when cleared.
    bool ReleaseIfDue(uint32_t id, Clock::time_point now);

private:
    struct Mark
    {
        std::atomic<bool> held{false};
        Clock::time_point until{};
    };
    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, Mark> m_marks;
};

// The registry name of word `word` (0-117) of the meter block.
std::string BtTowerMeterName(size_t word);

// Ends the hold marks; timer id = parameter id. Its callbacks run on the message thread.
class BaltaroTowerFaderTimer : public juce::MultiTimer
{
public:
    explicit BaltaroTowerFaderTimer(HoldMarks& marks)
        : m_marks(marks)
    {
    }
    ~BaltaroTowerFaderTimer() override;

    void timerCallback(int timerId) override;
    // (Re)starts the timer of a parameter; nothing after Shutdown. Any thread.
    void Restart(int timerId, int milliseconds);
    // Stops every timer, waiting for a callback in progress; no callback runs afterwards.
    void Shutdown();

private:
    HoldMarks& m_marks;
    std::mutex m_callbackMutex;
    bool m_stopped = false;  // guarded by m_callbackMutex
    std::set<int> m_started; // guarded by m_callbackMutex
};

// The state controller of the rack model BtTower (product id 0xAF20). Its firmware state is
// four blocks that the multi-state protocol keeps current; the constructor binds about two
// thousand registry parameters to their fields (a name the map lacks throws
// std::out_of_range and no controller is made). Five tasks run on the scheduler thread: the
// 25 ms update cycle, the sample rate, the clock source and its names every second, and the
// meters every 50 ms.
//
// Threads: on-change callbacks on the scheduler thread (and the opening thread in ReadAll);
// setters on the parameter-sender thread; the fader timer on the message thread. The hold
// marks are the one structure all three touch.
class BaltaroTowerStateController : public GenericMultistateController
{
public:
    static constexpr uint16_t kProductId = 0xAF20;
    static constexpr uint8_t kMetersRequest = 0xC0;
    static constexpr size_t kMeterWords = 118;
    static constexpr int64_t kUpdatePeriodMs = 25;
    static constexpr int64_t kSlowPeriodMs = 1000;
    static constexpr int64_t kMeterPeriodMs = 50;
    static constexpr uint16_t kNoRoute = 240;

    BaltaroTowerStateController(IStateControllerHost* controller, DeviceRef device, ParameterSet* registry);
    ~BaltaroTowerStateController() override;

    // Every block read whole; every bound parameter is published once.
    void ReadAll() override;

    // ---- Tasks ----
    void ReadMeters();
    // Publishes each word as w / 32767 (words above 32767 give more than 1).
    void PublishMeters(const std::array<uint16_t, kMeterWords>& words);
    void PollSampleRate();
    void PollClockSource();
    void PollClockSourceNames();
    // Replaces everything from the first "(" on with "(" + the current item of `frequency` + ")".
    static void AppendClockFrequency(std::string& name, const USBParameter& frequency);
    void UpdateSampleRateGroup(int rate);

    // ---- Hold marks ----
    void MarkHeld(uint32_t id);
    bool IsHeld(uint32_t id) const { return holdMarks.IsHeld(id); }
    void SetHoldTimeMs(int milliseconds) { holdTimeMs.store(milliseconds); }
    int GetHoldTimeMs() const { return holdTimeMs.load(); }
    BaltaroTowerFaderTimer& FaderTimer() { return *faderTimer; }

    // ---- Values derived from block fields ----
    void OnDetectsStatusChanged(uint16_t word);
    void UpdateCurrentInputTypes();
    int DetectedInputType(const std::string& force, const std::string& detect);
    void OnMidiActivityChanged(uint16_t word);
    // `element`: the sub-index of the jack binding that changed.
    void OnMidiSourceJackChanged(int32_t element);
    // The selector's value as its two jack bits at `element`.
    void WriteMidiSource(const USBParameter& selector, int32_t element);
    bool IsFirmwareOlderThanMidiSourceField();

    // ---- Tables ----
    VolatilesBlock& Volatiles() { return volatilesBlock; }
    SettingsBlock& Settings() { return settingsBlock; }
    NamesBlock& Names() { return namesBlock; }
    GlobalsBlock& Globals() { return globalsBlock; }
    const std::map<std::string, uint16_t>& SourceCodeByName() const { return sourceCodeByName; }
    const std::map<std::string, uint16_t>& DestinationIndexByName() const { return destinationIndexByName; }
    const std::vector<uint16_t>& DestinationCodes() const { return destinationCodes; }
    const std::vector<uint16_t>& SourceCodes() const { return sourceCodes; }

    const std::string minMidiSourceFirmware = "1.9.1";

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;

private:
    using Extras = std::vector<std::pair<std::string, std::string>>; // role, registry name

    void BuildLookupMaps();
    void BuildBindings();
    void BindSettings();
    void BindVolatiles();
    void BindGlobals();
    void BindNames();

    // Adds one binding of the kind to the block: the registry parameter under "default",
    // the extras under their roles, and the kind's callbacks inside the shared frame (hold
    // check before the on-change, hold mark after the setter).
    template <class Block>
    typename Block::ParamHandler& Bind(Block& block, HandlerKind kind, const std::string& name, int index, int32_t sub,
                                       const Extras& extras = {});
    template <class Block>
    void OnChange(Block& block, HandlerKind kind, typename Block::ParamHandler& handler, USBParameter& record);
    template <class Block>
    void Setter(Block& block, HandlerKind kind, typename Block::ParamHandler& handler, USBParameter& record);
    // Writes the registry text cut to the field when it differs from the block's text.
    template <class Block>
    void WriteText(Block& block, const typename Block::ParamHandler& handler, const USBParameter& record);

    // Posts the value unless the registry holds it already (an unordered compare counts as
    // equal), and always.
    void PostDeviceValue(const USBParameter& record, float value);
    void PostAlways(const USBParameter& record, float value);
    // Posts the record's normalised form of n.
    void PostNormalized(const std::string& name, float n);
    float ValueOf(const std::string& name);
    float ScaledOf(const std::string& name);

    // Member order: the blocks first, so that the handlers outlive nothing that their
    // callbacks use.
    SettingsBlock settingsBlock{BtTowerFw::iBTSS_MAX_PARAM_VALUE};
    VolatilesBlock volatilesBlock{BtTowerFw::iBTSS_VOLATILES_MAX_PARAM_VALUE};
    GlobalsBlock globalsBlock{BtTowerFw::iBTSS_GLOBALS_MAX_PARAM_VALUE};
    NamesBlock namesBlock{BtTowerFw::iBTSS_NAMES_MAX_PARAM_VALUE};
    HoldMarks holdMarks;
    std::unique_ptr<BaltaroTowerFaderTimer> faderTimer;
    float lastSampleRate = 0.0f;   // scheduler thread; 0: not yet known
    float lastClockSource = -1.0f; // scheduler thread; -1: not yet known

    std::map<std::string, uint16_t> sourceCodeByName;
    std::map<std::string, uint16_t> destinationIndexByName;
    std::map<uint16_t, std::string> sourceNameByCode;
    std::map<uint16_t, std::string> destinationNameByIndex;
    std::vector<uint16_t> destinationCodes;
    std::vector<uint16_t> sourceCodes;
    std::map<int, std::string> midiActivityBits;
    std::map<std::string, int> midiMixStrips;
    std::map<std::string, int> midiMixStripControls;
    std::map<std::string, int> midiMixMasterControls;
    std::map<std::string, int> midiMixConfigControls;

    std::atomic<int> holdTimeMs{50};
    std::array<uint32_t, kMeterWords> meterIds{};
    // The jack bindings by element, for the selectors that read both bits of one element.
    std::array<SettingsBlock::ParamHandler*, 16> dinJacks{};
    std::array<SettingsBlock::ParamHandler*, 16> usbHostJacks{};
};

} // namespace Tarvel::Baltaro::BtTower

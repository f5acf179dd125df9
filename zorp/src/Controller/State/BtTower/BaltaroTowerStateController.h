#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "BaltaroLib/UnitModels.h"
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
// Some parameters are commands rather than fields: the display's screenshot, preset store and
// recall, the current preset's name, the MIDI mix assignments and MIDI learn (SetStateParam).
//
// Threads: on-change callbacks on the scheduler thread (and the opening thread in ReadAll);
// setters and commands on the parameter-sender thread; the fader timer on the message thread.
// The hold marks are the one structure all three touch; the MIDI mix codes are shared by the
// scheduler and the sender thread under their own mutex. Waits for the message thread give up
// when the application closes (the sender thread's) or when this controller goes (the
// scheduler thread's: an unplug destroys it from the message thread).
class BaltaroTowerStateController : public GenericMultistateController
{
public:
    static constexpr uint16_t kProductId = BaltaroLib::UnitModelNamed("BtTower").productId;
    static constexpr uint8_t kMetersRequest = 0xC0;
    static constexpr size_t kMeterWords = 118;
    static constexpr int64_t kUpdatePeriodMs = 25;
    static constexpr int64_t kSlowPeriodMs = 1000;
    static constexpr int64_t kMeterPeriodMs = 50;
    static constexpr uint16_t kNoRoute = 240;
    // The highest output code that has a source selection of its own.
    static constexpr uint16_t kLastRoutedOutput = 27;
    static constexpr int kPresetSlots = 8;
    static constexpr int kMidiMixStrips = 8;
    // Delay (ms) to distance (m) and back, at the speed of sound.
    static constexpr float kMetresPerDelay = 0.343f;
    static constexpr float kDelayPerMetre = 2.915452f;
    static constexpr int kDeviceNamePauseMs = 50;

    BaltaroTowerStateController(IStateControllerHost* controller, DeviceRef device, ParameterSet* registry);
    ~BaltaroTowerStateController() override;

    // Every block read whole; every bound parameter is published once.
    void ReadAll() override;

    // ---- Commands (sender thread) ----
    // A binding's parameter, or one of the commands; false for anything else.
    bool SetStateParam(uint32_t id, float value, const std::string& text) override;
    // The display as a PNG in the user's Downloads folder; failures are logged.
    void TakeScreenshot();
    // "BASE_Show_Loading_Screen" on, a pause, off.
    void ShowLoadingScreen(double seconds);
    void SetLoadingScreenSeconds(double seconds) { loadingScreenSeconds.store(seconds); }
    // Keeps the warnings of MIDI mix assignments that share a code (scheduler or sender).
    void CheckMidiMixConflicts(uint32_t fieldId, uint16_t newCode, int perBank, bool force);
    int MidiMixWarningCount() const;
    // The learn buttons and "MidiLearnEnable" follow the unit's learn word.
    void OnMidiLearnChanged(float value);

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
    using Roles = std::unordered_map<std::string, USBParameter*>;

    // The field a binding writes.
    struct FieldRef
    {
        uint8_t block = 0;
        uint16_t index = 0;
        uint16_t sub = 0;
    };
    // A routing matrix cell: the source's code and its record.
    struct Cell
    {
        uint16_t code = 0;
        USBParameter* record = nullptr;
    };
    // A MIDI mix field with its companions.
    struct MidiMixField
    {
        USBParameter* channel = nullptr;
        USBParameter* type = nullptr;
        USBParameter* value = nullptr;
        USBParameter* warning = nullptr;
        int strip = 0; // 0 for the master and config fields
    };
    struct LearnButton
    {
        int strip = 0;
        int control = 0;
        USBParameter* record = nullptr;
    };
    struct MidiMixCodes
    {
        std::map<uint32_t, uint16_t> codes; // by field id
        int warnings = 0;
    };
    // Wakes the scheduler thread's waits for good when the controller goes. Shared with the
    // calls still queued for the message thread.
    struct WaitGate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopping = false; // guarded by mutex
    };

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
    void WriteWord(const FieldRef& field, uint16_t word);

    // ---- Routing and immersive callbacks ----
    void OnOutputSourceChanged(USBParameter& selection, uint16_t word);
    // `wanted`: the selection's registry value (the user's choice when no cell decides).
    void SetOutputSource(USBParameter& selection, const FieldRef& field, uint16_t current, float wanted);
    void FollowImmersiveSources(uint16_t output, uint16_t choice);
    void OnMatrixButtonChanged(USBParameter& record, const Roles& roles, uint16_t word);
    void SetMatrixButton(USBParameter& record, const Roles& roles, const FieldRef& field);
    void OnImmersiveDestinationChanged(USBParameter& record, const Roles& roles, uint16_t word);
    void SetImmersiveDestination(USBParameter& record, const Roles& roles, const FieldRef& field);
    void OnDelayChanged(USBParameter& record, const Roles& roles, uint16_t word);
    void SetDelay(USBParameter& record, const Roles& roles, const FieldRef& field, uint16_t word);
    // The source position of a code in the immersive source list, posted to that list.
    void PostImmersiveSource(USBParameter& list, uint16_t code);

    // ---- MIDI, preset and text callbacks ----
    void OnFirmwareGatedChanged(USBParameter& record, uint16_t word);
    void SetFirmwareGated(USBParameter& record, const FieldRef& field);
    void SetMidiLearn(USBParameter& record, const FieldRef& field);
    void OnDeviceNameChanged(USBParameter& record, const std::string& text);
    void SetDeviceName(USBParameter& record, const FieldRef& field, int32_t size, const std::string& unitText);
    void OnCurrentPresetChanged(USBParameter& record, uint16_t word);
    void OnPresetNameChanged(USBParameter& record, const std::string& text);
    void OnMidiMixControlChanged(USBParameter& record, uint16_t word);
    void OnChannelsPerBankChanged(USBParameter& record, const Roles& roles, uint16_t word);
    void SetChannelsPerBank(USBParameter& record, const Roles& roles, const FieldRef& field, uint16_t word);
    // The conflict check of every strip field from `first` up to `end` (exclusive, at most 8).
    void CheckStripConflicts(int first, int end, int perBank);

    // ---- Commands ----
    void MidiMixAssignment(const std::string& name);
    void MidiLearnSelection(uint32_t id, const std::string& name, float value);
    // The strip and control of a learn name's suffix (15 when none matches).
    std::pair<int, int> LearnTarget(const std::string& suffix) const;

    // ---- Waits for the message thread ----
    void SetValueAndWait(uint32_t id, float value);
    void SetTextAndWait(uint32_t id, const std::string& text);
    void WaitForMessageThread(const std::function<void()>& call);
    // Sleeps on the calling thread; cut short when the controller goes.
    void Pause(std::chrono::milliseconds duration);
    bool OnSchedulerThread() const { return schedulerThread.load() == std::this_thread::get_id(); }
    void NoteSchedulerThread() { schedulerThread.store(std::this_thread::get_id()); }
    void CacheCommandRecords();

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

    // Routing: each output's source binding and its cells (by the selection's id), and the
    // immersive channels' destination and source records.
    std::array<SettingsBlock::ParamHandler*, 60> outputSources{};
    std::unordered_map<uint32_t, std::vector<Cell>> routeCells;
    std::array<USBParameter*, 16> immersiveDestinations{};
    std::array<USBParameter*, 16> immersiveSources{};

    // MIDI mix fields by id, the learn buttons, and the codes the conflict check last saw.
    std::unordered_map<uint32_t, MidiMixField> midiMixFields;
    std::vector<LearnButton> learnButtons;
    mutable std::mutex midiMixMutex;
    MidiMixCodes midiMixCodes; // guarded by midiMixMutex

    // Records of the commands, found once at construction.
    uint32_t takeScreenshotId = 0;
    uint32_t save1Id = 0;
    uint32_t saveCurrentId = 0;
    uint32_t load0Id = 0;
    uint32_t currentPresetNameId = 0;
    USBParameter* currentPreset = nullptr;
    USBParameter* currentPresetName = nullptr;
    USBParameter* loadingScreen = nullptr;
    USBParameter* midiLearn = nullptr;
    USBParameter* midiLearnEnable = nullptr;
    USBParameter* channelsPerBank = nullptr;
    USBParameter* showMidiMixWarning = nullptr;

    std::atomic<double> loadingScreenSeconds{1.0};
    std::shared_ptr<WaitGate> waitGate = std::make_shared<WaitGate>();
    std::atomic<std::thread::id> schedulerThread{};
};

} // namespace Tarvel::Baltaro::BtTower

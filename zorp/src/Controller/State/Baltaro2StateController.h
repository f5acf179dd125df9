#pragma once

// The BT2's state controller. It registers no periodic task of its own: the audio
// interface's poll thread reads eight watched memory blocks (state record, meters, name,
// serial, clock status, sample rate, front-panel buttons, open request) and hands them to
// OnMemoryBlockChanged, where changes are found and reported. Writes are audio-class memory
// requests on the unit's entities; digital-port changes that need a reboot and the power
// mode ask the user first, through dialogs run by timers on the message thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "Controller/State/Bt2StateRecord.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{
class ITarvelDialog;
}

namespace Tarvel::Baltaro::BT2
{

// Encodings of the level writes: a position x in 0..1 of the range lo..hi dB.
float PositionToLevel(float x, float lo, float hi);
// The level in 1/256 dB, clamped to the 16-bit range and truncated toward zero; an infinite
// (or not-a-number) level gives -32768.
int16_t LevelToWord(double levelDb);
int16_t PositionToLevelWord(float x, float lo, float hi);
std::array<uint8_t, 2> EncodeLevelBytes(float x, float lo, float hi);
// At most size bytes of the text, cut so that no UTF-8 sequence is split, padded with zero
// bytes to exactly size bytes.
std::vector<uint8_t> FitText(const std::string& text, size_t size);
// "(44.1kHz)", "(48kHz)", or "(not valid)" when the rate is not valid.
std::string ExternalRateText(uint32_t rate, bool valid);
// A meter word of the unit as a position 0..1.
float MeterWordToValue(uint16_t word);

// Threads:
// - poll thread of the audio interface: the listener callbacks;
// - the thread that opens the device (the message thread): ReadAll;
// - the parameter-sender thread, and the message thread in the timer callbacks: the writes.
// The previous state record is guarded by the record mutex, which is never held over a
// transfer or a report; the flags and indices shared by those threads are atomics. The
// registry is only read here (values the application set before it queued the write);
// changes to it go through the host, posted to the message thread.
class Baltaro2StateController : public IDeviceStateController, public juce::MultiTimer
{
public:
    // Memory entities of the unit.
    static constexpr uint8_t kSettingsEntity = 70;
    static constexpr uint8_t kStateEntity = 71;
    static constexpr uint8_t kPanelEntity = 72;
    static constexpr uint8_t kMixerEntity = 76;
    static constexpr uint8_t kMeterEntity = 77;
    static constexpr uint8_t kStatusEntity = 78;
    static constexpr uint8_t kAdatEntity = 80;

    static constexpr uint16_t kNameControl = 0x0905;
    static constexpr uint16_t kSerialControl = 0x0605;
    static constexpr uint16_t kClockStatusControl = 0x0100;
    static constexpr uint16_t kButtonsControl = 0x0100;
    static constexpr uint16_t kOpenRequestControl = 0x0000;
    static constexpr size_t kNameSize = 14;
    static constexpr size_t kSerialSize = 16;
    static constexpr size_t kMeterBlockSize = 44;
    static constexpr size_t kClockStatusSize = 7;
    static constexpr size_t kButtonsSize = 4;

    static constexpr uint32_t kReadTimeoutMs = 500;
    static constexpr uint32_t kWriteTimeoutMs = 50;
    static constexpr uint8_t kClockEntity = 40;

    // Timers of the deferred dialogs.
    enum Timer : int
    {
        kDigitalInTimer = 0,
        kDigitalOutTimer = 1,
        kPowerModeTimer = 2,
    };
    static constexpr int kRebootDialogDelayMs = 1000;

    // One read-table entry: a registry id, or none for an entry with a special handler.
    struct ReadEntry
    {
        std::optional<uint32_t> id;
        uint8_t code = 0;
        int8_t index = -1;
    };

    // A name of any table that the registry lacks throws std::out_of_range naming it; a
    // missing meter is left out.
    Baltaro2StateController(ParameterSet* registry, IStateControllerHost* controller, DeviceRef device);
    ~Baltaro2StateController() override;

    void OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel, int32_t value) override;
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t iface, uint8_t unit, uint8_t index) override;
    void OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate) override;
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier& device, uint8_t iface, uint8_t entity,
                              uint16_t control, const std::vector<uint8_t>& bytes) override;

    // Reads the state record once and reports every entry of both tables. A failed read
    // reports nothing and leaves the controller uninitialised: the first record the watch
    // brings is then evaluated the same way.
    void ReadAll() override;
    bool SetStateParam(uint32_t id, float value, const std::string& text) override;

    // Message thread: the deferred dialogs.
    void timerCallback(int timerId) override;

    // Decoding (the Digital In and Out decodes also update the applied indices and the ADAT
    // mode). `record` is the record being evaluated.
    float NormalizeStateValue(int code, int64_t raw, const uint8_t* record);
    // Reports the entry when its field changed, or always while the controller is not
    // initialised (or with force).
    void EvaluateEntry(const ReadEntry& entry, const uint8_t* oldRecord, const uint8_t* newRecord, bool force = false);
    void UpdateInputType(int channel, const uint8_t* record);
    void ReadInputGains(int input, const uint8_t* record);
    // Bit i of the word for the i-th parameter of the list.
    void SendBitParams(std::span<const uint32_t> ids, int64_t word);

    // Writes.
    bool WriteBlock(uint8_t entity, uint16_t control, const uint8_t* data, size_t size);
    bool SendSoloBits();
    bool SendMuteBits();
    bool ApplyInputGains(int input);
    void ApplyDigitalIn();
    void ApplyDigitalOut();
    void ApplyClockSource();
    void SetAdatMode(bool on);
    int GetActiveInputCount();
    bool OnRebootConfirmed(ITarvelDialog* dialog);
    // Bit i = the integer part of the i-th parameter's value, for i below count; as many
    // bytes as the list needs.
    std::vector<uint8_t> PackParamBits(std::span<const uint32_t> ids, int count) const;

    // Front-panel test.
    bool ApplyTest(float value);
    void ResetButtonParams();

    bool IsInitialised() const { return m_initialised.load(); }
    bool IsAdatMode() const { return m_adatMode.load(); }
    int AppliedDigitalIn() const { return m_appliedDigitalIn.load(); }
    int AppliedDigitalOut() const { return m_appliedDigitalOut.load(); }
    bool IsPushButtonTest() const { return m_pushButtonTest.load(); }
    const std::vector<ReadEntry>& PolledTable() const { return m_polledTable; }
    const std::vector<ReadEntry>& InitialTable() const { return m_initialTable; }
    // Tests shorten the wait before a reboot dialog.
    void SetRebootDialogDelay(int milliseconds) { m_rebootDialogDelayMs = milliseconds; }

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;

private:
    struct Address
    {
        uint8_t entity = 0;
        uint16_t control = 0;
    };
    enum class Write
    {
        Level,
        TalkbackBits,
        SoloBits,
        MuteBits,
        LinkBits,
        InputGains,
        DigitalIn,
        DigitalOut,
        ClockSource,
        PowerMode,
        Test,
    };
    struct WriteHandler
    {
        Write kind = Write::Level;
        Address address;
        float lo = 0.0f;
        float hi = 0.0f;
        int input = 0;
    };
    struct MeterEntry
    {
        uint32_t id = 0;
        uint8_t word = 0;
        float last = 0.0f; // the value last reported (the registry's at the start)
    };

    void BuildTables();
    uint32_t IdOf(int index);
    std::optional<uint32_t> OptionalId(const std::string& name);
    // Reports a value read from the device; a parameter the registry lacks is skipped.
    void ReportValue(std::optional<uint32_t> id, float value);
    void ReportText(std::optional<uint32_t> id, const std::string& text);
    void ReportByName(const std::string& name, float value);
    // The current normalised value of a registry parameter; 0 when it is missing.
    float ValueOf(std::optional<uint32_t> id) const;
    // Integer nearest to the value × steps, halves away from zero.
    int PositionOf(std::optional<uint32_t> id, int steps) const;

    void EvaluateTable(const std::vector<ReadEntry>& table, const uint8_t* oldRecord, const uint8_t* newRecord,
                       bool force);
    // The initial table, then the polled one, reporting everything; stores the record and
    // marks the controller initialised.
    void EvaluateFirstRecord(const StateRecord& record);
    void OnStateRecord(const std::vector<uint8_t>& bytes);
    void OnMeters(const std::vector<uint8_t>& bytes);
    void OnClockStatus(const std::vector<uint8_t>& bytes);
    void OnButtons(const std::vector<uint8_t>& bytes);
    void OnOpenRequest(const std::vector<uint8_t>& bytes);
    void ApplyFirmwareVersionRule();

    bool WriteDirect(uint32_t id, const Address& address, float value, const std::string& text);
    bool RunWriteHandler(const WriteHandler& handler, float value);
    bool WriteSampleRate(uint32_t id, float value);
    void ShowRebootDialog(int timerId);
    void ShowPowerModeDialog();
    // The data byte of a switch or list parameter at its current value.
    uint8_t ItemByte(uint32_t id, float value) const;

    StateRecord m_previous{}; // guarded by m_recordMutex
    mutable std::mutex m_recordMutex;
    // Bumped whenever the previous record is stored off the poll thread (a full read).
    std::atomic<uint64_t> m_recordGeneration{0};
    // Poll thread only: the last blocks it was handed, so that an unchanged one costs one
    // compare and no lock.
    StateRecord m_seenRecord{};
    uint64_t m_seenGeneration = 0;
    bool m_haveSeenRecord = false;
    std::array<uint8_t, kMeterBlockSize> m_seenMeters{};
    bool m_haveSeenMeters = false;
    std::atomic<bool> m_initialised{false};
    std::atomic<bool> m_readAllPending{false};

    std::vector<ReadEntry> m_polledTable;
    std::vector<ReadEntry> m_initialTable;
    std::vector<MeterEntry> m_meters; // poll thread
    std::unordered_map<uint32_t, Address> m_directWrites;
    std::unordered_map<uint32_t, WriteHandler> m_writeHandlers;

    std::atomic<int> m_appliedDigitalIn{0};
    std::atomic<int> m_appliedDigitalOut{0};
    std::atomic<bool> m_adatMode{false};
    std::atomic<bool> m_rebootConfirmed{false};
    std::atomic<bool> m_dialogOpen{false};
    std::atomic<bool> m_pushButtonTest{false};
    uint32_t m_lastButtonBits = 0; // poll thread
    uint8_t m_lastOpenRequest = 0; // poll thread
    // The rate lists handed to the message thread, by interface and clock: once one is handed
    // over, the record's list is that thread's to write, and the rate reports read this one.
    // Touched only in the interface's listener calls, which it makes one at a time.
    std::map<std::pair<uint8_t, uint8_t>, std::vector<std::string>> m_handedRateItems;
    // "Nb ADAT Channels" as last reported: the active inputs follow it before the posted
    // report reaches the registry.
    std::atomic<float> m_lastAdatChannels{0.0f};
    int m_rebootDialogDelayMs = kRebootDialogDelayMs;

    // Parameters the handlers name; none when the registry lacks them.
    std::optional<uint32_t> m_digitalIn;
    std::optional<uint32_t> m_digitalOut;
    std::optional<uint32_t> m_clockSource;
    std::optional<uint32_t> m_powerMode;
    std::optional<uint32_t> m_nbAdatChannels;
    std::optional<uint32_t> m_deviceName;
    std::optional<uint32_t> m_serialNumber;
    std::optional<uint32_t> m_pllLocked;
    std::optional<uint32_t> m_externalRate;
    std::optional<uint32_t> m_currentTest;
    std::optional<uint32_t> m_diagnosticFailed;
    std::optional<uint32_t> m_diagnosticFinished;
    std::optional<uint32_t> m_openRequest;
    std::array<std::optional<uint32_t>, 2> m_detectedInput;
    std::array<std::optional<uint32_t>, 2> m_lineOnJack;
    std::array<std::optional<uint32_t>, 2> m_mic;
    std::array<std::optional<uint32_t>, 2> m_line;
    std::array<std::optional<uint32_t>, 2> m_inst;
    std::array<uint32_t, kInputCount> m_soloIds{};
    std::array<uint32_t, kInputCount> m_muteIds{};
    std::array<uint32_t, kInputCount> m_panIds{};
    std::array<uint32_t, kInputCount> m_volumeIds{};
    std::array<uint32_t, 6> m_linkIds{};
    std::array<uint32_t, 3> m_talkbackIds{};
};

} // namespace Tarvel::Baltaro::BT2

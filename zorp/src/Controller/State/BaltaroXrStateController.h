#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "BaltaroLib/UnitModels.h"
#include "Controller/State/BaltaroFirmwareState.h"
#include "Controller/State/BtxrParameterTable.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro::BTXR
{

// The state controller of the BTXR (product id 0xAF0E). It keeps two copies of the unit's
// 133-word state record in step with the registry: the audio interface's poll thread reads
// the record's input section and the meters through its watches, each changed field is
// reported to the registry as coming from the device, and registry changes go back as
// single memory writes. The output meters the unit does not send are mirrored from the
// signals that feed each output.
//
// Threads:
// - the audio interface's poll thread: the listener calls, meters included, one at a time;
// - the thread that opens the device (the message thread): construction, ReadAll;
// - the parameter-sender thread: SetStateParam.
// The records are guarded by recordMutex, held only for accessor, compare and copy calls,
// never over a transfer or a report. The meter members belong to the poll thread, and to the
// destructor once the controller has left the interface's listeners. Every report is posted
// to the message thread by the host.
class BaltaroXrStateController : public IDeviceStateController
{
public:
    static constexpr uint16_t kProductId = BaltaroLib::UnitModelNamed("BTXR").productId;
    static constexpr size_t kMeterCount = 38;
    static constexpr uint8_t kWriteEntity = 10;
    static constexpr uint8_t kStateEntity = 13;
    static constexpr uint8_t kMeterEntity = 17;

    // Throws std::out_of_range naming the first parameter the registry lacks.
    BaltaroXrStateController(IStateControllerHost* controller, ParameterSet* registry, DeviceRef device);
    ~BaltaroXrStateController() override;

    void OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel, int32_t value) override;
    void OnClockListChanged(uint8_t iface, uint8_t unit, std::vector<std::string> names) override;
    void OnCurrentClockChanged(uint8_t iface, uint8_t unit, uint8_t index) override;
    void OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate) override;
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier& device, uint8_t iface, uint8_t entity,
                              uint16_t selector, const std::vector<uint8_t>& bytes) override;

    void ReadAll() override;
    bool SetStateParam(uint32_t id, float value, const std::string& text) override;

    // Turns a meter block (38 signed 32-bit values; missing values count as 0, all of them
    // with `reset`) into meter reports, mirrored onto the outputs by the routing.
    void UpdateMeters(const uint8_t* block, size_t size, bool reset);

    const BtxrParameterTable& Table() const { return table; }

    // What a direct write sends: the name as exactly 16 bytes; another text as it is; else a
    // value byte and a 0 byte: the item number of a list, or whether the value is not 0.
    static std::vector<uint8_t> DirectPayload(const USBParameter& record, float value, const std::string& text,
                                              bool isName);
    // The item number of a list parameter at a normalised value (0 for no list).
    static int ItemOf(const USBParameter& record, float value);

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;

private:
    using Record = BtxrFw::btxr_state_t;

    // Registry ids of the derived parameters, resolved once.
    struct InputIds
    {
        uint32_t mic = 0;
        uint32_t jack = 0;
        uint32_t type = 0;
        uint32_t inst = 0; // inputs 1 and 2 only
    };
    struct CellIds
    {
        uint32_t level = 0;
        uint32_t pan = 0;
    };
    struct MeterIds
    {
        std::array<uint32_t, 8> inputAnalog{};
        std::array<uint32_t, 8> inputAdat{};
        std::array<uint32_t, 8> inputUsb{};
        std::array<uint32_t, 8> analogOutput{};
        std::array<uint32_t, 8> adatOutput{};
        uint32_t speakersLeft = 0, speakersRight = 0;
        uint32_t phonesLeft = 0, phonesRight = 0;
        uint32_t loopbackLeft = 0, loopbackRight = 0;
        uint32_t mainLeft = 0, mainRight = 0;
    };
    // One parameter that routes the meters, and the item it holds. Every change of these
    // passes through this controller (its read-back reports, and the writes the sender
    // hands it once the registry holds the new value), so the meter pass reads the items
    // here instead of locking twelve registry values every 50 ms.
    struct RouteSlot
    {
        const USBParameter* record = nullptr;
        std::atomic<int> item{0};
    };
    enum Route : size_t
    {
        kDeviceMode = 0,
        kSpeakersSource = 1,
        kPhonesSource = 2,
        kAnalogPairs = 3, // four
        kAdatPairs = 7,   // four
        kLoopbackSource = 11,
        kRouteCount = 12,
    };

    USBParameter& ExpandName(const std::string& nameTemplate, int index, int sub);
    void ResolveIds();

    // ---- Read-back ----
    void ApplyStateBlock(uint16_t selector, const std::vector<uint8_t>& bytes);
    // Reads the whole record into `current` and reports its fields; false (logged) when the
    // read fails.
    bool ReadWholeRecord(const DevicePtr& device);
    void RunReadBack(std::initializer_list<const std::vector<ReadBackEntry>*> lists);
    void ReadBackField(const ReadBackEntry& entry);
    void UpdateInputType(int input);
    void DecodeMixerCell(const ReadBackEntry& entry);
    void ReadBackPairSource(const ReadBackEntry& entry, uint32_t id);
    void ReadBackLoopbackSource();
    uint16_t CurrentWord(size_t word);
    // Takes the item of a routing parameter at its new normalised value; others are ignored.
    void NoteRouting(uint32_t id, float normalised);
    int RouteItem(size_t route) const { return routing[route].item.load(std::memory_order_relaxed); }

    // ---- Reports ----
    void Post(uint32_t id, float value);
    void PostScaled(uint32_t id, float scaled);

    // ---- Writes ----
    bool WriteField(uint8_t entity, uint16_t code, uint16_t index, const std::vector<uint8_t>& bytes);
    bool DirectWrite(uint32_t id, const FieldAddress& address, float value, const std::string& text);
    bool ApplyMixerGains(const FieldAddress& address);
    std::vector<uint8_t> EncodeOutputLevel(float value);
    void ApplyClockSource();
    bool ApplySampleRate(const USBParameter& record, float value);

    BtxrParameterTable table;

    std::mutex recordMutex;
    Record current;  // guarded by recordMutex
    Record previous; // guarded by recordMutex
    std::atomic<bool> initialised{false};
    // ReadAll could not read the record: the next section-0 block tries again.
    std::atomic<bool> wholeReadPending{false};

    std::array<InputIds, 8> inputIds{};
    std::array<CellIds, 24> cellIds{};
    std::array<uint32_t, 4> analogPairIds{};
    std::array<uint32_t, 4> adatPairIds{};
    uint32_t loopbackSourceId = 0;
    uint32_t isInitId = 0;
    uint32_t loadingScreenId = 0;
    uint32_t clockSourceId = 0;
    uint32_t outputLevelId = 0;
    MeterIds meterIds;
    std::array<RouteSlot, kRouteCount> routing{};

    // Meters: the poll thread's.
    std::array<float, kMeterCount> meterLevels{};
    std::array<int32_t, 3> lastModes{-1, -1, -1}; // mode, speakers, phones
    std::array<uint8_t, 4> analogPairSources{};   // 1 << item
    std::array<uint8_t, 4> adatPairSources{};     // 1 << item
    uint8_t loopbackSource = 0;                   // 0, or 1 << (item - 1)
};

} // namespace Tarvel::Baltaro::BTXR

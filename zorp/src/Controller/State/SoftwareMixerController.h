#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{
class IUnitReports;
class ParameterSet;
struct USBParameter;
using OpeningGone = std::shared_ptr<const std::atomic<bool>>;
} // namespace Tarvel::Baltaro

namespace Tarvel::Quillet
{

// The mixer that the vendor driver runs for the one- and two-input interfaces: three stereo
// mixes fed by the mono "Input" channels and the stereo pairs of "USBInput" and
// "VirtualInput", each source with a level, a pan and a mute per mix, an output level per
// mix, and meters. Binds the registry's "SLS_" parameters to it.
//
// Every write recomputes a whole cell from the registry, so the driver follows the registry
// whatever the order of the writes. Every registry name the mixer uses, meters included, is
// resolved in the constructor: a map that lacks one makes construction throw
// std::out_of_range ("no parameter with name ..."), never a later write or meter pass.
//
// Threads: SetParam on the parameter-sender thread, UpdateMeters on the polling thread,
// LoadDefaultPresetIfEmpty on the thread that calls SetInitialized. No lock of its own: the
// handlers are fixed after construction and each device call locks the device for itself.
class SoftwareMixerController
{
public:
    using Host = Baltaro::IUnitReports;
    using Record = Baltaro::USBParameter;

    struct MixerParamHandler
    {
        std::unordered_map<std::string, Record*> params; // one entry, "default"
        std::function<void(MixerParamHandler&, float)> setter;
    };

    // Rows and their channel counts, in the order of the constructor's arguments.
    enum Count : size_t
    {
        Inputs = 0,
        UsbInputs,
        VirtualInputs,
        Outputs,
        VirtualOutputs,
        CountKinds
    };
    using Counts = std::array<int32_t, CountKinds>;

    static constexpr int32_t kMixCount = 3;
    // A level at or below this is silence.
    static constexpr float kSilentLevelDb = -59.9f;

    SoftwareMixerController(Host* controller, Baltaro::ParameterSet* registry,
                            std::weak_ptr<BaltaroLib::BTDevice> device, int32_t inputs, int32_t usbInputs,
                            int32_t virtualInputs, int32_t outputs, int32_t virtualOutputs,
                            Baltaro::OpeningGone opening = nullptr);

    // The handlers' setters refer to this object.
    SoftwareMixerController(const SoftwareMixerController&) = delete;
    SoftwareMixerController& operator=(const SoftwareMixerController&) = delete;

    // Applies a write of a bound parameter; false (with an info line) when the id is not
    // one of the mixer's.
    bool SetParam(uint32_t id, float value);
    // Whether SetParam writes the id.
    bool Handles(uint32_t id) const;

    // One driver meter snapshot, every meter reported once.
    void UpdateMeters();

    // Asks the application to load the default preset when no preset name is stored.
    void LoadDefaultPresetIfEmpty();
    // Writes the whole mix the registry holds into the driver, every cell and output level:
    // for a driver mixer that may not hold it (a unit opened, taken, or come back with the
    // driver started afresh), which would otherwise stay as it was until each control moved.
    // On the thread SetParam runs on. Ends early, between two writes, once stopped says so.
    void WriteMix(const std::function<bool()>& stopped);

    // Output channel pairs (left, right) of a mix.
    static std::vector<std::pair<uint32_t, uint32_t>> GetOutputPairs(int32_t mix);
    // A raw meter in hundredths of a dB as a linear value.
    static float MeterToLinear(int16_t raw);

    const std::vector<MixerParamHandler>& Handlers() const { return m_handlers; }

private:
    struct Cell
    {
        int32_t mix = 0;
        int32_t channel = 0;
        int32_t row = 0;
        const Record* level = nullptr;
        const Record* panLeft = nullptr; // the only pan of a mono channel
        const Record* panRight = nullptr;
        const Record* mute = nullptr;
    };

    struct Meter
    {
        uint32_t id = 0;
        bool output = false;
        uint32_t channel = 0;
    };

    void AddCellHandlers(int32_t mix, int32_t row, int32_t channel);
    void AddMeter(const std::string& name, bool output, uint32_t channel);
    Record& Find(const std::string& name);
    // Every write first asks stopped, when given, and none is made once it says so.
    void ApplyCell(const Cell& cell, const std::function<bool()>& stopped = {});
    void ApplyOutputLevel(MixerParamHandler& handler, int32_t mix);

    std::vector<MixerParamHandler> m_handlers;
    Baltaro::ParameterSet* const m_registry;
    const std::weak_ptr<BaltaroLib::BTDevice> m_device;
    Host* const m_controller;
    // The opening whose meters this mixer reports: none once it is gone.
    const Baltaro::OpeningGone m_opening;
    const std::array<std::string, 3> m_inputRows{"Input", "USBInput", "VirtualInput"};
    const std::array<std::string, 2> m_outputRows{"Output", "VirtualOutput"};
    Counts m_counts{};

    // Resolved at construction; the cells are referenced by the handlers' setters.
    std::vector<std::unique_ptr<Cell>> m_cells;
    std::vector<Meter> m_meters; // in reporting order
    uint32_t m_loadDefaultPresetId = 0;
    const Record* m_presetName = nullptr; // null when the map has no default-preset rule
};

} // namespace Tarvel::Quillet

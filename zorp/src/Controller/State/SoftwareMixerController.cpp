#include "Controller/State/SoftwareMixerController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IUnitReports.h"
#include "Controller/State/LevelPanEncoding.h"

namespace Tarvel::Quillet
{

using BaltaroLib::BTDevice;

namespace
{

constexpr const char* kPrefix = "SLS_";
constexpr int32_t kMonoRow = 0;

// Mixer channel numbers of the sources of a cell: mono "Input" channel c is c; stereo pair c
// of "USBInput" is 2c + 4 and 2c + 5, of "VirtualInput" 2c + 8 and 2c + 9.
uint32_t LeftSource(int32_t row, int32_t channel)
{
    switch (row)
    {
    case 1:
        return static_cast<uint32_t>(2 * channel + 4);
    case 2:
        return static_cast<uint32_t>(2 * channel + 8);
    default:
        return static_cast<uint32_t>(channel);
    }
}

float LevelToGain(float levelDb)
{
    return levelDb > SoftwareMixerController::kSilentLevelDb ? std::pow(10.0f, levelDb * 0.05f) : 0.0f;
}

float ScaledValue(const Baltaro::USBParameter& record)
{
    return record.ToScaled(record.value.GetNumber());
}

} // namespace

SoftwareMixerController::SoftwareMixerController(Host* controller, Baltaro::ParameterSet* registry,
                                                 std::weak_ptr<BTDevice> device, int32_t inputs, int32_t usbInputs,
                                                 int32_t virtualInputs, int32_t outputs, int32_t virtualOutputs,
                                                 Baltaro::OpeningGone opening)
    : m_registry(registry)
    , m_device(std::move(device))
    , m_controller(controller)
    , m_opening(std::move(opening))
    , m_counts{inputs, usbInputs, virtualInputs, outputs, virtualOutputs}
{
    for (int32_t& count : m_counts)
        count = std::max(count, 0);

    for (int32_t mix = 0; mix < kMixCount; ++mix)
    {
        for (int32_t row = 0; row < static_cast<int32_t>(m_inputRows.size()); ++row)
        {
            for (int32_t channel = 0; channel < m_counts[static_cast<size_t>(row)]; ++channel)
                AddCellHandlers(mix, row, channel);
        }
    }
    for (int32_t mix = 0; mix < kMixCount; ++mix)
    {
        MixerParamHandler handler;
        handler.params["default"] = &Find("SLS_Output_Level_" + std::to_string(mix));
        handler.setter = [this, mix](MixerParamHandler& self, float) { ApplyOutputLevel(self, mix); };
        m_handlers.push_back(std::move(handler));
    }

    // Meters, in the order UpdateMeters reports them.
    for (int32_t c = 0; c < m_counts[Inputs]; ++c)
        AddMeter(kPrefix + m_inputRows[0] + "_Vu_" + std::to_string(c), false, LeftSource(0, c));
    for (int32_t row = 1; row < static_cast<int32_t>(m_inputRows.size()); ++row)
    {
        for (int32_t c = 0; c < m_counts[static_cast<size_t>(row)]; ++c)
        {
            const std::string name = kPrefix + m_inputRows[static_cast<size_t>(row)] + "_Vu_" + std::to_string(c);
            AddMeter(name + "_L", false, LeftSource(row, c));
            AddMeter(name + "_R", false, LeftSource(row, c) + 1);
        }
    }
    const uint32_t outputBase[2] = {0, 8};
    for (size_t row = 0; row < m_outputRows.size(); ++row)
    {
        for (int32_t c = 0; c < m_counts[Outputs + row]; ++c)
        {
            const std::string name = kPrefix + m_outputRows[row] + "_Vu_" + std::to_string(c);
            AddMeter(name + "_L", true, outputBase[row] + 2 * static_cast<uint32_t>(c));
            AddMeter(name + "_R", true, outputBase[row] + 2 * static_cast<uint32_t>(c) + 1);
        }
    }
    for (int32_t mix = 0; mix < kMixCount; ++mix)
    {
        const auto pair = GetOutputPairs(mix).back();
        const std::string name = std::string(kPrefix) + "Mixer_Vu_" + std::to_string(mix);
        AddMeter(name + "_L", true, pair.first);
        AddMeter(name + "_R", true, pair.second);
    }

    // The default-preset rule is optional; when a map has it, it needs the preset name too.
    try
    {
        const Record& load = Find("LoadDefaultPreset");
        if (load.id != 0 && !load.name.empty())
            m_loadDefaultPresetId = load.id;
    }
    catch (const std::out_of_range&)
    {
        m_loadDefaultPresetId = 0;
    }
    if (m_loadDefaultPresetId != 0)
        m_presetName = &Find("SLS_Preset_Name");
}

SoftwareMixerController::Record& SoftwareMixerController::Find(const std::string& name)
{
    return m_registry->FindParamByName(name);
}

void SoftwareMixerController::AddCellHandlers(int32_t mix, int32_t row, int32_t channel)
{
    const std::string suffix = "_" + std::to_string(mix) + "_" + std::to_string(channel);
    const std::string base = kPrefix + m_inputRows[static_cast<size_t>(row)];

    auto cell = std::make_unique<Cell>();
    cell->mix = mix;
    cell->channel = channel;
    cell->row = row;
    Record& level = Find(base + "_Level" + suffix);
    cell->level = &level;

    std::vector<Record*> pans;
    if (row == kMonoRow)
    {
        pans.push_back(&Find(base + "_Pan" + suffix));
    }
    else
    {
        pans.push_back(&Find(base + "_Pan" + suffix + "_L"));
        pans.push_back(&Find(base + "_Pan" + suffix + "_R"));
    }
    cell->panLeft = pans.front();
    cell->panRight = pans.size() > 1 ? pans[1] : nullptr;
    Record& mute = Find(base + "_Mute" + suffix);
    cell->mute = &mute;

    const Cell* target = cell.get();
    m_cells.push_back(std::move(cell));
    auto addHandler = [&](Record& record) {
        MixerParamHandler handler;
        handler.params["default"] = &record;
        handler.setter = [this, target](MixerParamHandler&, float) { ApplyCell(*target); };
        m_handlers.push_back(std::move(handler));
    };
    addHandler(level);
    for (Record* pan : pans)
        addHandler(*pan);
    addHandler(mute);
}

void SoftwareMixerController::AddMeter(const std::string& name, bool output, uint32_t channel)
{
    m_meters.push_back(Meter{Find(name).id, output, channel});
}

std::vector<std::pair<uint32_t, uint32_t>> SoftwareMixerController::GetOutputPairs(int32_t mix)
{
    switch (mix)
    {
    case 0:
        return {{0, 1}, {12, 13}};
    case 1:
        return {{8, 9}};
    case 2:
        return {{10, 11}};
    default:
        return {};
    }
}

float SoftwareMixerController::MeterToLinear(int16_t raw)
{
    return std::pow(10.0f, static_cast<float>(raw) * 0.0005f);
}

bool SoftwareMixerController::Handles(uint32_t id) const
{
    return std::any_of(m_handlers.begin(), m_handlers.end(), [id](const MixerParamHandler& handler) {
        const auto found = handler.params.find("default");
        return found != handler.params.end() && found->second->id == id;
    });
}

bool SoftwareMixerController::SetParam(uint32_t id, float value)
{
    std::vector<MixerParamHandler*> bound;
    for (MixerParamHandler& handler : m_handlers)
    {
        const auto found = handler.params.find("default");
        if (found != handler.params.end() && found->second->id == id)
            bound.push_back(&handler);
    }
    try
    {
        if (bound.empty())
            throw std::runtime_error("State Param not found.");
        for (MixerParamHandler* handler : bound)
            handler->setter(*handler, value);
        return true;
    }
    catch (const std::runtime_error&)
    {
        TLOG("parameters", CLog::Info, "ParamId " << id << " is not recorded as a MixerParam.");
        return false;
    }
}

void SoftwareMixerController::ApplyCell(const Cell& cell, const std::function<bool()>& stopped)
{
    const std::shared_ptr<BTDevice> device = m_device.lock();
    if (!device)
        return;
    const float gain = LevelToGain(ScaledValue(*cell.level));
    const float panLeft = cell.panLeft->value.GetNumber();
    const float panRight = cell.panRight != nullptr ? cell.panRight->value.GetNumber() : panLeft;
    const bool muted = cell.mute->value.GetNumber() > 0.5f;

    const StereoGains left = MixerPanLaw(panLeft, gain);
    const StereoGains right = MixerPanLaw(panRight, gain);
    const uint32_t leftSource = LeftSource(cell.row, cell.channel);
    const bool stereo = cell.row != kMonoRow;

    const auto write = [&](uint32_t source, uint32_t destination, double value) {
        if (!stopped || !stopped())
            device->SetDspValue(source, destination, muted ? 0.0 : value);
    };
    for (const auto& [lo, hi] : GetOutputPairs(cell.mix))
    {
        write(leftSource, lo, left.left);
        write(leftSource, hi, left.right);
        if (stereo)
        {
            write(leftSource + 1, lo, right.left);
            write(leftSource + 1, hi, right.right);
        }
    }
}

void SoftwareMixerController::ApplyOutputLevel(MixerParamHandler& handler, int32_t mix)
{
    const std::shared_ptr<BTDevice> device = m_device.lock();
    if (!device)
        return;
    const double gain = LevelToGain(ScaledValue(*handler.params.at("default")));
    for (const auto& [lo, hi] : GetOutputPairs(mix))
    {
        device->SetDspProperty(lo, gain);
        device->SetDspProperty(hi, gain);
    }
}

void SoftwareMixerController::UpdateMeters()
{
    const std::shared_ptr<BTDevice> device = m_device.lock();
    if (!device || (m_opening && m_opening->load()))
        return;
    device->CallInterface([](const BTDevice::InterfacePtr& audio) { audio->RefreshLevels(); });
    const Baltaro::DeviceReportBatch batch(*m_controller);
    for (const Meter& meter : m_meters)
    {
        const int16_t raw = device->CallInterface([&meter](const BTDevice::InterfacePtr& audio) {
            return meter.output ? audio->GetDestinationLevel(meter.channel) : audio->GetSourceLevel(meter.channel);
        });
        // The meters' ids are the map's of this mixer's unit: a pass still running when another
        // unit is shown must not land in that unit's registry.
        m_controller->ReportMeterFromOpening(m_opening, meter.id, MeterToLinear(raw));
    }
}

void SoftwareMixerController::WriteMix(const std::function<bool()>& stopped)
{
    for (const std::unique_ptr<Cell>& cell : m_cells)
        ApplyCell(*cell, stopped);
    // The output handlers follow the cells' handlers, one a mix in mix order.
    const size_t outputs = m_handlers.size() - static_cast<size_t>(kMixCount);
    for (int32_t mix = 0; mix < kMixCount && !(stopped && stopped()); ++mix)
        ApplyOutputLevel(m_handlers[outputs + static_cast<size_t>(mix)], mix);
}

void SoftwareMixerController::LoadDefaultPresetIfEmpty()
{
    if (m_loadDefaultPresetId == 0 || m_presetName == nullptr)
        return;
    if (m_presetName->GetText().empty())
        m_controller->SetParamAndSend(m_loadDefaultPresetId, 1.0f, true, false);
}

} // namespace Tarvel::Quillet

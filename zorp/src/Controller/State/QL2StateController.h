#pragma once

// The two-input interface: its 23-word firmware state record, its sixteen handlers, its four
// meters and the software mixer that stands in for a hardware one.

#include "BaltaroLib/QL2Device.h"
#include "Controller/State/QuilletStateControllerBase.h"

#include <array>
#include <cstdint>

namespace Ql2Fw
{

struct ql2_state_t
{
    uint16_t words[23];
};

enum ql2_state_param_e : uint16_t
{
    INPUT_INST = 0,
    INPUT_TYPE = 1,
    INPUT_VU = 2,
    INPUT_48V = 4,
    OUTPUT_DIRECTMONO = 5,
    LOOPBACKMIX_CHANLEVELLEFT = 6,
    LOOPBACKMIX_CHANLEVELRIGHT = 12,
    LOOPBACKMIX_INPUTMUTE = 18,
    LOOPBACK = 19,
    LOOPBACKMIX_TO_USBIN1_2 = 20,
    LOOPBACKMIX_TO_SPEAKERS_PHONES = 21,
    LOOPBACKMIX_OUTPUTLEVEL = 22,
    QL2_MAX_PARAM_VALUE = 23,
};

enum ql2_state_param_index_e : uint16_t
{
};

} // namespace Ql2Fw

namespace Tarvel::Quillet::QL2
{

class Quillet2StateController
    : public QuilletStateControllerBase<Ql2Fw::ql2_state_t, Ql2Fw::ql2_state_param_e, Ql2Fw::ql2_state_param_index_e,
                                        BaltaroLib::QL2Device>
{
public:
    using Base = QuilletStateControllerBase<Ql2Fw::ql2_state_t, Ql2Fw::ql2_state_param_e,
                                            Ql2Fw::ql2_state_param_index_e, BaltaroLib::QL2Device>;
    static constexpr size_t kMeterCount = 4;
    using MeterBlock = std::array<int32_t, kMeterCount>;

    // boot0: the unit runs its boot firmware; its meters are then never read.
    Quillet2StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                            Baltaro::ParameterSet* registry, bool boot0);
    // No task may run once this class's part is gone.
    ~Quillet2StateController() override { StopScheduler(); }

    // One meter poll: reads the block and sends it, then the software mixer's meters.
    void ReadMeters();
    // Converts and sends one block; stops at the first failing parameter.
    void SendMeters(const MeterBlock& meters);

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;
};

} // namespace Tarvel::Quillet::QL2

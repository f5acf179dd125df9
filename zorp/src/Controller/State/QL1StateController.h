#pragma once

// The one-input interface: its 23-word state record, its thirteen handlers, its three meters
// and the software mixer that mixes its loopback path on the host.

#include "BaltaroLib/QL1Device.h"
#include "Controller/State/QuilletStateControllerBase.h"

#include <array>
#include <cstdint>
#include <string>

namespace Ql1Fw
{

struct ql1_state_t
{
    uint16_t words[23];
};

enum ql1_state_param_e : uint16_t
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
    QL1_MAX_PARAM_VALUE = 23,
};

enum ql1_state_param_index_e : uint16_t
{
};

} // namespace Ql1Fw

namespace Tarvel::Quillet::QL1
{

class Quillet1StateController
    : public QuilletStateControllerBase<Ql1Fw::ql1_state_t, Ql1Fw::ql1_state_param_e, Ql1Fw::ql1_state_param_index_e,
                                        BaltaroLib::QL1Device>
{
public:
    using Base = QuilletStateControllerBase<Ql1Fw::ql1_state_t, Ql1Fw::ql1_state_param_e,
                                            Ql1Fw::ql1_state_param_index_e, BaltaroLib::QL1Device>;
    static constexpr size_t kMeterCount = 4;
    using MeterBlock = std::array<int32_t, kMeterCount>;

    Quillet1StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                            Baltaro::ParameterSet* registry, bool boot0);
    // No task may run once this class's part is gone.
    ~Quillet1StateController() override { StopScheduler(); }

    // One meter poll: the interface meters, then the software mixer's.
    void ReadMeters();
    // Sends values 0, 2 and 3; stops at the first failing parameter.
    void SendMeters(const MeterBlock& meters);

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;
};

} // namespace Tarvel::Quillet::QL1

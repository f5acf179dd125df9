#pragma once

// The one- and two-input interfaces: one 23-word firmware state record, the same handlers per
// input, four meter values and the software mixer that stands in for a hardware one.
// Threads: those of QuilletStateControllerBase (its polling thread, the parameter sender's
// writes, the message thread's opening); the software mixer's as SoftwareMixerController says.

#include "Controller/State/QuilletStateControllerBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace QlLoopbackFw
{

struct state_t
{
    uint16_t words[23];
};

enum state_param_e : uint16_t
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
    MAX_PARAM_VALUE = 23,
};

enum state_param_index_e : uint16_t
{
};

} // namespace QlLoopbackFw

namespace Tarvel::Quillet
{

template <typename Device, int32_t Inputs>
class QuilletLoopbackStateController
    : public QuilletStateControllerBase<QlLoopbackFw::state_t, QlLoopbackFw::state_param_e,
                                        QlLoopbackFw::state_param_index_e, Device>
{
    static_assert(Inputs == 1 || Inputs == 2);

public:
    using Base = QuilletStateControllerBase<QlLoopbackFw::state_t, QlLoopbackFw::state_param_e,
                                            QlLoopbackFw::state_param_index_e, Device>;
    using typename Base::DevicePtr;
    using typename Base::DeviceRef;
    using typename Base::Record;
    static constexpr size_t kMeterCount = 4;
    using MeterBlock = std::array<int32_t, kMeterCount>;

    // boot0: the unit runs its boot firmware; its meters are then never read.
    QuilletLoopbackStateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                                   Baltaro::ParameterSet* registry, bool boot0)
        : Base(controller, device, registry, boot0)
    {
        using namespace QlLoopbackFw;
        // Rows: inputs, USB inputs, virtual inputs, outputs, virtual outputs.
        this->SetMixer(
            std::make_unique<SoftwareMixerController>(controller != nullptr ? &controller->UnitReports() : nullptr,
                                                      registry, device, Inputs, 1, 3, 1, 3, this->Opening()));

        auto p = [this](const std::string& name) -> Record& { return this->GetParamByName(name); };
        // The one-input model names its single instrument switch without a number.
        if constexpr (Inputs == 1)
            this->AddOnOffHandler(p("Input_INST"), INPUT_INST, 0);
        else
            for (int32_t c = 0; c < Inputs; ++c)
                this->AddOnOffHandler(p("Input_INST_" + std::to_string(c)), INPUT_INST, c);
        this->AddOnOffHandler(p("LoopBack"), LOOPBACK, 0);
        this->AddOnOffHandler(p("Input_48V"), INPUT_48V, 0);
        this->AddOnOffHandler(p("Output_DirectMono"), OUTPUT_DIRECTMONO, 0);
        this->AddOnOffHandler(p("LoopbackMix_To_USBIn1_2"), LOOPBACKMIX_TO_USBIN1_2, 0);
        this->AddOnOffHandler(p("LoopbackMix_To_Speakers_Phones"), LOOPBACKMIX_TO_SPEAKERS_PHONES, 0);
        for (int32_t c = 0; c < Inputs; ++c)
        {
            const std::string n = std::to_string(c);
            this->AddLevelPanHandler(p("LoopbackMix_ChanLevel_" + n), p("LoopbackMix_ChanPan_" + n),
                                     LOOPBACKMIX_CHANLEVELLEFT, LOOPBACKMIX_CHANLEVELRIGHT, c,
                                     p("LoopbackMix_ChanLevelLeft_" + n), p("LoopbackMix_ChanLevelRight_" + n));
        }
        // Each stereo pair: the left channel's level is copied to its right partner.
        this->AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_2"), LOOPBACKMIX_CHANLEVELLEFT, 2,
                                        LOOPBACKMIX_CHANLEVELRIGHT, 3, p("LoopbackMix_ChanLevelRight_3"));
        this->AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_4"), LOOPBACKMIX_CHANLEVELLEFT, 4,
                                        LOOPBACKMIX_CHANLEVELRIGHT, 5, p("LoopbackMix_ChanLevelRight_5"));
        this->AddLevelHandler(p("LoopbackMix_OutputLevel"), LOOPBACKMIX_OUTPUTLEVEL, 0, false);
        for (int32_t c = 0; c < Inputs; ++c)
            this->AddOnOffHandler(p("LoopbackMix_InputMute_" + std::to_string(c)), LOOPBACKMIX_INPUTMUTE, c);
        this->AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_2"), LOOPBACKMIX_INPUTMUTE, 2, LOOPBACKMIX_INPUTMUTE,
                                        3, p("LoopbackMix_InputMute_3"));
        this->AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_4"), LOOPBACKMIX_INPUTMUTE, 4, LOOPBACKMIX_INPUTMUTE,
                                        5, p("LoopbackMix_InputMute_5"));
        this->Start();
    }
    // No task may run once this class's part is gone.
    ~QuilletLoopbackStateController() override { this->StopScheduler(); }

    // One meter poll: reads the block and sends it, then the software mixer's meters.
    void ReadMeters()
    {
        this->template PollMeters<kMeterCount>([this](const MeterBlock& block) { SendMeters(block); });
    }

    // Sends the inputs' values (the one-input model leaves value 1 unused), then the loopback
    // pair; stops at the first failing parameter.
    void SendMeters(const MeterBlock& meters)
    {
        static const char* const kNames[kMeterCount] = {"Input_VU_0", "Input_VU_1", "Loopback_VU_LEFT",
                                                        "Loopback_VU_RIGHT"};
        Base::SendMetersGuarded([&] {
            for (size_t i = 0; i < kMeterCount; ++i)
                if (i >= 2 || i < static_cast<size_t>(Inputs))
                    this->SendMeterValue(kNames[i], meters[i]);
        });
    }

protected:
    void RegisterPollingTasks(const DevicePtr& device) override
    {
        // A unit in boot mode answers no meter requests.
        this->RegisterTasks(device, typename Base::PollingPlan{50, false, true}, [this] { ReadMeters(); });
    }
};

} // namespace Tarvel::Quillet

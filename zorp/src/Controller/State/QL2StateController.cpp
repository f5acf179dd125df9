#include "Controller/State/QL2StateController.h"

#include <memory>
#include <string>

namespace Tarvel::Quillet::QL2
{

using namespace Ql2Fw;

Quillet2StateController::Quillet2StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                                                 Baltaro::ParameterSet* registry, bool boot0)
    : Base(controller, device, registry, boot0)
{
    // Rows: inputs, USB inputs, virtual inputs, outputs, virtual outputs.
    SetMixer(std::make_unique<SoftwareMixerController>(controller, registry, device, 2, 1, 3, 1, 3));

    auto p = [this](const std::string& name) -> Record& { return GetParamByName(name); };
    AddOnOffHandler(p("Input_INST_0"), INPUT_INST, 0);
    AddOnOffHandler(p("Input_INST_1"), INPUT_INST, 1);
    AddOnOffHandler(p("LoopBack"), LOOPBACK, 0);
    AddOnOffHandler(p("Input_48V"), INPUT_48V, 0);
    AddOnOffHandler(p("Output_DirectMono"), OUTPUT_DIRECTMONO, 0);
    AddOnOffHandler(p("LoopbackMix_To_USBIn1_2"), LOOPBACKMIX_TO_USBIN1_2, 0);
    AddOnOffHandler(p("LoopbackMix_To_Speakers_Phones"), LOOPBACKMIX_TO_SPEAKERS_PHONES, 0);
    for (int32_t c = 0; c < 2; ++c)
    {
        const std::string n = std::to_string(c);
        AddLevelPanHandler(p("LoopbackMix_ChanLevel_" + n), p("LoopbackMix_ChanPan_" + n), LOOPBACKMIX_CHANLEVELLEFT,
                           LOOPBACKMIX_CHANLEVELRIGHT, c, p("LoopbackMix_ChanLevelLeft_" + n),
                           p("LoopbackMix_ChanLevelRight_" + n));
    }
    // Each stereo pair: the left channel's level is copied to its right partner.
    AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_2"), LOOPBACKMIX_CHANLEVELLEFT, 2,
                              LOOPBACKMIX_CHANLEVELRIGHT, 3, p("LoopbackMix_ChanLevelRight_3"));
    AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_4"), LOOPBACKMIX_CHANLEVELLEFT, 4,
                              LOOPBACKMIX_CHANLEVELRIGHT, 5, p("LoopbackMix_ChanLevelRight_5"));
    AddLevelHandler(p("LoopbackMix_OutputLevel"), LOOPBACKMIX_OUTPUTLEVEL, 0, false);
    AddOnOffHandler(p("LoopbackMix_InputMute_0"), LOOPBACKMIX_INPUTMUTE, 0);
    AddOnOffHandler(p("LoopbackMix_InputMute_1"), LOOPBACKMIX_INPUTMUTE, 1);
    AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_2"), LOOPBACKMIX_INPUTMUTE, 2, LOOPBACKMIX_INPUTMUTE, 3,
                              p("LoopbackMix_InputMute_3"));
    AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_4"), LOOPBACKMIX_INPUTMUTE, 4, LOOPBACKMIX_INPUTMUTE, 5,
                              p("LoopbackMix_InputMute_5"));
    Start();
}

void Quillet2StateController::RegisterPollingTasks(const DevicePtr& device)
{
    RegisterTasks(device, PollingPlan{50, false, true}, [this] { ReadMeters(); });
}

void Quillet2StateController::ReadMeters()
{
    PollMeters<kMeterCount>([this](const MeterBlock& block) { SendMeters(block); });
}

void Quillet2StateController::SendMeters(const MeterBlock& meters)
{
    static const char* const kNames[kMeterCount] = {"Input_VU_0", "Input_VU_1", "Loopback_VU_LEFT",
                                                    "Loopback_VU_RIGHT"};
    SendMetersGuarded([&] {
        for (size_t i = 0; i < kMeterCount; ++i)
            SendMeterValue(kNames[i], meters[i]);
    });
}

} // namespace Tarvel::Quillet::QL2

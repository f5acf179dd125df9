#include "Controller/State/QL1StateController.h"

#include <memory>

namespace Tarvel::Quillet::QL1
{

using namespace Ql1Fw;

Quillet1StateController::Quillet1StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                                                 Baltaro::ParameterSet* registry, bool boot0)
    : Base(controller, device, registry, boot0)
{
    SetMixer(std::make_unique<SoftwareMixerController>(controller, registry, device, 1, 1, 3, 1, 3));

    auto p = [this](const char* name) -> Record& { return GetParamByName(name); };
    AddOnOffHandler(p("Input_INST"), INPUT_INST, 0);
    AddOnOffHandler(p("LoopBack"), LOOPBACK, 0);
    AddOnOffHandler(p("Input_48V"), INPUT_48V, 0);
    AddOnOffHandler(p("Output_DirectMono"), OUTPUT_DIRECTMONO, 0);
    AddOnOffHandler(p("LoopbackMix_To_USBIn1_2"), LOOPBACKMIX_TO_USBIN1_2, 0);
    AddOnOffHandler(p("LoopbackMix_To_Speakers_Phones"), LOOPBACKMIX_TO_SPEAKERS_PHONES, 0);
    AddLevelPanHandler(p("LoopbackMix_ChanLevel_0"), p("LoopbackMix_ChanPan_0"), LOOPBACKMIX_CHANLEVELLEFT,
                       LOOPBACKMIX_CHANLEVELRIGHT, 0, p("LoopbackMix_ChanLevelLeft_0"),
                       p("LoopbackMix_ChanLevelRight_0"));
    AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_2"), LOOPBACKMIX_CHANLEVELLEFT, 2,
                              LOOPBACKMIX_CHANLEVELRIGHT, 3, p("LoopbackMix_ChanLevelRight_3"));
    AddReplicatedLevelHandler(p("LoopbackMix_ChanLevelLeft_4"), LOOPBACKMIX_CHANLEVELLEFT, 4,
                              LOOPBACKMIX_CHANLEVELRIGHT, 5, p("LoopbackMix_ChanLevelRight_5"));
    AddLevelHandler(p("LoopbackMix_OutputLevel"), LOOPBACKMIX_OUTPUTLEVEL, 0, false);
    AddOnOffHandler(p("LoopbackMix_InputMute_0"), LOOPBACKMIX_INPUTMUTE, 0);
    AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_2"), LOOPBACKMIX_INPUTMUTE, 2, LOOPBACKMIX_INPUTMUTE, 3,
                              p("LoopbackMix_InputMute_3"));
    AddReplicatedOnOffHandler(p("LoopbackMix_InputMute_4"), LOOPBACKMIX_INPUTMUTE, 4, LOOPBACKMIX_INPUTMUTE, 5,
                              p("LoopbackMix_InputMute_5"));
    Start();
}

void Quillet1StateController::RegisterPollingTasks(const DevicePtr& device)
{
    // A unit in boot mode answers no meter requests.
    RegisterTasks(device, PollingPlan{50, false, true}, [this] { ReadMeters(); });
}

void Quillet1StateController::ReadMeters()
{
    PollMeters<kMeterCount>([this](const MeterBlock& block) { SendMeters(block); });
}

void Quillet1StateController::SendMeters(const MeterBlock& meters)
{
    // Value 1 is not used by this model.
    SendMetersGuarded([&] {
        SendMeterValue("Input_VU_0", meters[0]);
        SendMeterValue("Loopback_VU_LEFT", meters[2]);
        SendMeterValue("Loopback_VU_RIGHT", meters[3]);
    });
}

} // namespace Tarvel::Quillet::QL1

#include "Controller/State/QL1StateController.h"

#include <algorithm>
#include <exception>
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

void Quillet1StateController::ReadAll()
{
    Report(GetParamByName("IsInit").id, 0.0f);
    ReadState(true);
}

void Quillet1StateController::RegisterPollingTasks(const DevicePtr& device)
{
    device->WatchSampleRate();
    AddPollingTask([this] { PollState(); }, 250);
    // A unit in boot mode answers no meter requests.
    if (!IsBoot0())
        AddPollingTask([this] { ReadMeters(); }, 50);
    AddPollingTask([this] { PollSampleRate(); }, 50);
    AddPollingTask([this] { PollBufferSize(); }, 50);
}

float Quillet1StateController::MeterValue(int32_t raw)
{
    return static_cast<float>(raw >> 8) * 1.192093e-7f;
}

void Quillet1StateController::ReadMeters()
{
    const DevicePtr device = LockDevice();
    auto* model = dynamic_cast<BaltaroLib::QL1Device*>(device.get());
    if (model == nullptr)
        return;
    std::vector<int32_t> read;
    if (ReadMeterBlock(*model, read))
    {
        MeterBlock block{};
        std::copy_n(read.begin(), std::min(read.size(), block.size()), block.begin());
        SendMeters(block);
    }
    if (Mixer() != nullptr)
        Mixer()->UpdateMeters();
}

void Quillet1StateController::SendMeters(const MeterBlock& meters)
{
    try
    {
        Report(GetParamByName("Input_VU_0").id, MeterValue(meters[0]));
        Report(GetParamByName("Loopback_VU_LEFT").id, MeterValue(meters[2]));
        Report(GetParamByName("Loopback_VU_RIGHT").id, MeterValue(meters[3]));
    }
    catch (const std::exception& e)
    {
        TLOG("param", CLog::Warning, e.what());
    }
}

} // namespace Tarvel::Quillet::QL1

/*
 * Binds registry parameters to places in a 23-word device record and lets the controller base poll
 * them. Construction sets the mixer, registers the handlers, keeps the ids needed later and then
 * calls Start. The polling jobs chosen in RegisterPollingTasks report through those stored ids,
 * while ReadAll is the separate full read. The members the jobs use carry no lock, so they have to
 * be filled before Start.
 */
#pragma once

// A two-input model controller over the controller template, for the tests against the
// simulated driver and the benchmark: the two-input record, its sixteen handlers, its meter
// task and its software mixer, built the way a model controller builds them.

#include "BaltaroLib/QL2Device.h"
#include "Controller/State/QuilletStateControllerBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace StateTest
{

namespace Ql2
{

// The word count has to agree with QL2_MAX_PARAM_VALUE, the end of the enumerators' range.
struct state_t
{
    uint16_t words[23];
};

// The gaps leave room for indexed entries: left levels have 6 to 11, right levels 12 to 17. The
// mutes also take indexes 0 to 5, yet LOOPBACK follows directly at 19, so they cannot have a word
// each.
enum param_e : uint16_t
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

// Empty because the handlers below pass plain integer indexes; the base template still takes a
// type here.
enum param_index_e : uint16_t
{
};

} // namespace Ql2

class TestQl2Controller
    : public Tarvel::Quillet::QuilletStateControllerBase<Ql2::state_t, Ql2::param_e, Ql2::param_index_e,
                                                          Tarvel::BaltaroLib::QL2Device>
{
public:
    using Base = Tarvel::Quillet::QuilletStateControllerBase<Ql2::state_t, Ql2::param_e, Ql2::param_index_e,
                                                             Tarvel::BaltaroLib::QL2Device>;

    // onPollingThread runs once on the polling thread, soon after polling starts (the
    // benchmark takes the thread's CPU clock there).
    TestQl2Controller(Tarvel::Baltaro::IStateControllerHost* host, DeviceRef device,
                      Tarvel::Baltaro::ParameterSet* registry, bool boot0,
                      std::function<void()> onPollingThread = nullptr)
        : Base(host, device, registry, boot0), m_onPollingThread(std::move(onPollingThread))
    {
        using namespace Ql2;
        SetMixer(std::make_unique<Tarvel::Quillet::SoftwareMixerController>(host, registry, device, 2, 1, 3, 1, 3));
        auto p = [this](const char* name) -> Record& { return GetParamByName(name); };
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
            AddLevelPanHandler(p(("LoopbackMix_ChanLevel_" + n).c_str()), p(("LoopbackMix_ChanPan_" + n).c_str()),
                               LOOPBACKMIX_CHANLEVELLEFT, LOOPBACKMIX_CHANLEVELRIGHT, c,
                               p(("LoopbackMix_ChanLevelLeft_" + n).c_str()),
                               p(("LoopbackMix_ChanLevelRight_" + n).c_str()));
        }
        // Channels 2/3 and 4/5 are pairs without a pan: one handler covers the even channel's left
        // level and the odd channel's right level.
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
        // The order counts: PollMeters gives reading i to the id at position i.
        for (const char* name : {"Input_VU_0", "Input_VU_1", "Loopback_VU_LEFT", "Loopback_VU_RIGHT"})
            m_meterIds.push_back(p(name).id);
        m_isInit = p("IsInit").id;
        Start();
    }

    void ReadAll() override
    {
        // IsInit goes to 0 first, ahead of whatever this read reports.
        Report(m_isInit, 0.0f);
        ReadState(true);
    }

protected:
    void RegisterPollingTasks(const DevicePtr& device) override
    {
        if (m_onPollingThread)
            AddPollingTask([this] { FirstRun(); }, 1000000);
        device->WatchSampleRate();
        AddPollingTask([this] { PollState(); }, 250);
        if (!IsBoot0())
            AddPollingTask([this] { PollMeters(); }, 50);
        AddPollingTask([this] { PollSampleRate(); }, 50);
        AddPollingTask([this] { PollBufferSize(); }, 50);
    }

private:
    void FirstRun()
    {
        if (m_onPollingThread)
            m_onPollingThread();
        // Makes any later round of the task do nothing and releases what the callback captured.
        m_onPollingThread = nullptr;
    }

    void PollMeters()
    {
        std::vector<int32_t> meters;
        if (ReadMeters(meters))
        {
            // Stops at the shorter of the two lists. The shift drops the low 8 bits and the factor
            // is 1/2^23: 0x40000000 becomes 4194304 and is reported as 0.5.
            for (size_t i = 0; i < meters.size() && i < m_meterIds.size(); ++i)
                Report(m_meterIds[i], static_cast<float>(meters[i] >> 8) * 1.192093e-7f);
        }
        // Runs even when the meter read above failed.
        if (Mixer() != nullptr)
            Mixer()->UpdateMeters();
    }

    std::function<void()> m_onPollingThread;
    std::vector<uint32_t> m_meterIds;
    uint32_t m_isInit = 0;
};

} // namespace StateTest

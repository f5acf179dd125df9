// The two-input controller and its software mixer against a virtual QL2 behind the simulated
// driver: change detection per handler, writes on the wire, meters, the driver mixer's DSP
// property writes, and polling on its own thread beside the writing thread.
#include "VirtualUnitTestSupport.h"
#include "ManualSchedulerClock.h"
#include "Controller/State/QL2StateController.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using StateTest::Report;
using Tarvel::BaltaroLib::QL2Device;
using Tarvel::Quillet::QL2::Quillet2StateController;
using VirtualUnitTest::Logged;
using VirtualUnitTest::LoggedCalls;
using VirtualUnitTest::Word32;

namespace
{

constexpr const char* kVirtualQl2StateSerial = "QL2X240002";
constexpr VirtualUnitTest::Unit kVirtualQl2StateUnit{"QL2", kVirtualQl2StateSerial, 0xAF90};

// The driver's 8.24 gain of a linear factor.
uint32_t Fixed(double gain)
{
    return static_cast<uint32_t>(static_cast<int32_t>(std::trunc(gain * 16777216.0)));
}

} // namespace

class VirtualQl2 : public VirtualUnitTest::Fixture<QL2Device, Quillet2StateController>
{
protected:
    VirtualQl2()
        : Fixture(kVirtualQl2StateUnit)
    {
    }

    void SetUp() override
    {
        Fixture::SetUp();
        qcsim_log_clear();
    }
};

TEST_F(VirtualQl2, ForcedReadReportsEveryHandlerAndAnUnchangedReadNothing)
{
    controller->ReadAll();
    const std::vector<std::string> expected = {
        "IsInit",
        "Input_INST_0",
        "Input_INST_1",
        "LoopBack",
        "Input_48V",
        "Output_DirectMono",
        "LoopbackMix_To_USBIn1_2",
        "LoopbackMix_To_Speakers_Phones",
        "LoopbackMix_ChanLevel_0",
        "LoopbackMix_ChanPan_0",
        "LoopbackMix_ChanLevel_1",
        "LoopbackMix_ChanPan_1",
        "LoopbackMix_ChanLevelLeft_2",
        "LoopbackMix_ChanLevelLeft_4",
        "LoopbackMix_OutputLevel",
        "LoopbackMix_InputMute_0",
        "LoopbackMix_InputMute_1",
        "LoopbackMix_InputMute_2",
        "LoopbackMix_InputMute_4",
    };
    EXPECT_EQ(ReportedNames(), expected);
    for (const Report& report : host.Reports())
        EXPECT_TRUE(report.fromDevice && report.text.empty());

    host.Clear();
    controller->ReadState(false);
    EXPECT_TRUE(host.Reports().empty());

    // A failed or short state request changes nothing, forced or not.
    ASSERT_EQ(qcsim_inject_failure(kVirtualQl2StateSerial, "AudioControlRequestGet", 0xB2, 0xEE000001, 1), QCSIM_OK);
    controller->ReadState(true);
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualQl2StateSerial, "AudioControlRequestGet", 0xB2, 40, 1), QCSIM_OK);
    controller->ReadState(true);
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(VirtualQl2, OneChangedBitOrWordReportsOnlyItsHandler)
{
    controller->ReadState(true);
    // A level word of a mono channel is one of a pair that changes a word at a time: one word
    // changed reports at the next read that finds it still so.
    const struct
    {
        uint32_t word;
        uint16_t mask;
        std::vector<std::string> reported;
        std::vector<std::string> confirmed;
    } cases[] = {
        {0, 0x0002, {"Input_INST_1"}, {}},
        {0, 0x0001, {"Input_INST_0"}, {}},
        {18, 0x0002, {"LoopbackMix_InputMute_1"}, {}},
        {18, 0x0008, {"LoopbackMix_InputMute_2"}, {}}, // the replica bit reports its pair
        {19, 0x0001, {"LoopBack"}, {}},
        {13, 0x0100, {}, {"LoopbackMix_ChanLevel_1", "LoopbackMix_ChanPan_1"}},
        {15, 0x0100, {"LoopbackMix_ChanLevelLeft_2"}, {}}, // the replica word of the pair
        {22, 0x0100, {"LoopbackMix_OutputLevel"}, {}},
        {1, 0x0001, {}, {}}, // not bound by the model
        {16, 0x0100, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " mask " << c.mask);
        EXPECT_EQ(NamesAfterWord(c.word, static_cast<uint16_t>(StateWord(c.word) ^ c.mask)), c.reported);
        host.Clear();
        controller->ReadState(false);
        EXPECT_EQ(ReportedNames(), c.confirmed);
    }

    // A switch reports the bit it reads.
    for (const uint16_t word : {0x0000, 0x0002, 0x0000})
    {
        host.Clear();
        ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 0, word), QCSIM_OK);
        controller->ReadState(true);
        ASSERT_EQ(host.ReportsOf(IdOf("Input_INST_1")).size(), 1u);
        EXPECT_EQ(host.ReportsOf(IdOf("Input_INST_1"))[0].value, word != 0 ? 1.0f : 0.0f);
    }
}

TEST_F(VirtualQl2, SettersWriteTheirFieldsAndTheNextPollFindsTheDeviceMatching)
{
    controller->ReadState(true);
    host.Clear();

    StateTest::SetScaled(registry, "LoopbackMix_ChanLevel_1", 0.0f);
    StateTest::SetNormalized(registry, "LoopbackMix_ChanPan_1", 0.5f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("LoopbackMix_ChanPan_1"), 0.5f, ""));
    StateTest::SetNormalized(registry, "LoopbackMix_InputMute_1", 1.0f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("LoopbackMix_InputMute_1"), 1.0f, ""));

    const auto writes = LoggedCalls("AudioControlRequestSet");
    ASSERT_EQ(writes.size(), 3u);
    const struct
    {
        uint16_t wValue;
        std::vector<uint8_t> data;
    } expected[] = {{0x0601, {0xFE, 0xFC}}, {0x0C01, {0xFE, 0xFC}}, {0x1201, {0x01, 0x00}}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].entry.request, 0x22);
        EXPECT_EQ(writes[i].entry.w_value, expected[i].wValue);
        EXPECT_EQ(writes[i].data, expected[i].data);
    }
    EXPECT_EQ(StateWord(7), 0xFCFE);
    EXPECT_EQ(StateWord(13), 0xFCFE);
    EXPECT_EQ(controller->CurrentState().words[7], 0xFCFE) << "stored before the device write";

    // The level words and the mute bit that landed match the current copy: nothing comes back.
    controller->ReadState(false);
    EXPECT_EQ(ReportedNames(), std::vector<std::string>{});

    // An id nobody binds is refused with a warning; a field-typing parameter is one of them.
    StateTest::LogLines log({"parameters"});
    const uint32_t typing = IdOf("LoopbackMix_ChanLevelRight_3");
    EXPECT_FALSE(controller->SetStateParam(typing, 0.5f, ""));
    EXPECT_EQ(log.Count("ParamId " + std::to_string(typing) + " is not recorded as a StateParam.", "parameters"), 1u);
}

TEST_F(VirtualQl2, MixerWritesReachTheDriverAsDspProperties)
{
    // A cell of the USB pair: full level, left source hard left, right source hard right.
    for (int mix = 0; mix < 3; ++mix)
    {
        const std::string cell = std::to_string(mix) + "_0";
        StateTest::SetScaled(registry, "SLS_USBInput_Level_" + cell, 0.0f);
        StateTest::SetNormalized(registry, "SLS_USBInput_Pan_" + cell + "_L", 0.0f);
        StateTest::SetNormalized(registry, "SLS_USBInput_Pan_" + cell + "_R", 1.0f);
        StateTest::SetNormalized(registry, "SLS_USBInput_Mute_" + cell, 0.0f);
    }
    StateTest::SetScaled(registry, "SLS_Output_Level_0", -6.0f);

    const uint32_t full = Fixed(1.0);
    const uint32_t floor = Fixed(std::pow(10.0, -6.4)); // the pan law's -128 dB
    struct Write
    {
        uint32_t property;
        std::vector<uint8_t> channels; // source kind and index, destination kind and index (crosspoints)
        uint32_t gain;
    };
    const struct
    {
        const char* what;
        const char* parameter;
        std::vector<Write> writes;
    } cases[] = {
        {"right pan of the USB pair in mix 1: two sources to one output pair",
         "SLS_USBInput_Pan_1_0_R",
         {{200, {0, 0, 1, 2}, full},
          {200, {0, 0, 1, 3}, floor},
          {200, {0, 1, 1, 2}, floor},
          {200, {0, 1, 1, 3}, full}}},
        {"the same cell in mix 0 feeds two output pairs",
         "SLS_USBInput_Level_0_0",
         {{200, {0, 0, 1, 0}, full},
          {200, {0, 0, 1, 1}, floor},
          {200, {0, 1, 1, 0}, floor},
          {200, {0, 1, 1, 1}, full},
          {200, {0, 0, 2, 2}, full},
          {200, {0, 0, 2, 3}, floor},
          {200, {0, 1, 2, 2}, floor},
          {200, {0, 1, 2, 3}, full}}},
        {"output level of mix 0: both channels of its two pairs",
         "SLS_Output_Level_0",
         {{201, {1, 0}, 0}, {201, {1, 1}, 0}, {201, {2, 2}, 0}, {201, {2, 3}, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qcsim_log_clear();
        ASSERT_TRUE(controller->SetStateParam(IdOf(c.parameter), 0.f, ""));
        const auto logged = LoggedCalls("SetDspProperty");
        ASSERT_EQ(logged.size(), c.writes.size());
        for (size_t i = 0; i < logged.size(); ++i)
        {
            SCOPED_TRACE(i);
            const std::vector<uint8_t>& data = logged[i].data;
            const Write& write = c.writes[i];
            ASSERT_EQ(data.size(), write.property == 200 ? 16u : 14u);
            EXPECT_EQ(logged[i].entry.status, 0u);
            EXPECT_EQ(Word32(data, 0), 77u);
            EXPECT_EQ(Word32(data, 4), write.property);
            const std::vector<uint8_t> channels(data.begin() + 8, data.begin() + 8 + write.channels.size());
            EXPECT_EQ(channels, write.channels);
            const uint32_t gain = Word32(data, 8 + write.channels.size());
            if (write.property == 200)
                EXPECT_EQ(gain, write.gain);
            else
                EXPECT_NEAR(static_cast<int32_t>(gain) / 16777216.0, 0.501187, 1e-6) << "-6 dB";
        }
    }

    // A muted cell sends exactly 0 to every output, whatever its level and pan.
    StateTest::SetNormalized(registry, "SLS_USBInput_Mute_2_0", 1.0f);
    qcsim_log_clear();
    ASSERT_TRUE(controller->SetStateParam(IdOf("SLS_USBInput_Mute_2_0"), 1.f, ""));
    const auto muted = LoggedCalls("SetDspProperty");
    ASSERT_EQ(muted.size(), 4u);
    for (const Logged& logged : muted)
        EXPECT_EQ(Word32(logged.data, 12), 0u);
    EXPECT_TRUE(LoggedCalls("AudioControlRequestSet").empty()) << "the mixer takes its ids first";
}

TEST_F(VirtualQl2, ParametersTheModelDoesNotKnowGoToTheCommonOnes)
{
    ASSERT_EQ(device->GetSampleRate(), 48000u);
    const auto& rate = registry.GetParamByName("Sample Rate");
    EXPECT_TRUE(controller->SetParam(rate.id, rate.ToNormalized(96000.0f), ""));
    EXPECT_EQ(device->GetSampleRate(), 96000u);
    const auto loading = host.ReportsOf(IdOf("BASE_Show_Loading_Screen"));
    ASSERT_EQ(loading.size(), 2u);
    EXPECT_EQ(loading[0].value, 1.0f);
    EXPECT_EQ(loading[1].value, 0.0f);
}

// Polling runs on its own thread while the sender thread writes: the level/pan setters store
// into the current copy while the poll replaces it. The poll reads the unit into a local
// record and swaps it in under the record lock, so the two never touch the copy at once
// (the thread sanitizer build checks this).
TEST_F(VirtualQl2, PollingBesideTheWritingThread)
{
    // As the application does once the device's parameters are loaded: the interface's poll
    // thread then reports the rate and the ASIO settings too.
    audio->AddListener(controller.get());
    StartPolling();

    std::atomic<bool> writing{true};
    std::thread sender([&] {
        const uint32_t level = IdOf("LoopbackMix_ChanLevel_0");
        const uint32_t pan = IdOf("LoopbackMix_ChanPan_0");
        const uint32_t mixer = IdOf("SLS_VirtualInput_Level_1_2");
        for (int i = 0; writing.load(); ++i)
        {
            registry.SetParamValue(pan, static_cast<float>(i % 11) / 10.0f, false);
            controller->SetStateParam(i % 2 == 0 ? level : pan, 0.f, "");
            controller->SetStateParam(mixer, 0.f, "");
        }
    });

    // Changes the unit makes itself come through the polling thread, over several polls.
    const uint32_t inst1 = IdOf("Input_INST_1");
    for (const uint16_t word : {0x0002, 0x0000, 0x0002})
    {
        ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 0, word), QCSIM_OK);
        const float expected = word != 0 ? 1.0f : 0.0f;
        EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == inst1 && r.value == expected; }, 5s));
        host.Clear();
    }

    const uint32_t meter = IdOf("SLS_Mixer_Vu_1_R");
    const uint32_t sampleRate = IdOf("Sample Rate");
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == meter; }, 5s)) << "mixer meters every 50 ms";
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == sampleRate; }, 5s));

    writing.store(false);
    sender.join();
    EXPECT_TRUE(controller->PausePolling());
}

TEST_F(VirtualQl2, ReadAllTakesEachSwitchFromItsOwnBit)
{
    ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 0, 0x0002), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 18, 0x003E), QCSIM_OK);
    controller->ReadAll();
    const struct
    {
        const char* name;
        float value;
    } cases[] = {
        {"Input_INST_0", 0.0f},
        {"Input_INST_1", 1.0f},
        {"LoopbackMix_InputMute_0", 0.0f},
        {"LoopbackMix_InputMute_1", 1.0f},
        {"LoopbackMix_InputMute_2", 1.0f},
        {"LoopbackMix_InputMute_4", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reports = host.ReportsOf(IdOf(c.name));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].value, c.value);
    }
    // The replica bits have no value of their own.
    EXPECT_TRUE(host.ReportsOf(IdOf("LoopbackMix_InputMute_3")).empty());
    EXPECT_TRUE(host.ReportsOf(IdOf("LoopbackMix_InputMute_5")).empty());
}

TEST_F(VirtualQl2, RegistryWritesReachTheStateWords)
{
    for (uint32_t word = 0; word < 23; ++word)
        ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, word, 0), QCSIM_OK);
    controller->ReadState(true);

    const struct
    {
        const char* name;
        bool scaled;
        float value;
        std::vector<std::pair<uint32_t, uint16_t>> words; // word, expected content
    } cases[] = {
        {"Input_INST_1", false, 1.0f, {{0, 0x0002}}},
        {"Input_48V", false, 1.0f, {{4, 0x0001}}},
        {"LoopBack", false, 1.0f, {{19, 0x0001}}},
        {"LoopbackMix_To_Speakers_Phones", false, 1.0f, {{21, 0x0001}}},
        {"LoopbackMix_InputMute_2", false, 1.0f, {{18, 0x000C}}}, // both channels of the pair
        {"LoopbackMix_InputMute_4", false, 1.0f, {{18, 0x003C}}},
        {"LoopbackMix_InputMute_2", false, 0.0f, {{18, 0x0030}}},
        // A pair is written at the centre pan law, 3 dB down, like a centred mono channel.
        {"LoopbackMix_ChanLevelLeft_2", true, -6.0f, {{8, 0xF6FE}, {15, 0xF6FE}, {9, 0}, {14, 0}}},
        {"LoopbackMix_OutputLevel", true, -6.0f, {{22, 0xFA00}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
        if (c.scaled)
            StateTest::SetScaled(registry, c.name, c.value);
        else
            StateTest::SetNormalized(registry, c.name, c.value);
        const uint32_t id = IdOf(c.name);
        ASSERT_TRUE(controller->SetStateParam(id, registry.GetParamById(id).value.GetNumber(), ""));
        for (const auto& [word, content] : c.words)
            EXPECT_EQ(StateWord(word), content) << "word " << word;
    }
}

TEST_F(VirtualQl2, MeterValuesAreTheUpperBitsAsAFractionOfFullScale)
{
    // The multiplier is 1/8388607 as a float, one step above 2^-23.
    const float step = Quillet2StateController::MeterValue(0x100);
    uint32_t bits = 0;
    std::memcpy(&bits, &step, sizeof bits);
    EXPECT_EQ(bits, 0x34000001u);
    const struct
    {
        uint32_t raw;
        float value;
    } cases[] = {
        {0x7FFFFF00u, 1.0f},
        {0x80000000u, -1.0000001f},
        {0x000000FFu, 0.0f},
        {0xFFFFFF00u, -1.1920930e-7f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Quillet2StateController::MeterValue(static_cast<int32_t>(c.raw)), c.value) << c.raw;

    const int32_t block[] = {0x40000000, 0x20000000, 0, 0};
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_EQ(qcsim_set_meter(kVirtualQl2StateSerial, i, block[i]), QCSIM_OK);
    controller->ReadMeters();
    const std::vector<std::string> meters = {"Input_VU_0", "Input_VU_1", "Loopback_VU_LEFT", "Loopback_VU_RIGHT"};
    const std::vector<std::string> names = ReportedNames();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), meters) << "in block order";
    const float expected[] = {0.50000006f, 0.25000003f, 0.0f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(meters[i]);
        EXPECT_FLOAT_EQ(host.Reports()[i].value, expected[i]);
        EXPECT_TRUE(host.Reports()[i].fromDevice && host.Reports()[i].text.empty());
    }
    EXPECT_GT(host.ReportsOf(IdOf("SLS_Mixer_Vu_1_R")).size(), 0u) << "the mixer meters follow";

    // A failed meter read sends no interface meter, but the mixer's still.
    host.Clear();
    ASSERT_EQ(qcsim_inject_failure(kVirtualQl2StateSerial, "AudioControlRequestGet", 0xC2, 0xEE000001, 1), QCSIM_OK);
    controller->ReadMeters();
    EXPECT_TRUE(host.ReportsOf(IdOf("Input_VU_0")).empty());
    EXPECT_GT(host.ReportsOf(IdOf("SLS_Mixer_Vu_1_R")).size(), 0u);
}

TEST_F(VirtualQl2, DeviceChangesReachTheHostWithinTheirPeriod)
{
    // The polling goes by a clock the test moves: "within the period" counts the scheduler's
    // periods (state every 250 ms, meters every 50 ms), which a loaded machine cannot stretch.
    const auto clock = std::make_shared<StateTest::ManualClock>();
    {
        const StateTest::DefaultSchedulerClockScope scope(clock);
        CloseController();
        MakeController();
    }
    StartPolling();
    ASSERT_TRUE(clock->RunUntilMs(clock->NowMs() + 1)) << "the first runs of every task";
    host.Clear();

    const uint32_t loopBack = IdOf("LoopBack");
    ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 19, StateWord(19) != 0 ? 0 : 1), QCSIM_OK);
    ASSERT_TRUE(clock->RunUntilMs(clock->NowMs() + 250));
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == loopBack; }, 5s)) << "within one state period";

    const uint32_t meter = IdOf("Input_VU_1");
    ASSERT_EQ(qcsim_set_meter(kVirtualQl2StateSerial, 1, 0x40000000), QCSIM_OK);
    ASSERT_TRUE(clock->RunUntilMs(clock->NowMs() + 50));
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == meter && r.value > 0.49f; }, 5s))
        << "within one meter period";
}

TEST_F(VirtualQl2, BootModeReadsNoMetersButStillPollsTheState)
{
    controller->PausePolling();
    controller->DetachFromInterface();
    controller.reset();
    ASSERT_EQ(qcsim_set_meter(kVirtualQl2StateSerial, 0, 0x40000000), QCSIM_OK);
    controller = std::make_unique<Quillet2StateController>(&host, device, &registry, true);
    StartPolling();

    const uint32_t loopBack = IdOf("LoopBack");
    ASSERT_EQ(qcsim_set_state_word(kVirtualQl2StateSerial, 19, StateWord(19) != 0 ? 0 : 1), QCSIM_OK);
    ASSERT_TRUE(host.WaitFor([&](const Report& r) { return r.id == loopBack; }, 5s));
    std::this_thread::sleep_for(300ms); // several meter periods
    for (const char* name : {"Input_VU_0", "Input_VU_1", "Loopback_VU_LEFT", "Loopback_VU_RIGHT", "SLS_Mixer_Vu_1_R"})
        EXPECT_TRUE(host.ReportsOf(IdOf(name)).empty()) << name;
}

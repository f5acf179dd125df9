// The four-input controller against a virtual QL4 behind the simulated driver: device-side
// changes reaching the application, registry writes reaching the unit, the meters and
// their routing.
#include "VirtualUnitTestSupport.h"
#include "Controller/State/Quillet4StateController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using StateTest::Report;
using Tarvel::BaltaroLib::QL4Device;
using Tarvel::Quillet::QL4::Quillet4StateController;

namespace
{

constexpr const char* kVirtualQl4StateSerial = "QL4X240117";
constexpr VirtualUnitTest::Unit kVirtualQl4StateUnit{"QL4", kVirtualQl4StateSerial, 0xAF70};

// The primary parameter of every handler, in registration order.
std::vector<std::string> HandlerNames()
{
    std::vector<std::string> names = {"Input_INST_0", "Input_INST_1",   "Input_INST_2",
                                      "Input_INST_3", "Input_3_4_Link", "Input_48V"};
    for (int n = 0; n < 8; ++n)
    {
        for (const char* prefix :
             {"MainMixChanMute_", "Cue1MixChanMute_", "Cue2MixChanMute_", "MainMixChanSolo_", "Cue1MixChanSolo_",
              "Cue2MixChanSolo_", "MainMixChanShow_", "Cue1MixChanShow_", "Cue2MixChanShow_"})
            names.push_back(prefix + std::to_string(n));
        if (n < 4)
        {
            for (const char* prefix : {"MainMixChanStereoShow_", "Cue1MixChanStereoShow_", "Cue2MixChanStereoShow_"})
                names.push_back(prefix + std::to_string(n));
        }
    }
    for (int n = 8; n < 10; ++n)
    {
        names.push_back("Cue2MixChanMute_" + std::to_string(n));
        names.push_back("Cue2MixChanSolo_" + std::to_string(n));
    }
    for (const char* name : {"DigitalTrim_0", "DigitalTrim_1", "MainMixBusLevel", "Cue1MixBusLevel", "Cue2MixBusLevel",
                             "AudioRoutingLoopbackOutput", "DirectOutputUsb12", "DirectOutputUsb34"})
        names.push_back(name);
    for (int n = 0; n < 10; ++n)
    {
        for (int m = 1; m <= 3; ++m)
        {
            if (n < 8 || m == 3)
                names.push_back("Mixer " + std::to_string(m) + " Channel " + std::to_string(n) + " Level");
        }
    }
    names.push_back("LedIntensity");
    return names;
}

} // namespace

class VirtualQl4 : public VirtualUnitTest::Fixture<QL4Device, Quillet4StateController>
{
protected:
    VirtualQl4()
        : Fixture(kVirtualQl4StateUnit)
    {
    }

    float Icon(float number) { return registry.GetParamByName("Input_ICON_0").ToNormalized(number); }
};

TEST_F(VirtualQl4, ReadAllReportsEveryHandlerOnce)
{
    controller->ReadAll();
    const std::vector<std::string> reported = ReportedNames();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), "IsInit");
    const std::vector<std::string> handlers = HandlerNames();
    ASSERT_EQ(handlers.size(), 129u);
    for (const std::string& name : handlers)
        EXPECT_EQ(std::count(reported.begin(), reported.end(), name), 1) << name;
    // Besides: the pan of each of the 4 sounding channels (a fresh unit's other 22 are silent
    // on both sides, which holds no pan) and the icons (instrument 1 and 2, phantom both).
    EXPECT_EQ(reported.size(), 1u + 129u + 4u + 4u);
    for (const Report& report : host.Reports())
        EXPECT_TRUE(report.fromDevice && report.text.empty());

    host.Clear();
    controller->ReadState(false);
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(VirtualQl4, DeviceChangesReportTheirHandlers)
{
    SetWord(0, 0);
    SetWord(3, 0);
    SetWord(76, 0);
    SetWord(78, 0);
    SetWord(88, 1);
    SetWord(89, 3);
    controller->ReadState(true);

    const struct
    {
        uint32_t word;
        uint16_t value;
        std::vector<std::string> names;
        std::vector<float> values;
    } cases[] = {
        {0, 0x0005, {"Input_INST_0", "Input_ICON_0", "Input_INST_2"}, {1.f, Icon(1), 1.f}},
        {0,
         0x0002,
         {"Input_INST_0", "Input_ICON_0", "Input_INST_1", "Input_ICON_1", "Input_INST_2"},
         {0.f, Icon(0), 1.f, Icon(1), 0.f}},
        // Phantom power on; input 2's instrument wins over it.
        {3, 0x0001, {"Input_48V", "Input_ICON_0", "Input_ICON_1"}, {1.f, Icon(2), Icon(1)}},
        {88, 0, {"DirectOutputUsb12"}, {1.f}},
        {88, 5, {"DirectOutputUsb12"}, {0.f}},
        {89, 2, {"DirectOutputUsb34"}, {1.f}},
        {89, 3, {"DirectOutputUsb34"}, {0.f}},
        {78, 0x0200, {"Cue2MixChanMute_9"}, {1.f}},
        {76, 0x0200, {}, {}}, // bit 9 of the main-mix mutes is bound to nothing
        {7, 0x0001, {}, {}},  // the button word is not bound
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " = " << c.value);
        EXPECT_EQ(NamesAfterWord(c.word, c.value), c.names);
        std::vector<float> values;
        for (const Report& report : host.Reports())
            values.push_back(report.value);
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(VirtualQl4, PollingCarriesDeviceChangesAndMeters)
{
    StartPolling();
    ExpectPolledSwitch(6, "Input_3_4_Link");
    ASSERT_EQ(qcsim_press_button(kVirtualQl4StateSerial), QCSIM_OK);

    ASSERT_EQ(qcsim_set_meter(kVirtualQl4StateSerial, 4, 1 << 30), QCSIM_OK);
    const uint32_t vu = IdOf("Input_VU_4");
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == vu && r.value == 0.50000006f; }, 1s));
    EXPECT_TRUE(controller->PausePolling());
}

// The poll thread's rate reads go on while the message thread binds and unbinds the views of
// the rate's record; the reads leave the view set to that thread (the thread sanitizer run
// sees a read of it as a race).
TEST_F(VirtualQl4, RateReadsLeaveTheRecordsViewsToTheMessageThread)
{
    const uint32_t rate = registry.GetSampleRateParam(0, QL4Device::kClockEntity).id;
    ASSERT_NE(rate, 0u);
    StartPolling();
    const auto clockReads = [] { return VirtualUnitTest::LoggedCalls("GetCurrentClockSource").size(); };
    const size_t before = clockReads();
    struct Quiet : Tarvel::Baltaro::IParameterObserver
    {
        void OnParameterChanged(uint32_t) override {}
    };
    static Quiet slots[4];
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (clockReads() < before + 10 && std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 200; ++i)
        {
            Tarvel::Baltaro::IParameterObserver* view = &slots[i % 4];
            registry.AttachView(rate, view);
            registry.DetachView(rate, view);
        }
    EXPECT_GE(clockReads(), before + 10) << "the rate task stopped";
    EXPECT_TRUE(registry.GetParamById(rate).views.empty());
    EXPECT_TRUE(controller->PausePolling());
}

TEST_F(VirtualQl4, RegistryWritesReachTheStateWords)
{
    controller->ReadState(true); // nothing is written before the unit's state is read
    const struct
    {
        const char* name;
        float normalised;
        uint32_t word;
        uint16_t expected;
    } cases[] = {
        {"DirectOutputUsb12", 1.f, 88, 0}, {"DirectOutputUsb12", 0.f, 88, 1}, {"DirectOutputUsb34", 1.f, 89, 2},
        {"DirectOutputUsb34", 0.f, 89, 3}, {"Input_3_4_Link", 1.f, 6, 1},     {"Cue2MixChanMute_9", 1.f, 78, 0x0200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.normalised);
        SetWord(c.word, 0x5555);
        StateTest::SetNormalized(registry, c.name, c.normalised);
        ASSERT_TRUE(controller->SetStateParam(IdOf(c.name), c.normalised, ""));
        if (c.word == 78)
            EXPECT_EQ(StateWord(c.word) & 0x0200, c.expected);
        else
            EXPECT_EQ(StateWord(c.word), c.expected);
    }

    // Selectors write the scaled value; levels write 8.8 dB with the bus's silence word.
    StateTest::SetScaled(registry, "AudioRoutingLoopbackOutput", 5.f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("AudioRoutingLoopbackOutput"), 0.f, ""));
    EXPECT_EQ(StateWord(90), 5);
    StateTest::SetScaled(registry, "MainMixBusLevel", -6.f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("MainMixBusLevel"), 0.f, ""));
    EXPECT_EQ(StateWord(69), static_cast<uint16_t>(-6 * 256));

    // INST is the instrument handler's: the phantom-power handler only reads it for the
    // icons, so the 48V word (0 on the unit, 1 in the registry) is not written again.
    SetWord(0, 0);
    SetWord(3, 0);
    StateTest::SetNormalized(registry, "Input_INST_0", 1.f);
    StateTest::SetNormalized(registry, "Input_48V", 1.f);
    host.Clear();
    ASSERT_TRUE(controller->SetStateParam(IdOf("Input_INST_0"), 0.f, ""));
    EXPECT_EQ(StateWord(0) & 1, 1);
    EXPECT_EQ(StateWord(3), 0) << "the unchanged 48V word was written";
    EXPECT_EQ(ReportedNames(), std::vector<std::string>{"Input_ICON_0"});
    EXPECT_EQ(ValuesOf("Input_ICON_0"), std::vector<float>{Icon(1)});
}

TEST_F(VirtualQl4, MeterConversionAndOutputRouting)
{
    const struct
    {
        int32_t raw;
        float value;
    } conversions[] = {{2147483647, 1.0f}, {1 << 30, 0.50000006f}, {0, 0.f}, {255, 0.f}, {INT32_MIN, -1.0000001f}};
    for (const auto& c : conversions)
        EXPECT_EQ(Quillet4StateController::MeterValue(c.raw), c.value) << c.raw;

    Quillet4StateController::MeterBlock block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int32_t>((i + 1) << 24);
    auto meter = [&](size_t i) { return Quillet4StateController::MeterValue(block[i]); };

    const struct
    {
        float usb12;
        float usb34;
        float loopback;
        std::vector<float> out1, out2, out3;
    } cases[] = {
        // The loopback's sources in the order of its items: USB 1-2, the main mix, USB 3-4,
        // the cue 1 mix, USB 5-6, the cue 2 mix, OUT 1-2 and OUT 3-4 as they are routed.
        {0, 0, 0, {meter(10), meter(11)}, {meter(12), meter(13)}, {meter(4), meter(5)}},
        {0, 0, 1, {meter(10), meter(11)}, {meter(12), meter(13)}, {meter(10), meter(11)}},
        {0, 0, 2, {meter(10), meter(11)}, {meter(12), meter(13)}, {meter(6), meter(7)}},
        {0, 0, 3, {meter(10), meter(11)}, {meter(12), meter(13)}, {meter(12), meter(13)}},
        {0, 0, 4, {meter(10), meter(11)}, {meter(12), meter(13)}, {meter(8), meter(9)}},
        {1, 1, 5, {meter(4), meter(5)}, {meter(6), meter(7)}, {meter(14), meter(15)}},
        {1, 0, 6, {meter(4), meter(5)}, {meter(12), meter(13)}, {meter(4), meter(5)}},
        {0, 1, 7, {meter(10), meter(11)}, {meter(6), meter(7)}, {meter(6), meter(7)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.usb12 << " " << c.usb34 << " " << c.loopback);
        StateTest::SetScaled(registry, "DirectOutputUsb12", c.usb12);
        StateTest::SetScaled(registry, "DirectOutputUsb34", c.usb34);
        StateTest::SetScaled(registry, "AudioRoutingLoopbackOutput", c.loopback);
        host.Clear();
        controller->ProcessMeters(block);
        EXPECT_EQ(ValuesOf("Input_VU_4"), std::vector<float>{meter(4)});
        EXPECT_EQ(ValuesOf("Mixer_VU_3_RIGHT"), std::vector<float>{meter(15)});
        auto pair = [&](const char* prefix) {
            std::vector<float> values = ValuesOf(std::string(prefix) + "_LEFT");
            for (float v : ValuesOf(std::string(prefix) + "_RIGHT"))
                values.push_back(v);
            return values;
        };
        EXPECT_EQ(pair("Output_VU_1"), c.out1);
        EXPECT_EQ(pair("Output_VU_2"), c.out2);
        EXPECT_EQ(pair("Output_VU_3"), c.out3);
        EXPECT_EQ(host.Reports().size(), 16u + 4u + c.out3.size());
    }
}

// A console write that landed is what the next poll compares against: the unit turned back
// to the value the poll before saw is still noticed.
TEST_F(VirtualQl4, AUnitTurnedBackAfterAConsoleWriteIsNoticed)
{
    const struct
    {
        const char* name;
        uint32_t word;
        uint16_t unitValue;
        float written; // scaled
    } cases[] = {
        {"AudioRoutingLoopbackOutput", 90, 1, 3.f}, // a selector
        {"Input_3_4_Link", 6, 0, 1.f},              // a switch
        {"DirectOutputUsb12", 88, 1, 1.f},          // an output routing switch
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetWord(c.word, c.unitValue);
        controller->ReadState(false);
        StateTest::SetScaled(registry, c.name, c.written);
        ASSERT_TRUE(controller->SetStateParam(IdOf(c.name), 0.f, ""));
        ASSERT_NE(StateWord(c.word), c.unitValue);
        // Within the same state period, the unit goes back to what the last poll saw.
        SetWord(c.word, c.unitValue);
        host.Clear();
        controller->ReadState(false);
        EXPECT_EQ(ReportedNames(), std::vector<std::string>{c.name});
    }
}

// A silent unit is reported silent once: further silent polls post nothing. Any signal is
// reported, and so is the silence that follows it.
TEST_F(VirtualQl4, SilenceIsReportedOnceAndSignalEveryPoll)
{
    for (uint32_t i = 0; i < Quillet4StateController::kMeterCount; ++i)
        ASSERT_EQ(qcsim_set_meter(kVirtualQl4StateSerial, i, 0), QCSIM_OK);
    const auto polls = [&](int count) {
        host.Clear();
        for (int i = 0; i < count; ++i)
            controller->ReadMeters();
        return ValuesOf("Input_VU_4");
    };
    EXPECT_EQ(polls(3), std::vector<float>{0.0f}) << "the first silent poll";
    EXPECT_TRUE(polls(2).empty());
    ASSERT_EQ(qcsim_set_meter(kVirtualQl4StateSerial, 4, 1 << 30), QCSIM_OK);
    EXPECT_EQ(polls(2), std::vector<float>(2, 0.50000006f)) << "a steady signal is sent every poll";
    ASSERT_EQ(qcsim_set_meter(kVirtualQl4StateSerial, 4, 0), QCSIM_OK);
    EXPECT_EQ(polls(2), std::vector<float>{0.0f});
    ASSERT_EQ(qcsim_set_meter(kVirtualQl4StateSerial, 9, 5), QCSIM_OK);
    EXPECT_EQ(polls(1), std::vector<float>{0.0f}) << "another meter's signal sends the whole block";
}

// A level/pan write that fails while a state read overlaps it: the next poll reports the
// unit's real words instead of leaving the console's value shown.
TEST_F(VirtualQl4, AFailedLevelWriteIsCorrectedByTheNextPoll)
{
    const std::string level = "Mixer 1 Channel 0 Level";
    controller->ReadState(true);
    const auto before = controller->CurrentState();
    // The write waits, then fails: long enough for a read to overlap it.
    const qcsim_fault fault{kVirtualQl4StateSerial, "AudioControlRequestSet", -1, 0xEE000001, -1, 1000, 1};
    ASSERT_EQ(qcsim_add_fault(&fault), QCSIM_OK);
    StateTest::SetScaled(registry, level, -12.f);
    std::thread writer([&] { controller->SetStateParam(IdOf(level), 0.f, ""); });
    // The setter has stored the new words into the current copy and is writing.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    const auto stored = [&] {
        const auto now = controller->CurrentState();
        return std::memcmp(&before, &now, sizeof(before)) != 0;
    };
    while (!stored() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // ... and holds the pair's lock while it writes: only then does the read overlap the write
    // (one that came between the store and the write would see the unit's words at once).
    const auto writing = [&] {
        if (!controller->MixerLock().try_lock())
            return true;
        controller->MixerLock().unlock();
        return false;
    };
    while (stored() && !writing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const bool overlapped = stored() && writing();
    host.Clear();
    // A read meanwhile waits for the pair's writes to end, then finds the unit's old words.
    controller->ReadState(false);
    writer.join();
    ASSERT_TRUE(overlapped);
    const std::vector<float> reported = ValuesOf(level);
    ASSERT_EQ(reported.size(), 1u) << "the failed write was not corrected";
    EXPECT_NE(registry.GetParamByName(level).ToScaled(reported[0]), -12.f);

    host.Clear();
    controller->ReadState(false);
    EXPECT_TRUE(ValuesOf(level).empty());
}

// The meters fall to silence in steps when the controller goes, rather than freeze at the
// last reading (the test main runs the steps at a tenth of their length). The polling thread
// sends them, so the destroying thread (the message thread in the program) is free meanwhile.
TEST_F(VirtualQl4, GoingAwayFadesTheMetersToSilence)
{
    host.Clear();
    const auto begin = std::chrono::steady_clock::now();
    CloseController();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(ValuesOf("Input_VU_0"), std::vector<float>(Quillet4StateController::kFadeSteps, 0.0f));
    EXPECT_GE(took, Quillet4StateController::kFadeSteps * std::chrono::milliseconds(1));
    const uint32_t meter = registry.GetParamByName("Input_VU_0").id;
    for (const Report& report : host.ReportsOf(meter))
        EXPECT_NE(report.thread, std::this_thread::get_id()) << "the fade ran on the destroying thread";
}

// A controller whose views are being replaced (a switch to another unit, a successor on the
// same unit) reports nothing more, not even the fade: it would land in the next unit's
// registry, and the destroying message thread would wait for all of it.
TEST_F(VirtualQl4, AControllerWhoseViewsAreReplacedSendsNoFade)
{
    host.Clear();
    controller->DropReports();
    controller->ReadState(true);
    CloseController();
    EXPECT_TRUE(ValuesOf("Input_VU_0").empty());
    EXPECT_TRUE(ValuesOf("MainMixChanLevelLeft_0").empty()) << "a read after the drop was reported";
}

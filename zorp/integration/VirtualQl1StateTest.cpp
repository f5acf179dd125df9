// The one-input controller against a virtual QL1 behind the simulated driver: device-side
// changes reaching the application, registry writes reaching the unit, and the meters.
#include "VirtualUnitTestSupport.h"
#include "Controller/State/QL1StateController.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using StateTest::Report;
using Tarvel::BaltaroLib::QL1Device;
using Tarvel::Quillet::QL1::Quillet1StateController;

namespace
{

// The meter calls name the unit by this serial, so it has to be the same string the unit below is
// created with.
constexpr const char* kVirtualQl1StateSerial = "QL1X240001";
constexpr VirtualUnitTest::Unit kVirtualQl1StateUnit{"QL1", kVirtualQl1StateSerial, 0xAF80};

// The primary parameter of every handler, in table order.
const std::vector<std::string> kHandlerNames = {
    "Input_INST",
    "LoopBack",
    "Input_48V",
    "Output_DirectMono",
    "LoopbackMix_To_USBIn1_2",
    "LoopbackMix_To_Speakers_Phones",
    "LoopbackMix_ChanLevel_0",
    "LoopbackMix_ChanLevelLeft_2",
    "LoopbackMix_ChanLevelLeft_4",
    "LoopbackMix_OutputLevel",
    "LoopbackMix_InputMute_0",
    "LoopbackMix_InputMute_2",
    "LoopbackMix_InputMute_4",
};

} // namespace

// Binds the shared fixture to this model's device and controller types. The tests work through the
// controller, registry, device and host it provides.
class VirtualQl1 : public VirtualUnitTest::Fixture<QL1Device, Quillet1StateController>
{
protected:
    VirtualQl1()
        : Fixture(kVirtualQl1StateUnit)
    {
    }
};

TEST_F(VirtualQl1, ReadAllReportsEveryHandlerOnce)
{
    // 0x003C sets bits 2 to 5: both stereo pairs muted, channel 0 open. That gives the 0, 1, 1
    // expected of the three mute handlers below.
    SetWord(18, 0x003C);
    controller->ReadAll();
    const std::vector<std::string> reported = ReportedNames();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), "IsInit");
    for (const std::string& name : kHandlerNames)
        EXPECT_EQ(std::count(reported.begin(), reported.end(), name), 1) << name;
    // Besides: the pan of channel 0.
    EXPECT_EQ(reported.size(), 1u + kHandlerNames.size() + 1u);
    // Bits 3 and 5 are the second halves of the pairs owned by channels 2 and 4, so they are set
    // here but must not be reported under names of their own.
    for (const char* replica : {"LoopbackMix_InputMute_3", "LoopbackMix_InputMute_5"})
        EXPECT_TRUE(ValuesOf(replica).empty()) << replica;
    EXPECT_EQ(ValuesOf("LoopbackMix_InputMute_0"), std::vector<float>{0.f});
    EXPECT_EQ(ValuesOf("LoopbackMix_InputMute_2"), std::vector<float>{1.f});
    EXPECT_EQ(ValuesOf("LoopbackMix_InputMute_4"), std::vector<float>{1.f});

    host.Clear();
    // An unforced read reports only differences from the state already held, and no word has moved
    // since ReadAll.
    controller->ReadState(false);
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(VirtualQl1, DeviceChangesReportTheirHandlers)
{
    // Sets the baseline that the first case is compared with. Each later case is compared with the
    // state the one before it left.
    controller->ReadState(true);
    const struct
    {
        uint32_t word;
        uint16_t value;
        std::vector<std::string> names;
    } cases[] = {
        {0, 1, {"Input_INST"}},
        {19, 1, {"LoopBack"}},
        {18, 0x0002, {}}, // bit 1: channel 1 is not used by this model
        {1, 7, {}},
        {7, 0x0100, {}},
        {13, 0x0100, {}},
        // A replica alone makes its owner resend the unchanged default field.
        {15, 0x0100, {"LoopbackMix_ChanLevelLeft_2"}},
        {18, 0x0008, {"LoopbackMix_InputMute_2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " = " << c.value);
        // The whole list is compared, so an extra report fails a case just as a lost one does. In
        // the last case word 18 goes from 0x0002 to 0x0008: bits 1 and 3 both change, but only bit
        // 3 has an owner, channel 2.
        EXPECT_EQ(NamesAfterWord(c.word, c.value), c.names);
    }
}

TEST_F(VirtualQl1, PollingCarriesDeviceChangesAndMeters)
{
    StartPolling();
    ExpectPolledSwitch(4, "Input_48V");

    // Index 3 is the right loopback meter. 0x7FFFFF00 converts to exactly 1.0, which lets the wait
    // below compare floats for equality.
    ASSERT_EQ(qcsim_set_meter(kVirtualQl1StateSerial, 3, static_cast<int32_t>(0x7FFFFF00)), QCSIM_OK);
    const uint32_t right = IdOf("Loopback_VU_RIGHT");
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == right && r.value == 1.0f; }, 1s));
    EXPECT_TRUE(controller->PausePolling());
}

TEST_F(VirtualQl1, BootModeControllerReadsNoMeters)
{
    // The old controller must be gone before its successor is built on the same device. Assigning
    // over it would construct the new one first.
    controller.reset();
    controller = std::make_unique<Quillet1StateController>(&host, device, &registry, true);
    StartPolling();
    ASSERT_EQ(qcsim_set_meter(kVirtualQl1StateSerial, 0, 1 << 30), QCSIM_OK);
    SetWord(0, 1);
    const uint32_t inst = IdOf("Input_INST");
    // Seeing the switch arrive proves that state polling runs, so the missing meter reports below
    // cannot be put down to a stalled poll.
    EXPECT_TRUE(host.WaitFor([&](const Report& r) { return r.id == inst && r.value == 1.f; }, 1s));
    // An absence can only be checked after leaving time for a meter reading to turn up.
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(ValuesOf("Input_VU_0").empty());
    EXPECT_TRUE(ValuesOf("Loopback_VU_LEFT").empty());
}

TEST_F(VirtualQl1, RegistryWritesReachTheStateWords)
{
    controller->ReadState(true); // nothing is written before the unit's state is read
    const struct
    {
        const char* name;
        float normalised;
        uint32_t word;
        // The mutes share word 18, so only the bits under test are compared; 0x003F covers the six
        // mute bits.
        uint16_t mask;
        uint16_t expected;
    } cases[] = {
        {"Input_INST", 1.f, 0, 0x0001, 1},
        {"LoopBack", 1.f, 19, 0x0001, 1},
        {"LoopbackMix_To_Speakers_Phones", 0.f, 21, 0x0001, 0},
        {"LoopbackMix_InputMute_0", 1.f, 18, 0x003F, 0x0001},
        {"LoopbackMix_InputMute_2", 1.f, 18, 0x003F, 0x000D},
        {"LoopbackMix_InputMute_4", 1.f, 18, 0x003F, 0x003D},
        {"LoopbackMix_InputMute_2", 0.f, 18, 0x003F, 0x0031},
    };
    // Cleared once, not per case, because the mute cases build on each other: 0x0001, then 0x000D
    // with bits 2 and 3, 0x003D with bits 4 and 5, and 0x0031 once the first pair is opened again.
    SetWord(18, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.normalised);
        // Starts the word at the opposite of the expected value, so a write that never arrives
        // fails the case.
        if (c.word != 18)
            SetWord(c.word, c.expected != 0 ? 0 : 1);
        StateTest::SetNormalized(registry, c.name, c.normalised);
        ASSERT_TRUE(controller->SetStateParam(IdOf(c.name), c.normalised, ""));
        EXPECT_EQ(StateWord(c.word) & c.mask, c.expected);
    }

    // The stereo pair writes one level word to both of its places.
    SetWord(10, 0);
    SetWord(17, 0);
    // The level has to be in the registry before the call: the 0.f passed to the setter does not
    // carry the -6 dB.
    StateTest::SetScaled(registry, "LoopbackMix_ChanLevelLeft_4", -6.f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("LoopbackMix_ChanLevelLeft_4"), 0.f, ""));
    // Levels below 0 dB are negative words. Without the signed cast the unsigned word could never
    // compare below zero.
    EXPECT_LT(static_cast<int16_t>(StateWord(10)), 0);
    EXPECT_EQ(StateWord(17), StateWord(10));
    SetWord(22, 0);
    StateTest::SetScaled(registry, "LoopbackMix_OutputLevel", -12.f);
    ASSERT_TRUE(controller->SetStateParam(IdOf("LoopbackMix_OutputLevel"), 0.f, ""));
    EXPECT_LT(static_cast<int16_t>(StateWord(22)), 0);

    // A parameter that only types a field is never written to the unit.
    SetWord(18, 0);
    EXPECT_FALSE(controller->SetStateParam(IdOf("LoopbackMix_InputMute_3"), 1.f, ""));
    EXPECT_EQ(StateWord(18), 0);
}

TEST_F(VirtualQl1, MeterConversion)
{
    const struct
    {
        // Kept unsigned because 0x80000000 does not fit an int32_t, and a braced initialiser
        // rejects the narrowing. The cast is made at the call.
        uint32_t raw;
        float value;
    } conversions[] = {
        {0x7FFFFF00u, 1.0f}, {0x80000000u, -1.0000001f}, {0x000000FFu, 0.f}, {0xFFFFFF00u, -1.1920930e-7f}};
    // The low eight bits do not count: 0x000000FF gives 0, and 0xFFFFFF00 is -1 in the upper 24
    // bits, one step below zero. Comparison is exact, so a scale factor off by a single float step
    // is caught.
    for (const auto& c : conversions)
        EXPECT_EQ(Quillet1StateController::MeterValue(static_cast<int32_t>(c.raw)), c.value) << c.raw;

    // Index 1 has no meter on this model. It holds full scale here, so a mix-up of positions would
    // show as a 1.0 among the values below.
    const Quillet1StateController::MeterBlock block = {1 << 30, 0x7FFFFF00, static_cast<int32_t>(0x80000000u),
                                                       0x000000FF};
    host.Clear();
    controller->SendMeters(block);
    EXPECT_EQ(ReportedNames(), (std::vector<std::string>{"Input_VU_0", "Loopback_VU_LEFT", "Loopback_VU_RIGHT"}));
    EXPECT_EQ(ValuesOf("Input_VU_0"), std::vector<float>{0.50000006f});
    EXPECT_EQ(ValuesOf("Loopback_VU_LEFT"), std::vector<float>{-1.0000001f});
    EXPECT_EQ(ValuesOf("Loopback_VU_RIGHT"), std::vector<float>{0.f});
    for (const Report& report : host.Reports())
        EXPECT_TRUE(report.fromDevice && report.text.empty());
}

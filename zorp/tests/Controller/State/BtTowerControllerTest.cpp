// The rack model's controller without a unit: its value conversions, the values it derives
// from block fields, the frame of its handler kinds (hold marks), and its bindings over the
// shipped parameter map.
#include "Controller/State/BtTower/BaltaroTowerStateController.h"
#include "Controller/State/BtTower/BtTowerValueAccess.h"
#include "StateTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
namespace VA = Tarvel::Baltaro::BtTower::ValueAccess;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::Baltaro::StateUpdateEntry;
using Tarvel::Baltaro::USBParameter;
using Tarvel::Baltaro::BtTower::BaltaroTowerStateController;

USBParameter Ranged(float low, float high)
{
    USBParameter record;
    record.internal = true;
    record.mapping.min = low;
    record.mapping.max = high;
    return record;
}

TEST(BtTowerValueAccess, WordsToRegistryValues)
{
    EXPECT_EQ(VA::FlagToValue(2), 1.0f);
    EXPECT_EQ(VA::FlagToValue(0), 0.0f);
    EXPECT_EQ(VA::InvertedFlagToValue(2), 0.0f);
    EXPECT_EQ(VA::InvertedFlagToValue(0), 1.0f);
    EXPECT_EQ(VA::RawToValue(0xFFFF), 65535.0f);

    const USBParameter mix = Ranged(-60.f, 6.f);
    EXPECT_NEAR(VA::LevelToNormalized(mix, -3072), 48.0f / 66.0f, 1e-5f); // -12 dB
    EXPECT_EQ(VA::LevelToNormalized(mix, -32768), 0.0f);                  // clamped to the range
    EXPECT_EQ(VA::LevelToNormalized(mix, 32767), 1.0f);
    // A record whose range is empty has no position: 0, not NaN.
    EXPECT_EQ(VA::NormalizeInRange(3.f, 5.f, 5.f), 0.0f);
    EXPECT_EQ(VA::LevelToNormalized(Ranged(0.f, 0.f), 0), 0.0f);
}

TEST(BtTowerValueAccess, RegistryValuesToWords)
{
    EXPECT_EQ(VA::InvertedFlagWord(0.0f), 1);
    EXPECT_EQ(VA::InvertedFlagWord(1.0f), 0);
    EXPECT_EQ(VA::InvertedFlagWord(0.7f), 1); // truncated first
    EXPECT_EQ(VA::TruncatedWord(std::nanf("")), 0);

    // Halves round away from zero; a negative result travels as its 16-bit pattern.
    EXPECT_EQ(VA::MappedWord(Ranged(0.f, 83.f), 0.5f), 42);
    EXPECT_EQ(VA::MappedWord(Ranged(-83.f, 0.f), 0.5f), static_cast<uint16_t>(-42));

    // -6 dB goes through 10^(dB/20) and back in single precision before the truncation.
    const float back = 20.0f * log10f(powf(10.0f, 0.05f * -6.0f));
    const auto expected = static_cast<uint16_t>(static_cast<int16_t>(std::trunc(static_cast<double>(back) * 256.0)));
    EXPECT_EQ(VA::LevelWord(Ranged(-6.f, 0.f), 0.0f, false), expected);
    // Below -128 dB (but inside the range) the word is clamped.
    EXPECT_EQ(VA::LevelWord(Ranged(-200.f, 0.f), 0.3f, false), 0x8000);
    // Silence: 0 for the standard levels, -32768 for the floor variant.
    EXPECT_EQ(VA::DbToLevelWord(-INFINITY, false), 0);
    EXPECT_EQ(VA::DbToLevelWord(-INFINITY, true), 0x8000);
    EXPECT_EQ(VA::DbToLevelWord(-12.f, false), static_cast<uint16_t>(-3072));
}

TEST(BtTowerValueAccess, TextsAreCutToTheirFieldWithRoomForTheZeroByte)
{
    const struct
    {
        std::string text;
        int32_t size;
        std::string expected;
    } cases[] = {
        {"Vocals", 12, "Vocals"},
        {"Overhead Left", 12, "Overhead Le"},                                         // 11 bytes and the zero byte
        {"Kick\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 12, "Kick\xC3\xA9\xC3\xA9\xC3\xA9"}, // no half character
        {"A\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 12, "A\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"BtTower Studio A", 14, "BtTower Studi"},
        {"BTSSX0001-ABCDEFGH", 16, "BTSSX0001-ABCDE"},
        {"", 12, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VA::TextForField(c.text, c.size), c.expected) << c.text;
}

// The controller without a device, on the shipped map; its callbacks run when a test feeds
// a block entries, and report to the recording host.
class BtTowerController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fader timer needs a message manager when it first starts: JUCE starts its timer
        // thread through an async message, which is lost (and the thread never started, for the
        // rest of the process) when there is none.
        juce::MessageManager::getInstance();
        StateTest::LoadRegistry(registry, "BtTower");
        controller =
            std::make_unique<BaltaroTowerStateController>(&host, BaltaroTowerStateController::DeviceRef{}, &registry);
    }

    uint32_t Id(const std::string& name) { return registry.GetParamByName(name).id; }
    USBParameter& Record(const std::string& name) { return registry.GetParamByName(name); }
    void SetScaled(const std::string& name, float scaled) { StateTest::SetScaled(registry, name, scaled); }
    void SetValue(const std::string& name, float value) { StateTest::SetNormalized(registry, name, value); }

    // The values posted for the parameter, oldest first.
    std::vector<float> Posted(const std::string& name)
    {
        std::vector<float> out;
        for (const StateTest::Report& report : host.ReportsOf(Id(name)))
            out.push_back(report.value);
        return out;
    }

    ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<BaltaroTowerStateController> controller;
};

TEST_F(BtTowerController, BindsTheWholeTableOfTheShippedMap)
{
    EXPECT_EQ(controller->Volatiles().Handlers().size(), 148u);
    EXPECT_EQ(controller->Settings().Handlers().size(), 1851u);
    EXPECT_EQ(controller->Names().Handlers().size(), 76u);
    EXPECT_EQ(controller->Globals().Handlers().size(), 92u);

    size_t matrixCells = 0;
    std::set<int32_t> linkBack3;
    for (const auto& handler : controller->Settings().Handlers())
    {
        for (const auto& [role, record] : handler.params)
        {
            if (role != "default" && record->name.rfind("Matrix_", 0) == 0)
                ++matrixCells;
        }
        if (handler.params.at("default")->name == "InputLinkBack_3")
            linkBack3.insert(handler.fields.at("default").sub);
    }
    EXPECT_EQ(matrixCells, 4320u);
    EXPECT_EQ(linkBack3, (std::set<int32_t>{6, 7}));

    // Preset slots follow from id distances.
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(Id("Save" + std::to_string(n)), Id("Save1") + static_cast<uint32_t>(n - 1));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Id("Load" + std::to_string(n)), Id("Load0") + static_cast<uint32_t>(n));

    // The text fields are typed with the sizes of the unit's fields.
    EXPECT_EQ(Record("AnalogInName3").dataSize, 12);
    EXPECT_EQ(Record("DeviceName").dataSize, 14);
    EXPECT_EQ(Record("SerialNumber").dataSize, 16);
    // The immersive lists follow the code lists item for item.
    EXPECT_EQ(Record("ImDst4").items.size(), controller->DestinationCodes().size());
    EXPECT_EQ(Record("ImSrc4").items.size(), controller->SourceCodes().size());
    EXPECT_EQ(Record("ImSrc4").items[1], "USB1");
    EXPECT_EQ(Record("ImDst4").items[10], "ADAT1");
}

TEST_F(BtTowerController, MapLackingANameBuildsNoController)
{
    // The shipped map without one parameter.
    const std::string source = StateTest::SourceDir() + "/resources/devices/BtTower/param.xml";
    std::ifstream in(source);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string cut = std::regex_replace(
        whole.str(), std::regex(R"(\s*<param name="MidiSource_4"[^>]*>(\s*<item[^>]*/>)*\s*</param>)"), "");
    ASSERT_NE(cut, whole.str());
    ControllerTest::TempFolder folder;
    const std::string path = folder.Write("param.xml", cut);
    ParameterSet lacking;
    ASSERT_TRUE(lacking.LoadBaseParamFile(StateTest::SourceDir() + "/resources/param_base.xml"));
    ASSERT_TRUE(lacking.LoadDeviceParamFile(path));
    try
    {
        BaltaroTowerStateController missing(&host, {}, &lacking);
        FAIL() << "built without MidiSource_4";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(std::string(error.what()), "no parameter with name MidiSource_4");
    }
}

TEST_F(BtTowerController, ConversionsPostOnlyChangesExceptScaledWords)
{
    auto& settings = controller->Settings();
    // A word flag of 2 is on.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iINPUTLINKFRONTLINE, 0, 2});
    EXPECT_EQ(Posted("InputLinkFrontLine"), std::vector<float>{1.0f});
    // Consumer mode is the inverted bit.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iCONSUMERMODEBACKLINE, 4, 0});
    SetValue("ConsumerModeBackLine_5", 1.0f);
    settings.ApplyUpdate(StateUpdateEntry{Fw::iCONSUMERMODEBACKLINE, 5, 1});
    EXPECT_EQ(Posted("ConsumerModeBackLine_4"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("ConsumerModeBackLine_5"), std::vector<float>{0.0f});

    // The registry already holds these values: nothing is posted, but for the scaled word.
    SetValue("MainMixMuteChannel_2", 1.0f);
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMAINMIXMUTECHANNEL, 2, 1});
    SetValue("MainMixLevelChannel_2", VA::LevelToNormalized(Record("MainMixLevelChannel_2"), -3072));
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMAINMIXLEVELCHANNEL, 2, static_cast<uint16_t>(-3072)});
    SetScaled("ClockSrcSelected", 1.0f);
    settings.ApplyUpdate(StateUpdateEntry{Fw::iCLOCKSRCSELECTED, 0, 1});
    EXPECT_TRUE(Posted("MainMixMuteChannel_2").empty());
    EXPECT_TRUE(Posted("MainMixLevelChannel_2").empty());
    EXPECT_EQ(Posted("ClockSrcSelected"), std::vector<float>{Record("ClockSrcSelected").ToNormalized(1.0f)});

    // A level word: -12 dB in -60..6.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMAINMIXLEVELCHANNEL, 5, static_cast<uint16_t>(-3072)});
    ASSERT_EQ(Posted("MainMixLevelChannel_5").size(), 1u);
    EXPECT_NEAR(Posted("MainMixLevelChannel_5")[0], 0.727f, 0.001f);
}

TEST_F(BtTowerController, HeldParameterIsNotPostedUntilItsMarkEnds)
{
    controller->SetHoldTimeMs(0);
    const uint32_t id = Id("MainMixLevelChannel_3");
    controller->MarkHeld(id);
    EXPECT_TRUE(controller->IsHeld(id));
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iMAINMIXLEVELCHANNEL, 3, 256});
    EXPECT_TRUE(Posted("MainMixLevelChannel_3").empty());

    controller->FaderTimer().timerCallback(static_cast<int>(id));
    EXPECT_FALSE(controller->IsHeld(id));
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iMAINMIXLEVELCHANNEL, 3, 512});
    EXPECT_EQ(Posted("MainMixLevelChannel_3").size(), 1u);
}

TEST_F(BtTowerController, AWriteDuringTheTimersCallbackKeepsItsHold)
{
    const uint32_t id = Id("OutputGain_2");
    controller->SetHoldTimeMs(0);
    controller->MarkHeld(id);
    controller->SetHoldTimeMs(60000);
    controller->MarkHeld(id); // a second write before the first timer's callback runs
    controller->FaderTimer().timerCallback(static_cast<int>(id));
    EXPECT_TRUE(controller->IsHeld(id));
}

TEST_F(BtTowerController, SettersOfSpecialKindsAreReachedThroughTheirExtras)
{
    // The source list of an immersive channel is served by its destination's binding.
    EXPECT_TRUE(controller->SetStateParam(Id("ImSrc2"), 0.f, ""));
    EXPECT_TRUE(controller->IsHeld(Id("ImmersiveChannelDestination_2")));
    EXPECT_FALSE(controller->IsHeld(Id("ImSrc2")));
    EXPECT_TRUE(controller->SetStateParam(Id("Matrix_ADAT1_CueL"), 0.f, ""));
    EXPECT_TRUE(controller->IsHeld(Id("CueSelectionL_12")));

    // Bindings without a setter serve the parameter and hold nothing.
    EXPECT_TRUE(controller->SetStateParam(Id("DetectsStatus"), 0.f, ""));
    EXPECT_FALSE(controller->IsHeld(Id("DetectsStatus")));
    // Commands are served too; parameters that are neither fall through to the common ones.
    controller->SetLoadingScreenSeconds(0.0);
    EXPECT_TRUE(controller->SetStateParam(Id("Save3"), 1.f, ""));
    EXPECT_FALSE(controller->SetStateParam(Id("Sample Rate"), 1.f, ""));
}

TEST_F(BtTowerController, DetectWordGivesTheFrontInputs)
{
    controller->Volatiles().ApplyUpdate(StateUpdateEntry{Fw::iDETECTSSTATUS, 0, 0x0065});
    EXPECT_EQ(Posted("FrontInput0_Detect"), std::vector<float>{Record("FrontInput0_Detect").ToNormalized(1.f)});
    EXPECT_EQ(Posted("OutReamp0_Detect"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("OutReamp1_Detect"), std::vector<float>{0.0f});
    EXPECT_EQ(Posted("FrontInput23_Detect"), std::vector<float>{0.0f});
    EXPECT_EQ(Posted("FrontInput1_Detect"), std::vector<float>{1.0f});
    // The input types follow at once.
    EXPECT_EQ(Posted("CurrentInputType_0").size(), 1u);
}

TEST_F(BtTowerController, InputTypesFollowDetectionForcesLinksAndPhantom)
{
    auto normalized = [&](const std::string& name, float n) { return Record(name).ToNormalized(n); };

    // Both front inputs detect a mic, with different phantom power: not linkable.
    SetScaled("FrontInput0_Detect", 2.f);
    SetScaled("FrontInput1_Detect", 2.f);
    SetValue("Act48VFrontMic_0", 1.f);
    SetValue("Act48VFrontMic_1", 0.f);
    SetValue("InputLinkFrontMic", 1.f);
    controller->UpdateCurrentInputTypes();
    EXPECT_EQ(Posted("CurrentInputLink_12"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("CurrentInputType_0"), std::vector<float>{normalized("CurrentInputType_0", 5.f)});
    EXPECT_EQ(Posted("CurrentInputType_1"), std::vector<float>{normalized("CurrentInputType_1", 5.f)});

    // A forced rear input counts as nothing detected.
    host.Clear();
    SetScaled("FrontInput0_Detect", 1.f);
    SetValue("ForceRearInput_0", 1.f);
    EXPECT_EQ(controller->DetectedInputType("ForceRearInput_0", "FrontInput0_Detect"), 0);
    SetValue("ForceRearInput_0", 0.f);
    EXPECT_EQ(controller->DetectedInputType("ForceRearInput_0", "FrontInput0_Detect"), 1);
}

TEST_F(BtTowerController, FifthMidiSourceFollowsItsJacksOnlyOnOlderFirmware)
{
    auto& settings = controller->Settings();
    const uint32_t firmware = Id("Firmware Version");

    registry.SetParamText(firmware, "1.10.0", false); // parts compare as numbers
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMIDISOURCEUSBHOSTJACK1, 8, 1});
    EXPECT_TRUE(Posted("MidiSource_4").empty());
    EXPECT_TRUE(Posted("MidiMixCtlEnabled").empty());

    registry.SetParamText(firmware, "1.9.0", false);
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMIDISOURCEDINJACK1, 8, 1});
    EXPECT_EQ(Posted("MidiSource_4"), std::vector<float>{Record("MidiSource_4").ToNormalized(3.f)});
    EXPECT_EQ(Posted("MidiMixCtlEnabled"), std::vector<float>{1.0f});

    // Element 7 is the third selector's, whatever the firmware.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMIDISOURCEUSBHOSTJACK1, 7, 1});
    EXPECT_EQ(Posted("MidiSource_2"), std::vector<float>{Record("MidiSource_2").ToNormalized(2.f)});
}

TEST_F(BtTowerController, MidiActivityLightsOneBitEach)
{
    controller->Volatiles().ApplyUpdate(StateUpdateEntry{Fw::iMIDIACTIVITY, 0, 0x0821});
    EXPECT_EQ(Posted("MidiOutActivity_UsbDevice"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("MidiOutActivity_BtTowerMix"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("MidiInActivity_BtTowerMix"), std::vector<float>{1.0f});
    EXPECT_EQ(Posted("MidiOutActivity_Din1"), std::vector<float>{0.0f});
}

TEST_F(BtTowerController, MetersAndSampleRateGroups)
{
    std::array<uint16_t, BaltaroTowerStateController::kMeterWords> words{};
    words[0] = 32767;
    words[60] = 65535;
    words[117] = 16384;
    controller->PublishMeters(words);
    EXPECT_EQ(Posted("Input 0 Vu"), std::vector<float>{1.0f});
    ASSERT_EQ(Posted("Mixer Output Main Vu L").size(), 1u);
    EXPECT_NEAR(Posted("Mixer Output Main Vu L")[0], 2.0f, 1e-4f);
    EXPECT_EQ(Posted("Input 32 Vu"), std::vector<float>{0.0f});
    EXPECT_NEAR(Posted("Immersive Channel 15 Vu")[0], 0.5f, 1e-4f);

    const struct
    {
        int rate;
        std::optional<float> group;
        int firstHidden;
        int firstHiddenStereo;
    } cases[] = {{48000, 0.f, 32, 16}, {96000, 1.f, 24, 12}, {192000, 2.f, 8, 4}, {32000, std::nullopt, 32, 16}};
    for (const auto& c : cases)
    {
        host.Clear();
        controller->UpdateSampleRateGroup(c.rate);
        const std::vector<float> group = Posted("SampleRateGroup");
        if (c.group)
            EXPECT_EQ(group, std::vector<float>{Record("SampleRateGroup").ToNormalized(*c.group)}) << c.rate;
        else
            EXPECT_TRUE(group.empty()) << c.rate;
        for (int n = 0; n < 64; ++n)
        {
            const bool hidden = n >= c.firstHidden && n < 32;
            EXPECT_EQ(Posted("MainMixChanShow_" + std::to_string(n)).size(), hidden ? 1u : 0u) << c.rate << " " << n;
        }
        for (int n = 0; n < 32; ++n)
        {
            const bool hidden = n >= c.firstHiddenStereo && n < 16;
            EXPECT_EQ(Posted("MainMixChanStereoShow_" + std::to_string(n)).size(), hidden ? 1u : 0u) << c.rate;
        }
    }
}

TEST_F(BtTowerController, ClockNamesCarryTheirFrequencyOnce)
{
    USBParameter frequency = Record("ClockFreqADAT");
    frequency.value.SetNumber(frequency.ToNormalized(2.f)); // "48kHz"
    const struct
    {
        std::string name;
        std::string expected;
    } cases[] = {{"ADAT", "ADAT(48kHz)"}, {"ADAT(44.1kHz)", "ADAT(48kHz)"}, {"ADAT (x) (y)", "ADAT (48kHz)"}};
    for (const auto& c : cases)
    {
        std::string name = c.name;
        BaltaroTowerStateController::AppendClockFrequency(name, frequency);
        EXPECT_EQ(name, c.expected);
        BaltaroTowerStateController::AppendClockFrequency(name, frequency);
        EXPECT_EQ(name, c.expected) << "decorated twice";
    }
}

// Marks set by the sender thread, read by the scheduler thread, cleared by the message
// thread's timer, all at once.
TEST_F(BtTowerController, HoldMarksOnThreeThreads)
{
    controller->SetHoldTimeMs(0);
    const uint32_t first = Id("MainMixLevelChannel_0");
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; i < 2000; ++i)
            controller->MarkHeld(first + static_cast<uint32_t>(i % 16));
    });
    std::thread scheduler([&] {
        while (!stop.load())
        {
            for (uint32_t i = 0; i < 16; ++i)
                (void)controller->IsHeld(first + i);
        }
    });
    std::thread timer([&] {
        while (!stop.load())
        {
            for (int i = 0; i < 16; ++i)
                controller->FaderTimer().timerCallback(static_cast<int>(first) + i);
        }
    });
    sender.join();
    stop.store(true);
    scheduler.join();
    timer.join();
    for (int i = 0; i < 16; ++i)
        controller->FaderTimer().timerCallback(static_cast<int>(first) + i);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_FALSE(controller->IsHeld(first + i));
}

} // namespace

namespace
{

// A host whose message thread is the test's own: every post reaches the registry at once, as
// the callbacks that read back what they posted expect.
class ApplyingHost : public StateTest::RecordingHost
{
public:
    explicit ApplyingHost(ParameterSet& registry)
        : m_registry(registry)
    {
    }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        RecordingHost::UpdateParamFromDevice(id, value, text, fromDevice);
        if (m_registry.GetParamById(id).value.IsNumber())
            m_registry.SetParamValue(id, value, false);
        else
            m_registry.SetParamText(id, text, false);
    }

private:
    ParameterSet& m_registry;
};

// The callbacks that keep several parameters in step, without a unit: what they post.
class BtTowerCallbacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fader timer needs a message manager when it first starts: JUCE starts its timer
        // thread through an async message, which is lost (and the thread never started, for the
        // rest of the process) when there is none.
        juce::MessageManager::getInstance();
        StateTest::LoadRegistry(registry, "BtTower");
        controller =
            std::make_unique<BaltaroTowerStateController>(&host, BaltaroTowerStateController::DeviceRef{}, &registry);
        controller->SetHoldTimeMs(0);
    }

    uint32_t Id(const std::string& name) { return registry.GetParamByName(name).id; }
    USBParameter& Record(const std::string& name) { return registry.GetParamByName(name); }
    float Value(const std::string& name) { return Record(name).value.GetNumber(); }
    float Scaled(const std::string& name) { return Record(name).ToScaled(Value(name)); }
    std::string Text(const std::string& name) { return Record(name).value.GetText(); }
    void SetScaled(const std::string& name, float scaled) { StateTest::SetScaled(registry, name, scaled); }
    void SetValue(const std::string& name, float value) { StateTest::SetNormalized(registry, name, value); }
    // The user's change: the registry, then the sender thread's call.
    bool UserSets(const std::string& name, float value)
    {
        SetValue(name, value);
        return controller->SetStateParam(Id(name), value, "");
    }
    bool UserSetsScaled(const std::string& name, float scaled)
    {
        SetScaled(name, scaled);
        return controller->SetStateParam(Id(name), Value(name), "");
    }
    size_t PostCount(const std::string& name) { return host.ReportsOf(Id(name)).size(); }

    ParameterSet registry;
    ApplyingHost host{registry};
    std::unique_ptr<BaltaroTowerStateController> controller;
};

TEST_F(BtTowerCallbacks, ChoosingASourceSetsItsRowOfCellsAndTheImmersiveSourcesThatFollow)
{
    // Output 5 is the fourth analog output; immersive channel 3 plays it.
    SetValue("ImmersiveChannelDestination_3", 5.f);
    SetValue("ImmersiveChannelDestination_4", 6.f);
    EXPECT_TRUE(UserSets("OutputSourceSelection_5", 70.f)); // Analog7
    for (const auto& [source, code] : controller->SourceCodeByName())
    {
        const std::string cell = "Matrix_Analog4_" + source;
        ASSERT_EQ(PostCount(cell), 1u) << cell;
        EXPECT_EQ(Value(cell), code == 70 ? 1.f : 0.f) << cell;
    }
    EXPECT_EQ(PostCount("Matrix_Analog5_Analog7"), 0u) << "another output's row";
    // 70 is the seventh analog input in the source list, after "none" and 32 USB channels.
    EXPECT_EQ(Value("ImSrc3"), Record("ImSrc3").ToNormalized(39.f));
    EXPECT_EQ(PostCount("ImSrc4"), 0u);

    // The unit now plays Analog7 there; a click on its lit cell leaves the output without one.
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iOUTPUTSOURCESELECTION, 5, 70});
    host.Clear();
    EXPECT_TRUE(UserSets("Matrix_Analog4_Analog7", 0.f));
    EXPECT_EQ(Value("OutputSourceSelection_5"), 240.f);
    EXPECT_EQ(Value("ImSrc3"), 0.f) << "none is the first item";

    // A click on another cell chooses that source.
    EXPECT_TRUE(UserSets("Matrix_Analog4_USB2", 1.f));
    EXPECT_EQ(Value("OutputSourceSelection_5"), 129.f);
}

TEST_F(BtTowerCallbacks, UnitsRoutingReachesCellsCueCellsAndImmersiveLists)
{
    auto& settings = controller->Settings();
    settings.ApplyUpdate(StateUpdateEntry{Fw::iOUTPUTSOURCESELECTION, 12, 81}); // ADAT1 plays ADAT2
    EXPECT_EQ(Value("OutputSourceSelection_12"), 81.f);
    EXPECT_EQ(Value("Matrix_ADAT1_ADAT2"), 1.f);
    EXPECT_EQ(PostCount("Matrix_ADAT1_ADAT3"), 0u) << "cells already off are left alone";

    // The cue cell mirrors its selection both ways.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iCUESELECTIONL, 12, 1});
    EXPECT_EQ(Value("Matrix_ADAT1_CueL"), 1.f);
    EXPECT_EQ(Value("CueSelectionL_12"), 1.f);
    EXPECT_TRUE(UserSets("Matrix_ADAT1_CueL", 0.f));
    EXPECT_EQ(Value("CueSelectionL_12"), 0.f);

    // An immersive channel on output 12 shows its destination and the output's source; a
    // destination without a source selection of its own shows the first source item.
    settings.ApplyUpdate(StateUpdateEntry{Fw::iIMMERSIVECHANNELDESTINATION, 7, 12});
    EXPECT_EQ(Value("ImmersiveChannelDestination_7"), 12.f);
    EXPECT_EQ(Value("ImDst7"), Record("ImDst7").ToNormalized(10.f));
    EXPECT_EQ(Value("ImSrc7"), Record("ImSrc7").ToNormalized(1.f + 32.f + 17.f));
    settings.ApplyUpdate(StateUpdateEntry{Fw::iIMMERSIVECHANNELDESTINATION, 7, 40});
    EXPECT_EQ(Value("ImSrc7"), Record("ImSrc7").ToNormalized(0.f));
    EXPECT_EQ(Value("ImDst7"), Record("ImDst7").ToNormalized(0.f)) << "a code outside the list";
}

TEST_F(BtTowerCallbacks, DelayAndDistanceFollowEachOther)
{
    // 10 ms of delay is 3.43 m.
    EXPECT_TRUE(UserSetsScaled("ImmersiveChannelDelay_1", 10.f));
    EXPECT_NEAR(Scaled("ImmersiveChannelDelayMeters_1"), 3.43f, 1e-3f);

    // The unit holds that delay now; entering a distance gives the delay back.
    const uint16_t word = VA::LevelWord(Record("ImmersiveChannelDelay_1"), Value("ImmersiveChannelDelay_1"), false);
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iIMMERSIVECHANNELDELAY, 1, word});
    EXPECT_TRUE(UserSetsScaled("ImmersiveChannelDelayMeters_1", 3.43f));
    EXPECT_NEAR(Scaled("ImmersiveChannelDelay_1"), 3.43f * 2.915452f, 1e-3f);

    // A delay from the unit moves the distance unless the distance is held.
    controller->SetHoldTimeMs(60000);
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iIMMERSIVECHANNELDELAY, 2, 20 * 256});
    EXPECT_NEAR(Scaled("ImmersiveChannelDelayMeters_2"), 6.86f, 1e-2f);
    EXPECT_TRUE(controller->IsHeld(Id("ImmersiveChannelDelayMeters_2")));
    controller->Settings().ApplyUpdate(StateUpdateEntry{Fw::iIMMERSIVECHANNELDELAY, 2, 30 * 256});
    EXPECT_NEAR(Scaled("ImmersiveChannelDelayMeters_2"), 6.86f, 1e-2f);
}

TEST_F(BtTowerCallbacks, MidiMixCodesShowTheirParts)
{
    auto& globals = controller->Globals();
    const struct
    {
        uint16_t code;
        float channel, type, value;
    } cases[] = {{0x8305, 3, 2, 5}, {0xB305, 3, 2, 5} /* bits 12 and 13 are not read */, {0x4F7F, 15, 1, 127}};
    for (const auto& c : cases)
    {
        globals.ApplyUpdate(StateUpdateEntry{Fw::iMIDIMIXCTLSTRIPFADER, 3, c.code});
        EXPECT_EQ(Value("MIDIMIXCTLSTRIPFADER_3"), static_cast<float>(c.code));
        EXPECT_NEAR(Scaled("MidiMixCtlChannel_STRIPFADER_3"), c.channel, 1e-3f) << c.code;
        EXPECT_NEAR(Scaled("MidiMixCtlType_STRIPFADER_3"), c.type, 1e-3f) << c.code;
        EXPECT_NEAR(Scaled("MidiMixCtlValue_STRIPFADER_3"), c.value, 1e-3f) << c.code;
    }
}

TEST_F(BtTowerCallbacks, TwoFadersOnOneCodeWarnUntilOneMoves)
{
    SetValue("MidiMixCtlChannelsPerBank", 8.f);
    auto assign = [&](const std::string& control, float channel, float value) {
        SetScaled("MidiMixCtlType_" + control, 0.f);
        SetScaled("MidiMixCtlChannel_" + control, channel);
        return UserSetsScaled("MidiMixCtlValue_" + control, value);
    };
    EXPECT_TRUE(assign("STRIPFADER_0", 1.f, 5.f));
    EXPECT_EQ(Value("MIDIMIXCTLSTRIPFADER_0"), 0x0105);
    EXPECT_EQ(Value("ShowMidiMixCtlWarning"), 0.f);
    EXPECT_TRUE(assign("STRIPFADER_1", 1.f, 5.f));
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPFADER_0"), 1.f);
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPFADER_1"), 1.f);
    EXPECT_EQ(Value("ShowMidiMixCtlWarning"), 1.f);
    EXPECT_EQ(controller->MidiMixWarningCount(), 1);

    EXPECT_TRUE(assign("STRIPFADER_1", 1.f, 6.f));
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPFADER_0"), 0.f);
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPFADER_1"), 0.f);
    EXPECT_EQ(Value("ShowMidiMixCtlWarning"), 0.f);
    EXPECT_EQ(controller->MidiMixWarningCount(), 0);
}

TEST_F(BtTowerCallbacks, FewerChannelsPerBankRecheckTheStripsLeftOut)
{
    auto& globals = controller->Globals();
    SetValue("MidiMixCtlChannelsPerBank", 8.f);
    SetScaled("MidiMixCtlChannelsPerBankDiscrete", 7.f);
    globals.ApplyUpdate(StateUpdateEntry{Fw::iMIDIMIXCTLSTRIPMUTE, 5, 0x0240});
    globals.ApplyUpdate(StateUpdateEntry{Fw::iMIDIMIXCTLSTRIPMUTE, 6, 0x0240});
    ASSERT_EQ(Value("MidiMixCtlWarning_STRIPMUTE_6"), 1.f);
    ASSERT_EQ(controller->MidiMixWarningCount(), 1);

    // 8 to 4: strips 4 to 7 of every control are checked again; 5 and 6 leave the bank.
    host.Clear();
    globals.ApplyUpdate(StateUpdateEntry{Fw::iMIDIMIXCTLCHANNELSPERBANK, 0, 4});
    EXPECT_EQ(Scaled("MidiMixCtlChannelsPerBankDiscrete"), 3.f);
    EXPECT_EQ(PostCount("ShowMidiMixCtlWarning"), 8u * 4u);
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPMUTE_5"), 0.f);
    EXPECT_EQ(Value("MidiMixCtlWarning_STRIPMUTE_6"), 0.f);
    EXPECT_EQ(controller->MidiMixWarningCount(), 0);
}

TEST_F(BtTowerCallbacks, LearnWordSwitchesItsButtonAndLearning)
{
    SetValue("MidiLearn_STRIP0_FADER", 1.f);
    // Bit 8 set, strip 2, control 3.
    controller->Volatiles().ApplyUpdate(StateUpdateEntry{Fw::iMIDILEARN, 0, 0x123});
    EXPECT_EQ(Value("MidiLearn"), static_cast<float>(0x123));
    EXPECT_EQ(Value("MidiLearn_STRIP2_SOLO"), 1.f);
    EXPECT_EQ(Value("MidiLearn_STRIP0_FADER"), 0.f);
    EXPECT_EQ(Value("MidiLearnEnable"), 1.f);

    // Learning switched off clears the word.
    EXPECT_TRUE(UserSets("MidiLearnEnable", 0.f));
    EXPECT_EQ(Value("MidiLearn"), 0.f);
    // A learn button composes the word: the master's second aux.
    EXPECT_TRUE(UserSets("MidiLearn_MASTER_AUX2", 1.f));
    EXPECT_EQ(Value("MidiLearn"), static_cast<float>(0x100 + 8 * 16 + 2));
}

TEST_F(BtTowerCallbacks, CurrentPresetShowsItsName)
{
    auto& globals = controller->Globals();
    registry.SetParamText(Id("PresetName2"), "Drums", false);
    globals.ApplyUpdate(StateUpdateEntry{Fw::iCURRENTPRESET, 0, 2});
    EXPECT_EQ(Text("CurrentPresetName"), "Drums");
    // The current preset renamed on the unit ("AB" in its first word).
    globals.ApplyUpdate(StateUpdateEntry{Fw::iPRESETNAME2, 0, 0x4241});
    EXPECT_EQ(Text("PresetName2"), "AB");
    EXPECT_EQ(Text("CurrentPresetName"), "AB");
    globals.ApplyUpdate(StateUpdateEntry{Fw::iPRESETNAME3, 0, 0x4443});
    EXPECT_EQ(Text("CurrentPresetName"), "AB") << "another preset";
    globals.ApplyUpdate(StateUpdateEntry{Fw::iCURRENTPRESET, 0, 0});
    EXPECT_EQ(Text("CurrentPresetName"), "Factory");
}

TEST_F(BtTowerCallbacks, FifthMidiSourceFieldOnlyFromFirmware191)
{
    auto& settings = controller->Settings();
    registry.SetParamText(Id("Firmware Version"), "1.9.0", false);
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMIDISOURCEBTSSMIXERCTRL, 0, 2});
    EXPECT_EQ(PostCount("MidiSource_4"), 0u);
    // The user's choice goes to the jack arrays' element 8 instead.
    EXPECT_TRUE(UserSetsScaled("MidiSource_4", 1.f));
    EXPECT_EQ(Value("MidiMixCtlEnabled"), 1.f);

    registry.SetParamText(Id("Firmware Version"), "1.9.1", false);
    controller->FaderTimer().timerCallback(static_cast<int>(Id("MidiSource_4"))); // the user's hold ends
    settings.ApplyUpdate(StateUpdateEntry{Fw::iMIDISOURCEBTSSMIXERCTRL, 0, 3});
    EXPECT_EQ(Scaled("MidiSource_4"), 3.f);
}

// Words the unit should never send do not stop the scheduler: logged, and the value shown.
TEST_F(BtTowerCallbacks, OutOfRangePresetAndBankWordsAreLogged)
{
    StateTest::LogLines log({"state"});
    auto& globals = controller->Globals();
    EXPECT_NO_THROW(globals.ApplyUpdate(StateUpdateEntry{Fw::iCURRENTPRESET, 0, 9}));
    EXPECT_EQ(Value("CurrentPreset"), 9.f);
    EXPECT_EQ(log.Count("Current preset 9", "state"), 1u);

    SetScaled("MidiMixCtlChannelsPerBankDiscrete", 7.f);
    EXPECT_NO_THROW(globals.ApplyUpdate(StateUpdateEntry{Fw::iMIDIMIXCTLCHANNELSPERBANK, 0, 12}));
    EXPECT_EQ(Value("MidiMixCtlChannelsPerBank"), 12.f);
    EXPECT_EQ(log.Count("channels per bank 12", "state"), 1u);
}

TEST_F(BtTowerCallbacks, CurrentPresetNameRenamesItsSlot)
{
    SetValue("CurrentPreset", 0.f);
    registry.SetParamText(Id("CurrentPresetName"), "Live", false);
    EXPECT_TRUE(controller->SetStateParam(Id("CurrentPresetName"), 0.f, "Live"));
    EXPECT_EQ(PostCount("PresetName1"), 0u) << "the factory settings have no name";

    SetValue("CurrentPreset", 4.f);
    EXPECT_TRUE(controller->SetStateParam(Id("CurrentPresetName"), 0.f, "Live"));
    EXPECT_EQ(Text("PresetName4"), "Live");
    EXPECT_TRUE(controller->IsHeld(Id("PresetName4")));
}

} // namespace

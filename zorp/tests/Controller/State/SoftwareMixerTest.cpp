// The software mixer's binding to the registry, without a device.
#include "Controller/State/SoftwareMixerController.h"

#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

using Tarvel::Quillet::SoftwareMixerController;

namespace
{

// Each test starts from a freshly loaded QL1 registry and an empty recording host. The controller
// gets raw pointers to both, which works because each mixer is a local of the test body and so is
// destroyed before the fixture's members.
class SoftwareMixer : public ::testing::Test
{
protected:
    void SetUp() override { StateTest::LoadRegistry(registry, "QL1"); }

    // The one-input model's mixer.
    std::unique_ptr<SoftwareMixerController> Make()
    {
        // The empty weak_ptr can't be locked, so no device takes part: the tests judge the mixer
        // by its handlers, its return values and what reaches the recording host.
        return std::make_unique<SoftwareMixerController>(&host, &registry,
                                                         std::weak_ptr<Tarvel::BaltaroLib::BTDevice>(), 1, 1, 3, 1, 3);
    }

    // Has to run between LoadRegistry and Make, because the controller looks its names up while it
    // is being built.
    void Remove(const std::string& name) { registry.deviceParams.erase(registry.GetParamByName(name).id); }

    std::string NameOf(const SoftwareMixerController::MixerParamHandler& handler)
    {
        // The at() makes a handler without a "default" parameter fail the test with an exception
        // instead of adding an empty entry.
        return handler.params.at("default")->name;
    }

    StateTest::RecordingHost host;
    Tarvel::Baltaro::ParameterSet registry;
};

} // namespace

TEST_F(SoftwareMixer, BindsEveryCellThenTheOutputLevels)
{
    const auto mixer = Make();
    const auto& handlers = mixer->Handlers();
    // Three mixes of 19 handlers make 57, and three output levels follow, so indices 57 to 59 are
    // the outputs. It is an ASSERT because fixed indices are read below.
    ASSERT_EQ(handlers.size(), 57u + 3u);
    // The plain input has a single pan, while the USB and virtual inputs have a left and a right
    // one, so a cell takes three or four handlers.
    const char* first[] = {"SLS_Input_Level_0_0",    "SLS_Input_Pan_0_0",          "SLS_Input_Mute_0_0",
                           "SLS_USBInput_Level_0_0", "SLS_USBInput_Pan_0_0_L",     "SLS_USBInput_Pan_0_0_R",
                           "SLS_USBInput_Mute_0_0",  "SLS_VirtualInput_Level_0_0", "SLS_VirtualInput_Pan_0_0_L"};
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(NameOf(handlers[i]), first[i]) << i;
    EXPECT_EQ(NameOf(handlers[19]), "SLS_Input_Level_1_0") << "mix 1 follows the 19 handlers of mix 0";
    EXPECT_EQ(NameOf(handlers[57]), "SLS_Output_Level_0");
    EXPECT_EQ(NameOf(handlers[59]), "SLS_Output_Level_2");
}

// A map that lacks a name the mixer needs, its meters included, fails when the controller is
// built, with the name in the message, rather than stopping all polling at the first meter
// pass.
TEST_F(SoftwareMixer, MissingNameFailsConstruction)
{
    for (const char* name : {"SLS_Mixer_Vu_2_R", "SLS_VirtualOutput_Vu_1_L", "SLS_Input_Vu_0", "SLS_USBInput_Pan_2_0_R",
                             "SLS_Output_Level_1", "SLS_Preset_Name"})
    {
        SCOPED_TRACE(name);
        // Loading again brings back the name removed in the previous pass, so that exactly one is
        // missing and the message can be matched to it.
        StateTest::LoadRegistry(registry, "QL1");
        Remove(name);
        try
        {
            Make();
            // Reached when Make returns normally. ADD_FAILURE records without throwing, so the
            // catch below can't hide it.
            ADD_FAILURE() << "construction succeeded";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_EQ(std::string(error.what()), std::string("no parameter with name ") + name);
        }
    }
}

TEST_F(SoftwareMixer, DefaultPresetIsAskedForOnlyWithoutAPresetName)
{
    const uint32_t loadId = registry.GetParamByName("LoadDefaultPreset").id;
    const auto mixer = Make();
    mixer->LoadDefaultPresetIfEmpty();
    const auto sent = host.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, loadId);
    EXPECT_EQ(sent[0].value, 1.0f);
    EXPECT_FALSE(sent[0].fromDevice) << "the request goes on to the device";

    host.Clear();
    // One non-empty preset name is enough to suppress the request; the same mixer object sees the
    // change because it reads the registry at the call.
    registry.SetParamText(registry.GetParamByName("SLS_Preset_Name").id, "Studio", false);
    mixer->LoadDefaultPresetIfEmpty();
    EXPECT_TRUE(host.Sent().empty());

    // A map without the rule needs no preset name and asks for nothing.
    StateTest::LoadRegistry(registry, "QL1");
    // Both names go together: with the rule still present, a missing SLS_Preset_Name makes
    // construction throw, as MissingNameFailsConstruction shows.
    Remove("LoadDefaultPreset");
    Remove("SLS_Preset_Name");
    host.Clear();
    const auto without = Make();
    without->LoadDefaultPresetIfEmpty();
    EXPECT_TRUE(host.Sent().empty());
}

TEST_F(SoftwareMixer, WritesClaimOnlyTheMixersIds)
{
    StateTest::LogLines log({"parameters"});
    const auto mixer = Make();
    // Without a device a claimed write sends nothing, but it is the mixer's.
    EXPECT_TRUE(mixer->SetParam(registry.GetParamByName("SLS_VirtualInput_Mute_2_1").id, 1.0f));
    const uint32_t other = registry.GetParamByName("LoopBack").id;
    EXPECT_FALSE(mixer->SetParam(other, 1.0f));
    // The refused id is logged exactly once; the claimed write before it leaves no such line for
    // this id.
    EXPECT_EQ(log.Count("ParamId " + std::to_string(other) + " is not recorded as a MixerParam.", "parameters"), 1u);
    EXPECT_FALSE(mixer->SetParam(registry.GetParamByName("SLS_Mixer_Vu_0_L").id, 1.0f)) << "meters are read-only";
}

TEST(SoftwareMixerValues, OutputPairsAndMeterScale)
{
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    // Output 0 feeds two channel pairs, the others one; an index past the last output gives an
    // empty list rather than an error.
    EXPECT_EQ(SoftwareMixerController::GetOutputPairs(0), (Pairs{{0, 1}, {12, 13}}));
    EXPECT_EQ(SoftwareMixerController::GetOutputPairs(1), (Pairs{{8, 9}}));
    EXPECT_EQ(SoftwareMixerController::GetOutputPairs(2), (Pairs{{10, 11}}));
    EXPECT_TRUE(SoftwareMixerController::GetOutputPairs(3).empty());

    // Meter values are hundredths of a decibel, so the result is 10^(value/2000): -12000 gives
    // 10^-6 and -600 gives 10^-0.3, about 0.501. The first tolerance is tighter because the
    // expected value itself is tiny.
    EXPECT_NEAR(SoftwareMixerController::MeterToLinear(-12000), 1e-6f, 1e-9f);
    EXPECT_EQ(SoftwareMixerController::MeterToLinear(0), 1.0f);
    EXPECT_NEAR(SoftwareMixerController::MeterToLinear(-600), 0.501187f, 1e-5f);
}

// Mixer strips over registry records: roles, the stereo and show rules, what spreads to the
// other strips of the mixer (Alt, selection, fader groups), meters, MIDI banks, the temporary
// disable and the mix copy.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "StripFixture.h"
#include "language/signals/Signals.h"

namespace
{

using namespace StripTest;
using Role = MixerChannel::Role;
using Strings = std::vector<std::string>;

class Strips : public StripFixture
{
protected:
    // Builds the strips and turns IsInit on.
    void BuildAndInit(const std::string& actions)
    {
        ASSERT_TRUE(Build(actions));
        Set("IsInit", 1.0f);
        Writes();
    }
    // Every strip's sides shown (mono), as a unit reports them.
    void ShowAll(const Strings& strips)
    {
        for (const std::string& s : strips)
        {
            Registry().SetParamValue(ids.at(s + " Show0"), 1.0f, false);
            Registry().SetParamValue(ids.at(s + " Show1"), 1.0f, false);
        }
    }
    void Hold(juce::ModifierKeys keys)
    {
        modifiers = keys;
        Mixer()->SetModifierSource([this] { return modifiers; });
    }
    juce::ModifierKeys modifiers;
};

TEST_F(Strips, RolesComeFromTheStartOfTheTitles)
{
    const struct
    {
        const char* title;
        Role role;
        int bus;
    } cases[] = {
        {"LevelL", Role::Level, -1},
        {"Level2", Role::Level, -1},
        {"Aux1Level", Role::AuxLevel, 0},
        {"Aux2LevelL", Role::AuxLevel, 1},
        {"Aux4MuteR", Role::AuxMute, 3},
        {"ShowStereo", Role::ShowStereo, -1},
        {"ShowL", Role::Show, -1},
        {"IsInit", Role::IsInit, -1},
        {"MidiBankSize", Role::MidiBankSize, -1},
        {"VuMeterEnabledR", Role::VuMeterEnabled, -1},
        {"GainLevel", Role::None, -1},
        {"", Role::None, -1},
        {"LevelLevel", Role::None, -1}, // the keyword's last occurrence is not at the start
    };
    for (const auto& c : cases)
    {
        const MixerChannel::RoleMatch match = MixerChannel::RoleOf(c.title);
        EXPECT_EQ(match.role, c.role) << c.title;
        EXPECT_EQ(match.bus, c.bus) << c.title;
    }

    ASSERT_TRUE(Build(StripNode("S0", {"Aux2Level"})));
    MixerChannel* strip = Strip("S0");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetRoleIds(Role::Level),
              (std::vector<int32_t>{static_cast<int32_t>(ids["S0 Level0"]), static_cast<int32_t>(ids["S0 Level1"])}));
    EXPECT_EQ(strip->GetRoleIds(Role::AuxLevel, 1).size(), 2u) << "Aux2LevelL is a send, not a level";
    EXPECT_EQ(strip->GetRoleIds(Role::Show).size(), 2u) << "ShowStereo is never a Show";
    EXPECT_EQ(strip->GetShowStereoId(), static_cast<int32_t>(ids["S0 ShowStereo"]));
    EXPECT_EQ(Mixer()->GetStrips().size(), 1u);
}

TEST_F(Strips, CreationErrorsLeaveTheBuilder)
{
    // A third Pan.
    std::string node = StripNode("S0", {});
    node.insert(node.find("</mixer_channel>"), R"(<multiple_params title="PanC" param="S0 Pan0"/>)");
    EXPECT_FALSE(Build(node));
    // No "mixer" attribute.
    EXPECT_FALSE(Build(StripNode("S1", {}, "")));
    // An unknown mixer: a strip without the mixer-wide rules.
    ASSERT_TRUE(Build(StripNode("S2", {}, R"(mixer="Elsewhere")")));
    ASSERT_NE(Strip("S2"), nullptr);
    EXPECT_EQ(Strip("S2")->GetMixer(), nullptr);
    EXPECT_TRUE(Mixer()->GetStrips().empty());
}

TEST_F(Strips, NothingIsWrittenBeforeIsInit)
{
    ASSERT_TRUE(Build(StripNode("S0")));
    Set("IsInit", 0.0f);
    for (const char* name : {"S0 ShowStereo", "S0 Show1", "S0 Solo0", "S0 Select0", "S0 Level0"})
        Set(name, 1.0f);
    EXPECT_EQ(Writes(), Strings{});
}

TEST_F(Strips, StereoOnResetsTheStripInOrder)
{
    BuildAndInit(StripNode("S0", {"Select", "VuMeterEnabled"}) + StripNode("S1", {"Select", "VuMeterEnabled"}));
    ShowAll({"S0", "S1"});
    int midiAt = -1;
    Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(Strip("S0")->GetSignal("MidiSelectedStereo", entry));
    auto* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value);
    signal->connect([&](int) { midiAt = static_cast<int>(controller->sent.size()); });
    Set("S0 Level0", 0.2f);
    Writes();

    Set("S0 ShowStereo", 1.0f);
    const Strings written = Writes();
    // Each side's level goes with its pan: one pair on the unit, not the level with the old pan
    // first.
    const Strings rule{"S0 Show0", "S0 Show1", "S0 Mute0", "S0 Mute1",   "S0 Solo0",
                       "S0 Solo1", "S0 Pan0",  "S0 Pan1",  "S0 Select0", "S0 Select1"};
    ASSERT_GE(written.size(), rule.size());
    EXPECT_EQ(Strings(written.begin(), written.begin() + static_cast<long>(rule.size())), rule);
    // Then the MIDI selection, then the meters of the whole mixer.
    EXPECT_EQ(midiAt, static_cast<int>(seen - (written.size() - rule.size())));
    const Strings meters(written.begin() + static_cast<long>(rule.size()), written.end());
    EXPECT_EQ(meters,
              (Strings{"S0 VuMeterEnabled0", "S0 VuMeterEnabled1", "S1 VuMeterEnabled0", "S1 VuMeterEnabled1"}));
    EXPECT_FLOAT_EQ(Get("S0 Level0"), 0.75f);
    EXPECT_FLOAT_EQ(Get("S0 Pan1"), 1.0f);
    EXPECT_FLOAT_EQ(Get("S0 Mute1"), 1.0f);
    // The group-move reference follows the reset level, so the next move starts from it.
    EXPECT_FLOAT_EQ(Strip("S0")->GetVirtualLevel(0), 0.75f);
    EXPECT_FLOAT_EQ(Strip("S0")->GetReferenceLevel(0), 0.75f);

    // Without update-params, only the Select parameters are cleared.
    ASSERT_TRUE(Build(StripNode("S2", {"Select"}, R"(mixer="Mix" update-params="0")")));
    Set("IsInit", 1.0f);
    Writes();
    Set("S2 ShowStereo", 1.0f);
    EXPECT_EQ(Writes(), (Strings{"S2 Select0", "S2 Select1"}));
}

TEST_F(Strips, ShowingSideOneMutesCentresAndLeavesStereo)
{
    BuildAndInit(StripNode("S0"));
    Set("S0 ShowStereo", 1.0f);
    Set("S0 Show0", 1.0f);
    Writes();
    Registry().SetParamValue(ids["S0 Level1"], 0.1f, false);
    Set("S0 Show1", 1.0f);
    EXPECT_EQ(Writes(), (Strings{"S0 ShowStereo", "S0 Mute1", "S0 Solo1", "S0 Pan1", "S0 Select1"}));
    EXPECT_FLOAT_EQ(Get("S0 ShowStereo"), 0.0f);
    EXPECT_FLOAT_EQ(Get("S0 Mute1"), 1.0f);
    EXPECT_FLOAT_EQ(Get("S0 Pan1"), 0.5f);
    EXPECT_FLOAT_EQ(Get("S0 Level1"), 0.75f);
    // Hiding it again mutes and unsolos it.
    Set("S0 Solo1", 1.0f);
    Writes();
    Set("S0 Show1", 0.0f);
    EXPECT_EQ(Writes(), (Strings{"S0 Mute1", "S0 Solo1", "S0 Select1"}));
}

namespace
{
// Alt, or Ctrl + Shift where the window manager takes Alt + click.
class AllStrips : public Strips, public ::testing::WithParamInterface<int>
{
};
} // namespace
INSTANTIATE_TEST_SUITE_P(Modifiers, AllStrips,
                         ::testing::Values(juce::ModifierKeys::altModifier,
                                           juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));

TEST_P(AllStrips, SoloReachesEveryVisibleSide)
{
    BuildAndInit(StripNode("S0") + StripNode("S1") + StripNode("S2"));
    ShowAll({"S0", "S1"});
    Registry().SetParamValue(ids["S1 Show1"], 0.0f, false); // hidden: not reached
    Registry().SetParamValue(ids["S2 ShowStereo"], 1.0f, false);
    Hold(juce::ModifierKeys(GetParam()));
    Set("S0 Solo0", 1.0f);
    for (const char* name : {"S0 Solo1", "S1 Solo0", "S2 Solo0", "S2 Solo1"})
        EXPECT_FLOAT_EQ(Get(name), 1.0f) << name;
    EXPECT_FLOAT_EQ(Get("S1 Solo1"), 0.0f);
    Strings written = Writes();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (Strings{"S0 Solo1", "S1 Solo0", "S2 Solo0", "S2 Solo1"})) << "each side once";

    // Without Alt and without a selection, a mute stays on its own side.
    Hold({});
    Set("S0 Mute0", 1.0f);
    EXPECT_EQ(Writes(), Strings{});
}

TEST_F(Strips, SoloDisablesTheOtherMeters)
{
    const Strings meters{"Select", "VuMeterEnabled"};
    BuildAndInit(StripNode("S0", meters) + StripNode("S1", meters));
    ShowAll({"S0", "S1"});
    Set("S1 Mute0", 1.0f);
    EXPECT_FLOAT_EQ(Get("S1 VuMeterEnabled0"), 0.0f) << "muted";
    EXPECT_FLOAT_EQ(Get("S1 VuMeterEnabled1"), 1.0f);

    Set("S0 Mute0", 1.0f);
    Set("S0 Solo0", 1.0f);
    EXPECT_FLOAT_EQ(Get("S0 VuMeterEnabled0"), 1.0f) << "a muted side whose strip is soloed keeps its meter";
    for (const char* name : {"S0 VuMeterEnabled1", "S1 VuMeterEnabled0", "S1 VuMeterEnabled1"})
        EXPECT_FLOAT_EQ(Get(name), 0.0f) << name;
    Set("S0 Solo0", 0.0f);
    EXPECT_FLOAT_EQ(Get("S1 VuMeterEnabled1"), 1.0f);
}

TEST_F(Strips, SelectedFadersMoveByOneDifferenceAndKeepTheirOffsets)
{
    BuildAndInit(StripNode("S0") + StripNode("S1") + StripNode("S2"));
    ShowAll({"S0", "S1", "S2"});
    for (const auto& [name, level] : {std::pair{"S0 Level0", 0.5f}, {"S1 Level0", 0.7f}, {"S2 Level0", 0.9f}})
        Set(name, level);
    // Names clicked: S0, then S1 and S2 with Ctrl.
    Set("S0 Select0", 1.0f);
    Hold(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    Set("S1 Select0", 1.0f);
    Set("S2 Select0", 1.0f);
    ASSERT_EQ(Mixer()->GetSelection().size(), 3u);

    Set("S0 Level0", 0.7f);
    EXPECT_NEAR(Get("S1 Level0"), 0.9f, 1e-6);
    EXPECT_FLOAT_EQ(Get("S2 Level0"), 1.0f) << "clamped";
    EXPECT_NEAR(Strip("S2")->GetVirtualLevel(0), 1.1f, 1e-6);
    Set("S0 Level0", 0.4f);
    EXPECT_NEAR(Get("S1 Level0"), 0.6f, 1e-6);
    EXPECT_NEAR(Get("S2 Level0"), 0.8f, 1e-6) << "the offset comes back";

    // A plain click selects that name alone again.
    Hold({});
    Set("S1 Select0", 0.0f);
    Set("S1 Select0", 1.0f);
    EXPECT_EQ(Mixer()->GetSelection().size(), 1u);
    EXPECT_FLOAT_EQ(Get("S0 Select0"), 0.0f);
}

TEST_F(Strips, MidiBankReportsItsPositions)
{
    Add("Midi On");
    USBParameter& bank = AddParam({"Midi Bank", {}, 0.0f, 4.0f});
    ids["Midi Bank"] = bank.id;
    USBParameter& size = AddParam({"Midi Bank Size", {}, 0.0f, 16.0f});
    ids["Midi Bank Size"] = size.id;
    std::string actions;
    for (int i = 0; i < 9; ++i)
    {
        const std::string name = "S" + std::to_string(i);
        std::string node = StripNode(name, {});
        node.insert(node.find("</mixer_channel>"), R"(<multiple_params title="MidiMixCtlEnabled" param="Midi On"/>
            <multiple_params title="MidiBankCurrent" param="Midi Bank"/>
            <multiple_params title="MidiBankSize" param="Midi Bank Size"/>)");
        actions += node;
    }
    BuildAndInit(actions);
    ShowAll({"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"});
    std::map<std::string, int> reported;
    for (const char* name : {"S3", "S4", "S8"})
    {
        Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(Strip(name)->GetSignal("MidiSelectedMonoL", entry));
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([&reported, name](int in) {
            reported[name] = in;
        });
    }
    Set("Midi On", 1.0f);
    Set("Midi Bank Size", 0.5f); // 8
    Set("Midi Bank", 0.25f);     // bank 1: positions 8 to 15
    EXPECT_EQ(Strip("S4")->GetMidiBank(), 1);
    EXPECT_EQ(Strip("S4")->GetMidiBankSize(), 8);
    EXPECT_EQ(reported, (std::map<std::string, int>{{"S3", 0}, {"S4", 1}, {"S8", 0}}));
}

TEST_F(Strips, ADisabledStripDropsItsNotificationsForItsTime)
{
    BuildAndInit(StripNode("S0"));
    ShowAll({"S0"});
    MixerChannel* strip = Strip("S0");
    auto now = std::chrono::steady_clock::now();
    strip->SetClock([&now] { return now; });
    strip->Disable(500);
    now += std::chrono::milliseconds(499);
    Set("S0 Show1", 1.0f);
    EXPECT_EQ(Writes(), Strings{}) << "dropped";
    now += std::chrono::milliseconds(1);
    Set("S0 Show1", 1.0f);
    EXPECT_FALSE(Writes().empty()) << "re-enabled";
}

TEST_F(Strips, MissingRolesAreNeverReadOrWritten)
{
    // No IsInit, no ShowStereo: such a strip never starts, and writes nothing through -1.
    ASSERT_TRUE(Build(StripNode("S0", {"Select"}, R"(mixer="Mix")", false, false)));
    MixerChannel* strip = Strip("S0");
    EXPECT_EQ(strip->GetIsInitId(), -1);
    EXPECT_EQ(strip->GetShowStereoId(), -1);
    Set("S0 Show1", 1.0f);
    EXPECT_EQ(Writes(), Strings{});

    // With IsInit but no ShowStereo: showing a side writes no stereo flag anywhere.
    ASSERT_TRUE(Build(StripNode("S1", {}, R"(mixer="Mix")", true, false) + StripNode("S2", {"Aux1Level"})));
    Set("IsInit", 1.0f);
    Writes();
    Set("S1 Show1", 1.0f);
    EXPECT_EQ(Writes(), (Strings{"S1 Mute1", "S1 Solo1", "S1 Pan1", "S1 Mute0", "S1 Solo0"}));
    // S1 has no Select list: it is never selected, and a strip without the aux bus is skipped.
    EXPECT_FALSE(Strip("S1")->IsSelected(0));
    Strip("S1")->SetAuxLevel(0, 0.3f, 0);
    Strip("S1")->SetAuxLevel(7, 0.3f, 0);
    EXPECT_EQ(Writes(), Strings{});
}

TEST_F(Strips, AStripLeavesItsMixerAndOutlivesIt)
{
    ASSERT_TRUE(Build(StripNode("S0") + StripNode("S1")));
    MixerComponent* mixer = Mixer();
    ASSERT_EQ(mixer->GetStrips().size(), 2u);
    std::vector<int32_t> list;
    std::vector<std::string> titles;
    for (const char* role : {"Show", "Level", "Pan", "Mute", "Solo"})
        for (const char* side : {"0", "1"})
        {
            list.push_back(static_cast<int32_t>(ids.at(std::string("S0 ") + role + side)));
            titles.push_back(std::string(role) + side);
        }
    {
        MixerChannel strip("S9", view->GetDeviceBuilder(), list, titles, mixer, true);
        mixer->AddStrip(&strip);
        EXPECT_EQ(mixer->GetStrips().size(), 3u);
    }
    EXPECT_EQ(mixer->GetStrips().size(), 2u) << "the strip left";

    // The mixer goes first: the strips then find none.
    auto lone = std::make_unique<MixerChannel>("S8", view->GetDeviceBuilder(), list, titles, mixer, true);
    mixer->AddStrip(lone.get());
    view->UnloadDeviceGUI();
    EXPECT_EQ(lone->GetMixer(), nullptr);
    lone.reset();
}

TEST_F(Strips, AMixCopyTakesShowsLevelsAndSwitches)
{
    ASSERT_TRUE(view->BuildDeviceGUI(Write("devices/Test/gui.xml", R"(<rootnode syntax_version="2">
<components x="0" y="0" w="1000" h="600"><mixer title="Mix" x="0" y="0" w="500" h="600"/>
<mixer title="Cue" x="500" y="0" w="500" h="600"/></components><actions>)" +
                                                                       StripNode("S0") +
                                                                       StripNode("C0", {"Select"}, R"(mixer="Cue")") +
                                                                       "</actions></rootnode>")));
    Set("IsInit", 1.0f);
    ShowAll({"S0"});
    Registry().SetParamValue(ids["S0 Level1"], 0.3f, false);
    Registry().SetParamValue(ids["S0 Mute0"], 1.0f, false);
    Writes();
    Mixer()->SetCopyMixEnabled(true);
    Mixer()->CopyMixer("Cue");
    EXPECT_EQ(Writes(), (Strings{"C0 Show0", "C0 Show1", "C0 ShowStereo", "C0 Pan0", "C0 Pan1", "C0 Level0",
                                 "C0 Level1", "C0 Mute0", "C0 Mute1", "C0 Solo0", "C0 Solo1"}));
    EXPECT_FLOAT_EQ(Get("C0 Level1"), 0.3f);
    EXPECT_FLOAT_EQ(Get("C0 Mute0"), 1.0f);
    EXPECT_TRUE(Strip("C0")->IsActive());
    // Both are disabled for a while: a change is dropped.
    Set("C0 Show1", 0.0f);
    EXPECT_EQ(Writes(), Strings{});
}

} // namespace

namespace
{

TEST_F(Strips, AuxSendsFollowTheSelectionAndGroupsClearWithTheirSide)
{
    const Strings extra{"Select", "Aux3Level", "Aux3Mute", "Group"};
    BuildAndInit(StripNode("S0", extra) + StripNode("S1", extra) + StripNode("S2", {"Select"}));
    ShowAll({"S0", "S1", "S2"});
    Set("S0 Select0", 1.0f);
    Hold(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    Set("S1 Select1", 1.0f);
    Set("S2 Select0", 1.0f);
    Writes();

    // A send of a selected side reaches the selected sides of the others; S2 has no such bus.
    Set("S0 Aux3Level0", 0.4f);
    EXPECT_EQ(Writes(), Strings{"S1 Aux3Level1"});
    // A send mute with Alt reaches every visible side that has the bus.
    Hold(juce::ModifierKeys(juce::ModifierKeys::altModifier));
    Set("S1 Aux3Mute0", 1.0f);
    Strings written = Writes();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (Strings{"S0 Aux3Mute0", "S0 Aux3Mute1", "S1 Aux3Mute1"}));

    // A side hidden: its group is cleared with its mute and solo.
    Registry().SetParamValue(ids["S0 Group1"], 1.0f, false);
    Hold({});
    Set("S0 Show1", 0.0f);
    EXPECT_FLOAT_EQ(Get("S0 Group1"), 0.0f);
    EXPECT_FLOAT_EQ(Get("S0 Mute1"), 1.0f);
}

} // namespace

// What the unit reports stays on its channel: with both sides of S0 and S1 selected and Alt
// held, reports of S0's right side (its pan, level, solo, mute), arriving in any order among
// the group's own moves, never reach the other sides. The group's own moves still do.
TEST_F(Strips, UnitReportsNeverSpreadToTheGroup)
{
    BuildAndInit(StripNode("S0") + StripNode("S1"));
    ShowAll({"S0", "S1"});
    Set("S0 Pan0", 0.0f);
    Set("S0 Pan1", 1.0f);
    Set("S1 Pan0", 0.25f);
    Set("S1 Pan1", 0.75f);
    Set("S0 Select0", 1.0f);
    Hold(juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    Set("S0 Select1", 1.0f);
    Set("S1 Select0", 1.0f);
    Set("S1 Select1", 1.0f);
    ASSERT_EQ(Mixer()->GetSelection().size(), 4u);
    Hold(juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier));
    Writes();

    const auto report = [&](const std::string& name, float value) {
        Tarvel::Baltaro::ParameterSet::DeviceReport unit(Registry());
        Set(name, value);
    };
    for (int round = 0; round < 500; ++round)
    {
        SCOPED_TRACE(round);
        // The group's own move: every selected fader follows.
        const float level = round % 2 == 0 ? 0.6f : 0.4f;
        const float from = Get("S0 Level0");
        const float other = Get("S1 Level0");
        Set("S0 Level0", level);
        ASSERT_NEAR(Get("S1 Level0") - other, level - from, 1e-5);
        // Then what the unit reads back of the other side, halfway through the writes.
        report("S0 Pan1", 1.0f - 0.001f * static_cast<float>(round % 7));
        report("S0 Level1", 0.3f + 0.001f * static_cast<float>(round % 11));
        report("S0 Solo1", static_cast<float>(round % 2));
        report("S0 Mute1", static_cast<float>((round / 2) % 2));
        ASSERT_FLOAT_EQ(Get("S0 Pan0"), 0.0f) << "S0's left side took the right side's pan";
        ASSERT_FLOAT_EQ(Get("S1 Pan0"), 0.25f);
        ASSERT_FLOAT_EQ(Get("S1 Pan1"), 0.75f);
        ASSERT_FLOAT_EQ(Get("S0 Solo0"), 0.0f) << "a reported solo acted as if Alt-clicked";
        ASSERT_FLOAT_EQ(Get("S1 Mute1"), 0.0f);
    }
    for (const std::string& written : Writes())
        EXPECT_EQ(written.find("Pan"), std::string::npos) << written << " written for a report";

    // A pan turned in the console still reaches the group.
    Set("S0 Pan1", 0.5f);
    EXPECT_FLOAT_EQ(Get("S0 Pan0"), 0.5f);
    EXPECT_FLOAT_EQ(Get("S1 Pan1"), 0.5f);
}

// A stereo strip shows side 0 alone: the console's mute, solo and level of it reach side 1,
// pans stay at the pair's left and right. Unlinked, both sides show again at what they had.
TEST_F(Strips, AStereoStripDrivesBothSidesAndUnlinkingBringsTheLevelsBack)
{
    BuildAndInit(StripNode("S0"));
    ShowAll({"S0"});
    Set("S0 Level0", 0.2f);
    Set("S0 Level1", 0.4f);
    Set("S0 Pan0", 0.3f);
    Writes();
    std::vector<int> notes;
    Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(Strip("S0")->GetSignal("ResetNote", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([&](int v) { notes.push_back(v); });
    Set("S0 ShowStereo", 1.0f);
    Writes();
    // The link reset the pair and ST off will give it back: the strip says so, until the user
    // changes the pair.
    EXPECT_EQ(notes, std::vector<int>{1});
    for (const char* role : {"Mute", "Solo", "Level"})
    {
        SCOPED_TRACE(role);
        const std::string left = std::string("S0 ") + role + "0";
        const float value = Get(left) > 0.5f ? 0.0f : 0.6f;
        Set(left, value);
        const Strings written = Writes();
        EXPECT_NE(std::find(written.begin(), written.end(), std::string("S0 ") + role + "1"), written.end());
        EXPECT_FLOAT_EQ(Get(std::string("S0 ") + role + "1"), value);
    }
    EXPECT_EQ(notes, (std::vector<int>{1, 0}));
    EXPECT_FLOAT_EQ(Get("S0 Pan0"), 0.0f);
    EXPECT_FLOAT_EQ(Get("S0 Pan1"), 1.0f);

    Set("S0 ShowStereo", 0.0f);
    EXPECT_FLOAT_EQ(Get("S0 Show0"), 1.0f);
    EXPECT_FLOAT_EQ(Get("S0 Show1"), 1.0f);
    EXPECT_FLOAT_EQ(Get("S0 Level0"), 0.2f);
    EXPECT_FLOAT_EQ(Get("S0 Level1"), 0.4f);
    EXPECT_FLOAT_EQ(Get("S0 Pan0"), 0.3f);
    EXPECT_FLOAT_EQ(Get("S0 Mute1"), 1.0f);
}

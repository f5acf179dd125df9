// The mixer over fake strips: selection with Ctrl and Shift, grouped fader moves, positions,
// copies and the zoomable parent.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/component/SmartComponent.h"
#include "FakeStrip.h"
#include "gui/mixer/MixerComponent.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace
{

using Tarvel::Baltaro::IMixerStrip;
using Tarvel::Baltaro::MixerComponent;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;
using ViewTest::FakeStrip;

class Mixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mixer = std::make_unique<MixerComponent>("Main Mixer Channels", &root);
        mixer->SetModifierSource([this] { return modifiers; });
        // Positions: 0 stereo "a"; 1 mono "b" (sides 1, 2); 2 mono "c" (3, 4); 3 stereo "d".
        a = std::make_unique<FakeStrip>(*mixer, "a", true);
        b = std::make_unique<FakeStrip>(*mixer, "b", false);
        c = std::make_unique<FakeStrip>(*mixer, "c", false);
        d = std::make_unique<FakeStrip>(*mixer, "d", true);
    }
    std::string Selected()
    {
        std::string text;
        for (FakeStrip* s : {a.get(), b.get(), c.get(), d.get()})
            text += s->name + (s->selected[0] ? "1" : "0") + (s->stereo ? "" : (s->selected[1] ? "1" : "0")) + " ";
        return text;
    }

    SmartComponent root{"root"};
    juce::ModifierKeys modifiers;
    const juce::ModifierKeys shift{juce::ModifierKeys::shiftModifier};
    const juce::ModifierKeys ctrl{juce::ModifierKeys::ctrlModifier};
    std::unique_ptr<MixerComponent> mixer;
    std::unique_ptr<FakeStrip> a, b, c, d;
};

TEST_F(Mixer, PlainCtrlAndShiftSelection)
{
    b->Click(1);
    EXPECT_EQ(Selected(), "a0 b01 c00 d0 ");
    a->Click(0);
    EXPECT_EQ(Selected(), "a1 b00 c00 d0 ") << "a plain click clears the rest";

    modifiers = ctrl;
    c->Click(0);
    EXPECT_EQ(Selected(), "a1 b00 c10 d0 ");
    c->Click(1);
    EXPECT_EQ(mixer->GetSelection().size(), 3u);
    // Ctrl on a selected side removes one entry of that strip and unselects that side only.
    c->Click(0, false);
    EXPECT_EQ(Selected(), "a1 b00 c01 d0 ");
    EXPECT_EQ(mixer->GetSelection().size(), 2u);

    // Shift forwards and backwards select the same range.
    modifiers = {};
    b->Click(1);
    modifiers = shift;
    d->Click(0);
    const std::string forwards = Selected();
    EXPECT_EQ(forwards, "a0 b01 c11 d1 ");
    modifiers = {};
    d->Click(0);
    modifiers = shift;
    b->Click(1);
    EXPECT_EQ(Selected(), forwards);

    // With an empty selection: the clicked strip's sides by the start and end rules.
    modifiers = {};
    mixer->UnselectAll();
    modifiers = shift;
    c->Click(1);
    EXPECT_EQ(Selected(), "a0 b00 c01 d0 ");
    mixer->UnselectAll();
    c->selected[0] = c->selected[1] = false;
    mixer->SelectChannel(true, c.get(), 0); // neither side selected: both
    EXPECT_EQ(Selected(), "a0 b00 c11 d0 ");
}

TEST_F(Mixer, SelectAllAndUnselectAllFollowTheShownSides)
{
    b->shown[1] = false;
    mixer->SelectAll();
    EXPECT_EQ(Selected(), "a1 b10 c11 d1 ");
    EXPECT_EQ(mixer->GetSelection().size(), 5u);
    mixer->UnselectAll();
    EXPECT_EQ(Selected(), "a0 b00 c00 d0 ");
    EXPECT_TRUE(mixer->GetSelection().empty());
}

// A strip the user hid loses its selection and is left out of Select All and of a Shift
// range, so that a group move never reaches a channel the user cannot see; shown again, it
// takes part again.
TEST_F(Mixer, AHiddenStripLeavesSelections)
{
    c->Click(0);
    mixer->SetStripLeft(c.get(), true);
    EXPECT_EQ(Selected(), "a0 b00 c00 d0 ");
    EXPECT_TRUE(mixer->GetSelection().empty());
    mixer->SelectAll();
    EXPECT_EQ(Selected(), "a1 b11 c00 d1 ");
    mixer->UnselectAll();
    b->Click(1);
    modifiers = shift;
    d->Click(0);
    EXPECT_EQ(Selected(), "a0 b01 c00 d1 ");
    modifiers = {};
    mixer->UnselectAll();
    mixer->SetStripLeft(c.get(), false);
    mixer->SelectAll();
    EXPECT_EQ(Selected(), "a1 b11 c11 d1 ");
}

TEST_F(Mixer, SelectedFadersMoveTogetherClampedToMinusOneToTwo)
{
    // One selected strip: nothing else moves.
    a->Click(0);
    mixer->MoveSelectedFaders(0.6f, 0.5f, a.get(), 0);
    EXPECT_TRUE(b->moves.empty() && c->moves.empty());

    modifiers = ctrl;
    c->Click(1);
    d->Click(0);
    c->virtualLevels[1] = 1.95f;
    d->virtualLevels[0] = -0.95f;
    mixer->MoveSelectedFaders(0.6f, 0.5f, a.get(), 0);
    EXPECT_TRUE(a->moves.empty()) << "the moved strip is skipped for its own side";
    ASSERT_EQ(c->moves.size(), 1u);
    EXPECT_EQ(c->moves[0].side, 1);
    EXPECT_FLOAT_EQ(c->moves[0].target, 2.0f);
    mixer->MoveSelectedFaders(0.3f, 0.6f, a.get(), 0);
    ASSERT_EQ(d->moves.size(), 2u);
    EXPECT_FLOAT_EQ(d->moves[1].target, -1.0f);
    EXPECT_GT(a->clears, 0);
    // A side that is not selected moves nobody; an unchanged level neither.
    mixer->MoveSelectedFaders(0.9f, 0.3f, c.get(), 0);
    mixer->MoveSelectedFaders(0.3f, 0.3f, a.get(), 0);
    EXPECT_EQ(d->moves.size(), 2u);
}

TEST_F(Mixer, PositionsOfStripsAndSides)
{
    EXPECT_EQ(mixer->FindChannelIndex(a.get()), 0);
    EXPECT_EQ(mixer->FindChannelIndex(d.get()), 5);
    EXPECT_EQ(mixer->FindChannelIndex(b.get(), 1), 2);
    EXPECT_EQ(mixer->FindChannelIndex(c.get(), 0), 3);
    b->shown[0] = false;
    EXPECT_EQ(mixer->FindChannelIndex(b.get(), 1), 1);
    EXPECT_EQ(mixer->FindChannelIndex(d.get()), 4);
    ControllerTest::LogCapture log({"gui"});
    EXPECT_EQ(mixer->FindChannelIndex(b.get()), -1) << "a mono strip has no stereo position";
    EXPECT_EQ(mixer->FindChannelIndex(b.get(), 0), -1);
    EXPECT_NE(log.Messages("error").find("Cannot find channelbin Mixer"), std::string::npos);
}

// Records the scroll the mixer asks of it.
class RecordingZoomable : public Tarvel::JuceTarvelLib::ZoomableComponent
{
public:
    RecordingZoomable()
        : ZoomableComponent("zoom", "", "", false, false, false, false)
    {
    }
    void AutoScrollAt(int x, int y, int border, int speed) override { scrolls.push_back({x, y, border, speed}); }
    std::vector<std::array<int, 4>> scrolls;
};

TEST_F(Mixer, ARangeScrollsItsZoomableParentOnly)
{
    // Not inside a zoomable container: nothing happens.
    root.addChildComponent(mixer.get());
    mixer->ShowChannelRange(1, 2);
    root.removeChildComponent(mixer.get());

    RecordingZoomable zoomable;
    zoomable.addChildComponent(mixer.get());
    mixer->ShowChannelRange(2, 4);
    zoomable.removeChildComponent(mixer.get());
    // Half the range is 4 × 160 / 2: centred on it, with a border of two margins beyond it.
    ASSERT_EQ(zoomable.scrolls.size(), 1u);
    EXPECT_EQ(zoomable.scrolls[0], (std::array<int, 4>{640, 0, 378, 10000}));
}

TEST_F(Mixer, CopyOnlyWhenEnabledToAnotherMixer)
{
    std::vector<std::string> log;
    auto* target = new MixerComponent("Cue Mixer Channels", &root);
    target->setBounds(0, 0, 10, 10);
    root.setSize(100, 100);
    root.AddSmartChild(target);
    FakeStrip x(*target, "x", true), y(*target, "y", false), z(*target, "z", false);
    for (FakeStrip* s : {a.get(), b.get(), c.get(), d.get(), &x, &y, &z})
        s->log = &log;

    mixer->CopyMixer("Cue Mixer Channels");
    EXPECT_TRUE(log.empty()) << "copy-mix disabled";
    mixer->SetCopyMixEnabled(true);
    mixer->CopyMixer("Main Mixer Channels");
    EXPECT_TRUE(log.empty()) << "not onto itself";
    {
        ControllerTest::LogCapture errors({"gui"});
        mixer->CopyMixer("Nowhere");
        EXPECT_NE(errors.Messages("error").find("Cannot find CopyMix target Mixer: Nowhere"), std::string::npos);
    }
    mixer->CopyMixer("Cue Mixer Channels");
    // The common prefix of three strips, in three passes.
    const std::vector<std::string> expected{
        "a inactive",     "x inactive",     "b inactive",    "y inactive",     "c inactive",     "z inactive",
        "a copy to x",    "b copy to y",    "c copy to z",   "a active",       "x active",       "x disabled 500",
        "a disabled 500", "b active",       "y active",      "y disabled 500", "b disabled 500", "c active",
        "z active",       "z disabled 500", "c disabled 500"};
    EXPECT_EQ(log, expected);
}

} // namespace

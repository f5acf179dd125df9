// The trance-gate step editor: clicks, drags around the ring, duplication, the step count and
// painting probes, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "MusicalTestSupport.h"
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

namespace
{
using namespace MusicalTest;
using Tarvel::JuceTarvelLib::TranceGateSequencerEditor;
using Gate = TranceGateSequencerEditor;

// Drives the step editor in a 200 by 200 square over fake parameters: 1 holds the steps and 2 the
// ties as bytes, 3 the step count, and 4, on request, the current step. Make() lays out the ring
// and then announces the count, so a test wanting fewer steps sets parameter 3 beforehand. Mouse
// events are aimed at the middle of a step. Results are read from the bytes, from the editor's
// state or from painted pixels.
class GateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry.bytes[1] = std::string(32, '\0');
        registry.bytes[2] = std::string(32, '\0');
        // The count is 2 + value * 30, so 31 values cover 2 to 32.
        MakeDiscrete(registry.At(3), 31);
        registry.At(3).value = 1.0f; // 32 steps
        // 40 values allow a current step of up to 39, beyond the 32 that can be laid out.
        MakeDiscrete(registry.At(4), 40);
    }
    std::unique_ptr<Gate> Make(bool current = false)
    {
        std::string params = R"(<multiple_params title="steps" param="1"/><multiple_params title="ties" param="2"/>
            <multiple_params title="nb-steps" param="3"/>)";
        if (current)
            params += R"(<multiple_params title="current-step" param="4"/>)";
        XmlFixture xml(R"(<trance-gate-sequencer-editor step-on-color="#FF00FF00">)" + params +
                       "</trance-gate-sequencer-editor>");
        xml.context.parameterControllerGenerator = &generator;
        auto gate = Gate::Create(*xml.node, "gate", xml.context);
        gate->setBounds(0, 0, 200, 200);
        // Needs the bounds set just above, since the ring is fitted to them.
        gate->UpdateChildrenLayout();
        // Delivers the count already in the registry, so the editor starts with the number of
        // steps the test chose.
        registry.Notify(3);
        return gate;
    }
    // The middle of step i of n on the ring (radius 88 of 98).
    static juce::Point<float> StepPoint(int i, int n = 32)
    {
        // The half step aims at the middle of the segment. Angles start at the top and run
        // clockwise, hence sine for x and minus cosine for y: step 0 of 32 lies about 5.6 degrees
        // right of the top, near (108.6, 12.4).
        const float a = (static_cast<float>(i) + 0.5f) * juce::MathConstants<float>::twoPi / static_cast<float>(n);
        return {100.0f + 88.0f * std::sin(a), 100.0f - 88.0f * std::cos(a)};
    }
    juce::MouseEvent On(Gate& gate, int step, bool right = false)
    {
        // Uses the editor's present count, so the same step number still hits its segment after
        // the count changes.
        const juce::Point<float> p = StepPoint(step, static_cast<int>(gate.GetSegmentCount()));
        return At(gate, p.x, p.y,
                  right ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys());
    }
    // Changes the bytes from outside, as a host would, and notifies both parameters because the
    // editor holds steps and ties separately.
    void SetStep(int step, bool on, bool tie = false)
    {
        registry.bytes[1][static_cast<size_t>(step)] = on ? 1 : 0;
        registry.bytes[2][static_cast<size_t>(step)] = tie ? 1 : 0;
        registry.Notify(1);
        registry.Notify(2);
    }
    std::string Steps(int count) const { return Flags(1, count); }
    std::string Ties(int count) const { return Flags(2, count); }
    std::string Flags(int32_t id, int count) const
    {
        std::string flags;
        for (int i = 0; i < count; ++i)
            flags += registry.bytes.at(id)[static_cast<size_t>(i)] != 0 ? '1' : '0';
        return flags;
    }

    BytesRegistry registry;
    BytesGenerator generator{registry};
};

TEST_F(GateFixture, ClicksSwitchSteps)
{
    auto gate = Make();
    gate->mouseDown(On(*gate, 2));
    EXPECT_EQ(Steps(4), "0010") << "an off step goes on at the press";
    gate->mouseUp(On(*gate, 2));
    EXPECT_EQ(Steps(4), "0010");
    gate->mouseDown(On(*gate, 2));
    EXPECT_EQ(Steps(4), "0010") << "an on step waits for the release";
    gate->mouseUp(On(*gate, 2));
    EXPECT_EQ(Steps(4), "0000");
    // A right click on an on step clears it and the ties on both sides.
    SetStep(4, true, true);
    SetStep(5, true, true);
    SetStep(6, true);
    // A tie on step i joins it to i + 1, so step 5 is held by the ties of 4 and 5. Clearing it
    // must remove both, leaving 4 and 6 as single steps.
    gate->mouseDown(On(*gate, 5, true));
    gate->mouseUp(On(*gate, 5, true));
    EXPECT_EQ(Steps(8), "00001010");
    EXPECT_EQ(Ties(8), "00000000");
    // The count goes out as a value index (count - 2 of 30).
    EXPECT_FLOAT_EQ(registry.At(3).value, 1.0f);
}

TEST_F(GateFixture, LeftDragPaintsAndRestores)
{
    auto gate = Make();
    // Hovers over the step before pressing it, as a real pointer would.
    gate->mouseMove(On(*gate, 0));
    gate->mouseDown(On(*gate, 0));
    for (const int step : {1, 2})
        gate->mouseDrag(On(*gate, step));
    EXPECT_EQ(Steps(4), "1110");
    // Going back from 2 to 1 gives step 2 the state it had before the drag, which was off.
    gate->mouseDrag(On(*gate, 1));
    EXPECT_EQ(Steps(4), "1100") << "turning back restores the step left";
    gate->mouseDrag(On(*gate, 0));
    EXPECT_EQ(Steps(4), "1000");
    // Steps 0 and 31 are neighbours across the top of the ring, so this counts as a move of one
    // step and not as a jump.
    gate->mouseDrag(On(*gate, 31));
    EXPECT_TRUE(gate->IsOn(31)) << "past the start the painting resumes the other way";
    gate->mouseUp(On(*gate, 31));
    EXPECT_EQ(gate->GetDragMode(), Gate::DragNone);
    EXPECT_TRUE(gate->IsOn(0)) << "a drag never switches the pressed step off at the release";
}

TEST_F(GateFixture, DragFromAnOnStepTiesAndJumpsOnlyHover)
{
    auto gate = Make();
    SetStep(3, true);
    gate->mouseMove(On(*gate, 3));
    gate->mouseDown(On(*gate, 3));
    gate->mouseDrag(On(*gate, 4));
    gate->mouseDrag(On(*gate, 5));
    EXPECT_EQ(Steps(7), "0001110");
    // The last step of the run has no tie of its own: ties on 3 and 4 join the three steps.
    EXPECT_EQ(Ties(7), "0001100");
    gate->mouseDrag(On(*gate, 8));
    EXPECT_EQ(Steps(9), "000111000") << "a jump of more than one step paints nothing";
    // The jump from 5 to 8 still moves the hover, even though it paints nothing.
    EXPECT_EQ(gate->GetHoverStep(), 8u);
    gate->mouseUp(On(*gate, 8));
    // The tied run is one arc from step 3.
    EXPECT_FALSE(gate->GetSegment(3).shapePath.isEmpty());
    // The run's arc is kept by its first step, so a step tied to the one before has no shape of
    // its own.
    EXPECT_TRUE(gate->GetSegment(4).shapePath.isEmpty());
}

TEST_F(GateFixture, DuplicateAndCount)
{
    EXPECT_EQ(Gate::CountFromValue(0.0f), 2);
    EXPECT_EQ(Gate::CountFromValue(1.0f), 32);
    // 2 + 14 = 16 steps. It has to be set before Make(), which reads the count.
    registry.At(3).value = 14.0f / 30.0f; // 16 steps
    auto gate = Make();
    ASSERT_EQ(gate->GetSegmentCount(), 16u);
    SetStep(0, true);
    SetStep(14, true, true);
    SetStep(15, true, true);
    SignalSlotEntry slot;
    ASSERT_TRUE(gate->GetSlot("DuplicateSequence", slot));
    // The slot holds its action as a std::function<void()>. The cast must name exactly this type,
    // or boost throws.
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_EQ(gate->GetSegmentCount(), 32u);
    // Steps 0, 14 and 15 appear again 16 places later, at 16, 30 and 31.
    EXPECT_EQ(Steps(32), "10000000000000111000000000000011");
    // Step 15 was tied before. After doubling, that tie would run into step 16, the start of the
    // copy, so it is dropped, while the tie of 14 is repeated at 30.
    EXPECT_FALSE(gate->IsTied(15)) << "no tie across the join";
    EXPECT_TRUE(gate->IsTied(30));
    EXPECT_FLOAT_EQ(registry.At(3).value, 1.0f);
    // Twice 17 is 34, more than the 32 steps available, so duplicating must leave both count and
    // steps as they are.
    registry.At(3).value = 15.0f / 30.0f; // 17 steps
    registry.Notify(3);
    const std::string before = Steps(32);
    gate->DuplicateSequence();
    EXPECT_EQ(gate->GetSegmentCount(), 17u);
    EXPECT_EQ(Steps(32), before);
}

TEST_F(GateFixture, RotationsWrapTheLaidOutSteps)
{
    registry.At(3).value = 2.0f / 30.0f; // 4 steps
    auto gate = Make();
    SetStep(0, true, true);
    SetStep(1, true);
    SignalSlotEntry slot;
    ASSERT_TRUE(gate->GetSlot("RotateLeft", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    // Step 0 moves round to 3 and step 1 to 0, with the tie going along. The fifth character is a
    // step past the count of 4, which the rotation must not use.
    EXPECT_EQ(Steps(5), "10010");
    EXPECT_EQ(Ties(5), "00010");
    ASSERT_TRUE(gate->GetSlot("RotateRight", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    // Rotating right undoes the rotation to the left exactly.
    EXPECT_EQ(Steps(5), "11000");
    EXPECT_EQ(Ties(5), "10000");
}

TEST_F(GateFixture, LongAndShortValues)
{
    auto gate = Make();
    // Longer than the 32 steps; the extra bytes must not disturb the editor.
    registry.bytes[1] = std::string(40, '\x01');
    registry.Notify(1);
    EXPECT_TRUE(gate->IsOn(31));
    // Only the first two steps are covered and go off. Step 2 keeps the state from the long value.
    registry.bytes[1] = std::string(2, '\0');
    registry.Notify(1);
    EXPECT_FALSE(gate->IsOn(1));
    EXPECT_TRUE(gate->IsOn(2)) << "a short value leaves the rest";
}

TEST_F(GateFixture, HighlightsAreNeverPaintedOver)
{
    auto gate = Make(true);
    // All steps are on and each is tied to the next, so the ring is one long arc. That is the
    // hardest case for highlights, since this arc covers the steps they sit on.
    for (int step = 0; step < 32; ++step)
        SetStep(step, true, step < 31);
    // With 40 values the step is value * 39, so this selects step 2.
    registry.At(4).value = 2.0f / 39.0f; // step 2
    registry.Notify(4);
    gate->mouseMove(On(*gate, 5));
    juce::Image image(juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g(image);
        gate->PaintDrawables(g);
    }
    const auto at = [&](int step) {
        const juce::Point<int> p = StepPoint(step).roundToInt();
        return image.getPixelAt(p.x, p.y).getARGB();
    };
    EXPECT_EQ(at(2), 0xFFFFC0CBu) << "current step";
    EXPECT_EQ(at(5), 0xFF00FFFFu) << "hovered step";
    // The run has the step-on-color given in the description that Make() builds.
    EXPECT_EQ(at(9), 0xFF00FF00u) << "the tied run";
    // A current step past the laid-out steps highlights nothing (and reads nothing beyond them).
    registry.At(4).value = 1.0f;
    registry.Notify(4);
    // The editor still reports 39 as the current step, though only 32 are laid out.
    EXPECT_EQ(gate->GetCurrentStep(), 39u);
    juce::Image after(juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g(after);
        gate->PaintDrawables(g);
    }
    // With no highlight left on it, step 2 shows the run's own colour. A fresh image is used so
    // that the earlier pink can't remain.
    EXPECT_EQ(after.getPixelAt(StepPoint(2).roundToInt().x, StepPoint(2).roundToInt().y).getARGB(), 0xFF00FF00u);
}

} // namespace

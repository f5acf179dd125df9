// The multiple-step animator: reversing, one-way chains, the disabled jump, the root resize,
// the Position parameter at load and components without a size.
#include "AnimationFixture.h"

#include "core/actions/animation/MultipleStepComponentAnimator.h"

namespace
{

using namespace AnimationTest;

// M slides right by half the stage in 100 ms; N goes there and on to three quarters.
const std::string kStage = R"(<box title="Stage" x="0" y="0" w="400" h="200">
    <box title="M" x="0" y="0" w="100" h="50"/><box title="N" x="0" y="100" w="100" h="50"/>
    <box title="Z" x="0" y="0" w="10" h="50"/></box>
    <rec title="Ended" x="0" y="0" w="1" h="1"/><rec title="Running" x="0" y="0" w="1" h="1"/>
    <rec title="Direction" x="0" y="0" w="1" h="1"/>)";
// Sizes and positions are fractions of the stage, 400 × 200: 0.25 gives a width of 100 and a
// height of 50, and a final x of 0.5 gives 200. The initial position is left out and M starts at
// 0, 0.
const std::string kSteps = R"(<smartcomponent title="M"><step time-ms="100" initial-width="0.25" initial-height="0.25"
        final-pos-x="0.5" final-width="0.25" final-height="0.25"/></smartcomponent>)";
// Running and Direction receive the integer their signal carries, Ended only the fact. All three
// land in one list, so the tests check the order across signals too.
const std::string kConnections = R"(<connect signal="mscompanim_ended" src="MS" slot="Void" dest="Ended"/>
    <connect signal="mscompanim_isrunning" src="MS" slot="Int" dest="Running"/>
    <connect signal="mscompanim_direction" src="MS" slot="Int" dest="Direction"/>)";

// Runs the animator on a clock the test moves. Places are read as they appear on the stage, since
// the animator works through the component's transform rather than its bounds.
class MultipleStepAnimatorTest : public AnimationFixture
{
protected:
    MultipleStepComponentAnimator* BuildAnimator(const std::string& attributes, const std::string& children)
    {
        EXPECT_TRUE(Build(kStage, R"(<ms-component-animator title="MS" component="Stage" )" + attributes + ">" +
                                      children + "</ms-component-animator>" + kConnections));
        return Action<MultipleStepComponentAnimator>("MS");
    }
    // Applies the transform to the bounds, giving the place in the parent's coordinates. Rounding
    // to whole pixels hides float error from the scaling.
    juce::Rectangle<int> Shown(const std::string& name)
    {
        SmartComponent& c = *Component(name);
        return c.getBounds().toFloat().transformedBy(c.getTransform()).toNearestInt();
    }
    // The clock has to move before the callback, which works from the time elapsed. One call makes
    // one callback however long the interval, so a long one jumps straight past the end of a step.
    void Tick(MultipleStepComponentAnimator& animator, int ms)
    {
        Advance(ms);
        animator.timerCallback();
    }
};

TEST_F(MultipleStepAnimatorTest, SecondStartReversesTheRunningChain)
{
    MultipleStepComponentAnimator* animator = BuildAnimator("", kSteps);
    ASSERT_NE(animator, nullptr);
    Call<void()>(*animator, "animateVoid");
    EXPECT_EQ(Shown("M"), juce::Rectangle<int>(0, 0, 100, 50));
    Tick(*animator, 50);
    // Half of the 100 ms, so half of the way from 0 to 200.
    EXPECT_EQ(Shown("M").getX(), 100);
    EXPECT_TRUE(animator->isTimerRunning());
    Call<void()>(*animator, "animateVoid");
    // Reversing starts from where M is, without a jump to either end.
    EXPECT_EQ(Shown("M").getX(), 100);
    Tick(*animator, 25);
    // 25 ms back at 200 pixels per 100 ms: 100 - 50.
    EXPECT_EQ(Shown("M").getX(), 50);
    // The way back needs only the 50 ms spent going forward. 25 + 30 passes that, and M stops at 0
    // instead of overshooting.
    Tick(*animator, 30);
    EXPECT_EQ(Shown("M"), juce::Rectangle<int>(0, 0, 100, 50));
    EXPECT_FALSE(animator->isTimerRunning());
    // Both Direction calls carry 1, although the second start turns M back.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Direction.Int(1)", "Running.Int(1)", "Running.Int(1)",
                                                     "Direction.Int(1)", "Running.Int(1)", "Running.Int(1)",
                                                     "Running.Int(1)", "Running.Int(0)", "Ended.Void()"}));
}

TEST_F(MultipleStepAnimatorTest, PositionAtLoadPutsTheChainsAtTheirEndAndOneWayIgnoresBackward)
{
    // Set before the build because the Position parameter is read while loading. 0.8 is in the
    // upper half, which asks for the end.
    registry.At(7).value = 0.8f;
    MultipleStepComponentAnimator* animator =
        BuildAnimator(R"(is-one-way="1")",
                      R"(<multiple_params param="7" title="Position"/>)" + kSteps +
                          R"(<smartcomponent title="N"><step time-ms="50" initial-pos-y="0.5" initial-width="0.25"
            initial-height="0.25" final-pos-x="0.5" final-pos-y="0.5" final-width="0.25" final-height="0.25"/>
            <step time-ms="50" initial-pos-x="0.5" initial-pos-y="0.5" initial-width="0.25" initial-height="0.25"
            final-pos-x="0.75" final-pos-y="0.5" final-width="0.25" final-height="0.25"/></smartcomponent>)");
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(Shown("M"), juce::Rectangle<int>(200, 0, 100, 50));
    // N ends at its second step: 0.75 × 400 = 300 and 0.5 × 200 = 100.
    EXPECT_EQ(Shown("N"), juce::Rectangle<int>(300, 100, 100, 50));
    // The jump at load reports an end like a run does, but never a Running of 1.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Direction.Int(1)", "Running.Int(0)", "Ended.Void()"}));
    EXPECT_FALSE(animator->IsDisabled());

    // Below 0.5 asks for the way back, which a one-way animator ignores, as it does "animate" 0.
    registry.At(7).value = 0.2f;
    // Assigning the value in the registry tells nobody; the notification is what brings it to the
    // animator.
    registry.Notify(7);
    Call<void(int)>(*animator, "animate", 0);
    EXPECT_TRUE(animator->GetRunning().empty());
    EXPECT_EQ(Shown("N"), juce::Rectangle<int>(300, 100, 100, 50));
}

TEST_F(MultipleStepAnimatorTest, DisabledJumpsToTheEndAndStopsTheRunningChain)
{
    MultipleStepComponentAnimator* animator = BuildAnimator("", kSteps);
    Call<void()>(*animator, "animateVoid");
    Tick(*animator, 30);
    // Drops the calls of the start and the first tick, so the next check sees only what the
    // disabled tick sends.
    TakeCalls();
    animator->SetDisabled(true);
    // Only 40 of the 100 ms have passed, yet this tick ends the run.
    Tick(*animator, 10);
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Running.Int(0)", "Ended.Void()"}));
    // The chain stays in the running list even though the timer has stopped.
    EXPECT_EQ(animator->GetRunning().size(), 1u);
    // While disabled, a start needs no tick: 0 puts M at the beginning of its chain at once, and 1
    // at the end.
    Call<void(int)>(*animator, "animate", 0);
    EXPECT_EQ(Shown("M").getX(), 0);
    Call<void(int)>(*animator, "animate", 1);
    EXPECT_EQ(Shown("M"), juce::Rectangle<int>(200, 0, 100, 50));
}

TEST_F(MultipleStepAnimatorTest, RootResizeReappliesTheCurrentStep)
{
    MultipleStepComponentAnimator* animator = BuildAnimator("", kSteps);
    Call<void()>(*animator, "animateVoid");
    // Twice the step's length, so a single tick is enough to finish.
    Tick(*animator, 200);
    ASSERT_EQ(Shown("M"), juce::Rectangle<int>(200, 0, 100, 50));
    Component("Stage")->setSize(800, 400);
    // The same fractions on the doubled stage: x 0.5 × 800, width 0.25 × 800, height 0.25 × 400.
    // No tick comes in between, so the resize alone has to place M again.
    EXPECT_EQ(Shown("M"), juce::Rectangle<int>(400, 0, 200, 100));
}

TEST_F(MultipleStepAnimatorTest, ComponentWithoutWidthKeepsItsTransform)
{
    MultipleStepComponentAnimator* animator = BuildAnimator("", R"(<smartcomponent title="Z"><step time-ms="10"
        final-pos-x="0.5" final-width="0.25" final-height="0.25"/></smartcomponent>)");
    // No scale can lead from a width of 0 to the step's final width. The transform must stay the
    // identity, and the run must still end.
    Component("Z")->setSize(0, 50);
    Call<void()>(*animator, "animateVoid");
    Tick(*animator, 20);
    EXPECT_TRUE(Component("Z")->getTransform().isIdentity());
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_EQ(
        BuildError(kStage, R"(<ms-component-animator title="MS"><smartcomponent title="Q"/></ms-component-animator>)")
                .find("[MultipleStepComponentAnimator] Unknown component Q") != std::string::npos,
        true);
}

} // namespace

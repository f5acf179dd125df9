// The component animator: reversing a running move, the toggle between relative places, the
// held-back shrink, the shared duration and the zero duration.
#include "AnimationFixture.h"

#include "core/actions/animation/ComponentAnimator.h"

namespace
{

using namespace AnimationTest;

// The tests play the timer's part themselves: they move the clock with Advance and call
// timerCallback directly, so each position follows from known elapsed times and not from the speed
// of the machine.
class ComponentAnimatorTest : public AnimationFixture
{
protected:
    // cX is spliced in as C's x and entries as extra children of the animator. A covers 0 to 100
    // and B starts at 150, so there is a gap of 50 pixels for B to close, which is the move most
    // tests measure.
    ComponentAnimator* BuildAnimator(const std::string& cX, const std::string& entries)
    {
        EXPECT_TRUE(Build(R"(<box title="Panel" x="0" y="0" w="300" h="100">
            <box title="A" x="0" y="0" w="100" h="50"/><box title="B" x="150" y="0" w="100" h="50"/>
            <box title="C" x=")" +
                              cX + R"(" y="0" w="50" h="50"/></box>)",
                          R"(<component-animator title="CA" component="Panel" horizontal="1" fixed-width="1">
            <smartcomponent title="A"/><smartcomponent title="B"/>)" +
                              entries + "</component-animator>"));
        return Action<ComponentAnimator>("CA");
    }
    void Animate() { Call<void()>(*Action<ComponentAnimator>("CA"), "animate"); }
    // Ticks until every move has ended, stepping the clock by ms before each tick.
    int Run(ComponentAnimator& animator, int ms)
    {
        int ticks = 0;
        // The cap of 1000 ticks keeps a timer that never stops from hanging the test.
        while (animator.isTimerRunning() && ticks < 1000)
        {
            Advance(ms);
            animator.timerCallback();
            ++ticks;
        }
        return ticks;
    }
    int X(const std::string& name) { return Component(name)->getX(); }
};

TEST_F(ComponentAnimatorTest, SecondAnimateSendsTheItemBackWithTheTimeSpent)
{
    ComponentAnimator* animator =
        BuildAnimator("250", R"(<smartcomponent title="C" time-ms="100" nb-step="4" initial-pos-x="0.8"/>)");
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(Component("Panel")->getWidth(), 300);
    Component("C")->setTopLeftPosition(200, 0);
    Animate();
    ASSERT_TRUE(animator->isTimerRunning());
    // A tick with no time elapsed leaves B at its start. After 50 of 100 ms B is halfway from 150
    // to 100, where A ends, so it reads 125.
    animator->timerCallback();
    EXPECT_EQ(X("B"), 150);
    Advance(50);
    animator->timerCallback();
    EXPECT_EQ(X("B"), 125);
    // This call comes in the middle of the move, so it turns B round instead of starting afresh.
    Animate();
    Advance(25);
    animator->timerCallback();
    // Back from 100 to 150 with 50 of 100 ms already done: 75 ms of the way.
    EXPECT_EQ(X("B"), 137);
    Advance(25);
    animator->timerCallback();
    EXPECT_EQ(X("B"), 150);
    // Reaching the full 100 ms puts B in place but does not yet end the move. The timer stops and
    // the moves are cleared on the tick after that, here 1 ms later.
    EXPECT_TRUE(animator->isTimerRunning());
    Advance(1);
    animator->timerCallback();
    EXPECT_EQ(X("B"), 150);
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_TRUE(animator->GetMoves().empty());
}

TEST_F(ComponentAnimatorTest, ItemsWithPlacesToggleWithinTenPixels)
{
    // C's initial place is 0.2 × 300 = 60, its final place 0.6 × 300 = 180.
    struct Case
    {
        int x;
        int from;
        int to;
    };
    // The four places straddle the limit on both sides of 60: 70 and 50 are exactly 10 pixels away
    // and still count as the initial place, while 71 and 49 are 11 away and do not.
    for (const Case& c : {Case{70, 60, 180}, Case{50, 60, 180}, Case{71, 180, 60}, Case{49, 180, 60}})
    {
        SCOPED_TRACE(c.x);
        Reset();
        ComponentAnimator* animator = BuildAnimator(
            "0", R"(<smartcomponent title="C" time-ms="100" nb-step="4" initial-pos-x="0.2" final-pos-x="0.6"/>)");
        // B is put against A beforehand, where the animator would take it, so that C is the item
        // under test.
        Component("B")->setTopLeftPosition(100, 0);
        Component("C")->setTopLeftPosition(c.x, 0);
        Animate();
        // With no time elapsed this tick shows the start of the move. For x = 71 C is therefore
        // seen at 180, not at 71, before it travels to 60.
        animator->timerCallback();
        EXPECT_EQ(X("C"), c.from);
        // Steps of 30 ms never land on 100 ms, so this also checks that a tick past the end stops
        // exactly at the target.
        Run(*animator, 30);
        EXPECT_EQ(X("C"), c.to);
    }
    // Once at its final place, the next "animate" brings it back.
    Animate();
    // The last case, x = 49, left C at 60, its initial place, so this run takes it out to 180.
    Run(*Action<ComponentAnimator>("CA"), 30);
    EXPECT_EQ(X("C"), 180);
}

TEST_F(ComponentAnimatorTest, NothingToMoveStartsNoTimer)
{
    ComponentAnimator* animator = BuildAnimator("250", "");
    // B already touches A and C has no entry, so neither has anywhere to go.
    Component("B")->setTopLeftPosition(100, 0);
    Animate();
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_TRUE(animator->GetMoves().empty());
}

TEST_F(ComponentAnimatorTest, SmallerRootWaitsForTheEndOfTheMove)
{
    ComponentAnimator* animator = BuildAnimator("250", R"(<smartcomponent title="C" time-ms="100" nb-step="4"/>)");
    SmartComponent& panel = *Component("Panel");
    // A larger size applies at once, a smaller one waits while no move runs.
    animator->SetLayoutSize(400, 100);
    EXPECT_EQ(panel.getWidth(), 400);
    animator->SetLayoutSize(300, 100);
    EXPECT_EQ(panel.getWidth(), 400);
    Animate();
    animator->timerCallback();
    // At 60 of 100 ms the move is still running, so the smaller width must not show yet. It is
    // applied once Run has ticked the timer to its stop.
    Advance(60);
    animator->timerCallback();
    EXPECT_EQ(panel.getWidth(), 400);
    Run(*animator, 60);
    EXPECT_EQ(panel.getWidth(), 300);
}

TEST_F(ComponentAnimatorTest, LastMatchingEntryGivesTheDurationAndZeroMovesAtOnce)
{
    // Both entries name C, and the later one supplies the duration as well as the step count. B
    // has no entry of its own but moves with that same duration.
    ComponentAnimator* animator = BuildAnimator("250", R"(<smartcomponent title="C" time-ms="300" nb-step="3"/>
        <smartcomponent title="C" time-ms="0" nb-step="7"/>)");
    EXPECT_EQ(animator->GetDuration(), 0);
    EXPECT_EQ(animator->GetStepCount(), 7);
    Animate();
    // With a zero duration a single tick, without any advance of the clock, both places B and
    // stops the timer. A timed move needs one more tick after its end.
    animator->timerCallback();
    EXPECT_EQ(X("B"), 100);
    EXPECT_FALSE(animator->isTimerRunning());

    EXPECT_EQ(BuildError(R"(<box title="Panel" x="0" y="0" w="300" h="100"/>)",
                         R"(<component-animator title="CA" component="Panel"><step/></component-animator>)")
                      .find("[ComponentAnimator] Unknown node step") != std::string::npos,
              true);
}

} // namespace

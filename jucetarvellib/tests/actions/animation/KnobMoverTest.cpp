// The knob mover: where the proxies start for "show" and "hide", a second start keeping the
// tick, the shortest step counts, the proxy knob's frame, and the declarations it refuses.
#include "AnimationFixture.h"

#include "core/actions/animation/KnobMover.h"

namespace
{

using namespace AnimationTest;

// K and L have fixed places in the box, (10, 10, 8, 8) and (40, 10, 20, 8), and the tests expect
// their proxies at these same bounds. "Ended" and "Last" only receive signals: their titles become
// the first half of a recorded call such as "Last.Void()".
const std::string kKnobMoverPanel = R"(<box title="Box" x="0" y="0" w="100" h="100">
    <knob title="K" param="1" image="fr.png" image-nb="4" x="10" y="10" w="8" h="8"/>
    <box title="L" x="40" y="10" w="20" h="8"/></box>
    <rec title="Ended" x="0" y="0" w="1" h="1"/><rec title="Last" x="0" y="0" w="1" h="1"/>)";

// Builds a mover over the panel and then drives it by calling timerCallback by hand, so a test
// decides exactly how many steps have run.
class KnobMoverTest : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        WriteStrip("fr");
        // The knob's real position is 1, away from the middle, so "show" (0.5 to 1) and "hide" (1
        // to 0.5) can be told apart.
        registry.At(1).value = 1.0f;
    }
    KnobMover* BuildMover(const std::string& type, int steps)
    {
        // Resetting first lets one test build several movers in turn. Fetch the mover and its
        // proxies again after each call, as the "hide" half of the first test does.
        Reset();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. Callers check the pointer where it matters.
        EXPECT_TRUE(Build(kKnobMoverPanel, R"(<knob-mover title="KM" component="Box" time-ms="100" nb-step=")" +
                                               std::to_string(steps) + R"(" type=")" + type + R"(">
            <knob title="K"/><smartcomponent title="L"/></knob-mover>
            <connect signal="AnimationEnded" src="KM" slot="Void" dest="Ended"/>
            <connect signal="AnimationLastStep" src="KM" slot="Void" dest="Last"/>)"));
        return Action<KnobMover>("KM");
    }
    // Draws the proxy onto a transparent image of its own size and reads the centre pixel, (4, 4)
    // for the 8 × 8 knob. Its colour tells which frame of the strip was drawn.
    static juce::Colour Painted(FakeSlider& proxy)
    {
        juce::Image image(juce::Image::ARGB, proxy.getWidth(), proxy.getHeight(), true);
        juce::Graphics g(image);
        proxy.PaintDrawables(g);
        return image.getPixelAt(proxy.getWidth() / 2, proxy.getHeight() / 2);
    }
    // Ticks until the animation ends; the number of ticks it took.
    static int RunToEnd(KnobMover& mover)
    {
        int ticks = 0;
        // The cap ends the loop for a mover that never stops, which would then return 100. The
        // count covers only the ticks made here, not those a test made before.
        while (mover.isTimerRunning() && ticks < 100)
        {
            mover.timerCallback();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(KnobMoverTest, ShowTurnsFromTheMiddleAndHideFromTheRealPosition)
{
    KnobMover* mover = BuildMover("show", 4);
    ASSERT_NE(mover, nullptr);
    SmartComponent& box = *Component("Box");
    EXPECT_FALSE(box.isVisible());
    FakeSlider& knob = *mover->GetKnobProxies().at(0);
    FakeComponent& other = *mover->GetComponentProxies().at(0);
    EXPECT_EQ(knob.getName(), "Fake K");
    Call<void()>(*mover, "StartAnimation");
    EXPECT_TRUE(box.isVisible() && knob.isVisible() && other.isVisible());
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(10, 10, 8, 8));
    EXPECT_EQ(other.getBounds(), juce::Rectangle<int>(40, 10, 20, 8));
    EXPECT_FLOAT_EQ(knob.position, 0.5f);
    EXPECT_FLOAT_EQ(knob.target, 1.0f);
    EXPECT_FLOAT_EQ(other.getAlpha(), 0.0f);
    // 100 ms over 4 steps.
    EXPECT_EQ(mover->getTimerInterval(), 25);
    // Frame trunc(4 × 0.5) + 1 = 3.
    EXPECT_EQ(Painted(knob), kFrameColours[2]);
    mover->timerCallback();
    mover->timerCallback();
    // The way from 0.5 to 1 in 4 steps is 0.125 a tick, so two ticks give 0.75.
    EXPECT_FLOAT_EQ(knob.position, 0.75f);
    // JUCE keeps a component's alpha in 8 bits, hence the tolerance of half a level.
    EXPECT_NEAR(other.getAlpha(), 0.25f, 0.5f / 255.0f);
    // Two of the four ticks are already spent. The fourth one ends the run without moving the
    // knob, which leaves it at 0.5 + 3 × 0.125.
    EXPECT_EQ(RunToEnd(*mover), 2);
    // One step short of the target.
    EXPECT_FLOAT_EQ(knob.position, 0.875f);
    EXPECT_FALSE(box.isVisible() || knob.isVisible());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Last.Void()", "Ended.Void()"}));

    mover = BuildMover("hide", 4);
    FakeSlider& hidden = *mover->GetKnobProxies().at(0);
    mover->Start();
    EXPECT_FLOAT_EQ(hidden.position, 1.0f);
    EXPECT_FLOAT_EQ(hidden.target, 0.5f);
    EXPECT_FLOAT_EQ(mover->GetComponentProxies().at(0)->getAlpha(), 1.0f);
    // At position 1, trunc(4 × 1) + 1 would be frame 5 of 4, so the last frame is the one drawn.
    EXPECT_EQ(Painted(hidden), kFrameColours[3]);
}

TEST_F(KnobMoverTest, SecondStartResetsThePositionsButKeepsTheTick)
{
    KnobMover* mover = BuildMover("show", 4);
    mover->Start();
    mover->timerCallback();
    mover->timerCallback();
    mover->Start();
    EXPECT_FLOAT_EQ(mover->GetKnobProxies().at(0)->position, 0.5f);
    EXPECT_EQ(mover->GetTick(), 2);
    // The restart put the knob back to 0.5, but ticks 1 and 2 still count towards the four.
    EXPECT_EQ(RunToEnd(*mover), 2);
    // Stopped, a later start still ends early: the tick stays.
    mover->Start();
    mover->timerCallback();
    Call<void()>(*mover, "StopAnimation");
    // Stopping leaves the box visible, unlike a run that reaches its end.
    EXPECT_TRUE(Component("Box")->isVisible());
    mover->Start();
    // The run that ended by itself had put the tick back to 0. The stopped one had made one tick,
    // so three are left.
    EXPECT_EQ(RunToEnd(*mover), 3);
}

TEST_F(KnobMoverTest, ShortestStepCounts)
{
    // With a single step the first tick is already the ending one: the knob never moves and no
    // AnimationLastStep is sent.
    KnobMover* mover = BuildMover("show", 1);
    mover->Start();
    mover->timerCallback();
    EXPECT_FALSE(mover->isTimerRunning());
    EXPECT_FLOAT_EQ(mover->GetKnobProxies().at(0)->position, 0.5f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Ended.Void()"});

    // Two steps are the fewest that send both signals, each on its own tick.
    mover = BuildMover("show", 2);
    mover->Start();
    mover->timerCallback();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Last.Void()"});
    mover->timerCallback();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Ended.Void()"});
}

TEST_F(KnobMoverTest, DeclarationErrors)
{
    // Left open on purpose: each case adds its remaining attributes and closes the node.
    const std::string head = R"(<knob-mover title="KM" component="Box" time-ms="100" )";
    struct Case
    {
        std::string node;
        const char* message;
    };
    // The step count cases look only for the mover's title in the error. "Q" exists nowhere, while
    // "L" exists but is a box, and the two get different messages.
    const std::vector<Case> cases{
        {head + R"(nb-step="0" type="show"/>)", "KM"},
        {head + R"(nb-step="-3" type="show"/>)", "KM"},
        {head + R"(nb-step="4" type="fade"/>)", "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {head + R"(nb-step="4" type="show"><knob title="Q"/></knob-mover>)",
         "The child component Q has not been found."},
        {head + R"(nb-step="4" type="show"><knob title="L"/></knob-mover>)", "The child component L is not a slider."},
        {head + R"(nb-step="4" type="show"><fader title="K"/></knob-mover>)", "[Fake Animator] Unknown node fader"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        const std::string error = BuildError(kKnobMoverPanel, c.node);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

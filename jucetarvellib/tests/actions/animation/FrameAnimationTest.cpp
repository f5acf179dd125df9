// Frame and fade animations: the hide kept on screen until the last frame, repeated and held
// requests, cancelling, pausing, reversing, a single frame and the declaration errors.
#include "AnimationFixture.h"

#include "core/actions/animation/Animation.h"

namespace
{

using namespace AnimationTest;

// P is the component being animated. The three rec items are there to receive signals.
const std::string kPanel = R"(<box title="P" x="0" y="0" w="8" h="8"/><rec title="Started" x="0" y="0" w="1" h="1"/>
    <rec title="Ended" x="0" y="0" w="1" h="1"/><rec title="Last" x="0" y="0" w="1" h="1"/>)";
// Each signal goes to a different receiver, so recorded calls such as "Started.Void()" tell which
// signal fired and in what order.
const std::string kSignals = R"(<connect signal="AnimationStarted" src="AN" slot="Void" dest="Started"/>
    <connect signal="AnimationEnded" src="AN" slot="Void" dest="Ended"/>
    <connect signal="AnimationLastStep" src="AN" slot="Void" dest="Last"/>)";

class FrameAnimationTest : public AnimationFixture
{
protected:
    // The strip has to exist before any build, because an img-path that cannot be found is a
    // declaration error.
    void SetUp() override
    {
        AnimationFixture::SetUp();
        WriteStrip("fr");
    }
    // The attributes land inside the animation tag after the fixed ones, so a test passes the type
    // and whatever else it needs, but must not repeat time-ms, nb-step or img-path.
    Animation* BuildAnimation(const std::string& attributes)
    {
        EXPECT_TRUE(Build(kPanel, R"(<animation title="AN" component="P" time-ms="300" nb-step="4" img-path="fr" )" +
                                      attributes + "/>" + kSignals));
        return Action<Animation>("AN");
    }
    SmartComponent& P() { return *Component("P"); }
};

TEST_F(FrameAnimationTest, HideKeepsTheComponentUntilTheLastFrame)
{
    Animation* animation = BuildAnimation(R"(type="hide")");
    ASSERT_NE(animation, nullptr);
    // The first request is only recorded; the same visibility again is vetoed.
    P().setVisible(true);
    P().setVisible(true);
    EXPECT_TRUE(TakeCalls().empty());
    P().setVisible(false);
    // The hide request starts the animation but leaves P visible, since a hidden component could
    // not show the frames.
    EXPECT_TRUE(P().isVisible());
    // The first frame is drawn by the request itself, so it is probed before any tick.
    std::vector<juce::Colour> frames{Probe(P())};
    // Four frames have three gaps between them: 300 / 3 = 100 ms.
    EXPECT_EQ(animation->getTimerInterval(), 100);
    // The size limit ends the loop if the timer never stops.
    while (animation->isTimerRunning() && frames.size() < 10)
    {
        animation->timerCallback();
        // The tick that stops the timer also hides P, so there is no frame left to probe after it.
        if (animation->isTimerRunning())
            frames.push_back(Probe(P()));
    }
    EXPECT_EQ(frames, std::vector<juce::Colour>(std::begin(kFrameColours), std::end(kFrameColours)));
    EXPECT_FALSE(P().isVisible());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Started.Void()", "Last.Void()", "Ended.Void()"}));
}

TEST_F(FrameAnimationTest, TriggerOnSignalHoldsTheShow)
{
    Animation* animation = BuildAnimation(R"(type="show" trig-on-signal="1")");
    // This first request is only recorded, which makes the show that follows a real change of
    // visibility.
    P().setVisible(false);
    P().setVisible(true);
    EXPECT_FALSE(P().isVisible());
    EXPECT_TRUE(TakeCalls().empty());
    // The show was held without any signal. This call makes P visible, draws the first frame and
    // emits the start signal.
    Call<void()>(*animation, "TrigAnimation");
    EXPECT_TRUE(P().isVisible());
    EXPECT_EQ(Probe(P()), kFrameColours[0]);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Started.Void()"});
    // The hide of a show animation is allowed at once.
    P().setVisible(false);
    EXPECT_FALSE(P().isVisible());
}

TEST_F(FrameAnimationTest, CancelFailsOnlyTheNextStart)
{
    Animation* animation = BuildAnimation(R"(type="hide")");
    P().setVisible(true);
    // The cancel is given before anything runs, so it applies to the next request. That hide is
    // refused, P stays visible and the flag clears itself, which lets the second hide start.
    Call<void()>(*animation, "CancelAnimation");
    P().setVisible(false);
    EXPECT_TRUE(P().isVisible());
    EXPECT_FALSE(animation->IsCancelled());
    EXPECT_FALSE(animation->isTimerRunning());
    P().setVisible(false);
    EXPECT_TRUE(animation->isTimerRunning());
    // Two hides were requested but one start is recorded, so a cancelled start emits no signal.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Started.Void()"});
}

TEST_F(FrameAnimationTest, SpeedZeroPausesAndResumesWithAFrame)
{
    Animation* animation = BuildAnimation(R"(type="hide")");
    P().setVisible(true);
    P().setVisible(false);
    ASSERT_EQ(Probe(P()), kFrameColours[0]);
    Call<void(double)>(*animation, "SetRelativeSpeed", 0.0);
    EXPECT_FALSE(animation->isTimerRunning());
    // The frame on screen is still number 0. The counter already names the next one to draw, which
    // is why resuming shows frame 1 at once, without a tick.
    EXPECT_EQ(animation->GetCurrentFrame(), 1);
    Call<void(double)>(*animation, "SetRelativeSpeed", 1.0);
    EXPECT_EQ(Probe(P()), kFrameColours[1]);
    EXPECT_TRUE(animation->isTimerRunning());
    // Twice as fast: the next frame comes after half the period, less the time since this one.
    Advance(20);
    Call<void(double)>(*animation, "SetRelativeSpeed", 2.0);
    // Half of the 100 ms period is 50 ms, and 20 ms have passed since the last frame, which leaves
    // 30.
    EXPECT_EQ(animation->getTimerInterval(), 30);
}

TEST_F(FrameAnimationTest, ReverseShowsTheLastFrameFirst)
{
    BuildAnimation(R"(type="hide" reverse="1")");
    P().setVisible(true);
    P().setVisible(false);
    // No tick has run, so the hide request itself draws the last frame of the strip.
    EXPECT_EQ(Probe(P()), kFrameColours[3]);
}

TEST_F(FrameAnimationTest, OneFrameShowsTheEndOfTheFade)
{
    // A single step has no gaps to divide the time by, so the interval is the whole 300 ms, and
    // the fade shows its end value, full opacity, from the start.
    ASSERT_TRUE(Build(kPanel, R"(<animation title="AN" component="P" time-ms="300" nb-step="1" type="show"
        alpha-fading="1" trig-even-on-first-time="1"/>)"));
    auto* animation = Action<Animation>("AN");
    P().setVisible(false);
    P().setVisible(true);
    EXPECT_FLOAT_EQ(P().getAlpha(), 1.0f);
    EXPECT_EQ(animation->getTimerInterval(), 300);
}

TEST_F(FrameAnimationTest, DeclarationErrors)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    };
    // Each declaration is valid up to the one point its message names. P is a box, so type "on" is
    // refused for want of a button, and the last case leaves out time-ms.
    for (const Case& c :
         {Case{R"(time-ms="300" nb-step="4" type="slide")",
               "Type not known for animation AN. Enabled are show or hide"},
          Case{R"(time-ms="300" nb-step="4" type="on")", "AN should be a button to have access to type on or off"},
          Case{R"(time-ms="300" nb-step="4" type="show" img-path="nope")", "Can't find image strip nope for slider P"},
          Case{R"(nb-step="4" type="show")", "Attribute (time-ms) required not defined"}})
    {
        SCOPED_TRACE(c.attributes);
        const std::string error =
            BuildError(kPanel, std::string(R"(<animation title="AN" component="P" )") + c.attributes + "/>");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A strip missing at run time is only logged.
    Reset();
    Animation* animation = BuildAnimation(R"(type="hide")");
    // The log is created after the successful build, so the one error expected below comes from
    // the SetImgPath call.
    ErrorLog log;
    Call<void(const std::string&)>(*animation, "SetImgPath", std::string("nope"));
    const std::vector<std::string> errors = log.Errors();
    // The count must hold before errors[0] is read.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Can't find image strip nope for slider P"), std::string::npos);
}

} // namespace

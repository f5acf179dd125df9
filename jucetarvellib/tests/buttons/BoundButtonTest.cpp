// The parameter-bound and circular buttons over fake parameters.
#include "ButtonTestSupport.h"

#include <cmath>

#include "core/widgets/buttons/ButtonControlled.h"
#include "core/widgets/buttons/CircularButton.h"

using namespace ButtonTest;

namespace
{

// Controllers that may take a press for themselves.
class PressController : public SliderTest::FakeSliderController, public IButtonPressHandler
{
public:
    // Takes the flag by reference, so a change made after construction still decides the next
    // press.
    PressController(FakeRegistry& registry, int32_t id, IViewControlled* view, const bool& takesPress)
        : FakeSliderController(registry, id, view)
        , m_takesPress(takesPress)
    {
    }
    bool HandleMouseDown(bool) override { return m_takesPress; }

private:
    // Refers to the generator's member, so the generator has to outlive the controllers it makes.
    const bool& m_takesPress;
};

class PressGenerator : public IParameterControllerGenerator
{
public:
    explicit PressGenerator(FakeRegistry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t paramId, SmartComponent*, IViewControlled* view) override
    {
        return new PressController(m_registry, paramId, view, takesPress);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    bool takesPress = false;

private:
    FakeRegistry& m_registry;
};

class BoundButton : public ParameterFixture
{
protected:
    // A count of 0 makes the parameter non-discrete; tests that need indexes call Discrete again
    // before they build a button.
    void SetUp() override { Discrete(0); }
    std::unique_ptr<ButtonControlled> MakeControlled(const std::string& attributes = {})
    {
        Element e("<buttoncontrolled param=\"3\" " + attributes + "/>", &generator);
        auto b = ButtonControlled::Create(*e, "bc", e.context, nullptr);
        b->setBounds(0, 0, 40, 20);
        // Without an opaque background the hit test would refuse the clicks.
        b->SetBackgroundColour(juce::Colours::grey);
        // A release toggles only over the button, and headless the pointer is never there, so
        // hover is forced.
        b->SetForcedHover(true);
        b->UpdateAfterChildrenLoading();
        return b;
    }
    // Sets neither hover nor background: the tests call Step, mouseDown and mouseUp directly, and
    // the button steps without them.
    std::unique_ptr<CircularButton> MakeCircular(const std::string& attributes = {})
    {
        Element e("<circularbutton param=\"3\" " + attributes + "/>", &generator);
        auto b = CircularButton::Create(*e, "cb", e.context, nullptr);
        b->setBounds(0, 0, 40, 20);
        return b;
    }
    std::string ControlledError(const std::string& attributes)
    {
        // Gives the error text of a failed creation, or "<no error>" when the button could be
        // made.
        return SliderErrorOf([&] { MakeControlled(attributes); });
    }

    PressGenerator generator{registry};
    SignalRecorder recorder;
};

} // namespace

TEST_F(BoundButton, ClicksWriteTheStateValues)
{
    auto b = MakeControlled();
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(Value(), 1.0f);
    EXPECT_EQ(registry.writes, 1);
    // The write is wrapped in exactly one gesture on parameter 3, opened and closed by the same
    // click.
    EXPECT_EQ(registry.gestures, (std::vector<std::string>{"begin 3", "end 3"}));
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(registry.writes, 2);

    // A parameter change sets the state and writes nothing back.
    SetValue(0.7f);
    // 0.7 is neither state value (off is 0, on is 1), yet it counts as on.
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(registry.writes, 2);
    // A write is skipped when the parameter holds the value already.
    SetValue(1.0f);
    // The state is on and its value 1 is what the parameter holds, so the count stays at 2.
    b->WriteStateToParameter();
    EXPECT_EQ(registry.writes, 2);
}

TEST_F(BoundButton, InvertSwapsTheValues)
{
    // Inverted, on stands for 0 and off for 1, so the first click turns the button off and writes
    // 1.
    auto b = MakeControlled("invert=\"1\"");
    EXPECT_TRUE(b->GetToggleState()) << "on while the parameter is 0";
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(Value(), 1.0f);
    Click(*b);
    EXPECT_EQ(Value(), 0.0f);
}

TEST_F(BoundButton, DiscreteOnValueMatchesOneIndex)
{
    Discrete(5);
    auto b = MakeControlled("state-on-discrete-value=\"2\"");
    // Five values lie at 0, 0.25, 0.5, 0.75 and 1, so index 2 becomes 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(b->onValue, 0.5f);
    for (int index = 0; index < 5; ++index)
    {
        SetValue(static_cast<float>(index) / 4.0f);
        // Indexes 3 and 4 must read as off too: the on value is matched, not used as a threshold.
        EXPECT_EQ(b->GetToggleState(), index == 2) << index;
    }
    // Index 4 is the last of five and is accepted; 5 is refused, as the next test shows.
    EXPECT_EQ(SliderErrorOf([&] { MakeControlled("state-on-discrete-value=\"4\""); }), "<no error>");
}

TEST_F(BoundButton, StateValueErrors)
{
    Discrete(5);
    // Indexes count from 0, so 5 is one past the end. Texts are compared whole, punctuation
    // included.
    EXPECT_EQ(ControlledError("state-on-discrete-value=\"5\""),
              "buttoncontrolled bc: using state-on-discrete-value=\"5\" but param has 5 discrete values.");
    EXPECT_EQ(ControlledError("state-off-value=\"0.5\" state-off-discrete-value=\"1\""),
              "buttoncontrolled bc: state-off-value and state-off-discrete-value are exclusive.");
    // From here the parameter has no discrete values, so an index cannot be turned into a
    // parameter value and either attribute is refused.
    Discrete(0);
    EXPECT_EQ(ControlledError("state-on-discrete-value=\"1\""),
              "buttoncontrolled bc: can't use state-on-discrete-value with non-discrete parameter.P");
    EXPECT_EQ(ControlledError("state-off-discrete-value=\"1\""),
              "buttoncontrolled bc: can't use state-off-discrete-value with non-discrete parameter P");
    EXPECT_EQ(ControlledError("automatic-reset-ms=\"soon\""), "std: invalid stoi argument");
    // The number is well formed but exceeds the int maximum of 2147483647, hence a different error
    // from that for "soon".
    EXPECT_EQ(ControlledError("automatic-reset-ms=\"99999999999\""), "std: stoi argument out of range");
}

TEST_F(BoundButton, MidiOnlySignalsWithoutWriting)
{
    auto b = MakeControlled("midi-only=\"1\"");
    std::vector<std::string> seen;
    SignalSlotEntry entry;
    ASSERT_TRUE(b->GetSignal("ParameterValueChangedWithParamId", entry));
    // The cast must name the exact signal type or it throws. The connection is declared last, so
    // it is cut before the vector its lambda fills and before the button that owns the signal.
    boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(int, float)>*>(entry.value)->connect([&](int id, float v) {
            seen.push_back(std::to_string(id) + ":" + std::to_string(v));
        });
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(registry.writes, 0);
    // The signal carries the on value 1 although the parameter still holds 0; std::to_string
    // prints six decimals.
    EXPECT_EQ(seen, (std::vector<std::string>{"3:1.000000"}));
}

TEST_F(BoundButton, PressTakenByTheControllerDoesNothing)
{
    auto b = MakeControlled();
    // Set after the button got its controller, which sees the change through its reference. Once
    // the press is taken, the release does not toggle either, even with hover forced.
    generator.takesPress = true;
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(registry.writes, 0);
}

TEST_F(BoundButton, ResetFadeShowsOffAfterHalfTheTime)
{
    auto b = MakeControlled("automatic-reset-ms=\"200\"");
    SetValue(1.0f);
    ASSERT_TRUE(b->GetToggleState());
    SetValue(0.0f);
    // Still on while it fades; 10 ms ticks driven by hand.
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_TRUE(b->GetResetTimer().isTimerRunning());
    int ticks = 0;
    // No message loop runs here, so the timer advances only by these calls. The bound of 30 makes
    // a button that never goes off fail instead of hanging.
    while (b->GetToggleState() && ticks < 30)
    {
        b->GetResetTimer().timerCallback();
        ++ticks;
        if (b->GetToggleState())
        {
            EXPECT_LT(b->getAlpha(), 1.0f);
        }
    }
    // Ten ticks make 100 ms, exactly half, and the button is still on; the eleventh makes 110 ms
    // and passes the half.
    EXPECT_EQ(ticks, 11) << "just past half of 200 ms";
    EXPECT_FALSE(b->GetToggleState());
    // The fade lowers the opacity only while the button shows on; going off restores it in full.
    EXPECT_EQ(b->getAlpha(), 1.0f);
    EXPECT_EQ(Value(), 0.0f);

    // Without a reset time the button goes off at once.
    auto now = MakeControlled();
    SetValue(1.0f);
    SetValue(0.0f);
    EXPECT_FALSE(now->GetToggleState());
    EXPECT_FALSE(now->GetResetTimer().isTimerRunning());
    // This button is bound to the same parameter, so the last two changes may have started its
    // fade again.
    b->GetResetTimer().stopTimer();
}

TEST_F(BoundButton, BrokenParameterValuesKeepTheState)
{
    Discrete(5);
    auto b = MakeControlled("state-on-discrete-value=\"2\"");
    SetValue(0.5f);
    ASSERT_TRUE(b->GetToggleState());
    TestSupport::LogCapture log;
    // NaN equals nothing, itself included, so it matches neither state and must not switch the
    // button off.
    SetValue(std::nanf(""));
    EXPECT_TRUE(b->GetToggleState());
    Discrete(0);
    SetValue(0.5f);
    // With a single value, index / (n - 1) would divide by zero.
    Discrete(1);
    SetValue(0.0f);
    // With five values, 0 would switch this button off; staying on shows that the value was
    // ignored.
    EXPECT_TRUE(b->GetToggleState());
}

TEST_F(BoundButton, CircularStepsThroughTheValues)
{
    struct Case
    {
        int n;
        int from;
        const char* attributes;
        int expected;
    };
    // Plain steps wrap: 3 + 1 = 4 gives 0 with four values. Step -6 from 1 gives -5, which wraps
    // to 3; step -5 over five values is a full turn back to 4. Skipped values are passed over in
    // the direction of the step, but with wrap off the last value is reached even when it is
    // skipped, as 2 to 3 shows.
    for (const Case& c : {Case{4, 3, "", 0},
                          {4, 3, "wrap=\"0\"", 3},
                          {4, 0, "step=\"-1\"", 3},
                          {4, 0, "values-skipped=\"1,2\"", 3},
                          {4, 3, "values-skipped=\"1,2\"", 0},
                          {4, 3, "step=\"-1\" values-skipped=\"1,2\"", 0},
                          {4, 2, "wrap=\"0\" values-skipped=\"3\"", 3},
                          {4, 1, "step=\"-6\"", 3},
                          {5, 4, "step=\"-5\"", 4}})
    {
        Discrete(c.n);
        // Turns an index into a parameter value: 2 of four values is 2 / 3. It is set before the
        // button is made, so the step starts from there.
        registry.At(3).value = static_cast<float>(c.from) / static_cast<float>(c.n - 1);
        auto b = MakeCircular(c.attributes);
        b->Step();
        EXPECT_FLOAT_EQ(Value(), static_cast<float>(c.expected) / static_cast<float>(c.n - 1))
            << c.n << " values from " << c.from << " " << c.attributes;
    }
}

TEST_F(BoundButton, CircularWithEveryValueSkippedKeepsTheValue)
{
    Discrete(4);
    registry.At(3).value = 1.0f / 3.0f;
    auto b = MakeCircular();
    SignalSlotEntry slot;
    ASSERT_TRUE(b->GetSlot("SetValueSkipped", slot));
    // The arguments are the index and whether to skip it. Creation refuses to skip every value,
    // but this slot can do so at run time, and Step must then end without finding a target.
    const auto skip = boost::any_cast<std::function<void(int, int)>>(slot.value);
    for (int i = 0; i < 4; ++i)
        skip(i, 1);
    // Counted after the skips, so the comparison covers the step alone.
    const int writes = registry.writes;
    b->Step();
    EXPECT_EQ(registry.writes, writes);
    EXPECT_FLOAT_EQ(Value(), 1.0f / 3.0f);
    // Frees index 2, now the only value not skipped, so the next step goes from 1 / 3 to 2 / 3.
    skip(2, 0);
    EXPECT_EQ(b->GetSkippedValues().count(2), 0u);
    b->Step();
    EXPECT_FLOAT_EQ(Value(), 2.0f / 3.0f);
}

TEST_F(BoundButton, CircularCreationAndClicks)
{
    Discrete(3);
    // Skipping two of three leaves one value to land on, which is enough; skipping all three is
    // refused.
    EXPECT_EQ(SliderErrorOf([&] { MakeCircular("values-skipped=\"0,1\""); }), "<no error>");
    EXPECT_EQ(SliderErrorOf([&] { MakeCircular("values-skipped=\"0,1,2\""); }),
              "[CircularButton] You should not skip as many values as the number of discrete values of the parameter "
              "controlled");
    EXPECT_EQ(SliderErrorOf([&] { MakeCircular("values-skipped=\"1,x\""); }), "std: invalid stoi argument");

    // On from press to release; the step comes with the release, or the press with the trigger.
    registry.At(3).value = 0.0f;
    auto b = MakeCircular();
    const juce::MouseEvent e = MouseAt(*b);
    b->mouseDown(e);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(Value(), 0.0f);
    b->mouseUp(e);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_EQ(Value(), 0.5f);
    // Starts at the 0.5 left by the first button, so its press steps to 1.
    auto early = MakeCircular("istrigonmousedown=\"1\"");
    early->mouseDown(e);
    EXPECT_EQ(Value(), 1.0f);
    early->mouseUp(e);
    // A second step on release would have wrapped to 0.
    EXPECT_EQ(Value(), 1.0f);

    // A parameter without values logs and stays.
    Discrete(0);
    TestSupport::LogCapture log;
    early->Step();
    EXPECT_TRUE(log.Contains("Parameter is not discrete for circular button"));
}

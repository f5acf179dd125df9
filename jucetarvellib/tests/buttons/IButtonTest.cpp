// The "ibutton", its factory and its four features over fake parameters.
#include "ButtonTestSupport.h"

#include "core/component/ComponentFXStack.h"
#include "core/widgets/buttons/composed/Buttons.h"
#include "core/widgets/buttons/features/WithIcon.h"
#include "core/widgets/buttons/features/WithParamIncrement.h"
#include "core/widgets/buttons/features/WithToggleSwitch.h"
#include "core/component/IComponentFX.h"

using namespace ButtonTest;

namespace
{

// The tests act on parameter 3 of the registry. They call Discrete(n) before Make to give it n
// values, where 0 stands for a parameter that is not discrete.
class IButtonTest : public ParameterFixture
{
protected:
    // Created by the factory, then its own attributes read as the builder reads them.
    std::unique_ptr<IButton> Make(const std::string& element, int width = 40, int height = 20)
    {
        // The element and its context end with this call, so nothing the returned button uses
        // later may point into them. The generator is a fixture member and outlives the button.
        Element e(element, &generator);
        auto b = CreateButton(*e, "ib", nullptr, e.context);
        // The size is set before the attributes are read, so positions derived from it, such as
        // those of the switch knob, can be worked out from the real width and height.
        b->setBounds(0, 0, width, height);
        b->ReadExtraAttributes(*e, e.context.GetNodeStyle(e.node), e.context);
        return b;
    }
    std::string ErrorFor(const std::string& element)
    {
        return SliderErrorOf([&] { Make(element); });
    }

    // The registry belongs to the base class and so exists before this member is built from it.
    FakeGenerator generator{registry};
};

} // namespace

TEST_F(IButtonTest, StatesWriteTheirValues)
{
    struct Case
    {
        int n;
        const char* attributes;
        float on;
        float off;
    };
    // Index i of n discrete values is written as i / (n - 1): index 2 of 4 gives 2/3, index 1
    // gives 1/3 and index 3 gives 1. Without attributes the button writes 1 for on and 0 for off,
    // and "invert" swaps the two.
    for (const Case& c : {Case{0, "", 1.0f, 0.0f},
                          {0, R"(invert="1")", 0.0f, 1.0f},
                          {0, R"(active-value="0.75" inactive-value="0.25")", 0.75f, 0.25f},
                          {4, "", 1.0f, 0.0f},
                          {4, R"(active-discrete-value="2")", 2.0f / 3.0f, 0.0f},
                          {4, R"(active-discrete-value="1" inactive-discrete-value="3")", 1.0f / 3.0f, 1.0f}})
    {
        Discrete(c.n);
        // The parameter starts at the off value, so the button begins switched off and the first
        // SetToggleState is a real change.
        registry.At(3).value = c.off;
        auto b = Make(std::string("<ibutton param=\"3\" ") + c.attributes + "/>");
        b->SetToggleState(true);
        EXPECT_FLOAT_EQ(Value(), c.on) << c.n << " " << c.attributes;
        b->SetToggleState(false);
        EXPECT_FLOAT_EQ(Value(), c.off) << c.n << " " << c.attributes;
    }
}

TEST_F(IButtonTest, ParameterChangesSetTheStateWithoutWritingBack)
{
    Discrete(4);
    auto b = Make(R"(<ibutton param="3" active-discrete-value="2"/>)");
    SignalRecorder recorder;
    recorder.Watch(*b, {"ToggledOn", "ToggledOff", "ToggleStateChanged"});
    // Counted after creation, so only writes caused by the parameter changes below would show up.
    const int writes = registry.writes;
    SetValue(2.0f / 3.0f);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ToggleStateChanged(1)", "ToggledOn"}));
    // 1/3 is neither the active value 2/3 nor the inactive value 0. Only the active value shows as
    // on; the rest shows as off.
    SetValue(1.0f / 3.0f);
    EXPECT_FALSE(b->GetToggleState()) << "1/3 shows off";
    EXPECT_EQ(registry.writes, writes);
    // The same state again emits nothing.
    b->SetToggleState(false);
    // The recorder was last emptied before the change to 1/3, so this single pair comes from that
    // change and the repeated call has added nothing.
    EXPECT_TRUE(recorder.Take() == (std::vector<std::string>{"ToggleStateChanged(0)", "ToggledOff"}));
}

TEST_F(IButtonTest, MouseTogglesOnReleaseOrPress)
{
    const juce::MouseEvent e = MouseAt(*Make("<ibutton/>"));
    // By default the press changes nothing and the release toggles.
    auto toggle = Make("<ibutton/>");
    toggle->mouseDown(e);
    EXPECT_FALSE(toggle->GetToggleState());
    toggle->mouseUp(e);
    EXPECT_TRUE(toggle->GetToggleState());

    // Here the press toggles, and the release must not toggle back.
    auto early = Make(R"(<ibutton trig-on-mouse-down="1"/>)");
    early->mouseDown(e);
    EXPECT_TRUE(early->GetToggleState());
    early->mouseUp(e);
    EXPECT_TRUE(early->GetToggleState());

    // A monostable button is on only while it is held down.
    auto momentary = Make(R"(<ibutton monostable="1"/>)");
    momentary->mouseDown(e);
    EXPECT_TRUE(momentary->GetToggleState());
    momentary->mouseUp(e);
    EXPECT_FALSE(momentary->GetToggleState());

    // The button itself stays enabled; only its parent is disabled. JUCE reports a component as
    // disabled when any of its parents is, and the button must then ignore clicks and draw its
    // disabled look.
    juce::Component parent;
    auto disabled = Make("<ibutton/>");
    parent.addAndMakeVisible(*disabled);
    parent.setEnabled(false);
    disabled->mouseDown(e);
    disabled->mouseUp(e);
    EXPECT_FALSE(disabled->GetToggleState());
    EXPECT_EQ(&disabled->GetCurrentDrawable(), &disabled->GetDisabledDrawable());
    parent.removeChildComponent(disabled.get());
}

TEST_F(IButtonTest, CreationErrors)
{
    Discrete(4);
    // Four values have the indices 0 to 3, so 4 is the first one out of range, and -1 is rejected
    // in the same way rather than counted from the end.
    EXPECT_EQ(ErrorFor(R"(<ibutton param="3" active-discrete-value="4"/>)"),
              "[IButton] ib: discrete value index 4 is out of range, the parameter has 4 values.");
    EXPECT_EQ(ErrorFor(R"(<ibutton param="3" inactive-discrete-value="-1"/>)"),
              "[IButton] ib: discrete value index -1 is out of range, the parameter has 4 values.");
    // With a single value there is nothing to tell on from off, so the default values collide even
    // though no attribute was given.
    Discrete(1);
    EXPECT_EQ(ErrorFor(R"(<ibutton param="3"/>)"), "[IButton] ib: active-value and inactive-value cannot be the same.");
    Discrete(0);
    EXPECT_EQ(ErrorFor(R"(<ibutton param="3" active-value="0.5" inactive-value="0.5"/>)"),
              "[IButton] ib: active-value and inactive-value cannot be the same.");
    EXPECT_EQ(ErrorFor(R"(<ibutton type="slider"/>)"), "IButton: Button unknown type='slider'");
    EXPECT_EQ(ErrorFor(R"(<ibutton active-bg-image="missing.png"/>)"), "Can't find image missing.png for component ib");
    // Numbers are not accepted in place of the letters, apart from "0", which turns the placement
    // off, as the last test of this file shows.
    EXPECT_EQ(ErrorFor(R"(<ibutton type="icon" icon-auto-position="1"/>)"),
              "[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' or 'r'.");
}

TEST_F(IButtonTest, FactoryRecordsWhatItBuilds)
{
    Element e(R"(<ibutton type="toggle-switch"/>)", &generator);
    // Has to be set before CreateButton, which does the recording. The general tag and the tag
    // with the type appended are both noted.
    e.context.recordUsedComponents = true;
    auto b = CreateButton(*e, "ib", nullptr, e.context);
    // A generator is present, but without a "param" attribute the button stays unbound.
    EXPECT_FALSE(b->IsBound());
    EXPECT_NE(dynamic_cast<ToggleSwitchIButton*>(b.get()), nullptr);
    EXPECT_EQ(e.context.usedTags, (std::set<std::string>{"IButton", "IButton_toggle-switch"}));
    EXPECT_EQ(b->GetAttributeValue("type").ToStringChecked(), "toggle-switch");
    // Without an "active-bg-image" the alpha hit test is off: the whole rectangle takes clicks.
    b->ReadExtraAttributes(*e, nullptr, e.context);
    EXPECT_TRUE(b->IsAlphaHitTestOff());
}

TEST_F(IButtonTest, ActiveEffectStatesFollowTheState)
{
    auto b = Make(R"(<ibutton/>)");
    // The effect is added by hand before the attributes are read, because "active-fx1-on" refers
    // to it. The number in the name counts from 1, so fx1 is the effect at index 0.
    b->GetEffects().push_back(std::make_unique<ComponentDropShadow>(*b));
    Element e(R"(<ibutton active-fx1-on="0"/>)");
    b->ReadExtraAttributes(*e, nullptr, e.context);
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    juce::Graphics g(image);
    b->SetToggleState(true);
    // A paint pass runs after each state change and before each check. The image is only a target;
    // its pixels are not looked at. With active-fx1-on="0" the shadow is off while the button is
    // on, and returns when it is off.
    b->PaintUnderDrawables(g);
    EXPECT_FALSE(b->GetEffects()[0]->IsEnabled());
    b->SetToggleState(false);
    b->PaintUnderDrawables(g);
    EXPECT_TRUE(b->GetEffects()[0]->IsEnabled());
}

TEST_F(IButtonTest, IncrementStepsThroughTheValues)
{
    struct Case
    {
        int n;
        int from;
        const char* attributes;
        int expected;
    };
    // From 4 of 5 values one step wraps to 0, or stays at 4 without wrapping. Skipped values are
    // passed over: 0 goes to 3 when 1 and 2 are skipped. An increment beyond the range wraps as
    // often as needed: 1 - 7 = -6, which is 2 modulo 4. In the last case the only value ahead is
    // skipped and wrapping is off, so the value stays.
    for (const Case& c : {Case{5, 4, "", 0},
                          {5, 4, R"(wrap="0")", 4},
                          {5, 0, R"(skip-values="1,2")", 3},
                          {4, 0, R"(skip-values="1,2")", 3},
                          {4, 3, R"(increment="-1" skip-values="1,2")", 0},
                          {4, 0, R"(increment="-1")", 3},
                          {4, 1, R"(increment="-7")", 2},
                          {4, 2, R"(wrap="0" skip-values="3")", 2}})
    {
        Discrete(c.n);
        // The starting index in the normalised form, i / (n - 1), set before the button is made.
        registry.At(3).value = static_cast<float>(c.from) / static_cast<float>(c.n - 1);
        auto b = Make(std::string("<ibutton type=\"increment\" param=\"3\" ") + c.attributes + "/>");
        // Being monostable, the button is off again after each click, so every click is one step.
        ASSERT_TRUE(b->IsMonostable());
        Click(*b);
        EXPECT_FLOAT_EQ(Value(), static_cast<float>(c.expected) / static_cast<float>(c.n - 1))
            << c.n << " values from " << c.from << " " << c.attributes;
        EXPECT_FALSE(b->GetToggleState());
    }
    // With the trigger on press the step comes with the press.
    Discrete(4);
    registry.At(3).value = 0.0f;
    auto early = Make(R"(<ibutton type="increment" param="3" trig-on-mouse-down="1"/>)");
    const juce::MouseEvent e = MouseAt(*early);
    early->mouseDown(e);
    EXPECT_FLOAT_EQ(Value(), 1.0f / 3.0f);
    // The release after a step made on the press must not add a second one.
    early->mouseUp(e);
    EXPECT_FLOAT_EQ(Value(), 1.0f / 3.0f);
}

TEST_F(IButtonTest, IncrementErrors)
{
    Discrete(5);
    const std::string prefix = "[WithParamIncrement] ib";
    EXPECT_EQ(ErrorFor(R"(<ibutton type="increment" param="3" skip-values="5"/>)"),
              prefix + ": invalid skipped value 5. Parameter only has 5 discrete values.");
    // The dash does not make a range: the entry comes out as the single value -1, as 1 minus 2
    // would, and fails the range check.
    EXPECT_EQ(ErrorFor(R"(<ibutton type="increment" param="3" skip-values="1-2"/>)"),
              prefix + ": invalid skipped value -1. Parameter only has 5 discrete values.");
    // With everything skipped a click would have no value to go to, so this is refused while the
    // button is being made.
    EXPECT_EQ(ErrorFor(R"(<ibutton type="increment" param="3" skip-values="0,1,2,3,4"/>)"),
              prefix + ": all its values are skipped, wtf bro ?");
    EXPECT_EQ(ErrorFor(R"(<ibutton type="increment"/>)"), prefix + " doesn't control any parameter.");
    // A parameter without discrete values has no steps to move by.
    Discrete(0);
    EXPECT_EQ(ErrorFor(R"(<ibutton type="increment" param="3"/>)"), prefix + " doesn't control a discrete parameter.");
}

TEST_F(IButtonTest, ToggleSwitchKnobSits)
{
    auto b = Make(R"(<ibutton type="toggle-switch" switch-w="16" switch-h="16"/>)");
    auto& feature = dynamic_cast<ToggleSwitchIButton&>(*b);
    // The margin is (20 - 16) / 2 = 2 on all sides: off sits at x = 2, on at 40 - 16 - 2 = 22.
    ExpectRect(feature.GetKnob().GetBounds(), {2, 2, 16, 16}, "off");
    ExpectRect(feature.GetActiveKnob().GetBounds(), {22, 2, 16, 16}, "on");

    auto swapped =
        Make(R"(<ibutton type="toggle-switch" switch-w="10" switch-h="10" switch-pos="r" switch-active-pos="b"/>)");
    auto& other = dynamic_cast<ToggleSwitchIButton&>(*swapped);
    // The margin is now (20 - 10) / 2 = 5, so right is at x = 40 - 10 - 5 = 25. Bottom keeps the
    // left margin, and its y of 20 - 10 - 5 = 5 equals that of a centred knob.
    ExpectRect(other.GetKnob().GetBounds(), {25, 5, 10, 10}, "right");
    ExpectRect(other.GetActiveKnob().GetBounds(), {5, 5, 10, 10}, "bottom");

    // Painted: the on knob fills its place.
    auto painted = Make(R"(<ibutton type="toggle-switch" switch-w="16" switch-h="16" switch-bg-color="0xFF0000FF"/>)");
    painted->SetToggleState(true);
    const Canvas canvas = PaintOf(*painted);
    // (30, 10) lies inside the on knob, which spans x = 22 to 38. (10, 10) lies where the off knob
    // would be, and must stay unpainted.
    EXPECT_TRUE(GraphicsTest::Near(canvas.At(30, 10), juce::Colours::blue));
    EXPECT_TRUE(canvas.IsWhite(10, 10));
}

TEST_F(IButtonTest, IconAndTextShareTheButton)
{
    // 100 x 30, text box 40 wide, icon box 10 wide, padding 10: m = 20.
    const juce::Rectangle<float> text(0, 0, 40, 12);
    const juce::Rectangle<float> icon(0, 0, 10, 12);
    // m is (100 - 40 - 10 - 10) / 2, which centres the pair: the icon starts at 20 and the text at
    // 20 + 10 + 10 = 40. Side by side, both boxes take the button's full height.
    const auto [left, leftIcon] = WithIcon::PlaceTextAndIcon(4, 100, 30, text, icon, 10);
    ExpectRect(leftIcon, {20, 0, 10, 30}, "icon left");
    ExpectRect(left, {40, 0, 40, 30}, "text left");
    // Mirrored: the text starts at 20 and the icon at 20 + 40 + 10 = 70.
    const auto [right, rightIcon] = WithIcon::PlaceTextAndIcon(8, 100, 30, text, icon, 10);
    ExpectRect(right, {20, 0, 40, 30}, "text right");
    ExpectRect(rightIcon, {70, 0, 10, 30}, "icon right");
    // Stacked, the same sum runs over the height: (60 - 12 - 12 - 10) / 2 = 13 for the icon, then
    // 13 + 12 + 10 = 35 for the text. Both take the full width and keep their own height.
    const auto [top, topIcon] = WithIcon::PlaceTextAndIcon(1, 100, 60, text, icon, 10);
    ExpectRect(topIcon, {0, 13, 100, 12}, "icon top");
    ExpectRect(top, {0, 35, 100, 12}, "text top");
    // Placement off: the boxes stay as they are.
    const auto [kept, keptIcon] = WithIcon::PlaceTextAndIcon(0, 100, 30, text, icon, 10);
    EXPECT_EQ(kept, text);
    EXPECT_EQ(keptIcon, icon);

    auto b = Make(R"(<ibutton type="icon" icon-auto-position="0"/>)");
    EXPECT_EQ(dynamic_cast<IconIButton&>(*b).GetAutoPosition(), 0);
}

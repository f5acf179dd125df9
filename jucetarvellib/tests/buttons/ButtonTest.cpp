// The basic button: state changes and their signals, clicks, texts and creation.
#include "ButtonTestSupport.h"

#include "core/builder/WidgetTagTable.h"
#include "core/widgets/buttons/Button.h"

using namespace ButtonTest;

namespace
{

// Make leaves out UpdateAfterChildrenLoading, so a test that needs the colours to follow the state
// calls it itself.
class ButtonFixture : public ::testing::Test
{
protected:
    // A toggleable 40 x 20 button with an opaque background, so that the hit test accepts it.
    std::unique_ptr<Button> Make(const std::string& element = "<button/>")
    {
        Element e(element);
        auto b = Button::Create(*e, "b", e.context);
        b->setBounds(0, 0, 40, 20);
        b->SetBackgroundColour(juce::Colours::grey);
        return b;
    }
    // Records these six signals in the order they are emitted, which the tests compare. Take hands
    // over what came in since the last Take, so each check sees the latest action alone.
    void Watch(Button& b)
    {
        recorder.Watch(b, {"ToggleStateChanged", "ToggleStateChangedInverted", "ToggleOn", "ToggleOff", "ToggleStatus",
                           "ToggleStatusInverted"});
    }
    // Runs a slot without arguments. A failed assertion leaves this helper, not the calling test,
    // which goes on.
    static void Slot(Button& b, const std::string& name)
    {
        SignalSlotEntry slot;
        ASSERT_TRUE(b.GetSlot(name, slot)) << name;
        boost::any_cast<std::function<void()>>(slot.value)();
    }
    // The type of the argument picks the signature: 1 looks for void(int), 0.5 for void(double),
    // and anything else is passed as a string. The cast needs the exact type the slot was stored
    // with and throws otherwise, so an int is not converted for a double slot.
    template <class Arg>
    static void Slot(Button& b, const std::string& name, Arg value)
    {
        SignalSlotEntry slot;
        ASSERT_TRUE(b.GetSlot(name, slot)) << name;
        if constexpr (std::is_same_v<Arg, int>)
            boost::any_cast<std::function<void(int)>>(slot.value)(value);
        else if constexpr (std::is_same_v<Arg, double>)
            boost::any_cast<std::function<void(double)>>(slot.value)(value);
        else
            boost::any_cast<std::function<void(const std::string&)>>(slot.value)(std::string(value));
    }

    SignalRecorder recorder;
};

class ToggleListener : public ISmartComponentListener
{
public:
    ToggleListener()
        : ISmartComponentListener("toggles")
    {
    }
    // Counts real changes of state; a repeated status report must not reach it.
    void onSmartComponentToggleStateChanged(SmartComponent*) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST_F(ButtonFixture, StateChangesEmitTheirSignalsAndStatusAlways)
{
    auto b = Make();
    Watch(*b);
    ToggleListener listener;
    AddListener(b.get(), &listener);
    Slot(*b, "SwitchOn");
    // The change signals come first, then the one named after the new state, then the status pair.
    // Each inverted signal carries the opposite value.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ToggleStateChanged(1)", "ToggleStateChangedInverted(0)",
                                                         "ToggleOn", "ToggleStatus(1)", "ToggleStatusInverted(0)"}));
    EXPECT_EQ(listener.calls, 1);
    // Switching on what is on only reports the status.
    Slot(*b, "SwitchOn");
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ToggleStatus(1)", "ToggleStatusInverted(0)"}));
    EXPECT_EQ(listener.calls, 1);
    Slot(*b, "InverseToggleState");
    EXPECT_FALSE(b->GetToggleState());
    // Index 2 is the place of ToggleOn or ToggleOff, after the two change signals.
    EXPECT_EQ(recorder.Take().at(2), "ToggleOff");
    // Reports the current state with no change behind it, so only the status pair is emitted.
    b->InitAfterAllGUILoaded();
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ToggleStatus(0)", "ToggleStatusInverted(1)"}));
}

TEST_F(ButtonFixture, ValueSlotsSwitchAroundTheirThresholds)
{
    auto b = Make();
    struct Case
    {
        const char* slot;
        double value;
        bool on;
    };
    // The middle itself is still off: 0.5 does not switch on, 0.51 does. For the integer slots
    // each value but 0 is on, negative ones included, and the reversed slot swaps the result.
    for (const Case& c : {Case{"ChangeToggleStateBasedOnMiddle", 0.5, false},
                          {"ChangeToggleStateBasedOnMiddle", 0.51, true},
                          {"ChangeToggleState", 0, false},
                          {"ChangeToggleState", -3, true},
                          {"ChangeToggleStateReversed", 0, true},
                          {"ChangeToggleStateReversed", 2, false}})
    {
        // Starts from the opposite state, so a slot that does nothing fails the check.
        b->SetToggleState(!c.on);
        // The middle slot takes a double and the others an int, so the value is cast to reach the
        // matching overload. The values cast are whole numbers and lose nothing.
        if (std::string(c.slot) == "ChangeToggleStateBasedOnMiddle")
            Slot(*b, c.slot, c.value);
        else
            Slot(*b, c.slot, static_cast<int>(c.value));
        EXPECT_EQ(b->GetToggleState(), c.on) << c.slot << " " << c.value;
    }
}

TEST_F(ButtonFixture, ReleaseTogglesOnlyOverTheButton)
{
    auto b = Make();
    // Headless, the pointer is never over the button: a release there does not toggle.
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    // Acts as if the pointer were over the button, which is what the release needs to toggle.
    Slot(*b, "DisplayHoverImage", 1);
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    // A right click is no click of the button without right-click-only.
    Click(*b, juce::ModifierKeys::rightButtonModifier);
    // Still on from the left click; a toggle would have turned it off.
    EXPECT_TRUE(b->GetToggleState());
}

TEST_F(ButtonFixture, ClickFiltersAndDisabledButtons)
{
    struct Case
    {
        const char* element;
        juce::ModifierKeys mods;
        bool toggles;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Each filter is tried with the button it accepts and one it refuses. The trigger on press
    // changes when the toggle happens, not which mouse button may cause it.
    for (const Case& c : {Case{R"(<button right-click-only="1"/>)", left, false},
                          {R"(<button right-click-only="1"/>)", right, true},
                          {R"(<button left-click-only="true"/>)", right, false},
                          {R"(<button left-click-only="true"/>)", left, true},
                          {R"(<button istrigonmousedown="1"/>)", left, true},
                          // Without either, the primary button alone toggles, on press or release.
                          {R"(<button/>)", left, true},
                          {R"(<button/>)", right, false},
                          {R"(<button/>)", juce::ModifierKeys::middleButtonModifier, false},
                          {R"(<button istrigonmousedown="1"/>)", right, false}})
    {
        auto b = Make(c.element);
        // With hover forced, the mouse button and the filters alone decide the result.
        b->SetForcedHover(true);
        Click(*b, c.mods);
        EXPECT_EQ(b->GetToggleState(), c.toggles) << c.element;
    }
    // Disabled: neither press nor release acts, and the click signals stay silent.
    juce::Component parent;
    auto b = Make();
    parent.addAndMakeVisible(*b);
    // A JUCE component counts as disabled when its parent is, so the button itself needs no
    // change.
    parent.setEnabled(false);
    recorder.Watch(*b, {"MouseDown"});
    // Rules out the missing pointer as the reason for the silence.
    b->SetForcedHover(true);
    Click(*b);
    EXPECT_FALSE(b->GetToggleState());
    EXPECT_TRUE(recorder.Take().empty());
    // The parent does not own the button; the unique_ptr does.
    parent.removeChildComponent(b.get());
}

TEST_F(ButtonFixture, MonostableIsOnFromPressToRelease)
{
    // Monostable alone already acts on the press, without istrigonmousedown being given.
    auto b = Make(R"(<button monostable="1"/>)");
    const juce::MouseEvent e = MouseAt(*b);
    b->mouseDown(e);
    EXPECT_TRUE(b->GetToggleState());
    // A release away from the button still ends the press.
    b->mouseUp(e);
    EXPECT_FALSE(b->GetToggleState());

    // Without the trigger on press, the button never turns on.
    auto never = Make(R"(<button monostable="1" istrigonmousedown="false"/>)");
    never->SetForcedHover(true);
    never->mouseDown(e);
    EXPECT_FALSE(never->GetToggleState());
    never->mouseUp(e);
    EXPECT_FALSE(never->GetToggleState());
}

TEST_F(ButtonFixture, ActiveTextReplacesTheShownTextWhileOn)
{
    auto b = Make(R"(<button text-active="ON"/>)");
    b->SetDrawableText("OFF");
    b->SetToggleState(true);
    EXPECT_EQ(b->GetText(), "ON");
    // A new inactive text while on is replaced by the text shown before switching on.
    Slot(*b, "SetTextInactive", "other");
    EXPECT_EQ(b->GetText(), "ON");
    // The text given while on was stored but not shown; it appears on switching off. The second
    // round checks that it is also the one saved and restored from then on, and that "OFF" does
    // not return.
    b->SetToggleState(false);
    EXPECT_EQ(b->GetText(), "other");
    b->SetToggleState(true);
    b->SetToggleState(false);
    EXPECT_EQ(b->GetText(), "other");
}

TEST_F(ButtonFixture, ColoursFollowTheStateOnceLoaded)
{
    auto b = Make(R"(<button bg-active-color="0xFF00FF00" text-color-active="0xFF0000FF"/>)");
    b->TDrawable::SetTextColour(juce::Colours::black);
    // Comes after grey and black are set and before the first toggle: these are the colours that
    // must return on switching off.
    b->UpdateAfterChildrenLoading();
    b->SetToggleState(true);
    EXPECT_EQ(b->GetBackground().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(b->GetTextDrawable().GetColour(), juce::Colour(0xFF0000FFu));
    // Without a hover-active colour the hover fill becomes the active background.
    EXPECT_EQ(b->GetHoverColour(), juce::Colour(0xFF00FF00u));
    b->SetToggleState(false);
    EXPECT_EQ(b->GetBackground().GetColour(), juce::Colours::grey);
    EXPECT_EQ(b->GetTextDrawable().GetColour(), juce::Colours::black);
    // No hover colour was given for the off state, so the one borrowed from the active background
    // is cleared again.
    EXPECT_EQ(b->GetHoverColour(), UnsetColour);

    // A hover colour of transparent white clears it; transparent black is a colour.
    Slot(*b, "SetBackgroundColorHover", "0x00FFFFFF");
    EXPECT_EQ(b->GetHoverColour(), UnsetColour);
    // Both colours have alpha 0, so the test for unset must compare the whole value and not the
    // transparency.
    Slot(*b, "SetBackgroundColorHover", "0x00000000");
    EXPECT_EQ(b->GetHoverColour(), juce::Colour(0x00000000u));
}

TEST_F(ButtonFixture, EffectPairsFromTheDescription)
{
    struct Case
    {
        const char* attributes;
        std::vector<EffectStatePair> pairs;
    };
    // Each pair holds the effect's state while the button is off, then while it is on. The on half
    // follows the off half unless fx1-on-state-on is given, and the off half follows fx1-on, which
    // is on by default. So fx2-on="0" with fx2-on-state-on="1" gives {0, 1}. Reading stops at the
    // first gap: fx3 without fx2 adds no pair.
    for (const Case& c : {Case{R"(fx1="a")", {{1, 1}}},
                          {R"(fx1="a" fx1-on="0")", {{0, 0}}},
                          {R"(fx1="a" fx1-on-state-off="false")", {{0, 0}}},
                          {R"(fx1="a" fx1-on-state-on="0")", {{1, 0}}},
                          {R"(fx1="a" fx3="c")", {{1, 1}}},
                          {R"(fx1="a" fx2="b" fx2-on="0" fx2-on-state-on="1")", {{1, 1}, {0, 1}}}})
    {
        Element e(std::string("<button ") + c.attributes + "/>");
        EXPECT_EQ(Button::GetToggleAttribute(*e, e.context).effectStates, c.pairs) << c.attributes;
    }
}

TEST_F(ButtonFixture, CreationErrorsKeepTheirTexts)
{
    struct Case
    {
        const char* element;
        std::string message;
    };
    // Transparent white is refused because it marks a colour as not set. The icon cases cover
    // attributes that exclude each other and a rotation one degree over the limit of 360.
    for (const Case& c :
         {Case{R"(<button left-click-only="1" right-click-only="1"/>)",
               "Does not support both left-click-only and right-click-only used together."},
          {R"(<button text-color-active="0x00FFFFFF"/>)",
           "Cannot use transparentwhite colour for attribute text-color-active on component buttonas it is the default "
           "value"},
          {R"(<button img-on="nowhere.png"/>)", "Can't find image for button b"},
          {R"(<icon-button icon-x="2" icon-margin="3"/>)",
           "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
          {R"(<icon-button icon-margin="3" icon-margin-after="2"/>)",
           "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."},
          {R"(<icon-button icon-rotation="361"/>)", "attribute icon-rotation too big: 361.000000 (max 360.000000)"}})
    {
        Element e(c.element);
        const std::string error = SliderErrorOf([&] { Button::Create(*e, "b", e.context); });
        // Compares only as many characters as the expected text has, so a message may go on after
        // it, but a creation that succeeds still fails the check.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.element;
    }
    // Transparent black is an ordinary colour.
    Element ok(R"(<button text-color-active="0x00000000"/>)");
    EXPECT_EQ(SliderErrorOf([&] { Button::Create(*ok, "b", ok.context); }), "<no error>");
}

TEST_F(ButtonFixture, ImagePathNamesTheFourStateImages)
{
    GraphicsTest::ScopedResources resources("buttonimages");
    for (const char* name : {"bOn.png", "bOff.png", "bHoverOn.png", "bHoverOff.png"})
        GraphicsTest::WriteFile(resources.Resources() / name, GraphicsTest::Png(4, 4));
    // The path ends in the bare "b", not a folder: the button appends "On.png", "HoverOff.png" and
    // so on to it.
    const std::string prefix = resources.Path("b");
    struct Case
    {
        const char* extra;
        const char* hoverOff;
        const char* hoverOn;
    };
    // With no-hover-img the hover attributes are still filled, but with the plain images of the
    // same state.
    for (const Case& c : {Case{"", "HoverOff.png", "HoverOn.png"}, {R"( no-hover-img="1")", "Off.png", "On.png"}})
    {
        Element e("<button img-path=\"" + prefix + "\"" + c.extra + "/>");
        auto b = Button::Create(*e, "b", e.context);
        EXPECT_EQ(b->GetStringAttribute("img-off"), prefix + "Off.png");
        EXPECT_EQ(b->GetStringAttribute("img-on"), prefix + "On.png");
        EXPECT_EQ(b->GetStringAttribute("img-hover-off"), prefix + c.hoverOff);
        EXPECT_EQ(b->GetStringAttribute("img-hover-on"), prefix + c.hoverOn);
        // The size comes from the on image when the description gives none.
        EXPECT_EQ(b->getWidth(), 4);
    }
    // "img-on" replaces the plain and the hover on image.
    Element e("<button img-path=\"" + prefix + "\" img-on=\"" + prefix + "Off.png\"/>");
    // The prefix alone would give bHoverOn.png here, so the explicit image wins for hover as well,
    // although only img-on was written.
    auto b = Button::Create(*e, "b", e.context);
    EXPECT_EQ(b->GetStringAttribute("img-hover-on"), prefix + "Off.png");
}

TEST_F(ButtonFixture, TagsHaveTheirCreators)
{
    for (const char* tag :
         {"ibutton", "button", "icon-button", "buttoncontrolled", "icon-buttoncontrolled", "circularbutton"})
    {
        const WidgetTagRow* row = FindWidgetTag(tag);
        // Stops at the first unknown tag, because the row is dereferenced next.
        ASSERT_NE(row, nullptr) << tag;
        // Checks that a creator is set without calling it, so no widget is built.
        EXPECT_TRUE(static_cast<bool>(GetWidgetCreator(*row))) << tag;
    }
}

TEST_F(ButtonFixture, AttributeTableReadsAndWritesTheButton)
{
    auto b = Make();
    // Attributes written by name after creation act on the live button: monostable takes its
    // toggling away at once.
    b->SetAttributeValue("monostable", AttributeValue(true));
    EXPECT_FALSE(b->IsToggleable());
    b->SetAttributeValue("text-active", AttributeValue(std::string("yes")));
    EXPECT_EQ(b->GetActiveText(), "yes");
    EXPECT_EQ(b->GetAttributeDescriptors().typeName, "button");
    // An icon font size that was never given reads as 0 instead of failing.
    EXPECT_EQ(b->GetAttributeValue("icon-fontsize").ToFloatChecked(), 0.0f);
}

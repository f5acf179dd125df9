// The order of signals and listener calls for mouse and key events, and the component's
// attribute table.

#include "ComponentTestSupport.h"

using namespace ComponentTest;

namespace
{
juce::MouseEvent EventOn(SmartComponent& c)
{
    return MakeSyntheticMouseEvent({}, &c, {}, {});
}

struct Recorded
{
    Recorded()
    {
        c.setBounds(0, 0, 40, 20);
        AddListener(&c, &listener);
        signals.Watch(c, {"MouseDown", "MouseDownVoid", "MouseUpVoid", "MouseClick"});
    }
    // Signals and listener calls in one sequence.
    std::vector<std::string> Take()
    {
        std::vector<std::string> all = signals.Take();
        all.insert(all.end(), calls.begin(), calls.end());
        calls.clear();
        return all;
    }
    SmartComponent c{"knob"};
    std::vector<std::string> calls;
    RecordingListener listener{calls};
    SignalRecorder signals;
};
} // namespace

TEST(SmartComponentEvents, MouseSignalsAndListenerCallsInOrder)
{
    Recorded r;
    const juce::MouseEvent e = EventOn(r.c);

    r.c.setEnabled(false);
    r.c.mouseDown(e);
    r.c.mouseUp(e);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"MouseDown(knob)", "MouseDownVoid", "MouseClick(1)", "MouseUpVoid",
                                                  "MouseClick(0)"}))
        << "disabled: the signals, no listener";

    r.c.setEnabled(true);
    r.c.mouseDown(e);
    r.c.mouseUp(e);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"recorder.MouseDown", "recorder.Clicked", "recorder.MouseUp"}));
    r.Take();

    r.c.SetClickOnMouseDown(true);
    r.c.mouseDown(e);
    r.c.mouseUp(e);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"recorder.Clicked", "recorder.MouseDown", "recorder.MouseUp"}))
        << "click at mouse down, none at mouse up";
}

TEST(SmartComponentEvents, ReturnClicksWhileHoveredAndEscapeAsksEveryListener)
{
    Recorded r;
    EXPECT_TRUE(r.c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"MouseDown(knob)", "MouseDownVoid", "MouseClick(1)", "MouseUpVoid",
                                                  "MouseClick(0)", "recorder.MouseDown", "recorder.Clicked",
                                                  "recorder.MouseUp[hovered]"}))
        << "hovered between the down and the up";
    EXPECT_FALSE(r.c.IsHovered());

    r.c.SetClickOnReturnKey(false);
    EXPECT_FALSE(r.c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"recorder.Return"}));

    EXPECT_FALSE(r.c.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    RecordingListener yes(r.calls, "yes");
    yes.escapeAnswer = true;
    AddListener(&r.c, &yes);
    EXPECT_TRUE(r.c.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"recorder.Escape", "recorder.Escape", "yes.Escape"}));
}

// ---- Attribute table ---------------------------------------------------------------------------

TEST(SmartComponentAttributeTable, StatePrefixesCoverEveryDrawableAttributeAndActOnTheirDrawable)
{
    SmartComponent c("c");
    const AttributeTable& table = c.GetAttributeDescriptors();
    for (const auto& [name, descriptor] : TDrawable().GetAttributeDescriptors().descriptors)
    {
        EXPECT_EQ(table.descriptors.count("hover-" + name), 1u) << name;
        EXPECT_EQ(table.descriptors.count("disable-" + name), 1u) << name;
    }
    c.SetAttributeValue("hover-bg-color", AttributeValue(juce::Colours::red));
    c.SetAttributeValue("disable-bg-color", AttributeValue(juce::Colours::blue));
    EXPECT_EQ(c.GetHoverDrawable().GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(c.GetDisabledDrawable().GetBackground().GetColour(), juce::Colours::blue);
    EXPECT_NE(c.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_NE(c.GetBackground().GetColour(), juce::Colours::blue);
}

TEST(SmartComponentAttributeTable, WritesFollowTheirRules)
{
    SmartComponent c("c");
    c.setBounds(0, 0, 40, 20);

    c.SetAttributeValue("hover-color", AttributeValue(juce::Colours::red));
    EXPECT_TRUE(c.GetRepaintOnMouseActivity());
    EXPECT_EQ(c.GetAttributeValue("hover-color").ToColourChecked(), juce::Colours::red);
    c.SetAttributeValue("hover-color", AttributeValue(UnsetColour));
    EXPECT_FALSE(c.GetRepaintOnMouseActivity()) << "the no-colour value stops repainting on mouse activity";

    c.SetAttributeValue("using-scale", AttributeValue(true));
    c.SetAttributeValue("using-scale", AttributeValue(false));
    EXPECT_EQ(c.GetLayoutMode(), SmartComponent::LayoutScaled);
    c.SetAttributeValue("is-resizing", AttributeValue(false));
    EXPECT_EQ(c.GetLayoutMode(), SmartComponent::LayoutNone);

    c.SetAttributeValue("fit-height-to-text", AttributeValue(true));
    c.SetAttributeValue("fit-width-to-text", AttributeValue(true));
    EXPECT_TRUE(c.GetFitWidthToText());
    EXPECT_FALSE(c.GetFitHeightToText());

    SignalRecorder signals;
    signals.Watch(c, {"WidthChanged"});
    c.SetAttributeValue("w", AttributeValue(int64_t{70}));
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"WidthChanged(70)"})) << "resized through SetWidth";
}

TEST(SmartComponentAttributeTable, CopyingAttributesLeavesTheTitle)
{
    SmartComponent source("source");
    source.setBounds(3, 4, 50, 60);
    source.SetDisableColour(juce::Colours::green);
    source.SetAttributeValue("tooltip", AttributeValue(std::string("tip")));
    SmartComponent target("target");
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.getName(), "target");
    EXPECT_EQ(target.getBounds(), juce::Rectangle<int>(3, 4, 50, 60));
    EXPECT_EQ(target.GetDisableColour(), juce::Colours::green);
    EXPECT_EQ(target.GetAttributeValue("tooltip").ToStringChecked(), "tip");
}

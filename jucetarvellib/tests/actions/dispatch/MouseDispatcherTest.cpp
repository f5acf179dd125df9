// The mouse dispatcher's forwarding by button, and the multi-component listener's first
// visible component.
#include "BehaviourFixture.h"

#include "core/actions/dispatch/MouseDispatcher.h"
#include "core/actions/dispatch/MultiComponentListener.h"

namespace
{

using namespace BehaviourTest;

class MouseDispatcherTest : public BehaviourFixture
{
protected:
    // Only the component and the modifiers matter to these tests, so the position, times and a
    // single click without dragging are fixed. The component is given both as the receiver and as
    // the originator.
    juce::MouseEvent Event(juce::Component& c, juce::ModifierKeys mods)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, mods, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
    }
};

// All four children cover the same area, so their order in the parent decides which is in front.
// Mask comes last and therefore starts on top.
const std::string kMouseDispatcherRecs = R"(<box title="Parent" x="0" y="0" w="400" h="300">
    <rec title="R" x="0" y="0" w="50" h="50"/><rec title="L1" x="0" y="0" w="50" h="50"/>
    <rec title="L2" x="0" y="0" w="50" h="50"/><rec title="Mask" x="0" y="0" w="50" h="50"/></box>)";

TEST_F(MouseDispatcherTest, ButtonsSelectTheTargets)
{
    // L1 asks for left and L2 for click, and both mean the left button, while R asks for the right
    // one. Dispatcher E uses L2 as its mask and has no targets.
    ASSERT_TRUE(Build(kMouseDispatcherRecs, R"(<mouse_dispatcher title="M" mask-name="Mask">
        <smartcomponent title="L1" event_type="left"/><smartcomponent title="R" event_type="right_click"/>
        <smartcomponent title="L2" event_type="click"/></mouse_dispatcher>
        <mouse_dispatcher title="E" mask-name="L2"/>)"));
    SmartComponent& mask = *Component("Mask");
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    auto* m = Action<MouseDispatcher>("M");
    // The mouse event is handed to the listener method directly, as if the mask had received it. A
    // right press and release reach only R, and neither left target records anything.
    m->onSmartComponentClicked(&mask, Event(mask, right));
    m->onSmartComponentMouseUp(&mask, Event(mask, right));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R.down", "R.up"}));
    // With the left button one event goes to both matching targets, in the order of the
    // declaration.
    m->onSmartComponentMouseUp(&mask, Event(mask, left));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"L1.up", "L2.up"}));

    // A drag brings each target forward for its event and leaves the mask in front.
    Component("L1")->toFront(false);
    m->onSmartComponentMouseDrag(&mask, Event(mask, left));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"L1.drag", "L2.drag"}));
    juce::Component* parent = Component("Parent");
    // The last child of a component is the front one. L1 had been raised above the mask just
    // before, so the dispatcher must have put the mask back; otherwise it would no longer cover
    // the targets.
    EXPECT_EQ(parent->getChildComponent(parent->getNumChildComponents() - 1), &mask);
    // A mask without targets forwards nothing.
    Component("L2")->mouseUp(Event(*Component("L2"), left));
    // The one call is the component's own handling of the event, and E adds nothing to it.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"L2.up"});
}

TEST_F(MouseDispatcherTest, FirstVisibleComponentIsPublished)
{
    // W0 is written literally and W${NUM} changes with each copy, so the list has W0 at 0 and 2,
    // W1 at 1 and W2 at 3. The number published is the position in this list.
    ASSERT_TRUE(Build(
        R"(<box title="W0" x="0" y="0" w="5" h="5"/><box title="W1" x="0" y="0" w="5" h="5"/><box title="W2" x="0" y="0" w="5" h="5"/><rec title="Out" x="0" y="0" w="5" h="5"/>)",
        R"(<multicomponentlistener title="F"><replace src="NUM" from="1" to="2"/>
            <smartcomponent title="W0"/><smartcomponent title="W${NUM}"/></multicomponentlistener>
        <connect signal="sendfirstvisible" src="F" slot="Int" dest="Out"/>)",
        R"(<string name="NUM" value="0"/>)"));
    // Two duplicates of the list: W0, W1, W0, W2.
    ASSERT_EQ(Action<MultiComponentListener>("F")->GetComponents().size(), 4u);
    // With W0 and W1 hidden, W2 at position 3 is the first visible one. The calls recorded up to
    // that state are dropped before the checked steps begin.
    Component("W0")->setVisible(false);
    Component("W1")->setVisible(false);
    TakeCalls();
    Component("W1")->setVisible(false);
    Component("W0")->setVisible(true);
    Component("W0")->setVisible(false);
    Component("W2")->setVisible(false);
    // Position 0 is reported while W0 is visible, not 2, as the search takes the first match. Once
    // W2 is hidden as well, nothing in the list is visible and no further number follows.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Out.Int(3)", "Out.Int(0)", "Out.Int(3)"}));
}

TEST_F(MouseDispatcherTest, DeclarationErrors)
{
    // The error of a nested element stops the whole dispatcher. The cases with event_type a fail
    // on the title or the lookup of the component, so that value itself raises no error here.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<mouse_dispatcher title="X"/>)", "Attribute (mask-name) required not defined"},
        {R"(<mouse_dispatcher title="X" mask-name="Z"/>)", "Maskcomponent Z not found for MouseDispatcher X"},
        {R"(<mouse_dispatcher title="X" mask-name="Mask"><target/></mouse_dispatcher>)",
         "[MOUSE DISPATCHER] Unknown node target"},
        {R"(<mouse_dispatcher title="X" mask-name="Mask"><smartcomponent title="R"/></mouse_dispatcher>)",
         "Attribute (event_type) required not defined"},
        {R"(<mouse_dispatcher title="X" mask-name="Mask"><smartcomponent event_type="a"/></mouse_dispatcher>)",
         "Attribute (title) required not defined"},
        {R"(<mouse_dispatcher title="X" mask-name="Mask"><smartcomponent title="Z" event_type="a"/></mouse_dispatcher>)",
         "The MouseDispatcher target component Z has not been found."},
        {R"(<multicomponentlistener title="X"><watch/></multicomponentlistener>)",
         "[MultiComponentListener] Unknown node watch"},
        {R"(<multicomponentlistener title="X"><smartcomponent/></multicomponentlistener>)",
         "Attribute (title) required not defined"},
        {R"(<multicomponentlistener title="X"><smartcomponent title="Z"/></multicomponentlistener>)",
         "The component Z has not been found."},
    };
    for (const auto& [actions, error] : cases)
    {
        EXPECT_EQ(BuildError(kMouseDispatcherRecs, actions), error) << actions;
        // The failed action must not be left behind under its title.
        EXPECT_EQ(builder->FindAction("X"), nullptr) << actions;
    }
}

} // namespace

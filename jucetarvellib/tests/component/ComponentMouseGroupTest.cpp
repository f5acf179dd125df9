// Mouse and drag groups without a display: signal registration, the disabling slot, the
// initial state and the drag rules. The pointer itself is tested under Xvfb.

#include "ComponentTestSupport.h"

#include "core/component/SmartComponentMouseGroup.h"

using namespace ComponentTest;

TEST(SmartComponentMouseGroup, RegisteringAgainKeepsTheConnectedSignal)
{
    SmartComponentMouseGroup group("group");
    SignalRecorder signals;
    // Watching connects to the signal that exists now. If the registration below replaced it, the
    // recorder would stay on the old one and miss the emission.
    signals.Watch(group, {"MouseIsOverGroup"});
    // A second registration must not swap the object the table (and the connection) points at.
    EXPECT_TRUE(group.RegisterSignalImpl("MouseIsOverGroup"));
    EXPECT_TRUE(group.RegisterSignalImpl("MouseEnterVoid"));
    EXPECT_TRUE(group.RegisterSignalImpl("MouseEnterVoid"));
    SignalRecorder late;
    late.Watch(group, {"MouseEnterVoid"});
    // The handler is called directly, so no pointer or window is needed. One enter event must
    // reach both recorders, whether they connected before or after the repeated registration.
    group.MouseEnteredGroup(MakeSyntheticMouseEvent({}, &group, {}, {}));
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"MouseIsOverGroup(1)"}));
    EXPECT_EQ(late.Take(), (std::vector<std::string>{"MouseEnterVoid"}));
    EXPECT_TRUE(group.RegisterSignalImpl("MouseDown")) << "other names go to the component";
}

TEST(SmartComponentMouseGroup, DisabledEventsAndTheInitialState)
{
    SmartComponentMouseGroup group("group");
    group.InitAfterAllGUILoaded(); // nothing connected: nothing to emit
    SignalRecorder signals;
    signals.Watch(group, {"MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup"});
    // Although three signals are connected, only the state signal is sent at start-up: no enter or
    // exit has happened yet.
    group.InitAfterAllGUILoaded();
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"MouseIsOverGroup(0)"}));

    SignalSlotEntry slot;
    ASSERT_TRUE(group.GetSlot("DisableMouseEvents", slot));
    // The cast needs the exact function type the slot was stored with; any other type makes boost
    // throw.
    const auto disable = boost::any_cast<std::function<void(int)>>(slot.value);
    const juce::MouseEvent e = MakeSyntheticMouseEvent({}, &group, {}, {});
    // While disabled, an exit is dropped altogether, not kept for later: after disable(0) the
    // recorder sees only the new enter.
    disable(1);
    group.MouseExitedGroup(e);
    EXPECT_TRUE(signals.Take().empty());
    disable(0);
    group.MouseEnteredGroup(e);
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"MouseEnterVoid", "MouseIsOverGroup(1)"}));
}

TEST(SmartComponentMouseGroup, DragEnterOnceAndExitOnlyAtTheOrigin)
{
    DropComponentMouseGroup drop("drop");
    SignalRecorder signals;
    signals.Watch(drop, {"ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup"});
    const auto details = [](juce::Point<int> at) {
        return juce::DragAndDropTarget::SourceDetails(juce::var("item"), nullptr, at);
    };
    // The second enter is ignored because the drag is already over the group. The exit at (3, 4)
    // is ignored too, and only the one at (0, 0) ends the drag; repeating it adds nothing. Five
    // calls thus give four signals.
    drop.itemDragEnter(details({5, 5}));
    drop.itemDragEnter(details({6, 6}));
    drop.itemDragExit(details({3, 4}));
    EXPECT_TRUE(drop.IsDragOver());
    drop.itemDragExit(details({0, 0}));
    drop.itemDragExit(details({0, 0}));
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"ItemDragEnterVoid", "ItemDragIsOverGroup(1)",
                                                        "ItemDragExitVoid", "ItemDragIsOverGroup(0)"}));
    drop.InitAfterAllGUILoaded();
    // Take has emptied the recorder above, so this list holds just the initial state sent by the
    // call before.
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"ItemDragIsOverGroup(0)"}));
}

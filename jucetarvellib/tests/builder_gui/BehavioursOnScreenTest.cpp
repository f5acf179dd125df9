// Behaviours in a real window under Xvfb: a right click made through the X server on a mouse
// dispatcher's mask, and a parameter-driven positioner moving a component on screen when its
// combobox changes.
#include "OnScreenFixture.h"

#include <chrono>
#include <functional>

#include "core/widgets/combobox/Combobox.h"
#include "MessagePump.h"
#include "XServerPointer.h"

namespace
{

using namespace BehaviourTest;

using TestSupport::Settle;
using TestSupport::WaitFor;

class BehavioursOnScreen : public BehaviourTest::OnScreenFixture
{
protected:
    // Pointer events reach the window by way of the X server, not by a direct call, so each helper
    // waits a little before the next event is sent.
    void MoveTo(juce::Point<int> p)
    {
        pointer.Move(p);
        Settle(30);
    }
    void Button(unsigned int button, bool down)
    {
        pointer.Button(button, down);
        Settle(40);
    }
};

TEST_F(BehavioursOnScreen, ARealRightClickOnTheMaskReachesOnlyTheRightClickTarget)
{
    // All three components cover the same square and the mask is added last, so it lies on top and
    // takes the real clicks. A call recorded for Left or Right therefore has to come through the
    // dispatcher.
    ASSERT_TRUE(Build(R"(<rec title="Left" x="100" y="100" w="80" h="80"/><rec title="Right" x="100" y="100" w="80"
        h="80"/><box title="Mask" x="100" y="100" w="80" h="80"/>)",
                      R"(<mouse_dispatcher title="M" mask-name="Mask"><smartcomponent title="Left" event_type="click"/>
        <smartcomponent title="Right" event_type="right_click"/></mouse_dispatcher>)"));
    Show();
    const juce::Point<int> centre = Component("Mask")->getScreenBounds().getCentre();
    MoveTo(centre);
    // X numbers the buttons 1 for left and 3 for right.
    Button(3, true);
    Button(3, false);
    // The release is the last call expected, so waiting for it covers the press too.
    ASSERT_TRUE(WaitFor([this] { return std::find(calls.begin(), calls.end(), "Right.up") != calls.end(); }))
        << ::testing::PrintToString(calls);
    // Extra time for a stray call to Left to arrive. Without it the exact comparison below could
    // pass too early.
    Settle(100);
    // Taking the calls also empties the record, so the left click's comparison starts from
    // nothing.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Right.down", "Right.up"}));

    Button(1, true);
    Button(1, false);
    ASSERT_TRUE(WaitFor([this] { return std::find(calls.begin(), calls.end(), "Left.up") != calls.end(); }));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Left.down", "Left.up"}));
}

TEST_F(BehavioursOnScreen, AControlledPositionerMovesItsComponentWhenTheComboboxChanges)
{
    // The items are in place before the build, and their order matches the positioner's layouts
    // list: item 0 is "near", item 1 is "far".
    registry.At(7).items = {"near", "far"};
    // The combobox and the positioner never refer to each other: parameter 7 is their only link.
    ASSERT_TRUE(Build(R"(<box title="P" x="0" y="0" w="800" h="600" bg-color="#FF000000">
            <box title="K" x="0" y="0" w="40" h="40" bg-color="#FFFF0000"/></box>
        <combobox title="Choice" x="700" y="10" w="80" h="20" param="7"/>)",
                      R"(<positionner title="Pos" parent="P" param="7">
            <layout name="near"><component name="K" x="20" y="300"/></layout>
            <layout name="far"><component name="K" x="PW - 100" y="300"/></layout>
            <layouts><item name="near"/><item name="far"/></layouts></positionner>)"));
    Show();
    const juce::Point<int> origin = root->getScreenPosition();
    // Both spots are the centre of the 40 pixel square in screen coordinates: (20 + 20, 300 + 20)
    // for near. For far, PW is the parent's width, so x is 800 - 100 = 700 and the centre is at
    // 720.
    const juce::Point<int> nearSpot = origin + juce::Point<int>(40, 320);
    const juce::Point<int> farSpot = origin + juce::Point<int>(720, 320);
    // The first layout has to be on screen before the change, or the later checks would not prove
    // a move. Pixels are compared without alpha, so #FFFF0000 reads as 0xFF0000.
    ASSERT_TRUE(WaitFor([&] { return pointer.PixelAt(nearSpot) == 0xFF0000u; }))
        << std::hex << pointer.PixelAt(nearSpot);
    EXPECT_EQ(pointer.PixelAt(farSpot), 0x000000u);

    auto* box = dynamic_cast<Combobox*>(Component("Choice"));
    ASSERT_NE(box, nullptr);
    // Steps from "near" to "far", which changes the shared parameter as a user's choice would.
    box->SetNextItem();
    EXPECT_TRUE(WaitFor([&] { return pointer.PixelAt(farSpot) == 0xFF0000u; })) << std::hex << pointer.PixelAt(farSpot);
    // The old place shows the black background again, so the square has moved and left no trace
    // behind.
    EXPECT_EQ(pointer.PixelAt(nearSpot), 0x000000u);
    EXPECT_EQ(Component("K")->getPosition(), juce::Point<int>(700, 300));
}

} // namespace

// Lists in a real window, driven through the X server: dragging one draggable slot into
// another reorders them as the pointer enters and writes the order parameter; a click on a
// selectable list's item paints it in the active colour on screen.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"
#include "StoreTestSupport.h"
#include "core/lists/DraggableSlot.h"
#include "core/lists/SCList.h"
#include "XServerPointer.h"

namespace
{

using namespace BuilderTestSupport;

class ListsOnScreen : public BuilderTest
{
protected:
    // When the pointer assertion fails it returns from here at once; googletest then skips the
    // test body but still runs TearDown.
    void SetUp() override
    {
        BuilderTest::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // The builder is made on the fixture's own store, so a test can read back from
        // `store.blocks` what a widget wrote.
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
        root.setBounds(40, 40, 800, 600);
        root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root.setVisible(true);
    }
    void TearDown() override
    {
        root.removeFromDesktop();
        root.DeleteAllSmartChildren();
    }
    // Runs the loop for the whole time given, for waits that have no condition to test.
    static void Settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    Store store;
    TestSupport::XServerPointer pointer;
};

TEST_F(ListsOnScreen, DraggingASlotIntoAnotherReordersThem)
{
    // Both slots are written at x 0: placing them side by side is the container's work. Its
    // `param` is the key of the block checked below.
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600" bg-color="#FF000000">
        <draggable_slot_container title="Slots" x="100" y="100" w="400" h="80" param="7">
          <draggable_slot title="A" x="0" y="0" w="200" h="80" slot-index="0" bg-color="#FFFF0000"/>
          <draggable_slot title="B" x="0" y="0" w="200" h="80" slot-index="1" bg-color="#FF0000FF"/>
        </draggable_slot_container></components></ui>)"));
    auto* container = dynamic_cast<DraggableSlotContainer*>(builder->FindComponent("Slots"));
    ASSERT_NE(container, nullptr);
    DraggableSlot* a = container->GetSlots().at(0);
    DraggableSlot* b = container->GetSlots().at(1);
    // B at 200 or beyond shows that the row is laid out; before that the two centres could
    // coincide and the drag would have no length.
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return a->isShowing() && b->isShowing() && b->getX() >= 200; }));
    Settle(100);

    const juce::Point<int> from = a->getScreenBounds().getCentre();
    const juce::Point<int> to = b->getScreenBounds().getCentre();
    pointer.Move(from);
    Settle(50);
    pointer.Press(true);
    Settle(50);
    // Small steps, each given time to land, until the pointer has entered B.
    bool reordered = false;
    // With centres 200 pixels apart each step is 10 pixels. A step waits 60 ms at most, but the
    // twentieth, which lands on B's centre, waits up to 5 seconds.
    for (int step = 1; step <= 20 && !reordered; ++step)
    {
        pointer.Move(from + (to - from) * step / 20);
        reordered = OnScreen::PumpUntil([&] { return container->GetSlots().front() == b; }, step == 20 ? 5000 : 60);
    }
    EXPECT_TRUE(reordered) << "the move happens as the pointer enters the other slot";
    // One byte per slot, its `slot-index` in the new order: B's 1, then A's 0. The length is given
    // because the zero byte would end a plain literal.
    EXPECT_EQ(store.blocks[7], std::string("\x01\x00", 2));
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return a->getX() > b->getX(); }));
    pointer.Press(false);
    // Waits until the release has been handled, or the order read next would still be the one from
    // before it.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return a->getAlpha() == 1.0f && !a->IsDragStarted(); }));
    EXPECT_EQ(container->GetSlots().front(), b) << "the release changes nothing more";
}

TEST_F(ListsOnScreen, AClickedItemShowsTheActiveColour)
{
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600" bg-color="#FF000000">
        <sclist title="L" x="50" y="50" w="200" h="90" active-color="#FF00FF00">
          <box title="L_Item_1" x="0" y="0" w="200" h="30" bg-color="#FF202020"/>
          <box title="L_Item_2" x="0" y="30" w="200" h="30" bg-color="#FF202020"/>
          <box title="L_Item_3" x="0" y="60" w="200" h="30" bg-color="#FF202020"/>
        </sclist></components></ui>)"));
    auto* list = dynamic_cast<SCList*>(builder->FindComponent("L"));
    ASSERT_NE(list, nullptr);
    SmartComponent* second = list->GetItems().at(1).component;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return second->isShowing(); }));
    const juce::Point<int> centre = second->getScreenBounds().getCentre();
    // The item's own colour has to be on screen first, so that the green seen later comes from the
    // click. Pixels are compared without the alpha of `bg-color`.
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return pointer.PixelAt(centre) == 0x202020u; }));
    pointer.Move(centre);
    Settle(50);
    pointer.Press(true);
    pointer.Press(false);
    // Indexes count from 0, so L_Item_2 is 1.
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return list->GetCurrentIndex() == 1; }));
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return pointer.PixelAt(centre) == 0x00FF00u; }))
        << std::hex << pointer.PixelAt(centre);
    // The active colour goes to the clicked item alone.
    EXPECT_EQ(pointer.PixelAt(list->GetItems().at(0).component->getScreenBounds().getCentre()), 0x202020u);
}

} // namespace

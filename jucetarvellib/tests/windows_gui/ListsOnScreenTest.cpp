// Lists in a real window, driven through the X server: dragging one draggable slot into
// another reorders them as the pointer enters and writes the order parameter; a click on a
// selectable list's item paints it in the active colour on screen.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"
#include "StoreTestSupport.h"
#include "widgets/lists/DraggableSlot.h"
#include "widgets/lists/SCList.h"

// Last: Xlib's macros (Success, None, Bool) would clash with the project's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{

using namespace BuilderTestSupport;

class ListsOnScreen : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X server (run under xvfb-run)";
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
        root.setBounds(40, 40, 800, 600);
        root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root.setVisible(true);
    }
    void TearDown() override
    {
        if (display != nullptr)
        {
            Press(false);
            XCloseDisplay(display);
        }
        root.removeFromDesktop();
        root.DeleteAllSmartChildren();
    }
    void Move(juce::Point<int> p)
    {
        XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
        XFlush(display);
    }
    void Press(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }
    static void Settle(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    uint32_t PixelAt(juce::Point<int> p)
    {
        XImage* image = XGetImage(display, DefaultRootWindow(display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return pixel;
    }

    Store store;
    Display* display = nullptr;
};

TEST_F(ListsOnScreen, DraggingASlotIntoAnotherReordersThem)
{
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600" bg-color="#FF000000">
        <draggable_slot_container title="Slots" x="100" y="100" w="400" h="80" param="7">
          <draggable_slot title="A" x="0" y="0" w="200" h="80" slot-index="0" bg-color="#FFFF0000"/>
          <draggable_slot title="B" x="0" y="0" w="200" h="80" slot-index="1" bg-color="#FF0000FF"/>
        </draggable_slot_container></components></ui>)"));
    auto* container = dynamic_cast<DraggableSlotContainer*>(builder->FindComponent("Slots"));
    ASSERT_NE(container, nullptr);
    DraggableSlot* a = container->GetSlots().at(0);
    DraggableSlot* b = container->GetSlots().at(1);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return a->isShowing() && b->isShowing() && b->getX() >= 200; }));
    Settle(100);

    const juce::Point<int> from = a->getScreenBounds().getCentre();
    const juce::Point<int> to = b->getScreenBounds().getCentre();
    Move(from);
    Settle(50);
    Press(true);
    Settle(50);
    // Small steps, each given time to land, until the pointer has entered B.
    bool reordered = false;
    for (int step = 1; step <= 20 && !reordered; ++step)
    {
        Move(from + (to - from) * step / 20);
        reordered = OnScreen::PumpUntil([&] { return container->GetSlots().front() == b; }, step == 20 ? 5000 : 60);
    }
    EXPECT_TRUE(reordered) << "the move happens as the pointer enters the other slot";
    EXPECT_EQ(store.blocks[7], std::string("\x01\x00", 2));
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return a->getX() > b->getX(); }));
    Press(false);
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
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return PixelAt(centre) == 0x202020u; }));
    Move(centre);
    Settle(50);
    Press(true);
    Press(false);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return list->GetCurrentIndex() == 1; }));
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return PixelAt(centre) == 0x00FF00u; })) << std::hex << PixelAt(centre);
    EXPECT_EQ(PixelAt(list->GetItems().at(0).component->getScreenBounds().getCentre()), 0x202020u);
}

} // namespace

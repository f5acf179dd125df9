// The preset result list, its header and two drop slots in a real window (Xvfb) over 30 presets:
// the like and featured glyphs on the screen, a real drag of one row onto a slot (highlighted
// while the preset is over it) that announces the preset for loading, a two-row drag that does
// not, and a real right click whose menu tags the row in the database.
#include "ResultListTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"

#include <chrono>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

// The window is the drag container of the list's drags.
class DragWindow : public juce::Component, public juce::DragAndDropContainer
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

std::vector<juce::Component*> MenuWindows(const juce::Component* owner)
{
    std::vector<juce::Component*> windows;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent(i); c != nullptr && c != owner && c->isShowing())
            windows.push_back(c);
    return windows;
}

class ResultListOnScreen : public ResultListFixture
{
protected:
    void SetUp() override
    {
        ResultListFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        ASSERT_TRUE(BuildList());
        for (int i = 0; i < 30; ++i)
            AddRow("Preset " + std::to_string(i), 2, i == 1, i == 2);
        list->RowsChanged();
        window.setOpaque(true);
        window.setBounds(40, 40, 900, 700);
        window.addAndMakeVisible(root);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        pointer.Move(window.localPointToGlobal(juce::Point<int>(880, 680))); // away from the rows
        TestSupport::Settle(300);
    }
    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        ResultListFixture::TearDown();
    }

    juce::Point<int> RowCentre(int row) const
    {
        return list->localPointToGlobal(juce::Point<int>(150, row * list->RowPx() + list->RowPx() / 2));
    }
    // Whether a pixel of the box (list coordinates) is near the colour.
    bool BoxShows(juce::Rectangle<int> box, uint32_t rgb)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (TestSupport::XServerPointer::Near(pointer.PixelAt(list->localPointToGlobal(juce::Point<int>(x, y))),
                                                      rgb, 40))
                    return true;
        return false;
    }
    // Presses at the row and moves in steps to the target, then waits; released by the caller.
    void DragTo(int row, juce::Point<int> target)
    {
        // A plain click on the empty part of the window first: a menu chosen by a key in an
        // earlier test can leave the desktop's mouse source believing a button is still down.
        pointer.Move(window.localPointToGlobal(juce::Point<int>(880, 680)));
        TestSupport::Settle(50);
        pointer.Press(true);
        TestSupport::Settle(50);
        pointer.Press(false);
        TestSupport::Settle(100);
        const juce::Point<int> from = RowCentre(row);
        pointer.Move(from);
        TestSupport::Settle(100);
        pointer.Press(true);
        TestSupport::Settle(100);
        for (int step = 1; step <= 20; ++step)
        {
            pointer.Move(from + (target - from) * step / 20);
            TestSupport::Settle(30);
        }
        TestSupport::Settle(200);
    }

    TestSupport::XServerPointer pointer;
    DragWindow window;
};

TEST_F(ResultListOnScreen, LikeAndFeaturedGlyphsAreOnTheScreen)
{
    const int k = list->RowPx();
    const ResultListColumn& c0 = list->GetColumns()[0];
    const int pad = 8; // 400 * 0.02
    const auto likeBox = [&](int row) {
        return juce::Rectangle<int>((c0.textX - c0.x) / 2 + pad - k / 2, row * k, k, k);
    };
    const auto featuredBox = [&](int row) {
        const int offset = static_cast<int>(list->GetRenderScale() * 40.0f);
        return juce::Rectangle<int>(c0.width + pad - k / 2 - offset, row * k, k, k);
    };
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return BoxShows(likeBox(1), 0xFFFFFF); }, 10s))
        << "the filled like glyph of the liked row";
    EXPECT_FALSE(BoxShows(likeBox(3), 0xFFFFFF)) << "no like glyph on an unliked row";
    EXPECT_TRUE(BoxShows(featuredBox(2), 0xFFFFFF)) << "the featured glyph";
    EXPECT_FALSE(BoxShows(featuredBox(3), 0xFFFFFF));
}

TEST_F(ResultListOnScreen, DraggedRowIsAnnouncedForLoading)
{
    SignalLog log;
    log.Listen(*slot2, "SlotToLoad", "text_number");
    log.Listen(*list, "StartDraggingPresetList", "number");
    const juce::Point<int> slotCentre = slot2->getScreenBounds().getCentre();
    DragTo(3, slotCentre);
    uint32_t seen = 0;
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(slot2->getScreenBounds().getTopLeft() + juce::Point<int>(6, 6));
            return TestSupport::XServerPointer::Near(seen, 0x00C000u, 12);
        },
        10s))
        << std::hex << "highlight while over the slot: 0x" << seen;
    pointer.Press(false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return log.events.size() >= 2; }, 10s));
    EXPECT_EQ(log.events, (std::vector<std::string>{"1", PathOf("Preset 3") + ",2"}));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            return TestSupport::XServerPointer::Near(
                pointer.PixelAt(slot2->getScreenBounds().getTopLeft() + juce::Point<int>(6, 6)), 0x202020u, 12);
        },
        10s))
        << "the normal colour back";

    // Two rows selected and dragged: the slot takes no part.
    log.events.clear();
    list->SetSelectedRows({5, 6}, false);
    DragTo(5, slotCentre);
    pointer.Press(false);
    TestSupport::Settle(500);
    EXPECT_EQ(log.events, std::vector<std::string>{"2"});
}

TEST_F(ResultListOnScreen, RightClickMenuTagsTheRow)
{
    // Inside the menu's modal loop: the pointer rests on "Red" until the menu highlights it,
    // then the menu's Return key chooses it.
    bool chose = false;
    int ticks = 0;
    std::function<void()> tick = [&] {
        if (chose || ++ticks > 1000)
        {
            if (!chose)
                juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        for (juce::Component* menu : MenuWindows(&window))
            for (juce::Component* item : menu->getChildren())
                if (juce::AccessibilityHandler* h = item->getAccessibilityHandler();
                    h != nullptr && h->getTitle().toStdString() == "Red")
                {
                    pointer.Move(item->getScreenBounds().getCentre());
                    if (ticks > 30)
                    {
                        chose = true;
                        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                        return;
                    }
                }
        juce::Timer::callAfterDelay(10, tick);
    };
    juce::Timer::callAfterDelay(10, tick);
    pointer.Move(RowCentre(4));
    TestSupport::Settle(100);
    pointer.Button(3, true);
    TestSupport::Settle(50);
    pointer.Button(3, false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !TagsOf("Preset 4").empty(); }, 20s));
    EXPECT_TRUE(chose);
    EXPECT_EQ(TagsOf("Preset 4"), std::vector<std::string>{"Red"});
    EXPECT_EQ(list->GetSelection(), std::vector<int>{4});
    TestSupport::PumpMessagesUntil([&] { return MenuWindows(&window).empty(); }, 10s);
}

} // namespace
} // namespace PresetWidgetsTest

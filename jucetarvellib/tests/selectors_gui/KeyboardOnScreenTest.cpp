// A keyboard selector in a real window (Xvfb): the screen's pixels of its zone, fading bar and
// root marker, and a drag with the X server's pointer that moves the zone.
#include <gtest/gtest.h>

#include <chrono>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/widgets/selectors/KeyboardSelector.h"

namespace
{
using namespace SliderTest;
using namespace std::chrono_literals;
using Tarvel::JuceTarvelLib::KeyboardSelector;

// Shows a twelve-key keyboard selector in a desktop window and checks it through the X server.
// SetUp builds the widget, feeds it notes through the fake registry and waits until it is showing;
// the tests then read pixels or drive the pointer. Results are polled while messages are pumped,
// because input and painting arrive asynchronously.
class KeyboardOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs; its calls do
        // nothing on a window without child or peer.
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        XmlFixture xml(R"(<keyboardselector nb-keys="12" white-inactive="#FF404040" white-active="#FFF0F0F0"
            black-inactive="#FF000000" black-active="#FF0000C0" root-active="#FFFF0000" root-inactive="#FF00FF00"
            fading-color="#FF00FFFF" fading-bar-color="#FFFFFF00">
            <multiple_params title="FirstNote" param="1"/><multiple_params title="LastNote" param="2"/>
            <multiple_params title="RootNote" param="3"/><multiple_params title="LowFading" param="4"/>
            <multiple_params title="HighFading" param="5"/></keyboardselector>)");
        xml.context.parameterControllerGenerator = &generator;
        keyboard = KeyboardSelector::Create(*xml.node, "kbd", xml.context);
        keyboard->setBounds(0, 0, 700, 100);
        keyboard->UpdateChildrenLayout();
        // Pairs of parameter id and note: the zone runs from 2 to 9 and the root is 9. The value
        // is note / 127 and is stored before Notify announces it.
        for (const auto& [id, note] : {std::pair{1, 2}, {2, 9}, {4, 2}, {5, 2}, {3, 9}})
        {
            registry.At(id).value = static_cast<float>(note) / 127.0f;
            registry.Notify(id);
        }
        window.setBounds(60, 60, 700, 100);
        window.addAndMakeVisible(*keyboard);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([this] { return keyboard->isShowing(); }, 10s));
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    juce::Point<int> Screen(int x, int y) const { return keyboard->localPointToGlobal(juce::Point<int>(x, y)); }
    // Waits until the screen shows the colour there (the window may still be mapping).
    bool Shows(int x, int y, uint32_t rgb)
    {
        return TestSupport::PumpMessagesUntil([&] { return pointer.PixelAt(Screen(x, y)) == rgb; }, 10s);
    }

    // Members are destroyed in reverse order, so the registry and the generator outlive the
    // keyboard that was created with them.
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<KeyboardSelector> keyboard;
    juce::Component window{"window"};
    TestSupport::XServerPointer pointer;
};

TEST_F(KeyboardOnScreen, ZoneFadesAndRootOnTheScreen)
{
    // A fifth of the height is the fading strip; white keys reach below the black ones.
    EXPECT_TRUE(Shows(keyboard->GetKeyBounds(7).getCentreX(), 95, 0xF0F0F0u)) << "white key inside the zone";
    EXPECT_TRUE(Shows(keyboard->GetKeyBounds(11).getCentreX(), 95, 0x404040u)) << "white key outside the zone";
    EXPECT_TRUE(Shows(keyboard->GetKeyBounds(5).getCentreX(), 5, 0xFFFF00u)) << "fading bar";
    // Root note 9 lies inside the zone 2 to 9, so the marker has the root-active red and not the
    // root-inactive green.
    const juce::Point<int> root = keyboard->GetRootMarkerBounds().getCentre();
    EXPECT_TRUE(Shows(root.x, root.y, 0xFF0000u)) << "root marker";
}

TEST_F(KeyboardOnScreen, RealDragMovesTheZone)
{
    // Row 92 is below the 20-pixel fading strip and the black keys, so the press lands on a white
    // key inside the zone.
    const int y = 92;
    const juce::Point<int> from = Screen(keyboard->GetKeyBounds(5).getCentreX(), y);
    // From key 5 to key 7 is two semitones, so the zone 2 to 9 becomes 4 to 11, which ends on the
    // last key.
    const juce::Point<int> to = Screen(keyboard->GetKeyBounds(7).getCentreX(), y);
    pointer.Move(from);
    TestSupport::Settle(50);
    pointer.Press(true);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return keyboard->GetMode() == KeyboardSelector::ModeZone; }, 10s));
    bool moved = false;
    for (int step = 1; step <= 10 && !moved; ++step)
    {
        pointer.Move(from + (to - from) * step / 10);
        // Early steps wait only 50 ms, since the zone need not have moved yet; the last one, at
        // the target, gets the full 10 s.
        moved = TestSupport::PumpMessagesUntil([&] { return keyboard->GetZoneLow() == 4; }, step == 10 ? 10s : 50ms);
    }
    pointer.Press(false);
    EXPECT_TRUE(moved) << keyboard->GetZoneLow();
    EXPECT_EQ(keyboard->GetZoneHigh(), 11);
    EXPECT_FLOAT_EQ(registry.At(1).value, 4.0f / 127.0f);
    EXPECT_TRUE(Shows(keyboard->GetKeyBounds(11).getCentreX(), 95, 0xF0F0F0u)) << "B is inside the moved zone";
}

} // namespace

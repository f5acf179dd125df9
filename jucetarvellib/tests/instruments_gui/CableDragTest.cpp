// A patch panel in a real window (Xvfb): a real drag with the X server's pointer from an
// output to an input plugs the input, draws its cable, and the cable then sags under gravity;
// hiding the output unplugs it.
#include <gtest/gtest.h>

#include <chrono>

#include "SliderTestSupport.h"
#include "FakeParameters.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/widgets/cables/CableJacks.h"
#include "rest/widgets/cables/CableManager.h"

namespace
{
using namespace SliderTest;
using namespace std::chrono_literals;
using namespace Tarvel::JuceTarvelLib;

// Shows one input and two outputs in a real window. The test moves the X server's pointer, and its
// effects reach the panel through the message loop, so the test waits by pumping messages up to a
// limit.
class CablesOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, and it copes with a
        // manager that was not yet created.
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // Two values put none at 0.0 and A at 1.0, which are the numbers the test reads as
        // unplugged and plugged.
        registry.At(1).items = {"none", "A"};
        XmlFixture xml(R"(<cablemanager nb-inputs="1" nb-outputs="2" none-index="0" param="1"/>)");
        xml.context.parameterControllerGenerator = &generator;
        manager = CableManager::Create(*xml.node, "M", xml.context);
        manager->setBounds(0, 0, 400, 300);
        // The jacks are 20 by 20, so their centres are 50,60 and 310,60. Yellow, cyan and grey all
        // fail the Red check, so a jack cannot be taken for the red cable.
        input = Jack(new CableInput("M In 1", 1), 40, 50, juce::Colours::yellow);
        output = Jack(new CableOutput("M Out 1", "A", juce::Colour(0xFFFF0000u)), 300, 50, juce::Colours::cyan);
        Jack(new CableOutput("M Out 2", "none", juce::Colours::grey), 300, 250, juce::Colours::grey);
        manager->UpdateAfterChildrenLoading();
        window.setBounds(100, 100, 400, 300);
        window.setOpaque(true);
        window.addAndMakeVisible(*manager);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([this] { return manager->isShowing(); }, 10s));
    }
    // The window does not own the panel, so the panel is taken out of it before being destroyed.
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
        manager.reset();
    }
    // Returns the concrete jack type, so the fixture can keep its input and output pointers
    // without a cast.
    template <typename J>
    J* Jack(J* jack, int x, int y, juce::Colour colour)
    {
        jack->setBounds(x, y, 20, 20);
        jack->SetBackgroundColour(colour);
        manager->addAndMakeVisible(jack);
        manager->AddSmartChild(jack);
        return jack;
    }
    // The pointer works in screen coordinates: with the window at 100,100, panel point 310,60 is
    // screen point 410,160.
    juce::Point<int> Screen(juce::Point<int> local) const { return manager->localPointToGlobal(local); }
    // Splits the 0xRRGGBB pixel and asks for red well above green and blue, not for one exact
    // colour.
    bool Red(juce::Point<int> local) const
    {
        const uint32_t rgb = pointer.PixelAt(Screen(local));
        const int r = static_cast<int>((rgb >> 16) & 0xFF), gr = static_cast<int>((rgb >> 8) & 0xFF);
        const int b = static_cast<int>(rgb & 0xFF);
        // The tube's shades of red: a dark rim to a pale centre.
        return r > 100 && r > gr + 60 && r > b + 60;
    }

    // A black window under the panel, so that the cable is the only red on it.
    struct Black : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } window;
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<CableManager> manager;
    CableInput* input = nullptr;
    CableOutput* output = nullptr;
    TestSupport::XServerPointer pointer;
};

TEST_F(CablesOnScreen, RealDragFromOutputToInputDrawsACableThatSags)
{
    pointer.Move(Screen({310, 60}));
    TestSupport::Settle(50);
    pointer.Press(true);
    // Moves in 20 steps of 13 pixels, ending at 50,80, just below the input. Pumping after each
    // step lets the panel see a drag instead of one jump.
    for (int step = 1; step <= 20; ++step)
    {
        pointer.Move(Screen({310 - 13 * step, 60 + step}));
        TestSupport::Settle(15);
    }
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return manager->GetDragMode() == 3; }, 10s));
    EXPECT_TRUE(manager->GetCurrentCable().GetStyle().isVisible()) << "the cable follows the pointer";
    // Now onto the input's centre, with time for the move to arrive before the button is released
    // there.
    pointer.Move(Screen({50, 60}));
    TestSupport::Settle(50);
    pointer.Press(false);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return registry.At(1).value == 1.0f; }, 10s))
        << "input plugged into A";
    SimulatedCable& cable = *manager->GetCable(0);
    EXPECT_TRUE(cable.GetStyle().isVisible());
    // Straight at first (y 60 between the centres), then hanging lower in the middle.
    const auto middle = [&] { return cable.GetPoints()[cable.GetPoints().size() / 2]; };
    // The straight cable lies at y 60, so 75 means a sag of at least 15 pixels. The cable moves as
    // messages are pumped, so this has to be a wait.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return middle().y > 75.0; }, 10s)) << middle().y;
    TestSupport::Settle(300);
    // The point is fixed once, after the pause, so that the pixel checks look at a cable that has
    // had time to slow down.
    const juce::Point<int> low(static_cast<int>(middle().x), static_cast<int>(middle().y));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return Red(low); }, 10s))
        << "the sagging cable is drawn at " << low.x << "," << low.y << ": " << std::hex << pointer.PixelAt(Screen(low))
        << " " << pointer.PixelAt(Screen(low + juce::Point<int>(0, 1))) << " "
        << pointer.PixelAt(Screen(low - juce::Point<int>(0, 1))) << " " << pointer.PixelAt(Screen({180, 60}));
    EXPECT_FALSE(Red({180, 40})) << "nothing above the line";
    // x 180 is halfway between the two centres, where a straight cable would pass.
    EXPECT_FALSE(Red({180, 60})) << "no longer on the straight line";

    output->setVisible(false);
    // Read without pumping messages, so unplugging has to happen inside setVisible. The screen
    // needs a repaint and is waited for further down.
    EXPECT_EQ(registry.At(1).value, 0.0f) << "hiding the output unplugs its input";
    EXPECT_FALSE(cable.GetStyle().isVisible());
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !Red(low); }, 10s)) << "the cable is gone";
}

} // namespace

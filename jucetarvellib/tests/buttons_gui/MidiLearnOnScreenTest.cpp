// The MIDI-learn overlay of a parameter-bound button on the screen (Xvfb): with the learn
// display on, a button whose parameter is bound to a controller slot shows red at alpha 128
// over its background, an unbound one blue-violet.
#include "ButtonTestSupport.h"

#include <chrono>

#include "MessagePump.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/widgets/buttons/ButtonControlled.h"
#include "XServerPointer.h"

using namespace ButtonTest;
using namespace std::chrono_literals;

namespace
{

class MidiLearnOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        window.setOpaque(true);
        window.setBounds(60, 60, 200, 100);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }

    // RGB of the screen at a point of the window.
    uint32_t ScreenPixel(juce::Point<int> local) { return pointer.PixelAt(window.localPointToGlobal(local)); }

    static bool Near(uint32_t rgb, uint32_t expected) { return TestSupport::XServerPointer::Near(rgb, expected, 3); }

    // A black window so that the overlay's alpha shows in the screen's colour.
    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
    BasicMidiAssignmentManager manager;
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(MidiLearnOnScreen, BoundButtonShowsRedAndUnboundBlueViolet)
{
    struct Case
    {
        const char* name;
        int32_t controller;
        uint32_t rgb; // the colour at alpha 128 over black
    };
    for (const Case& c : {Case{"bound", 7, 0x800000u}, Case{"unbound", -1, 0x451571u}})
    {
        SCOPED_TRACE(c.name);
        manager.SetMIDICCAssigned(3, c.controller, 1, false);
        Element e(R"(<buttoncontrolled param="3"/>)", &generator);
        auto button = ButtonControlled::Create(*e, "bc", e.context, &manager);
        button->setBounds(20, 20, 80, 40);
        window.addAndMakeVisible(*button);
        button->UpdateAfterChildrenLoading();
        button->GetMidiAssignable(-1).SetDisplayFlag(1, true);
        button->repaint();

        uint32_t seen = 0;
        EXPECT_TRUE(TestSupport::PumpMessagesUntil(
            [&] {
                seen = ScreenPixel({60, 40});
                return Near(seen, c.rgb);
            },
            10s))
            << std::hex << "screen 0x" << seen << ", expected 0x" << c.rgb;
        window.removeChildComponent(button.get());
    }
}

} // namespace

/*
 * Puts a test's component tree into a real desktop window and drives it through the X server's
 * pointer, so that input and pixels take the same way as for a user. Open comes first, since
 * screen positions exist only once the window is showing; ClickAt and ScreenNear then work in
 * screen coordinates. Close gives the tree back before the test destroys it.
 */
#pragma once

// A black window on the X server holding a test's root component, with the X pointer that
// clicks into it and reads the screen back.

#include <gtest/gtest.h>

#include <chrono>

#include "MessagePump.h"
#include "XServerPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace SaveOnScreen
{

using namespace std::chrono_literals;

class Screen
{
public:
    // Shows the root in the window and makes the window take the keyboard.
    void Open(juce::Component& root, juce::Rectangle<int> bounds = {40, 40, 900, 700})
    {
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        window.setOpaque(true);
        window.setBounds(bounds);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        window.addAndMakeVisible(root);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        window.toFront(true);
        // Ten pixels inside the bottom right corner: with the default bounds that is (930, 730).
        // The presses below land there, so a test should keep clickable components away from that
        // corner.
        pointer.Move(window.getScreenBounds().getBottomRight() - juce::Point<int>(10, 10));
        TestSupport::Settle(100);
        for (const unsigned button : {1u, 3u})
        {
            pointer.Button(button, true);
            pointer.Button(button, false);
        }
        TestSupport::Settle(200);
    }
    void Close()
    {
        // The window does not own the root, which belongs to the test, so it is only detached
        // here.
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    void ClickAt(juce::Point<int> screen)
    {
        // The pointer first leaves for a corner outside the default bounds, so a component that
        // was already under it sees a new entry before the press.
        pointer.Move({2, 2});
        TestSupport::Settle(100);
        pointer.Move(screen);
        TestSupport::Settle(100);
        pointer.Button(1, true);
        TestSupport::Settle(50);
        pointer.Button(1, false);
    }
    void Click(juce::Component& component) { ClickAt(component.getScreenBounds().getCentre()); }
    bool ScreenNear(juce::Point<int> screen, juce::uint32 colour, int tolerance = 8)
    {
        return TestSupport::PumpMessagesUntil(
            [&] {
                // The last pixel read is kept in seen, so a failing test can print the colour that
                // was really there.
                seen = pointer.PixelAt(screen);
                // The mask drops the alpha byte: 0xFF303030 is compared as 0x303030.
                return TestSupport::XServerPointer::Near(seen, colour & 0xFFFFFFu, tolerance);
            },
            10s);
    }

    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
    uint32_t seen = 0;
};

} // namespace SaveOnScreen

// Keys typed while the message thread waits for a reply of the X server: Xlib reads them into
// its own queue, where no poll of the connection sees them. They must still reach the window,
// without another event to wake the loop.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"
#include "XEventQueueWatch.h"
#include "XServerPointer.h"

namespace
{

class KeyCatcher : public juce::Component
{
public:
    KeyCatcher() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys += juce::String::charToString(key.getTextCharacter());
        return true;
    }
    juce::String keys;
};

TEST(XEventQueue, KeysReadIntoXlibsQueueByAReplyStillReachTheWindow)
{
    TestSupport::XServerPointer pointer;
    ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    // The pointer stays away from the window and still: no motion event wakes the loop.
    juce::Desktop::setMousePosition({1500, 1100});
    KeyCatcher window;
    window.setBounds(100, 100, 200, 100);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    int tick = 0;
    ASSERT_TRUE(OnScreen::PumpUntil(
        [&] {
            if (window.getPeer() != nullptr && window.getPeer()->isFocused() && window.hasKeyboardFocus(false))
                return true;
            if (tick++ % 25 == 0)
            {
                window.toFront(true);
                window.grabKeyboardFocus();
            }
            return false;
        },
        20000));
    OnScreen::PumpUntil([] { return false; }, 100); // lets the focus events go by

    // The key reaches JUCE's connection; asking the server for the focus then reads it off the
    // socket into Xlib's queue before the reply. The running program's watch delivers it.
    pointer.TypeKey("a");
    pointer.Sync();
    EXPECT_TRUE(window.getPeer()->isFocused());
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return window.keys == "a"; }, 20000)) << window.keys;

    // The same look, taken at once, before the loop runs again.
    pointer.TypeKey("b");
    pointer.Sync();
    EXPECT_TRUE(window.getPeer()->isFocused());
    EXPECT_TRUE(Tarvel::XEventQueueWatch::DeliverWaitingEvents());
    EXPECT_EQ(window.keys, "ab");
    // Nothing waits any more.
    EXPECT_FALSE(Tarvel::XEventQueueWatch::DeliverWaitingEvents());
}

} // namespace

// A top-level test window driven through its peer, and a wait for the messages posted so far.
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessagePump.h"

namespace TestSupport
{

// Runs the message loop until every message posted so far has been handled.
inline void SettlePosted()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    ASSERT_TRUE(PumpMessagesUntil([done] { return *done; }, std::chrono::seconds(10)));
}

// A top-level window. The X pointer is moved to each event's place, since JUCE asks the real
// pointer what is under it; the events then go through the window's peer.
struct PeerWindow
{
    PeerWindow(int width, int height)
    {
        component.setBounds(0, 0, width, height);
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    ~PeerWindow()
    {
        component.removeAllChildren();
        component.removeFromDesktop();
    }
    PeerWindow(const PeerWindow&) = delete;
    PeerWindow& operator=(const PeerWindow&) = delete;

    void Send(juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        juce::ComponentPeer* peer = component.getPeer();
        ASSERT_NE(peer, nullptr);
        // The warp makes the X server send a real motion event, which JUCE may handle after
        // this one, with the buttons it believes held: were they none, a drag would end there
        // (seen on loaded machines as a drag that moved nothing). They are this event's.
        juce::ModifierKeys::currentModifiers = mods;
        juce::Desktop::setMousePosition(component.localPointToGlobal(position).roundToInt());
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
        SettlePosted();
    }
    juce::Component component{"window"};
};

} // namespace TestSupport

// A real window under Xvfb with mouse clicks and key presses sent through its peer, so that
// they take JUCE's whole path (focus, global mouse listeners, modal loops).
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace TextGui
{

inline void Settle(int ms = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setBounds(100, 100, 300, 200);
        window.setWantsKeyboardFocus(true);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        window.toFront(true);
        Settle(100);
    }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    // A press and a release at a point of the window; presses far apart in time never make
    // a double click.
    void Click(juce::Point<float> at)
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        m_time += 2000;
        // JUCE asks the X server where the pointer is, so the real pointer goes there first.
        juce::Desktop::setMousePosition(window.localPointToGlobal(at.roundToInt()));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f, m_time);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.f, 0.f,
                               m_time + 50);
        Settle();
    }
    void Key(const juce::KeyPress& key)
    {
        window.getPeer()->handleKeyPress(key);
        Settle();
    }
    void Type(const std::string& text)
    {
        for (const char c : text)
            window.getPeer()->handleKeyPress(juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
        Settle();
    }

    juce::Component window;

private:
    juce::int64 m_time = juce::Time::currentTimeMillis();
};

} // namespace TextGui

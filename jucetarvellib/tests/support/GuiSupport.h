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

// Runs the message loop until the condition holds or about twenty seconds have passed: a loaded
// machine can take seconds to map a window and hand it the focus.
template <class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return condition();
}

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real pointer stays far from the window: JUCE asks the X server where it is, and
        // warping it into the window takes the keyboard focus away on a bare X server.
        juce::Desktop::setMousePosition({1500, 1100});
        window.setBounds(100, 100, 300, 200);
        // The window never wants the focus itself: JUCE hands a window's focus back to the
        // last focused component, and the window would otherwise take it from the editor.
        focusSink.setBounds(200, 150, 50, 30);
        focusSink.setWantsKeyboardFocus(true);
        window.addAndMakeVisible(focusSink);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        // A bare X server gives the focus only to a mapped window: ask again until JUCE has
        // handled the focus event too (a late one would move the focus back to the window).
        // Each request makes focus events of its own, so ask rarely and let them all arrive.
        int tick = 0;
        ASSERT_TRUE(WaitFor([this, &tick] {
            if (window.getPeer() != nullptr && window.getPeer()->isFocused())
                return true;
            if (tick++ % 25 == 0)
                window.toFront(true);
            return false;
        }));
        Settle(300);
    }
    void TearDown() override
    {
        juce::Component::unfocusAllComponents();
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    // A press and a release at a point of the window, through the peer so that the desktop's
    // global mouse listeners see them; presses far apart in time never make a double click.
    void Click(juce::Point<float> at)
    {
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        m_time += 2000;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f, m_time);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.f, 0.f,
                               m_time + 50);
        Settle();
    }
    // A press and a release delivered to the component itself (the pointer is not moved).
    static void ClickOn(juce::Component& c, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        auto& source = *juce::Desktop::getInstance().getMouseSource(0);
        c.mouseDown(juce::MouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.f, 0.f,
                                     0.f, 0.f, 0.f, &c, &c, now, at, now, 1, false));
        c.mouseUp(juce::MouseEvent(source, at, {}, 0.f, 0.f, 0.f, 0.f, 0.f, &c, &c, now, at, now, 1, false));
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
    // Takes the focus where a test moves it away from what it edits.
    juce::Component focusSink;

private:
    juce::int64 m_time = juce::Time::currentTimeMillis();
};

} // namespace TextGui

// Helpers of the on-screen window tests: posting actions into a modal run that is about to
// start, pumping the message loop until a condition holds, and a watchdog that ends a run
// that would otherwise never end.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include "language/signals/Signals.h"
#include "MessagePump.h"

namespace OnScreen
{

// The first component of type T in the tree under `root` (itself included) that `matches`.
template <typename T>
T* FirstOf(
    juce::Component& root, const std::function<bool(T&)>& matches = [](T&) { return true; })
{
    if (auto* found = dynamic_cast<T*>(&root); found != nullptr && matches(*found))
        return found;
    for (juce::Component* child : root.getChildren())
        if (T* found = FirstOf<T>(*child, matches))
            return found;
    return nullptr;
}

// Runs the action from the message loop, after what is queued already.
inline void Post(std::function<void()> action)
{
    juce::MessageManager::callAsync(std::move(action));
}

// Runs the action once the queue has been through `hops` rounds (lets posted clicks land).
inline void PostAfter(int hops, std::function<void()> action)
{
    if (hops <= 0)
    {
        Post(std::move(action));
        return;
    }
    Post([hops, action = std::move(action)]() mutable { PostAfter(hops - 1, std::move(action)); });
}

inline bool PumpUntil(const std::function<bool()>& condition, int limitMs = 5000)
{
    return TestSupport::PumpMessagesUntil(condition, std::chrono::milliseconds(limitMs));
}

// A key typed into a window, as its peer delivers it: to the focused component, then up its
// parents.
inline void PressKey(juce::Component& window, const juce::KeyPress& key)
{
    if (juce::ComponentPeer* peer = window.getPeer())
        peer->handleKeyPress(key);
    else
        ADD_FAILURE() << "the window has no peer";
}

// Ends whatever modal run is current after a delay, so that a test that fails to close its
// dialog fails instead of hanging.
class Watchdog : private juce::Timer
{
public:
    explicit Watchdog(int limitMs = 10000) { startTimer(limitMs); }
    ~Watchdog() override { stopTimer(); }
    bool fired = false;

private:
    void timerCallback() override
    {
        stopTimer();
        fired = true;
        ADD_FAILURE() << "a modal run did not end";
        if (juce::Component* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState(-99);
    }
};

// Counts the emissions of a void signal of a signal table.
inline void OnVoidSignal(Tarvel::JuceTarvelLib::DeclarativeUI::Signals& table, const std::string& name,
                         std::function<void()> action)
{
    Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(table.GetSignal(name, entry)) << name;
    auto* signal = boost::any_cast<boost::signals2::signal<void()>*>(entry.value);
    signal->connect(std::move(action));
}

} // namespace OnScreen

// The message loop, run by a test on its own thread (the message thread of the test).
#pragma once

#include <chrono>
#include <functional>

#include <juce_events/juce_events.h>

namespace TestSupport
{

// Runs the loop in 5 ms slices until the condition holds; false when the limit passes first.
inline bool PumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Runs the loop in 5 ms slices for that long.
inline void PumpMessagesFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// The loop for that many milliseconds.
inline void Settle(int ms)
{
    PumpMessagesFor(std::chrono::milliseconds(ms));
}

// The loop until done answers true, for at most ten seconds (a loaded CI machine).
inline bool WaitFor(const std::function<bool()>& done)
{
    return PumpMessagesUntil(done, std::chrono::seconds(10));
}

} // namespace TestSupport

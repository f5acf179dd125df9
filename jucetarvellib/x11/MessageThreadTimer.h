// A periodic timer whose ticks the message thread's own loop wakes for.
//
// A juce::Timer is run by JUCE's timer thread: each tick wakes that thread, which posts a
// message to the message thread and is woken again once the message is handled, three wake-ups
// for one callback. This one is a timer descriptor the message loop polls beside its others:
// the kernel wakes the message thread, which runs the callback. Ticks missed while the thread
// was busy make one callback. Message thread only; without a running message loop (no GUI
// initialised) it never ticks.
#pragma once

#include <functional>

namespace Tarvel
{

class MessageThreadTimer
{
public:
    explicit MessageThreadTimer(std::function<void()> onTick);
    ~MessageThreadTimer();
    MessageThreadTimer(const MessageThreadTimer&) = delete;
    MessageThreadTimer& operator=(const MessageThreadTimer&) = delete;

    // Ticks every periodMs from now on (a running timer starts its period again).
    void Start(int periodMs);
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    void Arm(int periodMs);

    std::function<void()> m_onTick;
    int m_fd = -1;
    bool m_registered = false;
    bool m_running = false;
};

} // namespace Tarvel

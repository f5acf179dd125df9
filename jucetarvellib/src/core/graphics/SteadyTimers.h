// Timers whose delays hold while the window's paints rest.
//
// JUCE 7.0.5's timer thread takes the whole time it slept off the first period of a timer
// started during that sleep. A window painting at the display's rate wakes the thread every
// frame, so such a timer ends at most a frame early; a resting window lets the thread sleep up
// to 100 ms, and a 50 ms hover or hide delay started then may end at once. These timers know
// when each delay is due: timerCallback asks DelayPassed first, and a callback that came early
// starts the timer again for what is left.
//
// Thread: message thread, as JUCE's timers.
#pragma once

#include <juce_events/juce_events.h>

#include <cmath>
#include <map>

namespace Tarvel::JuceTarvelLib
{

namespace SteadyTimerDetail
{
struct Delay
{
    double dueMs = 0.0;
    int intervalMs = 0;
};

inline double NowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Whether the delay is due; when it is not, restart(left) is asked to start it again for what
// is left. A due delay's next period starts now.
template <class Restart>
bool Passed(Delay& delay, int runningIntervalMs, Restart&& restart)
{
    const double now = NowMs();
    const double left = delay.dueMs - now;
    if (left >= 1.0)
    {
        restart(static_cast<int>(std::ceil(left)));
        return false;
    }
    delay.dueMs = now + delay.intervalMs;
    // Started again for a rest, a repeating timer goes on at its own period.
    if (runningIntervalMs > 0 && runningIntervalMs != delay.intervalMs)
        restart(delay.intervalMs);
    return true;
}
} // namespace SteadyTimerDetail

class SteadyMultiTimer : public juce::MultiTimer
{
public:
    void startTimer(int timerId, int intervalMs)
    {
        m_delays[timerId] = {SteadyTimerDetail::NowMs() + intervalMs, intervalMs};
        juce::MultiTimer::startTimer(timerId, intervalMs);
    }

    // The delay ends now: what its end does runs at once, as if it had passed.
    void EndDelayNow(int timerId)
    {
        if (const auto found = m_delays.find(timerId); found != m_delays.end())
            found->second.dueMs = SteadyTimerDetail::NowMs();
        timerCallback(timerId);
    }

protected:
    // First in timerCallback: false for a callback that came before its delay passed.
    bool DelayPassed(int timerId)
    {
        const auto found = m_delays.find(timerId);
        if (found == m_delays.end())
            return true;
        return SteadyTimerDetail::Passed(found->second, getTimerInterval(timerId),
                                         [this, timerId](int ms) { juce::MultiTimer::startTimer(timerId, ms); });
    }

private:
    std::map<int, SteadyTimerDetail::Delay> m_delays;
};

class SteadyTimer : public juce::Timer
{
public:
    void startTimer(int intervalMs)
    {
        m_delay = {SteadyTimerDetail::NowMs() + intervalMs, intervalMs};
        m_started = true;
        juce::Timer::startTimer(intervalMs);
    }

protected:
    // First in timerCallback: false for a callback that came before its delay passed.
    bool DelayPassed()
    {
        if (!m_started)
            return true;
        return SteadyTimerDetail::Passed(m_delay, getTimerInterval(), [this](int ms) { juce::Timer::startTimer(ms); });
    }

private:
    SteadyTimerDetail::Delay m_delay;
    bool m_started = false;
};

} // namespace Tarvel::JuceTarvelLib

#pragma once

// Timers by id that run on JUCE's message-thread timers, or, once a manual clock is given, on
// that clock alone: the clock fires each due timer as its owner advances time, so that delays of
// hundreds of milliseconds are tested without waiting for them.
//
// Thread: the message thread.

#include <cstdint>
#include <vector>

#include <juce_events/juce_events.h>

namespace Tarvel::JuceTarvelLib
{

class ClockedMultiTimer;

class ManualTimerClock
{
public:
    ManualTimerClock() = default;
    ~ManualTimerClock();
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    // Moves the time on by ms, firing every timer that falls due on the way, at its own time and
    // in time order; a timer that is still running afterwards is due again one interval later.
    void Advance(int ms);
    int64_t Now() const { return m_now; }

private:
    friend class ClockedMultiTimer;
    struct Entry
    {
        ClockedMultiTimer* owner = nullptr;
        int id = 0;
        int interval = 0;
        int64_t due = 0;
    };

    void Start(ClockedMultiTimer* owner, int id, int ms);
    void Stop(ClockedMultiTimer* owner, int id);
    bool IsRunning(const ClockedMultiTimer* owner, int id) const;
    int Interval(const ClockedMultiTimer* owner, int id) const;
    void Forget(ClockedMultiTimer* owner);

    int64_t m_now = 0;
    std::vector<Entry> m_entries;
    std::vector<ClockedMultiTimer*> m_owners;
};

// A juce::MultiTimer whose timers can be moved onto a manual clock.
class ClockedMultiTimer : public juce::MultiTimer
{
public:
    ClockedMultiTimer() = default;
    ~ClockedMultiTimer() override;
    ClockedMultiTimer(const ClockedMultiTimer&) = delete;
    ClockedMultiTimer& operator=(const ClockedMultiTimer&) = delete;

    // Null goes back to the JUCE timers. Timers running at the switch are stopped.
    void SetTimerClock(ManualTimerClock* clock);
    ManualTimerClock* GetTimerClock() const { return m_clock; }

    void StartTimerMs(int id, int ms);
    void StopTimerId(int id);
    bool IsTimerOn(int id) const;
    // The interval of a running timer, 0 when it does not run.
    int TimerIntervalMs(int id) const;

private:
    friend class ManualTimerClock;
    ManualTimerClock* m_clock = nullptr;
};

} // namespace Tarvel::JuceTarvelLib

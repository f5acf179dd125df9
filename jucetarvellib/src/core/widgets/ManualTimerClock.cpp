/*
 * Keeps running timers as a flat list of entries with absolute due times, and routes each timer
 * call either to that list or to JUCE. Nothing fires on the manual side except from inside
 * Advance. Clock and timers refer to each other by raw pointer, so a destroyed timer object takes
 * itself out of the clock through Forget.
 */
#include "core/widgets/ManualTimerClock.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

ManualTimerClock::~ManualTimerClock()
{
    for (ClockedMultiTimer* owner : m_owners)
        owner->m_clock = nullptr;
}

void ManualTimerClock::Advance(int ms)
{
    const int64_t target = m_now + std::max(ms, 0);
    for (;;)
    {
        // Searched afresh each round because a callback may have changed the list; of equal due
        // times the earlier entry wins.
        auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (next == m_entries.end() || next->due > target)
            break;
        m_now = next->due;
        // Rescheduled before the callback: with a 20 ms timer started at 0, Advance(50) fires at
        // 20 and 40, leaving it due at 60.
        next->due += std::max(next->interval, 1);
        ClockedMultiTimer* owner = next->owner;
        const int id = next->id;
        // The callback may start, stop or destroy timers, so the entry is not touched after it.
        owner->timerCallback(id);
    }
    m_now = target;
}

void ManualTimerClock::Start(ClockedMultiTimer* owner, int id, int ms)
{
    // Restarting replaces the old entry, so an owner has one entry per id.
    Stop(owner, id);
    // At least 1 ms ahead, or a callback restarting its timer with 0 would keep Advance looping at
    // the same time.
    m_entries.push_back({owner, id, ms, m_now + std::max(ms, 1)});
    if (std::find(m_owners.begin(), m_owners.end(), owner) == m_owners.end())
        m_owners.push_back(owner);
}

void ManualTimerClock::Stop(ClockedMultiTimer* owner, int id)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.owner == owner && e.id == id; });
}

bool ManualTimerClock::IsRunning(const ClockedMultiTimer* owner, int id) const
{
    return Interval(owner, id) > 0;
}

int ManualTimerClock::Interval(const ClockedMultiTimer* owner, int id) const
{
    // A running timer with interval 0 reports 1, because IsRunning reads 0 as stopped.
    for (const Entry& e : m_entries)
        if (e.owner == owner && e.id == id)
            return std::max(e.interval, 1);
    return 0;
}

void ManualTimerClock::Forget(ClockedMultiTimer* owner)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.owner == owner; });
    std::erase(m_owners, owner);
}

ClockedMultiTimer::~ClockedMultiTimer()
{
    if (m_clock != nullptr)
        m_clock->Forget(this);
}

void ClockedMultiTimer::SetTimerClock(ManualTimerClock* clock)
{
    if (m_clock != nullptr)
        m_clock->Forget(this);
    for (int id = 0; id < 8; ++id)
        stopTimer(id);
    m_clock = clock;
}

void ClockedMultiTimer::StartTimerMs(int id, int ms)
{
    if (m_clock != nullptr)
        m_clock->Start(this, id, ms);
    else
        startTimer(id, ms);
}

void ClockedMultiTimer::StopTimerId(int id)
{
    if (m_clock != nullptr)
        m_clock->Stop(this, id);
    else
        stopTimer(id);
}

bool ClockedMultiTimer::IsTimerOn(int id) const
{
    return m_clock != nullptr ? m_clock->IsRunning(this, id) : isTimerRunning(id);
}

int ClockedMultiTimer::TimerIntervalMs(int id) const
{
    return m_clock != nullptr ? m_clock->Interval(this, id) : getTimerInterval(id);
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Keeps functions in a multimap keyed by period and lets a timer tick run those whose key equals
 * the timer id, with one mutex around adding, running and teardown.
 */
#include "Controller/State/VindlePoller.h"

#include <utility>

namespace Tarvel::Baltaro
{

VindlePoller::~VindlePoller()
{
    // Set before the lock is taken, so a callback in progress stops after its current function.
    m_stopping = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_tasks)
        stopTimer(entry.first);
    m_tasks.clear();
}

void VindlePoller::AddTask(int periodMs, std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // After the registrations of equal period, so they run in the order added.
    m_tasks.emplace_hint(m_tasks.upper_bound(periodMs), periodMs, std::move(function));
    if (!isTimerRunning(periodMs))
        startTimer(periodMs, periodMs);
}

void VindlePoller::timerCallback(int timerId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto range = m_tasks.equal_range(timerId);
    for (auto it = range.first; it != range.second && !m_stopping; ++it)
        it->second();
}

} // namespace Tarvel::Baltaro

/*
 * Runs a loop that calls the registered managers under one mutex, which also guards the list and
 * the report period. Managers are not owned, and their callbacks must not add or remove managers,
 * since the loop already holds the mutex.
 */
#include "PerformanceManagersThread.h"

#include <algorithm>
#include <chrono>

namespace Tarvel::JuceTarvelLib::Performance
{

PerformanceManagersThread::PerformanceManagersThread()
    : juce::Thread("PerformanceManagers")
{
}

PerformanceManagersThread::~PerformanceManagersThread()
{
    stopThread(1000);
}

void PerformanceManagersThread::AddManager(IPerformanceManager* manager)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_managers.push_back(manager);
}

void PerformanceManagersThread::RemoveManager(IPerformanceManager* manager)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once this returns, the loop no longer calls the manager, so its owner may destroy it.
    m_managers.erase(std::remove(m_managers.begin(), m_managers.end(), manager), m_managers.end());
}

void PerformanceManagersThread::SetReportPeriodMs(int64_t periodMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportPeriodMs = periodMs;
}

void PerformanceManagersThread::run()
{
    m_running.store(1);
    while (!threadShouldExit())
    {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock())
        {
            for (IPerformanceManager* manager : m_managers)
            {
                manager->Update();
                const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
                // One report time for the whole list: the first manager reached reports.
                if (now >= m_nextReportTimeNs)
                {
                    m_nextReportTimeNs = now + m_reportPeriodMs * 1000000;
                    manager->Report();
                }
            }
            // Released before the sleep, so waiting threads can change the list meanwhile.
            lock.unlock();
        }
        juce::Thread::sleep(1);
    }
    m_running.store(0);
}

} // namespace Tarvel::JuceTarvelLib::Performance

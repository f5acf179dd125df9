// What the change-latency benchmarks share: the changes awaited from a virtual unit, the time
// each took to arrive, and the percentiles reported against the state period.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// Notes when each awaited value arrives. Any thread.
class ChangeTimer
{
public:
    using Clock = std::chrono::steady_clock;

    void Await(uint32_t id, float value, Clock::time_point since)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending[id] = Pending{value, since};
    }

    bool IsPending(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.count(id) != 0;
    }

    // Drops awaited values older than the limit; returns how many.
    int DropOlderThan(Clock::duration limit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int dropped = 0;
        const auto now = Clock::now();
        for (auto it = m_pending.begin(); it != m_pending.end();)
        {
            if (now - it->second.since > limit)
            {
                it = m_pending.erase(it);
                ++dropped;
            }
            else
                ++it;
        }
        return dropped;
    }

    void WaitUntilNonePending(Clock::duration limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait_for(lock, limit, [this] { return m_pending.empty(); });
    }

    std::vector<double> LatenciesMs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latenciesMs;
    }

    // A value arrived: when it is the one awaited for the id, its latency is kept.
    void Arrived(uint32_t id, float value)
    {
        const auto now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_pending.find(id);
            if (it != m_pending.end() && it->second.value == value)
            {
                m_latenciesMs.push_back(std::chrono::duration<double, std::milli>(now - it->second.since).count());
                m_pending.erase(it);
            }
        }
        m_done.notify_all();
    }

private:
    struct Pending
    {
        float value;
        Clock::time_point since;
    };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::map<uint32_t, Pending> m_pending;
    std::vector<double> m_latenciesMs;
};

inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

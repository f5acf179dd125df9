// A scheduler clock the test moves, so that a test of periodic work counts periods instead of
// racing the wall clock of a loaded machine.
#pragma once

#include "Controller/State/PollingScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace StateTest
{

// The scheduler's waits on it look at it every millisecond of real time; the deadline of the
// wait in progress shows what the scheduler waits for.
class ManualClock : public Tarvel::Baltaro::SchedulerClock
{
public:
    static constexpr int64_t kMs = 1000000;

    int64_t NowNs() const override { return m_now.load(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, int64_t deadlineNs,
                   const std::function<bool()>& done) const override
    {
        m_waitingFor.store(deadlineNs);
        while (!done() && m_now.load() < deadlineNs)
            condition.wait_for(lock, std::chrono::milliseconds(1));
        m_waitingFor.store(-1);
    }

    int64_t NowMs() const { return m_now.load() / kMs; }
    void AdvanceMs(int64_t ms) { m_now.fetch_add(ms * kMs); }
    // Moves the clock to each deadline the scheduler waits for, up to the target, letting
    // the due runs happen on the way; returns with the scheduler waiting beyond the target,
    // that is with every run due up to the target done. The limit is real time.
    ::testing::AssertionResult RunUntilMs(int64_t targetMs,
                                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const int64_t target = targetMs * kMs;
        while (true)
        {
            int64_t deadline = -1;
            const auto end = std::chrono::steady_clock::now() + limit;
            while ((deadline = m_waitingFor.load()) <= m_now.load())
            {
                if (std::chrono::steady_clock::now() > end)
                    return ::testing::AssertionFailure() << "the scheduler does not wait at " << NowMs() << " ms";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (deadline > target)
            {
                m_now.store(std::max(m_now.load(), target));
                return ::testing::AssertionSuccess();
            }
            m_now.store(deadline);
        }
    }
    // The time the scheduler waits for, in milliseconds; -1 when it does not wait on the clock.
    int64_t WaitingForMs() const
    {
        const int64_t deadline = m_waitingFor.load();
        return deadline < 0 ? -1 : deadline / kMs;
    }

private:
    std::atomic<int64_t> m_now{1000 * kMs};
    mutable std::atomic<int64_t> m_waitingFor{-1};
};

// Schedulers made while it lives go by the given clock.
class DefaultSchedulerClockScope
{
public:
    explicit DefaultSchedulerClockScope(std::shared_ptr<const Tarvel::Baltaro::SchedulerClock> clock)
    {
        Tarvel::Baltaro::SchedulerClock::SetDefaultForTesting(std::move(clock));
    }
    ~DefaultSchedulerClockScope() { Tarvel::Baltaro::SchedulerClock::SetDefaultForTesting(nullptr); }
    DefaultSchedulerClockScope(const DefaultSchedulerClockScope&) = delete;
    DefaultSchedulerClockScope& operator=(const DefaultSchedulerClockScope&) = delete;
};

} // namespace StateTest

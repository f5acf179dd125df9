#include "Controller/State/PollingScheduler.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Tarvel::Baltaro::PollingScheduler;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// Lines come from the scheduler's thread.
class LogCapture : public TestSupport::LogCapture
{
public:
    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    std::mutex mutex;
};

// Start times of a task's runs, in milliseconds since a reference time.
class RunLog
{
public:
    explicit RunLog(Clock::time_point reference) : m_reference(reference) {}
    void Add()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_reference).count());
    }
    std::vector<double> Runs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_runs;
    }
    size_t Count() { return Runs().size(); }

private:
    Clock::time_point m_reference;
    std::mutex m_mutex;
    std::vector<double> m_runs;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

TEST(PollingScheduler, AddsTasksOnlyWhilePaused)
{
    PollingScheduler scheduler;
    std::atomic<int> lateRuns{0};
    EXPECT_EQ(scheduler.AddTask({[] {}, 50, 0}), 1);
    EXPECT_EQ(scheduler.AddTask({[] {}, 250, 0}), 2);
    EXPECT_EQ(scheduler.AddTask({nullptr, 50, 0}), -1);

    EXPECT_FALSE(scheduler.SetRunning(true));
    EXPECT_EQ(scheduler.AddTask({[&] { ++lateRuns; }, 1, 0}), -1);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(lateRuns.load(), 0);

    EXPECT_TRUE(scheduler.SetRunning(false));
    EXPECT_FALSE(scheduler.SetRunning(false));
    EXPECT_EQ(scheduler.AddTask({[] {}, 50, 0}), 3);
}

TEST(PollingScheduler, RunsEachTaskAtItsRate)
{
    // 20 ms and 100 ms: both run at once, then five runs of the first for each of the second.
    PollingScheduler scheduler;
    const auto start = Clock::now();
    RunLog fast(start);
    RunLog slow(start);
    scheduler.AddTask({[&] { fast.Add(); }, 20, 0});
    scheduler.AddTask({[&] { slow.Add(); }, 100, 0});
    scheduler.SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return slow.Count() >= 6; }));
    scheduler.SetRunning(false);

    const auto fastRuns = fast.Runs();
    const auto slowRuns = slow.Runs();
    EXPECT_LT(fastRuns.front(), 50.0);
    EXPECT_LT(slowRuns.front(), 50.0);
    // Never before the due time: run k of a task starts after k periods.
    for (size_t k = 0; k < fastRuns.size(); ++k)
        EXPECT_GE(fastRuns[k], 20.0 * static_cast<double>(k)) << k;
    for (size_t k = 0; k < slowRuns.size(); ++k)
        EXPECT_GE(slowRuns[k], 100.0 * static_cast<double>(k)) << k;
    // Five fast runs to each slow one, with some slack for a loaded machine.
    const auto fastBeforeSixthSlow = std::count_if(fastRuns.begin(), fastRuns.end(),
                                                   [&](double t) { return t < slowRuns[5]; });
    EXPECT_GE(fastBeforeSixthSlow, 22);
    EXPECT_LE(fastBeforeSixthSlow, 27);
}

TEST(PollingScheduler, LateTaskCatchesUpOnItsFixedSchedule)
{
    // Period 40 ms; the first run takes 100 ms. The runs due at 40 and 80 ms follow at once,
    // and the schedule stays anchored at the multiples of 40 ms.
    PollingScheduler scheduler;
    const auto start = Clock::now();
    RunLog runs(start);
    std::atomic<int> count{0};
    scheduler.AddTask({[&] {
                           runs.Add();
                           if (count++ == 0)
                               std::this_thread::sleep_for(100ms);
                       },
                       40, 0});
    scheduler.SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return runs.Count() >= 5; }));
    scheduler.SetRunning(false);

    const auto times = runs.Runs();
    ASSERT_GE(times.size(), 5u);
    EXPECT_GE(times[1], times[0] + 100.0);
    EXPECT_LT(times[1], times[0] + 100.0 + 15.0); // back to back
    EXPECT_LT(times[2], times[1] + 15.0);
    EXPECT_GE(times[3], 120.0);
    EXPECT_LT(times[3], 120.0 + 25.0);
    EXPECT_GE(times[4], 160.0);
    EXPECT_LT(times[4], 160.0 + 25.0);
}

TEST(PollingScheduler, TaskThatThrowsEndsPollingForGood)
{
    LogCapture log;
    PollingScheduler scheduler;
    std::atomic<int> otherRuns{0};
    std::atomic<int> throwingRuns{0};
    scheduler.AddTask({[&] {
                           if (++throwingRuns == 2)
                               throw std::runtime_error("device request failed");
                       },
                       10, 0});
    scheduler.AddTask({[&] { ++otherRuns; }, 10, 5});
    scheduler.SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return scheduler.HasEnded(); }));
    EXPECT_FALSE(scheduler.IsRunning());
    EXPECT_EQ(log.Count("Unexpected error."), 1);

    // Setting running again does not bring the thread back.
    const int othersAtEnd = otherRuns.load();
    EXPECT_FALSE(scheduler.SetRunning(true));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(throwingRuns.load(), 2);
    EXPECT_EQ(otherRuns.load(), othersAtEnd);
}

TEST(PollingScheduler, StopWakesASleepingThreadAtOnce)
{
    std::atomic<int> runs{0};
    auto scheduler = std::make_unique<PollingScheduler>();
    scheduler->AddTask({[&] { ++runs; }, 60000, 0});
    scheduler->SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 1; }));
    std::this_thread::sleep_for(10ms); // well inside the minute-long sleep

    const auto before = Clock::now();
    scheduler.reset();
    EXPECT_LT(Clock::now() - before, 500ms);
    EXPECT_EQ(runs.load(), 1);
}

TEST(PollingScheduler, PauseStopsFurtherRuns)
{
    std::atomic<int> runs{0};
    auto scheduler = std::make_unique<PollingScheduler>();
    scheduler->AddTask({[&] { ++runs; }, 5, 0});
    scheduler->SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return runs.load() >= 3; }));
    EXPECT_TRUE(scheduler->SetRunning(false));
    const int atPause = runs.load();
    std::this_thread::sleep_for(40ms);
    EXPECT_LE(runs.load(), atPause + 1); // at most the run that was in progress

    const auto before = Clock::now();
    scheduler.reset();
    EXPECT_LT(Clock::now() - before, 500ms);
}

TEST(PollingScheduler, RunningWithoutTasksEndsAtOnce)
{
    auto scheduler = std::make_unique<PollingScheduler>();
    scheduler->SetRunning(true);
    std::this_thread::sleep_for(5ms);
    const auto before = Clock::now();
    scheduler.reset();
    EXPECT_LT(Clock::now() - before, 500ms);
}

#include "Controller/State/PollingScheduler.h"

#include "BasicToolsTestSupport.h"
#include "ManualSchedulerClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using StateTest::ManualClock;
using Tarvel::Baltaro::PollingScheduler;
using Tarvel::Baltaro::SchedulerClock;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// Lines come from the scheduler's thread.
class SchedulerLogCapture : public TestSupport::LogCapture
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
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    std::mutex mutex;
};

// Start times of a task's runs, in milliseconds since a reference time.
class RunLog
{
public:
    explicit RunLog(Clock::time_point reference)
        : m_reference(reference)
    {
    }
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

// Run times of a task by the manual clock, in milliseconds since polling started.
class ClockLog
{
public:
    ClockLog(const ManualClock& clock, int64_t startMs)
        : m_clock(clock)
        , m_startMs(startMs)
    {
    }
    void Add()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.push_back(m_clock.NowMs() - m_startMs);
    }
    std::vector<int64_t> Runs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_runs;
    }

private:
    const ManualClock& m_clock;
    const int64_t m_startMs;
    std::mutex m_mutex;
    std::vector<int64_t> m_runs;
};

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
    // 20 ms and 100 ms: both run at once, then five runs of the first for each of the second,
    // each once its due millisecond has passed.
    auto clock = std::make_shared<ManualClock>();
    PollingScheduler scheduler(clock);
    ClockLog fast(*clock, clock->NowMs());
    ClockLog slow(*clock, clock->NowMs());
    scheduler.AddTask({[&] { fast.Add(); }, 20, 0});
    scheduler.AddTask({[&] { slow.Add(); }, 100, 0});
    scheduler.SetRunning(true);
    ASSERT_TRUE(clock->RunUntilMs(clock->NowMs() + 500));
    scheduler.SetRunning(false);

    std::vector<int64_t> everyTwenty;
    for (int64_t due = 0; due < 500; due += 20)
        everyTwenty.push_back(due + 1);
    EXPECT_EQ(fast.Runs(), everyTwenty);
    EXPECT_EQ(slow.Runs(), (std::vector<int64_t>{1, 101, 201, 301, 401}));
}

TEST(PollingScheduler, SteadyClockRunsEachTaskAtItsRate)
{
    // The program's clock, loosely: runs never come before their due time, and a tenfold
    // clock runs the same schedule in a tenth of the time.
    for (const int speed : {1, 10})
    {
        PollingScheduler scheduler(SchedulerClock::Steady(speed));
        const auto start = Clock::now();
        RunLog fast(start);
        RunLog slow(start);
        scheduler.AddTask({[&] { fast.Add(); }, 20, 0});
        scheduler.AddTask({[&] { slow.Add(); }, 100, 0});
        scheduler.SetRunning(true);
        ASSERT_TRUE(WaitFor([&] { return slow.Count() >= 3; }));
        scheduler.SetRunning(false);
        const double scale = 1.0 / speed;
        const auto fastRuns = fast.Runs();
        const auto slowRuns = slow.Runs();
        for (size_t k = 0; k < fastRuns.size(); ++k)
            EXPECT_GE(fastRuns[k], 20.0 * scale * static_cast<double>(k)) << speed << " " << k;
        for (size_t k = 0; k < slowRuns.size(); ++k)
            EXPECT_GE(slowRuns[k], 100.0 * scale * static_cast<double>(k)) << speed << " " << k;
        EXPECT_GE(fastRuns.size(), 10u) << speed;
    }
}

TEST(PollingScheduler, LateTaskCatchesUpOnItsFixedSchedule)
{
    // Period 40 ms; the first run takes 100 ms. The runs due at 40 and 80 ms follow at once,
    // and the schedule stays anchored at the multiples of 40 ms.
    auto clock = std::make_shared<ManualClock>();
    PollingScheduler scheduler(clock);
    const int64_t start = clock->NowMs();
    ClockLog runs(*clock, start);
    std::atomic<int> count{0};
    scheduler.AddTask({[&] {
                           runs.Add();
                           if (count++ == 0)
                               clock->AdvanceMs(100);
                       },
                       40, 0});
    scheduler.SetRunning(true);
    ASSERT_TRUE(clock->RunUntilMs(start + 101));
    EXPECT_EQ(runs.Runs(), (std::vector<int64_t>{1, 101, 101}));
    EXPECT_EQ(clock->WaitingForMs() - start, 121) << "the next run is due at 120 ms";
    ASSERT_TRUE(clock->RunUntilMs(start + 165));
    scheduler.SetRunning(false);
    EXPECT_EQ(runs.Runs(), (std::vector<int64_t>{1, 101, 101, 121, 161}));
}

TEST(PollingScheduler, TaskThatThrowsEndsPollingForGood)
{
    SchedulerLogCapture log;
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
    EXPECT_LT(Clock::now() - before, 10s); // a missed wake-up waits a minute or for ever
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
    EXPECT_LT(Clock::now() - before, 10s); // a missed wake-up waits a minute or for ever
}

TEST(PollingScheduler, RunningWithoutTasksEndsAtOnce)
{
    auto scheduler = std::make_unique<PollingScheduler>();
    scheduler->SetRunning(true);
    std::this_thread::sleep_for(5ms);
    const auto before = Clock::now();
    scheduler.reset();
    EXPECT_LT(Clock::now() - before, 10s); // a missed wake-up waits a minute or for ever
}

TEST(PollingScheduler, StopRunsTheLastActOnItsThreadAfterTheTasks)
{
    // Running, paused, or ended by a task that threw: the last act runs once, on the
    // scheduler's thread, after every task run, and Stop returns after it.
    enum class Before
    {
        Running,
        Paused,
        Threw
    };
    for (const Before before : {Before::Running, Before::Paused, Before::Threw})
    {
        SchedulerLogCapture log;
        PollingScheduler scheduler;
        std::atomic<int> runs{0};
        std::atomic<bool> lastDone{false};
        std::atomic<int> runsAfterLast{0};
        std::thread::id taskThread;
        std::thread::id lastThread;
        scheduler.AddTask({[&] {
                               taskThread = std::this_thread::get_id();
                               if (lastDone.load())
                                   ++runsAfterLast;
                               if (++runs == 2 && before == Before::Threw)
                                   throw std::runtime_error("device request failed");
                           },
                           1, 0});
        scheduler.SetRunning(true);
        ASSERT_TRUE(WaitFor([&] { return runs.load() >= 2; }));
        if (before == Before::Paused)
            scheduler.SetRunning(false);
        if (before == Before::Threw)
        {
            ASSERT_TRUE(WaitFor([&] { return scheduler.HasEnded(); }));
        }

        scheduler.Stop([&] {
            lastThread = std::this_thread::get_id();
            scheduler.SleepFor(2ms);
            lastDone = true;
        });
        EXPECT_TRUE(lastDone.load()) << static_cast<int>(before);
        EXPECT_EQ(lastThread, taskThread) << static_cast<int>(before);
        EXPECT_NE(lastThread, std::this_thread::get_id());
        EXPECT_EQ(runsAfterLast.load(), 0);

        // Stopped once, the thread is gone: a later last act is not run.
        bool late = false;
        scheduler.Stop([&] { late = true; });
        EXPECT_FALSE(late);
    }
}

TEST(PollingScheduler, AResumedTaskGoesOnAtItsRateAfterAPause)
{
    // Period 100 ms, run for 1050 ms, paused for 5 s: the run due 50 ms after the pause comes
    // 50 ms after the resume, the next one 100 ms later, as if the pause had not been.
    auto clock = std::make_shared<ManualClock>();
    PollingScheduler scheduler(clock);
    const int64_t start = clock->NowMs();
    ClockLog runs(*clock, start);
    scheduler.AddTask({[&] { runs.Add(); }, 100, 0});
    scheduler.SetRunning(true);
    ASSERT_TRUE(clock->RunUntilMs(start + 1050));
    scheduler.SetRunning(false);
    ASSERT_EQ(runs.Runs().size(), 11u);

    clock->AdvanceMs(5000);
    scheduler.SetRunning(true);
    ASSERT_TRUE(clock->RunUntilMs(start + 6260));
    scheduler.SetRunning(false);
    EXPECT_EQ(runs.Runs(), (std::vector<int64_t>{1, 101, 201, 301, 401, 501, 601, 701, 801, 901, 1001, 6101, 6201}));
}

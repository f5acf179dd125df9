#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "WakeableSleep.h"

namespace Tarvel::Baltaro
{

// The time the scheduler goes by. The program uses the steady clock; tests put in a clock
// they move themselves, or one that runs faster, so that nothing waits on real periods.
class SchedulerClock
{
public:
    virtual ~SchedulerClock() = default;
    // Nanoseconds since any fixed point.
    virtual int64_t NowNs() const = 0;
    // Waits on the condition (lock held) until the clock reaches the deadline or done
    // holds; may return early, the caller checks again.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, int64_t deadlineNs,
                           const std::function<bool()>& done) const = 0;
    // Sleeps without the lock until the clock reaches the deadline or the sleep is woken
    // after seen was read (see WakeableSleep), and returns true; may return early. False,
    // at once and with the lock kept, for a clock that waits only by WaitUntil.
    virtual bool SleepUntil(std::unique_lock<std::mutex>& /*lock*/, const WakeableSleep& /*sleep*/, uint32_t /*seen*/,
                            int64_t /*deadlineNs*/) const
    {
        return false;
    }

    // The steady clock, running speed times as fast as real time.
    static std::shared_ptr<const SchedulerClock> Steady(int speed = 1);
    // What new schedulers get unless they are given a clock; the steady clock at first.
    static std::shared_ptr<const SchedulerClock> Default();
    static void SetDefaultForTesting(std::shared_ptr<const SchedulerClock> clock);
};

// Runs the periodic tasks of one device state controller on a thread of its own.
//
// Fixed-rate schedule: due times count in milliseconds of running time since polling was
// first started (the time paused does not count) and advance by the period from the
// previous due time, so a task that falls behind runs again at once as often as it missed. Tasks run one at a time. Tasks can
// only be added while polling is paused. A task that throws ends polling for good.
//
// Must not be destroyed from one of its own tasks (the thread cannot join itself).
class PollingScheduler
{
public:
    struct Task
    {
        std::function<void()> function;
        int64_t periodMs = 0;
        int64_t firstDueMs = 0; // since the start time
    };

    struct Entry
    {
        int32_t taskNumber = 0; // 1-based position in the task list
        int64_t due = 0;        // milliseconds since the start time
    };

    // Starts the thread, which waits until polling runs. A thread that cannot be
    // started raises std::system_error (resource unavailable, try again).
    explicit PollingScheduler(std::shared_ptr<const SchedulerClock> clock = SchedulerClock::Default());
    ~PollingScheduler();

    PollingScheduler(const PollingScheduler&) = delete;
    PollingScheduler& operator=(const PollingScheduler&) = delete;

    // Number of the new task (1 for the first), or -1 when polling runs or the
    // function is empty.
    int32_t AddTask(const Task& task);

    // Sets the running flag and returns its previous value. Going from paused to
    // running goes on with the schedule where the pause left it and wakes the thread.
    bool SetRunning(bool running);
    bool IsRunning() const { return m_running.load(); }

    // True once the thread has left its loop (stopped, or a task threw).
    bool HasEnded() const { return m_ended.load(); }

    // Ends the thread and joins it; the destructor calls it. Wakes a sleeping thread at
    // once; a task in progress is waited for. The thread runs last, when given, as its
    // final act (also after a task threw), and the call returns when that has ended; a
    // thread that was stopped before does not run it.
    void Stop(std::function<void()> last = {});

    // Waits on the thread for the scheduler's clock to move on by the given time; for the
    // final act of Stop.
    void SleepFor(std::chrono::microseconds duration);

private:
    struct LaterDue
    {
        bool operator()(const Entry& a, const Entry& b) const { return a.due > b.due; }
    };

    void Run();
    void Loop();
    int64_t ElapsedMs() const;
    void Wake();

    // A deque keeps each task in place while others are added behind it.
    const std::shared_ptr<const SchedulerClock> m_clock;
    std::deque<Task> m_tasks;
    std::mutex m_taskLock;               // guards the task list and the queue
    std::atomic<int64_t> m_startTime{0}; // nanoseconds of the clock
    int64_t m_elapsedAtPauseNs = 0;      // schedule time reached when paused (wake lock)
    std::priority_queue<Entry, std::vector<Entry>, LaterDue> m_queue;
    std::atomic<bool> m_running{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_generation{0}; // changes whenever running changes: ends a sleep
    WakeableSleep m_sleep;                 // woken whenever the generation changes
    std::atomic<bool> m_ended{false};
    std::function<void()> m_last; // set under the wake lock before m_stop
    std::thread m_thread;
};

} // namespace Tarvel::Baltaro

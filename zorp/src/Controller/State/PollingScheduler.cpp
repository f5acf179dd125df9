#include "Controller/State/PollingScheduler.h"

#include <chrono>

#include "CLog.h"

namespace Tarvel::Baltaro
{

namespace
{

class SteadyClock final : public SchedulerClock
{
public:
    explicit SteadyClock(int speed)
        : m_speed(speed < 1 ? 1 : speed)
    {
    }

    int64_t NowNs() const override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() * m_speed;
    }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, int64_t deadlineNs,
                   const std::function<bool()>& done) const override
    {
        const auto wakeTime = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs / m_speed));
        condition.wait_until(lock, wakeTime, done);
    }

    // One system call a sleep: the poll thread sleeps between most of its polls.
    bool SleepUntil(std::unique_lock<std::mutex>& lock, const WakeableSleep& sleep, uint32_t seen,
                    int64_t deadlineNs) const override
    {
        const auto wakeTime = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs / m_speed));
        lock.unlock();
        sleep.SleepUntil(seen, wakeTime);
        lock.lock();
        return true;
    }

private:
    const int64_t m_speed;
};

std::mutex g_defaultClockLock;
std::shared_ptr<const SchedulerClock> g_defaultClock; // null: the steady clock

} // namespace

std::shared_ptr<const SchedulerClock> SchedulerClock::Steady(int speed)
{
    return std::make_shared<SteadyClock>(speed);
}

std::shared_ptr<const SchedulerClock> SchedulerClock::Default()
{
    std::lock_guard<std::mutex> lock(g_defaultClockLock);
    if (!g_defaultClock)
        g_defaultClock = Steady(1);
    return g_defaultClock;
}

void SchedulerClock::SetDefaultForTesting(std::shared_ptr<const SchedulerClock> clock)
{
    std::lock_guard<std::mutex> lock(g_defaultClockLock);
    g_defaultClock = std::move(clock);
}

PollingScheduler::PollingScheduler(std::shared_ptr<const SchedulerClock> clock)
    : m_clock(clock ? std::move(clock) : SchedulerClock::Steady(1))
    , m_thread([this] { Run(); })
{
}

PollingScheduler::~PollingScheduler()
{
    Stop();
}

int32_t PollingScheduler::AddTask(const Task& task)
{
    if (m_running.load() || !task.function)
        return -1;
    std::lock_guard<std::mutex> lock(m_taskLock);
    try
    {
        m_tasks.push_back(task);
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    const auto number = static_cast<int32_t>(m_tasks.size());
    try
    {
        m_queue.push(Entry{number, task.firstDueMs});
    }
    catch (const std::bad_alloc&)
    {
        m_tasks.pop_back();
        return -1;
    }
    return number;
}

bool PollingScheduler::SetRunning(bool running)
{
    bool previous = false;
    {
        // Changed under the wake lock so that the thread cannot miss the notification.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        previous = m_running.exchange(running);
        if (previous == running)
            return previous;
        // The schedule's clock stands still while paused: a task due just after the pause
        // runs just after the resume, not once as long again as polling had run.
        const int64_t now = m_clock->NowNs();
        if (running)
            m_startTime.store(now - m_elapsedAtPauseNs);
        else
            m_elapsedAtPauseNs = now - m_startTime.load();
        m_generation.fetch_add(1);
    }
    m_wake.notify_one();
    m_sleep.Wake();
    return previous;
}

void PollingScheduler::Stop(std::function<void()> last)
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        if (!m_stop.load())
            m_last = std::move(last);
        m_running.store(false);
        m_stop.store(true);
        m_generation.fetch_add(1);
    }
    m_wake.notify_one();
    m_sleep.Wake();
    if (m_thread.joinable())
        m_thread.join();
}

int64_t PollingScheduler::ElapsedMs() const
{
    return (m_clock->NowNs() - m_startTime.load()) / 1000000;
}

void PollingScheduler::SleepFor(std::chrono::microseconds duration)
{
    // A condition of its own: nothing else wakes this wait.
    std::mutex sleepLock;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(sleepLock);
    const int64_t deadline = m_clock->NowNs() + duration.count() * 1000;
    while (m_clock->NowNs() < deadline)
        m_clock->WaitUntil(lock, never, deadline, [] { return false; });
}

void PollingScheduler::Run()
{
    try
    {
        Loop();
    }
    catch (...)
    {
        m_running.store(false);
        TLOG("internal", CLog::Error, "Unexpected error.");
    }
    m_ended.store(true);

    // The final act waits for Stop, whichever way the loop ended.
    std::function<void()> last;
    {
        std::unique_lock<std::mutex> wakeLock(m_wakeLock);
        m_wake.wait(wakeLock, [this] { return m_stop.load(); });
        last = std::move(m_last);
    }
    if (!last)
        return;
    try
    {
        last();
    }
    catch (...)
    {
        TLOG("internal", CLog::Error, "Unexpected error.");
    }
}

void PollingScheduler::Loop()
{
    std::unique_lock<std::mutex> wakeLock(m_wakeLock);
    while (!m_stop.load())
    {
        m_wake.wait(wakeLock, [this] { return m_running.load() || m_stop.load(); });
        if (m_stop.load())
            break;

        std::unique_lock<std::mutex> taskLock(m_taskLock);
        if (m_queue.empty())
        {
            // Nothing to run until polling is paused or stopped.
            const uint64_t generation = m_generation.load();
            taskLock.unlock();
            m_wake.wait(wakeLock, [&] { return m_stop.load() || m_generation.load() != generation; });
            continue;
        }

        const int64_t elapsed = ElapsedMs();
        const Entry top = m_queue.top();
        if (top.due < elapsed)
        {
            m_queue.pop();
            Task& task = m_tasks[static_cast<size_t>(top.taskNumber - 1)];
            taskLock.unlock();
            // The task runs without any of the scheduler's locks: it may pause polling.
            wakeLock.unlock();
            if (task.function)
                task.function();
            wakeLock.lock();
            taskLock.lock();
            m_queue.push(Entry{top.taskNumber, top.due + task.periodMs});
            continue;
        }
        taskLock.unlock();

        // Sleep until the entry is due, that is until its due millisecond has passed.
        // Stopping, pausing or restarting ends the sleep at once.
        const uint64_t generation = m_generation.load();
        const uint32_t seen = m_sleep.Seen(); // under the wake lock, as the generation
        const int64_t wakeTime = m_startTime.load() + (top.due + 1) * 1000000;
        if (!m_clock->SleepUntil(wakeLock, m_sleep, seen, wakeTime))
            m_clock->WaitUntil(wakeLock, m_wake, wakeTime,
                               [&] { return m_stop.load() || m_generation.load() != generation; });
    }
}

} // namespace Tarvel::Baltaro

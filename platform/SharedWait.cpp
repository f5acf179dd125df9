#include "SharedWait.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

constexpr SharedWait::Clock::time_point kNever = SharedWait::Clock::time_point::max();

thread_local bool t_onWaitThread = false;

} // namespace

struct SharedWait::State
{
    struct Entry
    {
        Id id = 0;
        int fd = -1; // -1: a timer
        std::function<bool(short)> onReady;
        std::function<void()> onTime;
        Clock::time_point due = kNever;
        short ready = 0;     // events the last poll found, not yet handed over
        bool atOnce = false; // a watch's first call, before any poll
    };

    std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Entry> entries; // guarded by mutex
    Id nextId = 1;              // guarded by mutex
    Id running = 0;             // the entry whose call runs now; guarded by mutex
    int wake[2] = {-1, -1};
    // The timers' earliest time, kept by the kernel: set again from any thread (a timer put off
    // at every report of a unit's levels), it wakes the wait only when that time comes. -1:
    // none could be made, and the poll's timeout does its work.
    int clock = -1;
    Clock::time_point armed = kNever; // what clock is set to; guarded by mutex
    bool started = false;             // guarded by mutex

    // Any thread but the wait's, under mutex: the wait looks at its entries again.
    void Poke() const
    {
        if (t_onWaitThread || wake[1] < 0)
            return;
        const char byte = 1;
        while (::write(wake[1], &byte, 1) < 0 && errno == EINTR)
        {
        }
    }

    // Under mutex: the thread runs once there is something to wait for.
    void StartLocked()
    {
        if (started)
            return;
        started = true;
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            wake[0] = wake[1] = -1;
        clock = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        std::thread([this] { Run(); }).detach();
    }

    // Under mutex: the clock set to the earliest timer's time; false without a clock.
    bool ArmLocked()
    {
        if (clock < 0)
            return false;
        Clock::time_point next = kNever;
        for (const Entry& entry : entries)
            if (entry.fd < 0)
                next = std::min(next, entry.due);
        if (next == armed)
            return true;
        itimerspec spec{};
        if (next != kNever)
        {
            // The steady clock is CLOCK_MONOTONIC's; a time already past fires at once.
            const auto since = std::max(next.time_since_epoch(), std::chrono::nanoseconds(1));
            const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
            spec.it_value.tv_sec = static_cast<time_t>(seconds.count());
            spec.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
                spec.it_value.tv_nsec = 1;
        }
        if (::timerfd_settime(clock, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
            return false;
        armed = next;
        return true;
    }

    Entry* Find(Id id)
    {
        const auto at = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
        return at == entries.end() ? nullptr : &*at;
    }

    void Run()
    {
        t_onWaitThread = true;
        pthread_setname_np(pthread_self(), "Shared waits");
        std::unique_lock<std::mutex> lock(mutex);
        std::vector<pollfd> fds;
        std::vector<Id> ids;
        for (;;)
        {
            // One call at a time, the first entry that has one due.
            const Clock::time_point now = Clock::now();
            Clock::time_point next = kNever;
            Entry* due = nullptr;
            for (Entry& entry : entries)
            {
                if (entry.fd >= 0 ? (entry.atOnce || entry.ready != 0) : entry.due <= now)
                {
                    due = &entry;
                    break;
                }
                if (entry.fd < 0)
                    next = std::min(next, entry.due);
            }
            if (due != nullptr)
            {
                const Id id = due->id;
                running = id;
                bool keep = true;
                if (due->fd >= 0)
                {
                    const short events = std::exchange(due->ready, 0);
                    due->atOnce = false;
                    const std::function<bool(short)> call = due->onReady;
                    lock.unlock();
                    keep = call(events);
                }
                else
                {
                    due->due = kNever;
                    const std::function<void()> call = due->onTime;
                    lock.unlock();
                    call();
                }
                lock.lock();
                running = 0;
                if (!keep)
                {
                    const auto ended =
                        std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
                    if (ended != entries.end())
                        entries.erase(ended);
                }
                callEnded.notify_all();
                continue;
            }
            fds.clear();
            ids.clear();
            fds.push_back({wake[0], POLLIN, 0});
            const bool clocked = ArmLocked();
            if (clocked)
                fds.push_back({clock, POLLIN, 0});
            for (const Entry& entry : entries)
                if (entry.fd >= 0)
                {
                    fds.push_back({entry.fd, POLLIN, 0});
                    ids.push_back(entry.id);
                }
            int timeout = -1;
            if (!clocked && next != kNever)
            {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
                timeout = static_cast<int>(std::clamp<long long>(wait, 0, 24 * 3600 * 1000));
            }
            lock.unlock();
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            if (ready > 0 && (fds[0].revents & POLLIN) != 0)
            {
                char drained[64];
                while (::read(wake[0], drained, sizeof drained) > 0)
                {
                }
            }
            const size_t watched = clocked ? 2 : 1;
            if (clocked && ready > 0 && fds[1].revents != 0)
            {
                uint64_t expired = 0;
                while (::read(clock, &expired, sizeof expired) < 0 && errno == EINTR)
                {
                }
            }
            lock.lock();
            if (ready <= 0)
                continue;
            for (size_t i = watched; i < fds.size(); ++i)
                if (fds[i].revents != 0)
                    if (Entry* entry = Find(ids[i - watched]))
                        entry->ready = fds[i].revents;
        }
    }
};

SharedWait::SharedWait()
    : m_state(*new State) // never deleted: the thread lasts as long as the process
{
}

SharedWait& SharedWait::Instance()
{
    static SharedWait* const wait = new SharedWait;
    return *wait;
}

SharedWait::Id SharedWait::Watch(int fd, std::function<bool(short events)> onReady, bool atOnce)
{
    const std::lock_guard<std::mutex> lock(m_state.mutex);
    m_state.StartLocked();
    State::Entry entry;
    entry.id = m_state.nextId++;
    entry.fd = fd;
    entry.onReady = std::move(onReady);
    entry.atOnce = atOnce;
    m_state.entries.push_back(std::move(entry));
    m_state.Poke();
    return m_state.entries.back().id;
}

SharedWait::Id SharedWait::AddTimer(std::function<void()> onTime)
{
    const std::lock_guard<std::mutex> lock(m_state.mutex);
    m_state.StartLocked();
    State::Entry entry;
    entry.id = m_state.nextId++;
    entry.onTime = std::move(onTime);
    m_state.entries.push_back(std::move(entry));
    return m_state.entries.back().id;
}

void SharedWait::WakeAt(Id timer, Clock::time_point time)
{
    const std::lock_guard<std::mutex> lock(m_state.mutex);
    State::Entry* entry = m_state.Find(timer);
    if (entry == nullptr || entry->fd >= 0)
        return;
    const bool sooner = time < entry->due;
    entry->due = time;
    // With the clock, the kernel wakes the wait when the earliest time comes, whether it came
    // sooner or was put off; without, the wait looks at a sooner time at once.
    if (!m_state.ArmLocked() && sooner)
        m_state.Poke();
}

void SharedWait::Remove(Id id)
{
    std::unique_lock<std::mutex> lock(m_state.mutex);
    const auto at = std::find_if(m_state.entries.begin(), m_state.entries.end(),
                                 [id](const State::Entry& e) { return e.id == id; });
    if (at == m_state.entries.end())
        return;
    const bool watch = at->fd >= 0;
    m_state.entries.erase(at);
    if (watch)
        m_state.Poke(); // the poll lets go of the descriptor
    if (!t_onWaitThread)
        m_state.callEnded.wait(lock, [&] { return m_state.running != id; });
}

bool SharedWait::OnWaitThread()
{
    return t_onWaitThread;
}

} // namespace Tarvel::Platform

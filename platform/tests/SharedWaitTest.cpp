// The process's shared wait: watches and timers all called on its one thread, a watch called at
// once when asked and whenever its descriptor can be read until it says to stop, a timer at the
// time set (also set from its own call), and a removal that waits for a call under way.
#include "platform/SharedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

using Tarvel::Platform::SharedWait;
using namespace std::chrono_literals;

// The system call a thread of this process waits in (-1 when running).
long CallWaitedIn(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    in >> first;
    return first == "running" || first.empty() ? -1 : std::stol(first);
}

// Generous: each wait is for the wait's thread's next step, which a loaded machine may delay.
constexpr std::chrono::seconds kWaitBound{60};

struct SeenCalls
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
    std::vector<int> calls; // what was called, in order

    void Add(int what)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        calls.push_back(what);
        changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kWaitBound, [&] { return calls.size() >= count; });
    }
};

} // namespace

TEST(SharedWait, WatchesAndTimersAreCalledOnItsOneThreadUntilTheyEnd)
{
    SharedWait& wait = SharedWait::Instance();
    SeenCalls seen;
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
    const SharedWait::Id watch = wait.Watch(
        pipe[0],
        [&](short) {
            char byte = 0;
            const bool read = ::read(pipe[0], &byte, 1) == 1;
            seen.Add(read ? byte : -1);
            return read && byte != 'q';
        },
        true);
    ASSERT_TRUE(seen.WaitFor(1)) << "not called at once";
    // Called at once, the watch read nothing and ended: a new one reads until told to stop.
    const SharedWait::Id watch2 = wait.Watch(pipe[0], [&](short) {
        char byte = 0;
        const bool read = ::read(pipe[0], &byte, 1) == 1;
        seen.Add(read ? byte : -1);
        return read && byte != 'q';
    });
    ASSERT_EQ(::write(pipe[1], "a", 1), 1);
    ASSERT_TRUE(seen.WaitFor(2));
    int ticks = 0;
    SharedWait::Id timer = 0;
    timer = wait.AddTimer([&] {
        seen.Add(100 + ticks);
        if (++ticks < 3)
            wait.WakeAt(timer, SharedWait::Clock::now() + 5ms); // set again from its own call
    });
    wait.WakeAt(timer, SharedWait::Clock::now() + 10ms);
    ASSERT_TRUE(seen.WaitFor(5));
    ASSERT_EQ(::write(pipe[1], "q", 1), 1);
    ASSERT_TRUE(seen.WaitFor(6));
    ASSERT_EQ(::write(pipe[1], "b", 1), 1); // the watch ended: nobody reads it
    wait.WakeAt(timer, SharedWait::Clock::now());
    ASSERT_TRUE(seen.WaitFor(7));
    {
        const std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.calls, (std::vector<int>{-1, 'a', 100, 101, 102, 'q', 103}));
        for (const std::thread::id thread : seen.threads)
            EXPECT_EQ(thread, seen.threads.front()) << "a call on another thread";
        EXPECT_NE(seen.threads.front(), std::this_thread::get_id());
    }
    wait.Remove(timer);
    wait.Remove(watch);
    wait.Remove(watch2);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Remove returns only once a call under way has ended, and nothing is called after it.
TEST(SharedWait, RemoveWaitsForTheCallUnderWay)
{
    SharedWait& wait = SharedWait::Instance();
    std::mutex mutex;
    std::condition_variable changed;
    bool inCall = false;
    bool release = false;
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    bool removedDuringCall = false;
    const SharedWait::Id timer = wait.AddTimer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        inCall = true;
        ++calls;
        changed.notify_all();
        changed.wait_for(lock, kWaitBound, [&] { return release; });
        removedDuringCall = removed.load();
    });
    wait.WakeAt(timer, SharedWait::Clock::now());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kWaitBound, [&] { return inCall; }));
    }
    std::atomic<pid_t> removerThread{0};
    std::thread remover([&] {
        removerThread = static_cast<pid_t>(::syscall(SYS_gettid));
        wait.Remove(timer);
        removed = true;
    });
    // The removal either waits for the call (in a futex) or, wrongly, has returned: then the call
    // ends.
    const auto end = std::chrono::steady_clock::now() + kWaitBound;
    while (!removed && !(removerThread != 0 && CallWaitedIn(removerThread) == SYS_futex) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    remover.join();
    EXPECT_FALSE(removedDuringCall) << "Remove returned while its call ran";
    wait.WakeAt(timer, SharedWait::Clock::now()); // removed: no call
    EXPECT_EQ(calls.load(), 1);
}

namespace
{

// The voluntary context switches of a thread of this process: each wait of its that ended.
long WakeUps(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

bool AsleepInItsPoll(pid_t thread)
{
    const auto end = std::chrono::steady_clock::now() + kWaitBound;
    while (std::chrono::steady_clock::now() < end)
    {
        const long call = CallWaitedIn(thread);
        if (call == SYS_poll || call == SYS_ppoll)
            return true;
        std::this_thread::yield();
    }
    return false;
}

} // namespace

// A timer put off again and again before its time (as at every report of a unit's moving
// levels) lets the wait sleep: its thread wakes once, when the time of the timer that comes is
// there, not at each time given up.
TEST(SharedWait, ATimerPutOffLetsTheWaitSleepUntilATimeComes)
{
    SharedWait& wait = SharedWait::Instance();
    SeenCalls seen;
    std::atomic<pid_t> waitThread{0};
    const SharedWait::Id putOff = wait.AddTimer([&] { seen.Add(1); });
    const SharedWait::Id comes = wait.AddTimer([&] {
        waitThread = static_cast<pid_t>(::syscall(SYS_gettid));
        seen.Add(2);
    });
    wait.WakeAt(comes, SharedWait::Clock::now());
    ASSERT_TRUE(seen.WaitFor(1));
    const pid_t thread = waitThread;
    // A machine too busy to put the timer off before its time runs it: that try does not count.
    long woken = -1;
    for (int attempt = 0; attempt < 5 && woken != 1; ++attempt)
    {
        ASSERT_TRUE(AsleepInItsPoll(thread));
        size_t calls = 0;
        {
            const std::lock_guard<std::mutex> lock(seen.mutex);
            calls = seen.calls.size();
        }
        const long before = WakeUps(thread);
        const auto start = SharedWait::Clock::now();
        for (int i = 0; i < 10; ++i)
            wait.WakeAt(putOff, start + 100ms + std::chrono::hours(i));
        wait.WakeAt(comes, start + 300ms);
        ASSERT_TRUE(seen.WaitFor(calls + 1));
        bool ran = false;
        {
            const std::lock_guard<std::mutex> lock(seen.mutex);
            ran = seen.calls[calls] == 1;
        }
        if (ran)
        {
            ASSERT_TRUE(seen.WaitFor(calls + 2));
            continue;
        }
        ASSERT_TRUE(AsleepInItsPoll(thread));
        woken = WakeUps(thread) - before;
    }
    EXPECT_EQ(woken, 1) << "the wait woke for times given up";
    wait.Remove(putOff);
    wait.Remove(comes);
}

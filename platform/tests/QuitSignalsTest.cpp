#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::Platform;

// What a thread of this process is doing, as the kernel says: the system call it waits in
// (-1 when running) and how often it has given up the processor so far.
long WaitingIn(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    in >> first;
    return first == "running" || first.empty() ? -1 : std::stol(first);
}

long VoluntarySwitches(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/status");
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// Whether the thread sleeps in the shared wait's poll (glibc's poll may be either call).
bool InItsWait(pid_t thread)
{
    const long call = WaitingIn(thread);
    return call == SYS_poll || call == SYS_ppoll;
}

// Generous: each wait is for another thread's next step, which a loaded machine may delay.
constexpr std::chrono::seconds kBound{60};

// False when the condition did not come within the bound.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

// The quit of a program that has begun its shutdown takes no signal any more: StopQuitSignals
// waits for a quit in progress on the signal thread (which posts into the message thread the
// shutdown is taking down), and a signal that comes after it is read and dropped. The quit in
// progress is held until the stopping thread waits for it (or, wrongly, has returned).
TEST(QuitSignals, OnceStoppedNoQuitRunsNorIsInProgress)
{
    std::mutex mutex;
    std::condition_variable changed;
    int quits = 0;
    bool released = false;
    std::atomic<pid_t> signalThread{0};
    std::atomic<bool> stopReturned{false};
    bool stopReturnedDuringQuit = false;
    int quitsEnded = 0;
    InstallQuitSignals([&] {
        std::unique_lock<std::mutex> lock(mutex);
        signalThread = static_cast<pid_t>(::syscall(SYS_gettid));
        ++quits;
        changed.notify_all();
        changed.wait_for(lock, kBound, [&] { return released; });
        stopReturnedDuringQuit = stopReturned.load();
        ++quitsEnded;
        changed.notify_all();
    });

    ASSERT_EQ(::raise(SIGTERM), 0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kBound, [&] { return quits == 1; })) << "the signal ran no quit";
    }
    std::atomic<pid_t> stopper{0};
    std::thread stopping([&] {
        stopper = static_cast<pid_t>(::syscall(SYS_gettid));
        StopQuitSignals();
        stopReturned = true;
    });
    // The stopping thread either waits (for the quit in progress) or is through.
    ASSERT_TRUE(WaitFor([&] { return stopReturned || (stopper != 0 && WaitingIn(stopper) == SYS_futex); }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    stopping.join();
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kBound, [&] { return quitsEnded == 1; }));
        EXPECT_FALSE(stopReturnedDuringQuit) << "StopQuitSignals returned while a quit was in progress";
    }

    // A signal now is read (the signal thread, back in its wait, wakes and goes back to it)
    // and runs no quit.
    ASSERT_TRUE(WaitFor([&] { return InItsWait(signalThread); }));
    const long switches = VoluntarySwitches(signalThread);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return VoluntarySwitches(signalThread) > switches && InItsWait(signalThread); }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(quits, 1) << "a quit ran after StopQuitSignals";
}

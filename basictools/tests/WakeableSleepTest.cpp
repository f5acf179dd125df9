#include "WakeableSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "WaitUntil.h"

namespace
{

using namespace std::chrono_literals;

// The system call a thread of this process is in now (its number, -1 when running or unknown).
long SystemCallOf(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

TEST(WakeableSleep, EndsAtItsDeadlineOrAtAWake)
{
    WakeableSleep sleep;
    // A deadline passed, or reached: the sleep returns by itself.
    sleep.SleepUntil(sleep.Seen(), std::chrono::steady_clock::now() - 1s);
    sleep.SleepUntil(sleep.Seen(), std::chrono::steady_clock::now() + 2ms);

    // A wake since the value was read ends an hour's sleep before it begins.
    const uint32_t seen = sleep.Seen();
    sleep.Wake();
    sleep.SleepUntil(seen, std::chrono::steady_clock::now() + 1h);

    // A wake ends an hour's sleep under way. Shared with the thread, which a missed wake leaves
    // asleep after the test has failed.
    struct Sleeper
    {
        WakeableSleep sleep;
        std::atomic<pid_t> thread{0};
        std::atomic<bool> woke{false};
    };
    const auto shared = std::make_shared<Sleeper>();
    std::thread sleeper([shared] {
        const uint32_t before = shared->sleep.Seen();
        shared->thread = static_cast<pid_t>(::syscall(SYS_gettid));
        shared->sleep.SleepUntil(before, std::chrono::steady_clock::now() + 1h);
        shared->woke = true;
    });
    // Inside its futex wait, as the kernel says of the thread.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return shared->thread.load() != 0 && SystemCallOf(shared->thread.load()) == SYS_futex; }, 60s, 1ms));
    shared->sleep.Wake();
    if (!TestSupport::WaitUntil([&] { return shared->woke.load(); }, 60s, 1ms))
    {
        sleeper.detach();
        FAIL() << "a wake did not end the sleep";
    }
    sleeper.join();
}

} // namespace

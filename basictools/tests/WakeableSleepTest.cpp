#include "WakeableSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// Waits for the condition with a bound far above any load; false when it never came.
template <typename Condition>
bool WaitFor(Condition&& condition)
{
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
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
        std::atomic<bool> asleep{false};
        std::atomic<bool> woke{false};
    };
    const auto shared = std::make_shared<Sleeper>();
    std::thread sleeper([shared] {
        const uint32_t before = shared->sleep.Seen();
        shared->asleep = true;
        shared->sleep.SleepUntil(before, std::chrono::steady_clock::now() + 1h);
        shared->woke = true;
    });
    ASSERT_TRUE(WaitFor([&] { return shared->asleep.load(); }));
    std::this_thread::sleep_for(10ms); // most likely inside the sleep; before it, the wake ends it at once
    shared->sleep.Wake();
    if (!WaitFor([&] { return shared->woke.load(); }))
    {
        sleeper.detach();
        FAIL() << "a wake did not end the sleep";
    }
    sleeper.join();
}

} // namespace

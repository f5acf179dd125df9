#include "WakeableSleep.h"

#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the atomic itself");

void WakeableSleep::SleepUntil(uint32_t seen, std::chrono::steady_clock::time_point deadline) const
{
    // The steady clock is CLOCK_MONOTONIC, which FUTEX_WAIT_BITSET's absolute time counts in.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    if (since <= 0)
        return;
    timespec until{};
    until.tv_sec = static_cast<time_t>(since / 1000000000);
    until.tv_nsec = static_cast<long>(since % 1000000000);
    // Returns at the deadline, on a wake, at once when a wake came after seen, or on a signal.
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&m_wakes), FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr,
              FUTEX_BITSET_MATCH_ANY);
}

void WakeableSleep::Wake()
{
    m_wakes.fetch_add(1);
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_wakes), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// A thread's timed sleep that other threads can end early. Each sleep is one system call: a
// condition variable's timed wait takes a second one at every wake-up (its mutex, taken back
// as contended, is woken when let go), which a thread that only sleeps between polls pays
// at every poll.
class WakeableSleep
{
public:
    // The wakes so far: a sleep given this value ends at the next Wake.
    uint32_t Seen() const { return m_wakes.load(); }

    // Sleeps until the steady clock reaches the deadline or Wake has been called since seen
    // was read; may return early, the caller checks again.
    void SleepUntil(uint32_t seen, std::chrono::steady_clock::time_point deadline) const;

    // Ends every sleep under way and any sleep given an earlier Seen.
    void Wake();

private:
    std::atomic<uint32_t> m_wakes{0};
};

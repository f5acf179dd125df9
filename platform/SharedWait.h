// One thread for the process's waits that only wait: descriptors watched until they can be read
// and times to wake at, each with a call that runs on that thread. A program that would
// otherwise keep a sleeping thread for each (a signal pipe, a second display connection, a
// timer) keeps one. The calls are short: while one runs, the others wait.
//
// The thread starts with the first watch or timer and lasts as long as the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace Tarvel::Platform
{

class SharedWait
{
public:
    using Clock = std::chrono::steady_clock;
    using Id = uint64_t;

    static SharedWait& Instance();

    // Calls onReady with the poll's events each time fd can be read (or has hung up or failed);
    // onReady returns whether the watch goes on. atOnce: also once as soon as the thread takes
    // the watch (for what was read into a buffer before). The descriptor stays the caller's.
    Id Watch(int fd, std::function<bool(short events)> onReady, bool atOnce = false);
    // A timer that calls onTime on the wait's thread at the time WakeAt sets; it sleeps until
    // then (and again after each call, until set again).
    Id AddTimer(std::function<void()> onTime);
    // Any thread, a timer's call too: its next call at time (Clock::time_point::max(): none).
    void WakeAt(Id timer, Clock::time_point time);
    // Ends a watch or a timer. Once it returns, its call neither runs nor will run, unless this
    // is called from that call itself.
    void Remove(Id id);

    // Whether the calling thread is the wait's (for checks and tests).
    static bool OnWaitThread();

private:
    SharedWait();
    struct State;
    State& m_state;
};

} // namespace Tarvel::Platform

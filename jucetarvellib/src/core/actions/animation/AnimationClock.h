#pragma once

// The time source of the animated behaviours: steady-clock nanoseconds. Tests replace it with
// a clock they step; the behaviours keep their real timer periods.

#include <chrono>
#include <cstdint>
#include <functional>

namespace Tarvel::JuceTarvelLib
{

using AnimationClock = std::function<int64_t()>;

inline int64_t SteadyClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The clock every behaviour built from now on takes; empty restores the steady clock.
void SetAnimationClock(AnimationClock clock);
int64_t AnimationNow();

} // namespace Tarvel::JuceTarvelLib

/*
 * Keeps one process-wide clock function that SetAnimationClock replaces; while it is empty,
 * AnimationNow reads the steady clock instead.
 */
#include "core/actions/animation/AnimationClock.h"

#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{
AnimationClock& Clock()
{
    static AnimationClock clock;
    return clock;
}
} // namespace

void SetAnimationClock(AnimationClock clock)
{
    Clock() = std::move(clock);
}

int64_t AnimationNow()
{
    return Clock() ? Clock()() : SteadyClockNanoseconds();
}

} // namespace Tarvel::JuceTarvelLib

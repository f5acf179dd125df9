/*
 * Steps a slider's value back to its default and fades a hover amount, each from its own timer
 * callback. Arm takes the start value and the tick count; the reset callback then writes one point
 * of a straight line and restarts the timer for the next. The hover timer repeats by itself until
 * its amount leaves 0..1.
 */
#include "ISliderTimers.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

int32_t ISliderTimerReset::TickCount(int32_t duration)
{
    const float product = static_cast<float>(duration) * 0.1f;
    auto count = static_cast<int32_t>(product);
    if (static_cast<float>(count) != product && product >= 0.f)
        ++count;
    return count;
}

void ISliderTimerReset::Arm()
{
    if (!m_owner.setNormalizedValue)
        return;
    stopTimer();
    m_remaining = TickCount(m_duration);
    m_startValue = m_owner.currentSliderValue ? m_owner.currentSliderValue() : 0.f;
    if (m_duration > 0)
        startTimer(std::min(m_duration, 10));
}

void ISliderTimerReset::timerCallback()
{
    if (!m_owner.setNormalizedValue)
        return;
    stopTimer();
    const int32_t total = TickCount(m_duration);
    if (total <= 0 || m_remaining <= 0)
        return;
    const float target = m_owner.defaultSliderValue ? m_owner.defaultSliderValue() : 0.f;
    // With a duration of 100 the count is 10: the first tick keeps 9/10 of the distance to the
    // target, and the last, with m_remaining at 1, lands on it.
    m_owner.setNormalizedValue(target + (m_startValue - target) * static_cast<float>(m_remaining - 1) /
                                            static_cast<float>(total));
    if (m_remaining > 1)
    {
        // JUCE runs an interval below 1 ms as 1 ms.
        const int32_t interval = std::min(m_duration - 10 * m_remaining, 10);
        --m_remaining;
        startTimer(std::max(interval, 1));
    }
}

void ISliderTimerHover::Animate(bool inside)
{
    m_inside = inside;
    stopTimer();
    startTimer(IntervalMs);
}

void ISliderTimerHover::timerCallback()
{
    if (!m_amount)
        return;
    const float a = *m_amount + (m_inside ? Step : -Step);
    // Negated so that NaN stops the timer too.
    if (!(a >= 0.f && a <= 1.f))
        stopTimer();
    *m_amount = std::isnan(a) ? 0.f : std::clamp(a, 0.f, 1.f);
    if (m_repaint)
        m_repaint();
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The two timers every slider owns: the animated return to the default after a drag and
// the hover fade. Both belong to the message thread. They reach their slider through the
// hooks it gives them; without hooks (no owner) they do nothing.

#include <cstdint>
#include <functional>

#include <juce_events/juce_events.h>

namespace Tarvel::JuceTarvelLib
{

class ISliderTimerReset : public juce::Timer
{
public:
    struct Owner
    {
        // The default value of the active parameter, as a slider value.
        std::function<float()> defaultSliderValue;
        // The active parameter's current value, as a slider value.
        std::function<float()> currentSliderValue;
        std::function<void(float)> setNormalizedValue;
    };

    ISliderTimerReset() = default;
    explicit ISliderTimerReset(Owner owner)
        : m_owner(std::move(owner))
    {
    }
    ~ISliderTimerReset() override { stopTimer(); }

    void SetDuration(int32_t ms) { m_duration = ms; }
    int32_t GetDuration() const { return m_duration; }
    int32_t GetRemaining() const { return m_remaining; }

    // After a release: starts from the current value unless the duration is not positive.
    void Arm();
    void timerCallback() override;

    // ceil(duration / 10) in single precision.
    static int32_t TickCount(int32_t duration);

private:
    Owner m_owner;
    int32_t m_duration = 0;
    int32_t m_remaining = 0;
    float m_startValue = 0.f;
};

class ISliderTimerHover : public juce::Timer
{
public:
    static constexpr int IntervalMs = 20;
    static constexpr float Step = 0.16f;

    ISliderTimerHover() = default;
    ISliderTimerHover(float* amount, std::function<void()> repaint)
        : m_amount(amount)
        , m_repaint(std::move(repaint))
    {
    }
    ~ISliderTimerHover() override { stopTimer(); }

    // Fades towards 1 (inside) or 0 from wherever the amount is now.
    void Animate(bool inside);
    bool IsInside() const { return m_inside; }
    void timerCallback() override;

private:
    float* m_amount = nullptr;
    std::function<void()> m_repaint;
    bool m_inside = false;
};

} // namespace Tarvel::JuceTarvelLib

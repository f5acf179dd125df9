#pragma once

// Keeps a slider invisible until its value changes: it fades in, stays while the value keeps
// changing and fades out after a period without changes.
//
// Thread: message thread only (timer ticks, notifications and slots).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "SliderFeature.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class WithAutoFade : public SliderFeature
{
public:
    // Monotonic time in nanoseconds; tests give their own.
    using Clock = std::function<int64_t()>;
    static int64_t SteadyNow();

    class FadeTimer : public juce::Timer
    {
    public:
        FadeTimer(ISlider& slider, int64_t fadeInMs, int64_t idleMs, int64_t fadeOutMs, bool hideWhenTransparent,
                  Clock clock);
        void timerCallback() override;
        void Activity();
        void StartFadeIn();
        void SetForceFadeIn(bool on);

        int64_t mFadeOutStart = 0;
        int64_t mLastActivity = 0;
        int64_t mFadeInStart = 0;
        int64_t mFadeInMs, mIdleMs, mFadeOutMs;
        bool mFadingIn = false;
        bool mFadingOut = false;
        bool mForceFadeIn = false;
        bool mHideWhenTransparent;

    private:
        int64_t ElapsedMs(int64_t since) const { return (mClock() - since) / 1000000; }
        ISlider& mSlider;
        Clock mClock;
    };

    // The four timings of the description; a write also reaches a running timer.
    static void AddAttributeDescriptors(AttributeTable& table);
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    void OnParamValueChanged(int32_t paramId);
    // Before Init: the clock the timer will use.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    FadeTimer* GetFadeTimer() const { return mTimer.get(); }

    uint32_t mFadeInMs = 100;
    uint32_t mIdleMs = 100;
    uint32_t mFadeOutMs = 100;
    bool mHideWhenTransparent = false;
    int32_t mLastParamId = -1;
    float mLastValue = std::numeric_limits<float>::infinity();

private:
    std::unique_ptr<FadeTimer> mTimer;
    Clock mClock = &SteadyNow;
};

} // namespace Tarvel::JuceTarvelLib

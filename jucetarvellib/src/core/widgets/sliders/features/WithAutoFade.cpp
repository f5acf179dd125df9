/*
 * Drives a slider's opacity from a timer. OnParamValueChanged reports a changed value to
 * FadeTimer::Activity, which starts a fade-in or turns a running fade-out around. timerCallback
 * then moves through fading in, waiting at full opacity and fading out, after which it stops the
 * timer. A stopped timer therefore means the slider is at rest, and the next activity starts again
 * from there. Times are in milliseconds, clock readings in nanoseconds.
 */
#include "WithAutoFade.h"

#include <limits>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr int kTickMs = 17;
}

int64_t WithAutoFade::SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WithAutoFade::FadeTimer::FadeTimer(ISlider& slider, int64_t fadeInMs, int64_t idleMs, int64_t fadeOutMs,
                                   bool hideWhenTransparent, Clock clock)
    : mFadeInMs(fadeInMs)
    , mIdleMs(idleMs)
    , mFadeOutMs(fadeOutMs)
    , mHideWhenTransparent(hideWhenTransparent)
    , mSlider(slider)
    , mClock(std::move(clock))
{
}

// Sets the start time and the fast tick; the opacity itself first changes in timerCallback. A
// slider hidden after its last fade-out has to be made visible again, or the fade would not be
// seen.
void WithAutoFade::FadeTimer::StartFadeIn()
{
    mFadeInStart = mClock();
    mFadingIn = true;
    startTimer(kTickMs);
    if (mHideWhenTransparent)
        mSlider.setVisible(true);
}

void WithAutoFade::FadeTimer::Activity()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int64_t now = mClock();
    // During a fade-in or the wait, this is all that activity changes: it postpones the fade-out.
    mLastActivity = now;
    if (!isTimerRunning())
    {
        StartFadeIn();
        return;
    }
    if (mFadingOut)
    {
        // Back to fading in from the opacity reached.
        const double out =
            mFadeOutMs > 0 ? static_cast<double>(ElapsedMs(mFadeOutStart)) / static_cast<double>(mFadeOutMs) : 1.0;
        mFadingIn = true;
        mFadingOut = false;
        // The start is set back in time so that the fade-in begins at the current opacity. If 30
        // of 100 ms of fade-out have passed, opacity is 0.7, and a fade-in of 200 ms is treated as
        // begun 140 ms ago.
        mFadeInStart = now - static_cast<int64_t>((1.0 - std::min(out, 1.0)) * static_cast<double>(mFadeInMs) * 1e6);
    }
}

void WithAutoFade::FadeTimer::SetForceFadeIn(bool on)
{
    if (!on)
    {
        // Clearing the flag starts no fade by itself: the timer still runs, and a later tick finds
        // the idle time over.
        mForceFadeIn = false;
        return;
    }
    mLastActivity = mClock();
    mForceFadeIn = true;
    Activity();
}

void WithAutoFade::FadeTimer::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (mFadingIn)
    {
        // A fade of 0 ms is instant (no 0/0 alpha).
        const int64_t elapsed = ElapsedMs(mFadeInStart);
        if (mFadeInMs > 0 && elapsed <= mFadeInMs)
            mSlider.setAlpha(static_cast<float>(elapsed) / static_cast<float>(mFadeInMs));
        else
        {
            mFadingIn = false;
            mSlider.setAlpha(1.f);
            // The tick slows down to the idle time, as there is nothing to animate. The lower
            // limit of 1 covers an idle time of 0, the upper one keeps the number within int.
            startTimer(static_cast<int>(std::clamp<int64_t>(mIdleMs, 1, std::numeric_limits<int>::max())));
        }
        return;
    }
    if (mFadingOut)
    {
        const int64_t elapsed = ElapsedMs(mFadeOutStart);
        if (mFadeOutMs > 0 && elapsed <= mFadeOutMs)
            mSlider.setAlpha(1.f - static_cast<float>(elapsed) / static_cast<float>(mFadeOutMs));
        else
        {
            // Cleared before the timer stops, so that the next Activity sees a timer at rest and
            // no fade-out to turn around.
            mFadingOut = false;
            mSlider.setAlpha(0.f);
            if (mHideWhenTransparent)
                mSlider.setVisible(false);
            stopTimer();
        }
        return;
    }
    // Activity during the wait doesn't restart the timer, so the check repeats one idle period
    // later. With 100 ms, a change 50 ms into the wait passes the tick at 100 and fades out from
    // the one at 200.
    if (mForceFadeIn || mClock() - mLastActivity < mIdleMs * 1000000)
        return;
    mFadingOut = true;
    mFadeOutStart = mClock();
    startTimer(kTickMs);
}

void WithAutoFade::AddAttributeDescriptors(AttributeTable& t)
{
    // The timer keeps its own copies: a write through the table updates both.
    const auto add = [&t](const char* name, AttributeType type, AttributeValue defaultValue, auto field,
                          auto timerField, auto convert) {
        t.Add(name, {type,
                     defaultValue,
                     [field](const AttributesHolder& h) {
                         return AttributeValue(dynamic_cast<const WithAutoFade&>(h).*field);
                     },
                     [field, timerField, convert](AttributesHolder& h, const AttributeValue& v) {
                         // The timer exists only after Init; before that the field alone is set
                         // and Init passes it on. A running fade reads the new length at its next
                         // tick.
                         auto& fade = dynamic_cast<WithAutoFade&>(h);
                         fade.*field = convert(v);
                         if (fade.mTimer != nullptr)
                             (*fade.mTimer).*timerField = fade.*field;
                     },
                     {},
                     AttributeFlagNone});
    };
    const auto toUnsigned = [](const AttributeValue& v) { return v.ToUnsignedChecked(); };
    add("fade-in-time-ms", AttributeType::Unsigned, AttributeValue(uint32_t{100}), &WithAutoFade::mFadeInMs,
        &FadeTimer::mFadeInMs, toUnsigned);
    add("idle-time-ms", AttributeType::Unsigned, AttributeValue(uint32_t{100}), &WithAutoFade::mIdleMs,
        &FadeTimer::mIdleMs, toUnsigned);
    add("fade-out-time-ms", AttributeType::Unsigned, AttributeValue(uint32_t{100}), &WithAutoFade::mFadeOutMs,
        &FadeTimer::mFadeOutMs, toUnsigned);
    add("hide-when-transparent", AttributeType::Bool, AttributeValue(false), &WithAutoFade::mHideWhenTransparent,
        &FadeTimer::mHideWhenTransparent, [](const AttributeValue& v) { return v.ToBoolChecked(); });
}

void WithAutoFade::Init(const rapidxml::xml_node<>& node, const std::string&, SShared& context)
{
    ISlider& slider = *GetSlider();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& c = context.doubleConstants;
    const auto read = [&](const char* name, uint32_t d) {
        return static_cast<uint32_t>(
            GetUInt64Attribute(name, &node, style, d, c, std::numeric_limits<uint32_t>::max()));
    };
    mFadeInMs = read("fade-in-time-ms", mFadeInMs);
    mIdleMs = read("idle-time-ms", mFadeInMs);
    mFadeOutMs = read("fade-out-time-ms", mFadeOutMs);
    mHideWhenTransparent = read("hide-when-transparent", 0) != 0;
    // The timer keeps a reference to the slider, so the slider must outlive it.
    mTimer = std::make_unique<FadeTimer>(slider, mFadeInMs, mIdleMs, mFadeOutMs, mHideWhenTransparent, mClock);
    slider.RegisterSlot<void(int)>("SetForceFadeIn", [this](int v) { mTimer->SetForceFadeIn(v != 0); });
    slider.setAlpha(0.f);
}

void WithAutoFade::OnParamValueChanged(int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController() || mTimer == nullptr)
        return;
    const int32_t displayed = slider.GetDisplayedParamId();
    const float s = slider.GetSliderValue(displayed);
    // Counts as activity only if the displayed parameter is also the one of the previous
    // notification, so that switching between parameters with different values doesn't start a
    // fade. The stored id begins at -1, so the first notification just records its value.
    if (s != mLastValue && displayed == mLastParamId)
        mTimer->Activity();
    mLastParamId = paramId;
    mLastValue = s;
}

} // namespace Tarvel::JuceTarvelLib

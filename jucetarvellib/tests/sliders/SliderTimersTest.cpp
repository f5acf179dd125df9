// The animated reset after a drag, the hover fade and the slider without a parameter.
// Timer callbacks are called directly; the intervals they ask for are read back.
#include <gtest/gtest.h>

#include <vector>

#include "core/widgets/sliders/ISliderTimers.h"
#include "core/widgets/sliders/IUncontrolledSlider.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;

// What one reset did: the interval in force before each tick, and each value the timer wrote.
struct ResetRun
{
    std::vector<int> intervals;
    std::vector<float> values;
};

// Plays a whole reset without a message loop by calling the callback until the timer stops itself.
// A timer that Arm does not start leaves both lists empty, which the disabled durations are
// checked by.
ResetRun RunReset(int duration, float start, float target)
{
    ResetRun run;
    float current = start;
    // The timer holds no value of its own here: it reads the target and the current value, and
    // writes, through these three callbacks.
    ISliderTimerReset timer({[&] { return target; }, [&] { return current; },
                             [&](float v) {
                                 current = v;
                                 run.values.push_back(v);
                             }});
    timer.SetDuration(duration);
    timer.Arm();
    while (timer.isTimerRunning())
    {
        // Read before the callback, because a tick may set a new interval for the next one.
        run.intervals.push_back(timer.getTimerInterval());
        timer.timerCallback();
    }
    return run;
}

TEST(SliderTimerReset, HundredMillisecondsTakeTenTicksEndingOnTheDefault)
{
    const ResetRun run = RunReset(100, 1.f, 0.f);
    EXPECT_EQ(run.intervals, (std::vector<int>{10, 1, 10, 10, 10, 10, 10, 10, 10, 10}));
    ASSERT_EQ(run.values.size(), 10u);
    // The way is split evenly: ten ticks from 1 to 0 give 0.9, 0.8 and so on, so the fourth value
    // is 0.6.
    for (size_t i = 0; i < run.values.size(); ++i)
        EXPECT_NEAR(run.values[i], 0.9f - 0.1f * static_cast<float>(i), 1e-6) << i;
    // Compared exactly, unlike the steps before it: the last tick must land on the target without
    // a rounding remainder.
    EXPECT_EQ(run.values.back(), 0.f);
}

TEST(SliderTimerReset, NinetyFiveMillisecondsAndDisabledDurations)
{
    const ResetRun run = RunReset(95, 0.2f, 0.7f);
    // 95 ms still takes ten ticks. The 5 ms left over from the tens shows up as the third
    // interval, where 100 ms has a 10.
    EXPECT_EQ(run.intervals, (std::vector<int>{10, 1, 5, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(run.values.back(), 0.7f);
    EXPECT_TRUE(RunReset(0, 1.f, 0.f).values.empty());
    EXPECT_TRUE(RunReset(-1, 1.f, 0.f).values.empty());
    // Built without callbacks: arming it must not start it, even with a valid duration.
    ISliderTimerReset orphan;
    orphan.SetDuration(100);
    orphan.Arm();
    EXPECT_FALSE(orphan.isTimerRunning());
}

TEST(SliderTimerHover, FadesInSevenTicksAndReversesFromWhereItIs)
{
    float amount = 0.f;
    int repaints = 0;
    // The timer writes through this pointer, so amount has to outlive it.
    ISliderTimerHover timer(&amount, [&] { ++repaints; });
    timer.Animate(true);
    int ticks = 0;
    while (timer.isTimerRunning())
    {
        EXPECT_EQ(timer.getTimerInterval(), ISliderTimerHover::IntervalMs);
        timer.timerCallback();
        ++ticks;
    }
    // A tick moves the amount by 0.16: six reach 0.96 and the seventh is held at 1.
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(amount, 1.f);
    EXPECT_EQ(repaints, 7);

    amount = 0.f;
    timer.Animate(true);
    for (int i = 0; i < 3; ++i)
        timer.timerCallback();
    EXPECT_NEAR(amount, 0.48f, 1e-6);
    timer.Animate(false);
    timer.timerCallback();
    // The way back starts from the current 0.48, not from 1, so one tick gives 0.32.
    EXPECT_NEAR(amount, 0.32f, 1e-6);
    while (timer.isTimerRunning())
        timer.timerCallback();
    EXPECT_EQ(amount, 0.f);
}

// The smallest concrete slider: it keeps the value in a public field that tests can set and read
// directly.
class StoredSlider : public IUncontrolledSlider
{
public:
    StoredSlider()
        : IUncontrolledSlider("range")
    {
        setBounds(0, 0, 100, 40);
    }
    float GetValue() const override { return value; }
    void SetValue(float v) override { value = v; }
    float value = 0.f;
};

// Only y differs between events; x stays at 5, so the tests drive vertical motion alone.
juce::MouseEvent At(juce::Component& c, float y)
{
    return DeclarativeUI::MakeSyntheticMouseEvent({5.f, y}, &c, {5.f, 0.f}, {});
}

TEST(UncontrolledSlider, VerticalMotionDrivesTheValueWithinItsBounds)
{
    StoredSlider slider;
    slider.value = 0.3f;
    slider.mouseDown(At(slider, 100.f));
    slider.mouseDrag(At(slider, 50.f));
    // 50 pixels up add 0.5, that is 0.01 per pixel, although the slider is only 40 pixels high.
    EXPECT_NEAR(slider.value, 0.8f, 1e-6);
    slider.mouseDrag(At(slider, 0.f));
    EXPECT_EQ(slider.value, 1.f);
    slider.mouseUp(At(slider, 0.f));
    slider.mouseDrag(At(slider, 100.f)); // no button down: ignored
    EXPECT_EQ(slider.value, 1.f);

    slider.mBipolar = true;
    slider.value = 0.f;
    slider.mouseDown(At(slider, 0.f));
    slider.mouseDrag(At(slider, 150.f));
    // 150 pixels down would give -1.5. A bipolar slider stops at -1 and not at 0.
    EXPECT_EQ(slider.value, -1.f);
}

TEST(UncontrolledSlider, BarGeometryAndPaint)
{
    StoredSlider slider;
    slider.mBipolar = true;
    // A bipolar bar grows from the centre. At width 100 the centre is 50, and -0.5 takes half of
    // the left side, from 25 to 50.
    EXPECT_EQ(slider.GetBarBounds(-0.5f, 100.f, 40.f), juce::Rectangle<float>(25.f, 0.f, 25.f, 40.f));
    EXPECT_EQ(slider.GetBarBounds(0.5f, 100.f, 40.f), juce::Rectangle<float>(50.f, 0.f, 25.f, 40.f));
    slider.mOrientation = 1;
    // Upright, the centre of height 40 is 20 and 0.5 reaches 10 up from it, so the bar's top is at
    // 10.
    EXPECT_EQ(slider.GetBarBounds(0.5f, 100.f, 40.f), juce::Rectangle<float>(0.f, 10.f, 100.f, 10.f));
    slider.mBipolar = false;
    // A unipolar upright bar stands on the bottom edge: a quarter of 40 is 10, from y 30 to 40.
    EXPECT_EQ(slider.GetBarBounds(0.25f, 100.f, 40.f), juce::Rectangle<float>(0.f, 30.f, 100.f, 10.f));

    slider.mOrientation = 0;
    slider.value = 0.5f;
    // Cleared to transparent, so an alpha of 0 later means nothing was painted there.
    juce::Image image(juce::Image::ARGB, 100, 40, true);
    {
        // The inner block ends the drawing context before the pixels are read.
        juce::Graphics g(image);
        slider.PaintDrawables(g);
    }
    // At value 0.5 the bar covers x from 0 to 50: pixel 20 lies inside and pixel 70 outside.
    EXPECT_EQ(image.getPixelAt(20, 20).getARGB(), 0xff00ffffu);
    EXPECT_EQ(image.getPixelAt(70, 20).getAlpha(), 0);
}

} // namespace

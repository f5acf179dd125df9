// The slider base bound to fake parameters: drags, discrete steps, double-click resets, the
// wheel, tooltips, the reset after release, MIDI-learn capture and where the pointer goes.
#include <gtest/gtest.h>

#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"

namespace
{
using namespace SliderTest;
using PlainSlider = SliderComposer<ISlider, NoFeature, WithNoFeature>;

// Drives a plain composed slider by hand-made mouse events and reads the results from a fake
// parameter registry, so no window or real pointer is involved. The fixture builds a slider over
// the registry's parameters, a test sends presses, drags, wheel steps or double clicks straight to
// its handlers, and the registry then shows the written value and the recorded gestures. Each test
// sets the parameter before building its slider, since the press anchors a drag at the current
// value. Drags run upwards for larger values, at 0.004 of the range per pixel for a continuous
// parameter.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> position, juce::Point<float> down = {},
                       juce::ModifierKeys mods = {}, int64_t timeMs = 0)
{
    // The pen values are zero, and the component is both target and originator, so positions are
    // already in its own coordinates. The press time is fixed at 0 while the event time comes from
    // the caller, which lets the wheel test tell a new event from a repeated one.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(timeMs), down, juce::Time(0), 1, false);
}

class SliderBase : public ::testing::Test
{
protected:
    // Takes the attributes by value because it changes one of them before construction. The bounds
    // are set before the final update, and the 110-pixel height is what the thumb and drag numbers
    // in the tests are worked out from.
    std::unique_ptr<PlainSlider> Make(ISliderAttribute a = {}, std::vector<int32_t> ids = {1})
    {
        a.mUnboundedDrag = false; // no real pointer to move headless
        auto slider = std::make_unique<PlainSlider>("fader", a, &generator, ids);
        slider->setBounds(0, 0, 20, 110);
        MidiAssignable::Init(*slider, nullptr, slider.get());
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    // Sends the press and one drag event but no release, so the gesture stays open until the test
    // calls mouseUp. A second call presses again and so starts from the value reached by then.
    void Drag(ISlider& s, float fromY, float toY, juce::ModifierKeys mods = {})
    {
        s.mouseDown(Event(s, {10.f, fromY}, {10.f, fromY}, mods));
        s.mouseDrag(Event(s, {10.f, toY}, {10.f, fromY}, mods));
    }

    // Declared before the generator, which keeps a reference to it, and so destroyed after it. The
    // sliders are locals of the tests and are gone before both.
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(SliderBase, VerticalDragWritesExactValuesInsideOneGesture)
{
    registry.At(1).value = 0.5f;
    auto slider = Make();
    Drag(*slider, 60.f, 50.f);
    // Ten pixels up at 0.004 each add 0.04 to 0.5.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.54f);
    slider->mouseDrag(Event(*slider, {10.f, 260.f}, {10.f, 60.f}));
    // The pointer is now 200 pixels below the press: 0.5 - 0.8 gives -0.3, which must be clamped
    // to exactly 0.
    EXPECT_EQ(registry.At(1).value, 0.f);
    slider->mouseUp(Event(*slider, {10.f, 260.f}, {10.f, 60.f}));
    // Two drag events wrote values, yet one begin and one end are expected: the gesture spans
    // press to release, not one write.
    EXPECT_EQ(registry.gestures, (std::vector<std::string>{"begin 1", "end 1"}));

    ISliderAttribute reversed;
    reversed.mReverse = true;
    registry.At(1).value = 0.5f;
    auto mirror = Make(reversed);
    Drag(*mirror, 60.f, 50.f);
    // The same ten pixels up now subtract 0.04.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.46f);
}

// The controller found when the drag began serves the drag only while the binding stays: a
// drag that goes on after the slider was bound elsewhere moves the new parameter.
TEST_F(SliderBase, ADragGoesOnWithTheParameterBoundMidDrag)
{
    registry.At(1).value = 0.5f;
    registry.At(2).value = 0.5f;
    auto slider = Make();
    Drag(*slider, 60.f, 50.f);
    const float first = registry.At(1).value;
    EXPECT_FLOAT_EQ(first, 0.54f);

    // Rebinding happens with the button still down, so no new press comes to anchor the drag on
    // parameter 2.
    slider->SetParamIds({2});
    // The first event on the new parameter anchors the drag there; the next one moves it.
    slider->mouseDrag(Event(*slider, {10.f, 40.f}, {10.f, 60.f}));
    slider->mouseDrag(Event(*slider, {10.f, 30.f}, {10.f, 60.f}));
    // Compared exactly with the value before the rebinding: a single late write through the old
    // controller would show here.
    EXPECT_EQ(registry.At(1).value, first);
    EXPECT_GT(registry.At(2).value, 0.5f);
    EXPECT_EQ(slider->GetActiveParamId(), 2);
    slider->mouseUp(Event(*slider, {10.f, 40.f}, {10.f, 60.f}));
}

TEST_F(SliderBase, DiscreteParametersStepAndSignalTheirIndex)
{
    // Five items leave four intervals, so the normalised steps are 0, 0.25, 0.5, 0.75 and 1.
    registry.At(1).items = {"a", "b", "c", "d", "e"};
    registry.At(1).value = 0.5f;
    auto slider = Make();
    // Five values: 0.02 / 4 per pixel, so 62 pixels up reach 0.81 and land on the last step.
    Drag(*slider, 60.f, -2.f);
    // 0.81 is nearer to 0.75 than to 1, but 0.81 * 5 = 4.05 falls in the fifth of five equal
    // bands, index 4, hence 1.
    EXPECT_EQ(registry.At(1).value, 1.f);
    Drag(*slider, 60.f, 110.f);
    // The new press anchors at the stepped value 1, not at the raw 0.81. Fifty pixels down at
    // 0.005 give 0.75, index 3, whose value is 0.75 again.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.75f);

    ISliderAttribute offset;
    offset.mDiscreteValueOffset = 1;
    registry.At(1).value = 0.5f;
    auto shown = Make(offset);
    // 0.5 is index 2 of the five items, and the offset of 1 is added to the shown number.
    EXPECT_EQ(shown->GetParamValueString(1), "3");
}

TEST_F(SliderBase, DoubleClickResets)
{
    registry.At(1).value = 0.9f;
    registry.At(1).defaultValue = 0.25f;
    auto slider = Make();
    slider->mouseDoubleClick(Event(*slider, {10.f, 10.f}));
    EXPECT_EQ(registry.At(1).value, 0.25f);

    ISliderAttribute custom;
    custom.mCustomResetValue = 0.75f;
    auto customised = Make(custom);
    customised->mouseDoubleClick(Event(*customised, {10.f, 10.f}));
    // The parameter's own default is still 0.25, so the custom value has to take precedence over
    // it.
    EXPECT_EQ(registry.At(1).value, 0.75f);

    // Ctrl re-applies the current value at the display precision: 3.27 becomes 3.3.
    registry.At(2).mapping.max = 10.f;
    registry.At(2).value = 0.327f;
    ISliderAttribute precise;
    precise.mMappingPrecision = 1;
    auto rounded = Make(precise, {2});
    rounded->mouseDoubleClick(Event(*rounded, {10.f, 10.f}, {}, juce::ModifierKeys::ctrlModifier));
    // With a maximum of 10, 0.327 shows as 3.27. One decimal makes it 3.3, which is 0.33 once
    // normalised again.
    EXPECT_NEAR(registry.At(2).value, 0.33f, 1e-6);

    // A parameter marked as not resettable must come through a double click unchanged.
    registry.At(3).resettable = false;
    registry.At(3).value = 0.9f;
    auto fixed = Make({}, {3});
    fixed->mouseDoubleClick(Event(*fixed, {10.f, 10.f}));
    EXPECT_EQ(registry.At(3).value, 0.9f);
}

TEST_F(SliderBase, EveryWheelStepMovesAndDiscreteStepsNeverDivideByZero)
{
    ISliderAttribute wheel;
    wheel.mUseWheel = true;
    registry.At(1).value = 0.5f;
    auto slider = Make(wheel);
    slider->mouseEnter(Event(*slider, {10.f, 10.f}));
    juce::MouseWheelDetails details{0.f, 0.25f, false, false, false};
    // The first step after the pointer came moves the value as the next ones do.
    slider->mouseWheelMove(Event(*slider, {10.f, 10.f}, {}, {}, 1), details);
    // 20 * 0.25 * 0.004 = 0.02, so the value goes to 0.52 and the next step brings it to 0.54.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f + 20.f * 0.25f * 0.004f);
    slider->mouseWheelMove(Event(*slider, {10.f, 10.f}, {}, {}, 2), details);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.54f);
    // The same event again (a child passing it up too): ignored.
    slider->mouseWheelMove(Event(*slider, {10.f, 10.f}, {}, {}, 2), details);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.54f);

    ISliderAttribute steps;
    steps.mUseWheel = true;
    steps.mDiscreteWheel = true;
    // One item means zero intervals between steps, the case where dividing by count - 1 would give
    // infinity or NaN.
    registry.At(4).items = {"only"};
    auto single = Make(steps, {4});
    single->mouseWheelMove(Event(*single, {10.f, 10.f}, {}, {}, 3), details);
    EXPECT_EQ(registry.At(4).value, 0.f);
    EXPECT_TRUE(std::isfinite(registry.At(4).value));
}

TEST_F(SliderBase, TooltipTemplateAndSwitch)
{
    ISliderAttribute a;
    a.mStandardTooltip = "Gain @";
    auto slider = Make(a);
    std::vector<ParamTooltipInfo> lines;
    slider->FillTooltip(lines);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 is a prefix test: the text before the placeholder must survive, while
    // the value put after it is left open.
    EXPECT_EQ(lines[0].valueText.rfind("Gain ", 0), 0u);
    a.mSliderTooltip = false;
    auto silent = Make(a);
    silent->FillTooltip(lines);
    // The vector still holds the line from the first slider, so FillTooltip has to clear it even
    // when the tooltip is switched off.
    EXPECT_TRUE(lines.empty());
}

TEST_F(SliderBase, ReleaseArmsTheAnimatedResetToTheDefault)
{
    ISliderAttribute a;
    a.mAutomaticResetMs = 100;
    registry.At(1).value = 0.5f;
    registry.At(1).defaultValue = 0.f;
    auto slider = Make(a);
    // 25 pixels up add 0.1, so the release happens at 0.6.
    Drag(*slider, 60.f, 35.f);
    slider->mouseUp(Event(*slider, {10.f, 35.f}, {10.f, 60.f}));
    ASSERT_TRUE(slider->GetResetTimer().isTimerRunning());
    slider->GetResetTimer().timerCallback();
    // The callback is called directly, without a message loop. The first one covers a tenth of the
    // way from 0.6 to 0: 0.06, leaving 0.54.
    EXPECT_NEAR(registry.At(1).value, 0.54f, 1e-6);
    // Ends only when the callback stops its own timer, which it must do on reaching the default
    // exactly.
    while (slider->GetResetTimer().isTimerRunning())
        slider->GetResetTimer().timerCallback();
    EXPECT_EQ(registry.At(1).value, 0.f);
}

TEST_F(SliderBase, MidiLearnCaptureKeepsTheValue)
{
    registry.At(1).value = 0.5f;
    auto slider = Make();
    slider->GetMidiAssignable(-1).SetDisplayFlag(1, true);
    Drag(*slider, 60.f, 20.f);
    slider->mouseDoubleClick(Event(*slider, {10.f, 10.f}));
    // The drag alone would have added 0.16, and the double click would have reset the value. With
    // the flag set, both must leave the parameter alone.
    EXPECT_EQ(registry.At(1).value, 0.5f);
    EXPECT_EQ(slider->GetMidiLearnOverlay().getAlpha(), 0x80);
}

TEST_F(SliderBase, InspectorSelectionTakesShiftDragsOnly)
{
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    registry.At(1).value = 0.5f;
    auto slider = Make();
    slider->SetInspectorSelected(true);
    Drag(*slider, 60.f, 50.f, shift);
    EXPECT_EQ(registry.At(1).value, 0.5f);
    // Without Shift, or once deselected, the same slider drags as usual.
    Drag(*slider, 60.f, 50.f);
    EXPECT_GT(registry.At(1).value, 0.5f);
    const float before = registry.At(1).value;
    slider->SetInspectorSelected(false);
    Drag(*slider, 60.f, 50.f, shift);
    EXPECT_GT(registry.At(1).value, before);
}

TEST_F(SliderBase, ReleasePositionIsTheClickUnderFourPixelsElseTheThumb)
{
    ISliderAttribute a;
    a.mDragReleasePos = DragReleasePos::Value;
    registry.At(1).value = 0.5f;
    auto slider = Make(a);
    slider->mouseDown(Event(*slider, {10.f, 60.f}, {10.f, 60.f}));
    // Three pixels from the press still count as a click, so the press position comes back; the
    // next check moves four and gets the thumb's centre.
    EXPECT_EQ(slider->GetReleasePointerPosition(Event(*slider, {10.f, 57.f}, {10.f, 60.f})),
              juce::Point<float>(10.f, 60.f));
    // The thumb of size 8 at 0.5 on a 110-pixel slider: centre (10, 55).
    EXPECT_EQ(slider->GetReleasePointerPosition(Event(*slider, {10.f, 56.f}, {10.f, 60.f})),
              juce::Point<float>(10.f, 55.f));
}

TEST_F(SliderBase, ThumbBoundsAndModelRefresh)
{
    ISliderAttribute horizontal;
    horizontal.mOrientation = 1;
    auto slider = Make(horizontal);
    // Make sizes the slider for vertical use, so the horizontal one is resized. The thumb travels
    // 110 - 10 = 100 pixels, and at 0.5 it starts at 50.
    slider->setBounds(0, 0, 110, 20);
    ExpectRect(slider->GetThumbBounds(0.5f, 10.f), {50.f, 0.f, 10.f, 20.f});
    auto vertical = Make();
    ExpectRect(vertical->GetThumbBounds(0.5f, 10.f), {0.f, 50.f, 20.f, 10.f});
    registry.At(1).value = 0.3f;
    // The value is written straight into the fake, so the slider learns of it through this
    // notification.
    registry.Notify(1);
    EXPECT_FLOAT_EQ(vertical->mLastShownValue, 0.3f);
}

} // namespace

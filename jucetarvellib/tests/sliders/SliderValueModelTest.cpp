// The slider's value arithmetic: sensitivities, applied values, drags, the wheel's steps
// and the tooltip template.
#include <gtest/gtest.h>

#include <vector>

#include "core/widgets/sliders/SliderValueModel.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;
using Tarvel::MappingTools::PotardMappingHolder;

// The number of values comes first, then whether the parameter is discrete. A continuous one has a
// count of 0.
const SliderParamFacts Continuous{0, false};
SliderParamFacts Discrete(int n)
{
    return {n, true};
}

TEST(SliderValueModel, DiscreteValuesLandOnTheirSteps)
{
    ISliderAttribute a;
    const PotardMappingHolder linear;
    struct Case
    {
        int n;
        float s;
        int step;
        float p;
    };
    // Five values have four steps between them: 0.99 times 4 is 3.96, which rounds to step 4 and
    // so to 1. With one value there is no distance to divide by, and the result stays step 0 and
    // value 0.
    const Case cases[] = {
        {5, 1.f, 4, 1.f}, {5, 0.5f, 2, 0.5f}, {5, 0.f, 0, 0.f}, {5, 0.99f, 4, 1.f}, {1, 0.7f, 0, 0.f}};
    for (const Case& c : cases)
    {
        const AppliedValue v = SliderMath::ComputeAppliedValue(a, c.s, Discrete(c.n), linear, false, 0.f);
        EXPECT_EQ(v.step, c.step) << c.n << " values at " << c.s;
        EXPECT_FLOAT_EQ(v.parameterValue, c.p) << c.n << " values at " << c.s;
    }
    a.mDiscreteValueOffset = 1;
    // 0.5 is step 2 of 0 to 4, and the offset of 1 makes it show as 3.
    EXPECT_FLOAT_EQ(SliderMath::DisplayValue(a, 0.5f, Discrete(5), linear), 3.f);
    a.mReverse = true;
    const AppliedValue reversed = SliderMath::ComputeAppliedValue(a, 0.25f, Discrete(5), linear, false, 0.f);
    // Reversing turns 0.25 into 0.75 for the parameter, which is step 3. The slider's own value
    // stays at 0.25, as the next check shows.
    EXPECT_EQ(reversed.step, 3);
    EXPECT_FLOAT_EQ(reversed.sliderValue, 0.25f);
}

TEST(SliderValueModel, SensitivityFollowsValueCountsFineModeAndFeatures)
{
    ISliderAttribute a;
    struct Case
    {
        int n;
        bool fine;
        float feature;
        float expected;
    };
    // A feature value of 1000 leaves the default in force, -1000 does the same with the sign
    // turned, and 0.02 is used as it is. Few values give a coarser 0.01, 26 fall back to 0.004,
    // and from 27 on the result shrinks with the number of steps. Fine mode divides by 4 for the
    // discrete case, 0.01 to 0.0025, but by 16 for the continuous one, 0.004 to 0.00025.
    const Case cases[] = {
        {3, false, 1000.f, 0.01f},  {26, false, 1000.f, 0.004f},  {27, false, 1000.f, 0.06666667f / 26.f},
        {3, true, 1000.f, 0.0025f}, {0, false, -1000.f, -0.004f}, {0, true, 1000.f, 0.00025f},
        {0, false, 0.02f, 0.02f},   {1, false, 1000.f, 0.004f},
    };
    // A count of 0 in the table selects the continuous facts.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SliderMath::EffectiveSensitivity(a, c.feature, c.fine, c.n ? Discrete(c.n) : Continuous, 100.f),
                        c.expected)
            << c.n << " values, fine " << c.fine << ", feature " << c.feature;
    a.mFollowMouse = true;
    // When following the mouse, the sensitivity is one over the length: 1 / 200 is 0.005, so a
    // drag along the full length covers the whole range.
    EXPECT_FLOAT_EQ(SliderMath::EffectiveSensitivity(a, 1000.f, false, Continuous, 200.f), 0.005f);
}

TEST(SliderValueModel, PrecisionRoundsThroughTextsAndKeepsTheFinePart)
{
    ISliderAttribute a;
    PotardMappingHolder mapping;
    mapping.min = 0.f;
    mapping.max = 10.f;
    // Digits after the point in mapped units, not in the 0..1 value: one for normal moves and
    // three for fine ones.
    mapping.precision = 1;
    mapping.precisionFinetune = 3;
    // 3.27 at the display precision is 3.3 (the double-click with Ctrl).
    const AppliedValue coarse = SliderMath::ComputeAppliedValue(a, 0.327f, Continuous, mapping, false, 0.f);
    EXPECT_NEAR(mapping.FromNormalized(coarse.parameterValue), 3.3f, 1e-5);
    const AppliedValue fine = SliderMath::ComputeAppliedValue(a, 0.32745f, Continuous, mapping, true, 0.f);
    // The fine flag selects the three-digit precision, so 3.2745 becomes 3.275 and not 3.3.
    EXPECT_NEAR(mapping.FromNormalized(fine.parameterValue), 3.275f, 1e-5);
    // A coarse step keeps the remainder the value had at the drag start.
    const AppliedValue kept = SliderMath::ComputeAppliedValue(a, 0.5f, Continuous, mapping, false, 0.035f);
    // The last argument is in mapped units: 5.0 is rounded first and 0.035 is added afterwards, so
    // the rounding does not swallow it.
    EXPECT_NEAR(mapping.FromNormalized(kept.parameterValue), 5.035f, 1e-5);
    // A negative precision switches rounding off and the value passes through unchanged.
    mapping.precision = -1;
    EXPECT_FLOAT_EQ(SliderMath::ComputeAppliedValue(a, 0.32745f, Continuous, mapping, false, 0.f).parameterValue,
                    0.32745f);
}

TEST(SliderValueModel, DiscreteWheelStepsAndTheOneValueParameter)
{
    ISliderAttribute a;
    const PotardMappingHolder linear;
    // One wheel step is one value: five values lie 0.25 apart.
    EXPECT_FLOAT_EQ(SliderMath::DiscreteWheelValue(a, 0.5f, true, Discrete(5), linear), 0.75f);
    EXPECT_FLOAT_EQ(SliderMath::DiscreteWheelValue(a, 0.5f, false, Discrete(5), linear), 0.25f);
    // One value: no step at all (it used to divide by zero).
    EXPECT_FLOAT_EQ(SliderMath::DiscreteWheelValue(a, 0.f, true, Discrete(1), linear), 0.f);
    PotardMappingHolder range;
    range.min = 0.f;
    range.max = 10.f;
    a.mDiscreteWheelStepMapped = 0.5f;
    // The step is given in mapped units: 0.5 of a range of 10 is 0.05, taken from 0.5.
    EXPECT_FLOAT_EQ(SliderMath::DiscreteWheelValue(a, 0.5f, false, Continuous, range), 0.45f);
}

// The keyboard's steps come from the mapping: a level of -60..6 dB moves by 1 dB and 6 dB, a
// plain 0..1 value by 0.01 and 0.1, a precision by its last digit, a discrete one by a value.
TEST(SliderValueModel, KeyboardStepsFollowTheMapping)
{
    struct Case
    {
        float min, max;
        int32_t precision;
        SliderParamFacts facts;
        float step, page;
    };
    // A set precision decides the small step: one digit gives 0.1 and none gives 1. In the last
    // case that step already spans the range, and the page is equal to it. For a discrete
    // parameter both steps are one value.
    const Case cases[] = {
        {-60.f, 6.f, -1, Continuous, 1.f, 6.f},  {0.f, 1.f, -1, Continuous, 0.01f, 0.1f},
        {-12.f, 12.f, -1, Continuous, 1.f, 2.f}, {0.f, 100.f, 1, Continuous, 0.1f, 10.f},
        {0.f, 4.f, -1, Discrete(5), 1.f, 1.f},   {0.f, 1.f, 0, Continuous, 1.f, 1.f},
    };
    for (const Case& c : cases)
    {
        PotardMappingHolder mapping;
        mapping.min = c.min;
        mapping.max = c.max;
        mapping.precision = c.precision;
        const SliderMath::KeyboardSteps steps = SliderMath::KeyboardStepsOf(mapping, c.facts);
        EXPECT_FLOAT_EQ(steps.step, c.step) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(steps.page, c.page) << c.min << ".." << c.max;
    }
    PotardMappingHolder level;
    level.min = -60.f;
    level.max = 6.f;
    // The position goes in and comes out as 0..1, while the step is in mapped units: 0 dB moved by
    // -6 gives -6 dB.
    EXPECT_NEAR(level.FromNormalized(SliderMath::KeyboardMovedValue(level, level.ToNormalized(0.f), -6.f)), -6.f,
                1e-4f);
    // 3 + 6 would be 9 dB, above the maximum of 6, so the result is held at 1.
    EXPECT_FLOAT_EQ(SliderMath::KeyboardMovedValue(level, level.ToNormalized(3.f), 6.f), 1.f) << "held at the top";
    EXPECT_FLOAT_EQ(SliderMath::KeyboardMovedValue(level, 0.f, -1.f), 0.f);
}

TEST(SliderValueModel, TooltipTemplateReplacesTheFirstAt)
{
    EXPECT_EQ(SliderMath::ApplyTooltipTemplate("Gain @", "3 dB"), "Gain 3 dB");
    EXPECT_EQ(SliderMath::ApplyTooltipTemplate("@ and @", "1"), "1 and @");
    // Without an @ the template is dropped altogether and the value text alone is shown.
    EXPECT_EQ(SliderMath::ApplyTooltipTemplate("Gain", "3 dB"), "3 dB");
}

// A drag through the slider arithmetic with a recording write.
class DragTest : public ::testing::Test
{
protected:
    // Moves the pointer to a local position and feeds the slider's current value back in, as a
    // real drag does. The screen position is 1000 further on, matching the points given to Begin,
    // so both coordinates tell the same story.
    float StepTo(float local, int32_t id = 1, bool wrap = true)
    {
        const float sens = 0.01f;
        s = drag.Step(a, false, id, s, sens, true, false, wrap, {local, local + 1000.f}, hooks);
        return s;
    }

    ISliderAttribute a;
    SliderDrag drag;
    float s = 0.5f;
    std::vector<float> applied;
    // The first hook, the feature's own drag arithmetic, is left empty. The second stands for the
    // write: it records the value and returns it unchanged.
    SliderDrag::Hooks hooks{nullptr, [this](float v, int32_t, bool) {
                                applied.push_back(v);
                                return v;
                            }};
};

TEST_F(DragTest, VerticalDragIsExactAndUpIsPositive)
{
    drag.Begin(1, s, 0.01f, {100.f, 1100.f});
    EXPECT_FLOAT_EQ(StepTo(90.f), 0.6f);
    EXPECT_FLOAT_EQ(StepTo(80.f), 0.7f);
    // The value is worked out from the drag's start and not by adding up steps, so no rounding
    // error builds up.
    EXPECT_FLOAT_EQ(StepTo(100.f), 0.5f); // back where it started: exactly the anchor
    EXPECT_EQ(applied.size(), 3u);
}

TEST_F(DragTest, PinnedAtTheTopReanchorsSoTheFirstPixelDownLowers)
{
    s = 0.95f;
    drag.Begin(1, s, 0.01f, {100.f, 1100.f});
    EXPECT_FLOAT_EQ(StepTo(90.f), 1.f);
    EXPECT_FLOAT_EQ(StepTo(50.f), 1.f);
    // At 90 the value would be 1.05 and is held at 1. While it is pinned the anchor follows the
    // pointer to 50, so one pixel down gives 0.99. Measured from the start at 100, it would still
    // be stuck at 1.
    EXPECT_FLOAT_EQ(StepTo(51.f), 0.99f);
}

TEST_F(DragTest, WrapOnlyForTheDisplayedParameter)
{
    a.mValueWrap = true;
    s = 0.9f;
    drag.Begin(1, s, 0.01f, {100.f, 1100.f});
    EXPECT_NEAR(StepTo(70.f), 0.2f, 1e-5); // 0.9 + 0.3 wraps
    s = 0.9f;
    drag.Begin(2, s, 0.01f, {100.f, 1100.f});
    // The same 30 pixels would lead to 1.2, but with wrap false the value stops at 1 even though
    // mValueWrap is set.
    EXPECT_FLOAT_EQ(StepTo(70.f, 2, false), 1.f);
}

TEST_F(DragTest, SensitivityChangeMidDragContinuesFromTheCurrentValue)
{
    drag.Begin(1, s, 0.01f, {100.f, 1100.f});
    EXPECT_FLOAT_EQ(StepTo(90.f), 0.6f);
    // Fine mode from here: measured on the screen from the last change, no jump.
    s = drag.Step(a, false, 1, s, 0.001f, true, false, true, {80.f, 1080.f}, hooks);
    // Ten pixels at 0.001 add 0.01 to the current 0.6. Measured from the drag's start, the new
    // sensitivity would give 0.52 and the value would jump back.
    EXPECT_NEAR(s, 0.61f, 1e-6);
    s = drag.Step(a, false, 1, s, 0.001f, true, false, true, {70.f, 1070.f}, hooks);
    EXPECT_NEAR(s, 0.62f, 1e-6);
}

TEST_F(DragTest, FeatureDragValueAndHorizontalSign)
{
    // Replaces the default base plus delta, to show that the hook's result is what gets applied.
    hooks.computeDragValue = [](float base, float delta, int32_t) { return DragValue{base + 2.f * delta, false}; };
    drag.Begin(1, s, 0.01f, {10.f, 10.f});
    s = drag.Step(a, true, 1, s, 0.01f, true, false, true, {15.f, 15.f}, hooks);
    // On the horizontal axis moving right is positive: 5 pixels at 0.01 make 0.05, which the hook
    // doubles to add 0.1.
    EXPECT_FLOAT_EQ(s, 0.6f);
    // Returns a value beyond the range whatever the motion. Step must hold it at 1 and report the
    // overshoot in mOutOfRange.
    hooks.computeDragValue = [](float, float, int32_t) { return DragValue{1.5f, false}; };
    s = drag.Step(a, true, 1, s, 0.01f, true, false, true, {16.f, 16.f}, hooks);
    EXPECT_FLOAT_EQ(s, 1.f);
    EXPECT_TRUE(drag.mOutOfRange);
}

} // namespace

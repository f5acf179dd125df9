// Features that follow or shape the value: hiding at the default, varying colours, mapped
// sensitivity, constraints, custom resets, steps, parameter sums and the mouse notifiers.
#include <gtest/gtest.h>

#include "FeatureTestSupport.h"
#include "core/widgets/sliders/features/ParamLinkFeatures.h"
#include "core/widgets/sliders/features/ValueShapingFeatures.h"
#include "core/widgets/sliders/features/WithHideOnDefaultValue.h"

namespace
{
using namespace SliderTest;

using ValueFeatures = FeatureFixture;

// Hiding is tested at 0.5, the parameter's default. Covering paints the given colour over the
// slider, while the component mode sets the component's own alpha to 0. Both must already hold
// right after creation, before any change of the value arrives.
TEST_F(ValueFeatures, HideOnDefaultCoversOrMakesTransparent)
{
    registry.At(1).value = 0.5f;
    auto covered = Make<ISlider, WithHideOnDefaultValue>(R"(<slider param="1" hidding-color="0xFF102030"/>)");
    EXPECT_EQ(PixelAt(*covered, 10, 50), juce::Colour(0xFF102030u));
    Set(1, 0.6f);
    EXPECT_EQ(PixelAt(*covered, 10, 50).getAlpha(), 0);

    registry.At(1).value = 0.5f;
    auto hidden = Make<ISlider, WithHideOnDefaultValue>(R"(<slider param="1" hide-component-mode="true"/>)");
    EXPECT_EQ(hidden->getAlpha(), 0.f);
    EXPECT_EQ(PixelAt(*hidden, 10, 50).getAlpha(), 0);
    Set(1, 0.7f);
    EXPECT_EQ(hidden->getAlpha(), 1.f);
}

TEST_F(ValueFeatures, VaryingColourAlphaAndBlend)
{
    // Alpha is lowest at the origin in the middle and grows with the distance to it, on both sides
    // alike. It runs from 0.5 to 1 here: at 0.75, half way to the end, it is 0.75, and 0.75 * 255
    // = 191.25 gives 191. The colour's other channels stay as they were set.
    registry.At(1).value = 0.5f;
    auto alpha = Make<ISlider, WithVaryingColor>(R"(<slider param="1"/>)");
    alpha->SetBackgroundColour(juce::Colour(0xFF336699u));
    const std::pair<float, int> alphas[] = {{0.5f, 128}, {0.f, 255}, {1.f, 255}, {0.75f, 191}};
    for (const auto& [v, byte] : alphas)
    {
        Set(1, v);
        EXPECT_EQ(alpha->GetBackground().GetColour().getAlpha(), byte) << v;
        EXPECT_EQ(alpha->GetBackground().GetColour().getRed(), 0x33) << v;
    }

    auto blend = Make<ISlider, WithVaryingColor>(
        R"(<slider param="1" negative-color="0xFFFF0000" neutral-color="0xFF808080" positive-color="0xFF00FF00"/>)");
    EXPECT_EQ(blend->ComputeColour(0.5f, {}), juce::Colour(0xFF808080u));
    EXPECT_EQ(blend->ComputeColour(1.f, {}), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(blend->ComputeColour(0.f, {}), juce::Colour(0xFFFF0000u));
    // Half way between neutral and positive: red goes from 0x80 to 0x40, and green from 0x80
    // towards 0xFF gives 191.5, kept as 0xBF.
    EXPECT_EQ(blend->ComputeColour(0.75f, {}), juce::Colour(0xFF40BF40u));

    // An origin at the end leaves no width above it; the span must still come out finite.
    auto span = Make<ISlider, WithVaryingColor>(R"(<slider param="1" alpha-origin="1"/>)");
    EXPECT_FLOAT_EQ(span->mAlphaSpan, 0.5f);

    // The limits are checked against each other as well as against their range: 0.4 is a valid
    // alpha, but not as a maximum below a minimum of 0.5.
    const std::pair<const char*, const char*> errors[] = {
        {R"(min-alpha="1.5")", "(comp) WithVaryingColor: Invalid min alpha"},
        {R"(min-alpha="0.5" max-alpha="0.4")", "(comp) WithVaryingColor: Invalid max alpha"},
        {R"(alpha-origin="-0.1")", "(comp) WithVaryingColor: Invalid alpha origin"},
    };
    for (const auto& [attributes, message] : errors)
        EXPECT_EQ((ErrorMaking<ISlider, WithVaryingColor>(std::string("<slider param=\"1\" ") + attributes + "/>")),
                  message);
}

TEST_F(ValueFeatures, MappedSensitivity)
{
    auto slider =
        Make<ISlider, WithMappedSensitivity>(R"(<slider param="1" min-sensitivity="0.001" max-sensitivity="0.01"/>)");
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    // The sensitivity is interpolated by the value: 0.001 + 0.5 * (0.01 - 0.001) = 0.0055 at the
    // middle. Ctrl then divides the result by 16.
    const std::tuple<float, juce::ModifierKeys, float> cases[] = {
        {0.f, {}, 0.001f}, {1.f, {}, 0.01f}, {0.5f, {}, 0.0055f}, {0.5f, ctrl, 0.0055f / 16.f}};
    for (const auto& [v, mods, expected] : cases)
    {
        registry.At(1).value = v;
        // The qualified call picks the feature's own version and bypasses virtual dispatch, so no
        // override further down the composed class takes part.
        EXPECT_FLOAT_EQ(slider->WithMappedSensitivity::GetSensitivity(Event(*slider, mods), 1), expected) << v;
    }

    auto bipolar = Make<ISlider, WithMappedSensitivity>(
        R"(<slider param="1" min-sensitivity="0.001" max-sensitivity="0.01" bipolar-sensitivity="true"/>)");
    // Bipolar sensitivity depends on the distance to the default: 0.25 and 0.75 are equally far
    // from 0.5 and must agree.
    registry.At(1).value = 0.25f;
    const float low = bipolar->WithMappedSensitivity::GetSensitivity(Event(*bipolar), 1);
    registry.At(1).value = 0.75f;
    EXPECT_FLOAT_EQ(bipolar->WithMappedSensitivity::GetSensitivity(Event(*bipolar), 1), low);
    // A default at an end: the side with width is used, never 0/0.
    for (const float d : {0.f, 1.f})
    {
        registry.At(1).defaultValue = d;
        for (const float v : {0.f, 0.5f, 1.f})
        {
            registry.At(1).value = v;
            const float s = bipolar->WithMappedSensitivity::GetSensitivity(Event(*bipolar), 1);
            // A NaN would fail here too, since both comparisons are false for it.
            EXPECT_TRUE(s >= 0.001f && s <= 0.01f) << d << " " << v;
        }
    }
    // Zero is refused like a negative number.
    EXPECT_EQ((ErrorMaking<ISlider, WithMappedSensitivity>(R"(<slider param="1" min-sensitivity="0"/>)")),
              "(comp) WithMappedSensitivity: Invalid min sensitivity");
    EXPECT_EQ((ErrorMaking<ISlider, WithMappedSensitivity>(R"(<slider param="1" max-sensitivity="-1"/>)")),
              "(comp) WithMappedSensitivity: Invalid max sensitivity");
}

TEST_F(ValueFeatures, ConstrainerKeepsTheValueBelowTheUpperParameter)
{
    auto slider = Make<ISlider, WithParamConstrainer>(
        R"(<slider param="1" constrain-upper-margin="0.1"><multiple_params param="2" title="constrain-upper"/></slider>)");
    // The second argument of ComputeDragValue is a change, not a target: 0.6 + 0.3 = 0.9 is cut to
    // the upper parameter less its margin, 0.8 - 0.1 = 0.7. The result is not marked as handled
    // even when it was cut.
    Set(2, 0.8f);
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.6f, 0.3f, 1).value, 0.7f);
    EXPECT_FALSE(slider->ComputeDragValue(0.6f, 0.3f, 1).handled);
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.6f, 0.3f, 2).value, 0.9f); // the bound itself is free
    EXPECT_EQ((ErrorMaking<ISlider, WithParamConstrainer>(R"(<slider param="1"/>)")),
              "(comp) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
              "\"constrain-lower\"");
}

TEST_F(ValueFeatures, CustomResetOnDoubleClick)
{
    registry.At(1).value = 0.9f;
    auto slider = Make<ISlider, WithCustomResetValue>(R"(<slider param="1" custom-reset-value="0.25"/>)");
    slider->mouseDoubleClick(Event(*slider));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.25f);
    // Moved away from the reset value again, so that a reset by the second double click would
    // show.
    registry.At(1).value = 0.9f;
    slider->mouseDoubleClick(Event(*slider, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.9f); // the slider's own Ctrl-double-click keeps the value
}

// Five steps are the values 0, 0.25, 0.5, 0.75 and 1, and the nearest one wins: 0.9 is 0.1 away
// from 1 but 0.15 from 0.75. Every drag starts at 0, so the change equals the target.
TEST_F(ValueFeatures, DiscretizationSnapsToStepsFromMappedZero)
{
    auto slider = Make<ISlider, WithDiscretization>(R"(<slider param="1" steps="5"/>)");
    const std::pair<float, float> snaps[] = {{0.1f, 0.f}, {0.2f, 0.25f}, {0.49f, 0.5f}, {0.9f, 1.f}};
    for (const auto& [to, expected] : snaps)
        EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.f, to, 1).value, expected) << to;
    EXPECT_TRUE(slider->ComputeDragValue(0.f, 0.2f, 1).handled);
    // Without any movement nothing is handled, even though 0.3 lies between two steps.
    EXPECT_FALSE(slider->ComputeDragValue(0.3f, 0.f, 1).handled);

    auto shiftOnly =
        Make<ISlider, WithDiscretization>(R"(<slider param="1" steps="5" apply-discretization-only-on="shift"/>)");
    // The current modifiers are global to JUCE. They are set before each drag and cleared at the
    // end, or Shift would stay pressed for the tests that follow.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_FLOAT_EQ(shiftOnly->ComputeDragValue(0.f, 0.2f, 1).value, 0.2f);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(shiftOnly->ComputeDragValue(0.f, 0.2f, 1).value, 0.25f);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

// By default the offset is bipolar, with 0.5 as zero: 0.75 stands for 2 * 0.75 - 1 = 0.5, so the
// result is 0.3 + 0.5 = 0.8. Setting the result to 0.6 writes back (0.6 - 0.3 + 1) / 2 = 0.65.
// When the base moves to 0.4, the result is held at 0.6 and the offset becomes (0.2 + 1) / 2 =
// 0.6.
TEST_F(ValueFeatures, ParameterSumHoldsInBothDirections)
{
    registry.At(2).value = 0.3f;
    auto slider = Make<ISlider, WithParamSum>(
        R"(<slider param="1"><multiple_params param="2" title="sum-base"/><multiple_params param="3" title="sum-offset"/></slider>)");
    Set(3, 0.75f);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.8f);
    Set(1, 0.6f);
    EXPECT_FLOAT_EQ(registry.At(3).value, 0.65f);
    Set(2, 0.4f);
    EXPECT_FLOAT_EQ(registry.At(3).value, 0.6f);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.6f);

    // "negative": result = base - offset, and the offset written back agrees with it.
    registry.At(2).value = 0.5f;
    // The first slider is still alive and linked to parameters 1 to 3, so this one gets its own
    // result and offset. Its offset is used as it is: 0.5 - 0.2 = 0.3, and a result of 0.1 gives
    // back 0.5 - 0.1 = 0.4.
    auto negative = Make<ISlider, WithParamSum>(
        R"(<slider param="4" sum-offset-type="negative"><multiple_params param="2" title="sum-base"/><multiple_params param="5" title="sum-offset"/></slider>)");
    Set(5, 0.2f);
    EXPECT_FLOAT_EQ(registry.At(4).value, 0.3f);
    Set(4, 0.1f);
    EXPECT_FLOAT_EQ(registry.At(5).value, 0.4f);

    EXPECT_EQ((ErrorMaking<ISlider, WithParamSum>(
                  R"(<slider param="1"><multiple_params param="2" title="sum-base"/></slider>)")),
              "(comp) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\"");
    // Both titles are present here, so the unknown type is the only thing left to refuse.
    EXPECT_EQ(
        (ErrorMaking<ISlider, WithParamSum>(
            R"(<slider param="1" sum-offset-type="up"><multiple_params param="2" title="sum-base"/><multiple_params param="3" title="sum-offset"/></slider>)")),
        "(comp) WithParamSum invalid offset type up");
}

TEST_F(ValueFeatures, MouseNotifiers)
{
    registry.At(1).value = 0.4f;
    auto notifier = Make<ISlider, WithNotifyOnMouseUp>(
        R"(<slider param="1"><multiple_params param="2" title="secondary"/></slider>)");
    // The secondary parameter starts at 0 and must stay there through press and drag; the release
    // hands it the value that the drag left in parameter 1. Comparing the two parameters keeps the
    // test independent of the drag's speed.
    notifier->mouseDown(Event(*notifier));
    notifier->mouseDrag(Event(*notifier, {}, {10.f, 40.f}));
    EXPECT_EQ(registry.At(2).value, 0.f); // not during the drag
    notifier->mouseUp(Event(*notifier, {}, {10.f, 40.f}));
    EXPECT_FLOAT_EQ(registry.At(2).value, registry.At(1).value);

    ISliderAttribute reversed;
    registry.At(1).value = 0.5f;
    auto held = Make<ISlider, WithMouseDownParam>(
        R"(<slider param="1" reverse="true"><multiple_params param="3" title="mouse-down-param"/></slider>)");
    // Without the reversal the checks below would prove nothing, so the test stops here if it was
    // not read. The held parameter is 1 while pressed and 0 after, and the reversal must not swap
    // them.
    ASSERT_TRUE(held->mReverse);
    held->mouseDown(Event(*held));
    EXPECT_EQ(registry.At(3).value, 1.f);
    held->mouseUp(Event(*held));
    EXPECT_EQ(registry.At(3).value, 0.f);
    EXPECT_EQ((ErrorMaking<ISlider, WithNotifyOnMouseUp>(R"(<slider param="1"/>)")),
              "(comp) WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ");
}

} // namespace

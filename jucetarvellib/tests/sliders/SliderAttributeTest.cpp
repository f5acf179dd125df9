// Reading the slider settings of a description, and the texts several sliders parse.
#include <gtest/gtest.h>

#include "SliderTestSupport.h"
#include "core/widgets/sliders/ISliderAttribute.h"

namespace
{
using namespace SliderTest;

// Returns the settings after the XML is gone, so the checks cannot depend on the node. The name
// "fader" is what load errors start with.
ISliderAttribute SliderAttributeRead(const std::string& element)
{
    XmlFixture xml(element);
    ISliderAttribute a;
    ReadSliderAttributes(*xml.node, xml.context, "fader", a);
    return a;
}

TEST(SliderAttributes, DefaultsWhenTheNodeSaysNothing)
{
    const ISliderAttribute a = SliderAttributeRead("<slider/>");
    EXPECT_EQ(a.mOrientation, 0);
    EXPECT_FLOAT_EQ(a.mSensitivity, 0.004f);
    // One sixteenth of the default sensitivity: 0.004 / 16.
    EXPECT_FLOAT_EQ(a.mFineSensitivity, 0.00025f);
    EXPECT_TRUE(a.mUnboundedDrag);
    EXPECT_TRUE(a.mSliderTooltip);
    EXPECT_FALSE(a.mHasOwnMapping);
    EXPECT_FALSE(a.mHasPrecision);
    EXPECT_FALSE(a.mCustomResetValue.has_value());
    EXPECT_EQ(a.mDragReleasePos, DragReleasePos::Click);
    // -1 stands for no automatic reset, since 0 could be a real delay.
    EXPECT_EQ(a.mAutomaticResetMs, -1);
}

TEST(SliderAttributes, ReadsEverySettingWithExpressionsAndConstants)
{
    // HALF and POS are constants supplied by the XML fixture. HALF is 0.5, so HALF*2 gives 1,
    // which reads as true, and POS resolves to the middle position.
    const ISliderAttribute a = SliderAttributeRead(
        R"(<slider horizontal="true" reverse="1" sensitivity="0.008" value-wrap="true" use-wheel="true"
                   wheel-nb-items-offset="2" discrete-wheel="true" show-standard-tooltip="Gain @"
                   drag-release-pos="${POS}" discrete-wheel-step-mapped="0.5" mapping="linear" mapping-min="-10"
                   mapping-max="10" mapping-precision="1" automatic-reset-ms="100" hover-animation="HALF*2"
                   discrete-value-offset="1" slider-tooltip="false" custom-reset-value="HALF"/>)");
    EXPECT_EQ(a.mOrientation, 1);
    EXPECT_TRUE(a.mReverse);
    EXPECT_FLOAT_EQ(a.mSensitivity, 0.008f);
    EXPECT_FLOAT_EQ(a.mFineSensitivity, 0.0005f); // 1/16 of the sensitivity read
    EXPECT_TRUE(a.mValueWrap);
    EXPECT_EQ(a.mWheelNbItemsOffset, 2);
    EXPECT_EQ(a.mStandardTooltip, "Gain @");
    EXPECT_EQ(a.mDragReleasePos, DragReleasePos::Middle);
    EXPECT_FLOAT_EQ(a.mDiscreteWheelStepMapped, 0.5f);
    EXPECT_TRUE(a.mHasOwnMapping);
    // Linear from -10 to 10: -10 + 0.25 x 20 = -5.
    EXPECT_FLOAT_EQ(a.mMapping.FromNormalized(0.25f), -5.f);
    EXPECT_EQ(a.mMappingPrecision, 1);
    // The fine-tune precision does not follow the ordinary one; it stays at -1 until given.
    EXPECT_EQ(a.mMappingPrecisionFinetune, -1);
    EXPECT_TRUE(a.mHasPrecision);
    EXPECT_EQ(a.mAutomaticResetMs, 100);
    EXPECT_TRUE(a.mHoverAnimation);
    EXPECT_EQ(a.mDiscreteValueOffset, 1);
    EXPECT_FALSE(a.mSliderTooltip);
    ASSERT_TRUE(a.mCustomResetValue.has_value());
    EXPECT_FLOAT_EQ(*a.mCustomResetValue, 0.5f);
}

TEST(SliderAttributes, LoadErrorsNameWhatIsWrong)
{
    struct Case
    {
        const char* element;
        const char* error;
    };
    // A mapping name without limits is refused, and so is a lower limit alone: any of these
    // attributes asks for a mapping of its own, which then needs both limits.
    const Case cases[] = {
        {R"(<slider mapping="linear"/>)", "Attribute (mapping-min) required not defined"},
        {R"(<slider mapping-min="0"/>)", "Attribute (mapping-max) required not defined"},
        {R"(<slider drag-release-pos="top"/>)", "fader: unknown drag-release-pos : 'top'"},
        {R"(<slider mapping="nosuch" mapping-min="0" mapping-max="1"/>)", "Potard Mapping not found"},
    };
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and the message may carry further detail after it. The streamed text is evaluated only on
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(SliderErrorOf([&] { SliderAttributeRead(c.element); }).rfind(c.error, 0), 0u)
            << c.element << " gave " << SliderErrorOf([&] { SliderAttributeRead(c.element); });
    // The first factor is about the largest float, so ten times it leaves the float range and must
    // be reported instead of becoming infinity.
    EXPECT_NE(SliderErrorOf([] {
                  SliderAttributeRead(R"(<slider sensitivity="340282350000000000000000000000000000000*10"/>)");
              }).find("too big"),
              std::string::npos);
}

TEST(SliderAttributes, MouseModifiersAndReleasePositions)
{
    // The result is a sum of JUCE modifier flags: ctrl 2 plus left 16 is 18. The word any clears
    // the whole mask, even the shift beside it, and cmd counts as ctrl.
    EXPECT_EQ(ParseMouseModifiers("ctrl+left"), 18);
    EXPECT_EQ(ParseMouseModifiers("shift+any"), 0);
    EXPECT_EQ(ParseMouseModifiers("cmd+alt+right+middle"), 2 | 4 | 32 | 64);
    EXPECT_EQ(SliderErrorOf([] { ParseMouseModifiers("left+meta"); }), "unknown mouse modifier 'meta'");

    XmlFixture xml(R"(<slider mods="shift+right" empty=""/>)");
    EXPECT_EQ(GetMouseModifiersAttribute("mods", xml.node, nullptr, 7, xml.context), 33);
    // An empty attribute is treated like an absent one: both return the default passed in, 7, and
    // not an empty mask.
    EXPECT_EQ(GetMouseModifiersAttribute("empty", xml.node, nullptr, 7, xml.context), 7);
    EXPECT_EQ(GetMouseModifiersAttribute("absent", xml.node, nullptr, 7, xml.context), 7);

    EXPECT_EQ(ParseDragReleasePos("clip-to-bounds", "f"), DragReleasePos::ClipToBounds);
    EXPECT_EQ(ParseDragReleasePos("value", "f"), DragReleasePos::Value);
    EXPECT_TRUE(IsSliderTypeName("curveslopeslider"));
    EXPECT_FALSE(IsSliderTypeName("SoftKnob"));
}

} // namespace

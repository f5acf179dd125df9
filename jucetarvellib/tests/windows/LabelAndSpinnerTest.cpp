// The parameter label's whole numbers and the spinner's turning.
#include <gtest/gtest.h>

#include <cmath>

#include "BuilderTestSupport.h"
#include "core/widgets/status/ParamLabel.h"
#include "core/widgets/status/Spinner.h"

namespace
{

using namespace BuilderTestSupport;

// Builds labels on one fake parameter, number 5, whose normalized value the tests set by hand.
class LabelTest : public BuilderTest
{
protected:
    ParamLabel& BuildLabel(const std::string& title, const std::string& attributes)
    {
        // The parameter has to exist before the build, as the label reads it while being created
        // and shows its text at once.
        builder->parameters[5] = FakeParameter{"p", {}, 0, 0.0f};
        EXPECT_TRUE(
            Build(R"(<ui><components x="0" y="0" w="400" h="300"><param-label x="0" y="0" w="100" h="20" title=")" +
                  title + R"(" param="5" )" + attributes + "/></components></ui>"));
        auto* label = dynamic_cast<ParamLabel*>(builder->FindComponent(title));
        EXPECT_NE(label, nullptr);
        return *label;
    }
};

TEST_F(LabelTest, WholeNumbersTruncated)
{
    // The text is min + v x (max - min) with the fraction cut off, then the unit: 0.99 gives -12 +
    // 23.76 = 11.76, shown as 11. Rounding would show 12 before the parameter reaches its end.
    ParamLabel& label = BuildLabel("l", R"(min-val="-12" max-val="12" unit="st")");
    EXPECT_EQ(label.GetTextDrawable().GetText(), "-12 st") << "shown at once";
    const struct
    {
        float v;
        const char* text;
    } cases[] = {{0.0f, "-12 st"}, {0.5f, "0 st"}, {0.99f, "11 st"}, {1.0f, "12 st"}};
    for (const auto& c : cases)
    {
        builder->parameters[5].normalized = c.v;
        // Changing the fake parameter tells nobody, so the label is asked to read it again.
        label.UpdateViewFromModel(5);
        EXPECT_EQ(label.GetTextDrawable().GetText(), c.text) << c.v;
    }
    // The bounds may run downwards: 0.999 gives 10 - 9.99 = 0.01, cut to 0. TextFor is given the
    // value directly, so the parameter is left alone.
    ParamLabel& down = BuildLabel("down", R"(min-val="10" max-val="0" unit="%")");
    EXPECT_EQ(down.TextFor(0.999f), "0 %");
    EXPECT_EQ(down.TextFor(0.5f), "5 %");
}

TEST_F(LabelTest, LeadingWholeNumberAndRequiredBounds)
{
    const struct
    {
        // Leading blanks and one sign are accepted and reading stops at the first character that
        // is not a digit. Text without a number gives 0, and a number too large for an int stops
        // at the nearest limit.
        const char* text;
        int value;
    } cases[] = {
        {"7.9", 7}, {"abc", 0}, {"  -3x", -3}, {"+4", 4}, {"", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(ParamLabel::LeadingInt(c.text), c.value) << c.text;
    // Both bounds are required and min-val is asked for first, so a label with neither names only
    // that one.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><param-label x="0" y="0" w="100" h="20" title="l" param="5"/></components></ui>)"),
        "Attribute (min-val) required not defined");
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><param-label x="0" y="0" w="100" h="20" title="l" param="5" min-val="0"/></components></ui>)"),
        "Attribute (max-val) required not defined");
}

TEST_F(LabelTest, SpinnerCreationErrors)
{
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><spinner x="0" y="0" w="100" h="20" title="s"/></components></ui>)"),
        "Attribute (period) required not defined");
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><spinner x="0" y="0" w="100" h="20" title="s" period="1" spinning="yes"/></components></ui>)"),
        "Invalid argument for attribute spinning in node s: required one of 0, false, 1, true instead of : yes");
    // The period may be an expression: 2*0.5 is one second. The step of 0.1257 is a full turn
    // divided by 50, so 50 ticks make up one period.
    ASSERT_TRUE(Build(
        R"(<ui><components x="0" y="0" w="400" h="300"><spinner x="0" y="0" w="100" h="20" title="s" period="2*0.5" spinning="0"/></components></ui>)"));
    auto* spinner = dynamic_cast<Spinner*>(builder->FindComponent("s"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->IsSpinning());
    EXPECT_NEAR(spinner->GetAngleStep(), 0.1257, 1e-4);
}

TEST(SpinnerTest, TurnsWhileSpinningAndShown)
{
    // A bare parent is enough for the spinner to count as shown; no window is opened.
    juce::Component parent;
    parent.setSize(100, 100);
    Spinner spinner("s", 1.0);
    spinner.setBounds(0, 0, 20, 20);
    spinner.SetSpinning(false);
    parent.addAndMakeVisible(spinner);
    EXPECT_FALSE(spinner.IsTurning());

    spinner.SetSpinning(true);
    EXPECT_TRUE(spinner.IsTurning());
    // Ticks are given by hand, so the angle depends on the number of calls and not on time
    // passing.
    spinner.timerCallback();
    spinner.timerCallback();
    EXPECT_NEAR(spinner.GetAngle(), 2 * 0.12566, 1e-4);
    for (int i = 0; i < 50; ++i)
        spinner.timerCallback();
    // Two ticks and then 50 more make 52, one full turn and two steps over. The angle wraps at a
    // full turn, which brings it back to about 0.2513.
    EXPECT_NEAR(spinner.GetAngle(), std::fmod(52 * 0.12566370614359172, 2 * M_PI), 1e-3) << "one turn per second";

    // Hiding and stopping differ: a hidden spinner keeps its angle and goes on from there, while
    // SetSpinning(false) puts it back to 0.
    const float kept = spinner.GetAngle();
    spinner.setVisible(false);
    EXPECT_FALSE(spinner.IsTurning());
    EXPECT_EQ(spinner.GetAngle(), kept);
    spinner.setVisible(true);
    spinner.SetSpinning(true);
    EXPECT_TRUE(spinner.IsTurning());
    spinner.timerCallback();
    EXPECT_GT(spinner.GetAngle(), kept) << "continues from where it stopped";

    spinner.SetSpinning(false);
    EXPECT_FALSE(spinner.IsTurning());
    EXPECT_EQ(spinner.GetAngle(), 0.0f) << "back upright";
}

TEST(SpinnerTest, ZeroPeriodDoesNotTurnNegativeTurnsBackwards)
{
    Spinner still("s", 0.0);
    // A step worked out by dividing by zero would be infinite and the angle would soon be no
    // number, so a zero period gives a step of 0 and the timer is not started even when spinning
    // and visible.
    EXPECT_EQ(still.GetAngleStep(), 0.0f);
    still.setVisible(true);
    still.SetSpinning(true);
    EXPECT_FALSE(still.IsTurning());
    still.timerCallback();
    EXPECT_FALSE(std::isnan(still.GetAngle()));

    Spinner back("b", -1.0);
    // One tick takes the angle from 0 to about -0.1257. A negative angle is left negative and not
    // brought into the range from 0 to a full turn.
    back.timerCallback();
    EXPECT_LT(back.GetAngle(), 0.0f);
}

} // namespace

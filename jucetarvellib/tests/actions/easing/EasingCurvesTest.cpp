// The easing curves by name and their values at fixed points, in single precision.
#include <gtest/gtest.h>

#include <cmath>

#include "core/widgets/Easing.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;

TEST(EasingCurvesTest, NamesAreExact)
{
    EXPECT_EQ(ParseEasingType("Linear"), 0);
    EXPECT_EQ(ParseEasingType("linear"), 0);
    EXPECT_EQ(ParseEasingType(""), 0);
    EXPECT_EQ(ParseEasingType("SineEaseIn"), 13);
    EXPECT_EQ(ParseEasingType("BackEaseIn"), 25);
    EXPECT_EQ(ParseEasingType("BounceEaseInOut"), 30);
}

TEST(EasingCurvesTest, ValuesAtFixedPoints)
{
    struct Case
    {
        float p;
        EasingType type;
        float expected;
    };
    const std::vector<Case> cases{
        {0.5f, 3, 0.5f},
        {0.25f, 3, 0.125f},
        {0.0f, 19, 0.0f},
        {1.0f, 20, 1.0f},
        {0.5f, 21, 0.5f},
        {0.2f, 29, 7.5625f * 0.04f},
        {1.0f, 29, 1.0f},
        // The Back curves: the angle divided by 6, the sine term divided by 6, no division.
        {0.5f, 25, 0.125f - 0.5f * std::sin(3.1415927f / 12.0f)},
        {0.7f, 26, 1.0f - (0.027f - 0.3f * std::sin(0.3f * 3.1415927f) / 6.0f)},
        {0.25f, 27, 0.5f * (0.125f - 0.5f * std::sin(0.5f * 3.1415927f))},
        // The sine curves.
        {0.5f, 13, 1.0f - std::sin(3.1415927f / 4.0f)},
        {0.5f, 14, std::sin(3.1415927f / 4.0f)},
        {0.7f, 31, 0.7f},
        {0.7f, -1, 0.7f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEasing(c.p, c.type), c.expected, 2e-6f) << c.type << " at " << c.p;
    // Exact where the curves special-case their ends.
    EXPECT_EQ(EvaluateEasing(0.0f, 19), 0.0f);
    EXPECT_EQ(EvaluateEasing(1.0f, 20), 1.0f);
    for (EasingType type : {3, 6, 9, 12, 15, 18, 21, 24, 27, 30})
        EXPECT_NEAR(EvaluateEasing(1.0f, type), 1.0f, 1e-5f) << type;
}

} // namespace

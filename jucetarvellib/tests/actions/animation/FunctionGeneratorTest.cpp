// The function generator: one period of its shapes, the narrowed range and the declarations it
// refuses.
#include "AnimationFixture.h"

#include "core/actions/animation/FunctionGenerator.h"

namespace
{

using namespace AnimationTest;

// Period builds a generator, ticks it by hand and returns what it wrote, so a test compares plain
// lists of values without waiting for a real timer.
class FunctionGeneratorTest : public AnimationFixture
{
protected:
    // The values written into parameter 1 by the first ticks (four steps of 10 ms a period).
    std::vector<float> Period(const std::string& attributes, int ticks = 6)
    {
        // Dropping the earlier build lets one test call Period for several shapes in turn, and
        // zeroing the parameter keeps the previous shape's last value out of the new list.
        Reset();
        registry.At(1).value = 0.0f;
        EXPECT_TRUE(Build("", R"(<function-generator title="FG" param="1" increment-time="10" function-time="40" )" +
                                  attributes + "/>"));
        auto* generator = Action<FunctionGenerator>("FG");
        std::vector<float> values;
        // If the generator is not found the list stays empty and no null pointer is used.
        for (int i = 0; generator != nullptr && i < ticks; ++i)
        {
            generator->timerCallback();
            values.push_back(registry.At(1).value);
        }
        return values;
    }
};

TEST_F(FunctionGeneratorTest, OnePeriodOfEachShape)
{
    const std::vector<float> square = Period(R"(function-type="square")");
    EXPECT_EQ(square, (std::vector<float>{1, 0, 1, 0, 1, 0}));

    const std::vector<float> sine = Period(R"(function-type="pure-sine")");
    // The size is checked first because single elements are read below.
    ASSERT_EQ(sine.size(), 6u);
    // Each tick is a quarter of the period: index 1 is the crest, index 3 the trough and index 4
    // the return to zero. The −1 shows that this shape is not shifted into the range from 0 to 1.
    EXPECT_NEAR(sine[1], 1.0f, 1e-5f);
    EXPECT_NEAR(sine[3], -1.0f, 1e-5f);
    EXPECT_NEAR(sine[4], 0.0f, 1e-5f);

    const std::vector<float> exponential = Period(R"(function-type="exponential" min-val="0.2" max-val="0.6")");
    // The bounds and the starting value are checked here, not the exact curve, so a change to its
    // steepness would pass.
    for (const float v : exponential)
        EXPECT_TRUE(v >= 0.2f && v <= 0.6f) << v;
    EXPECT_FLOAT_EQ(exponential[0], 0.2f);

    // A range beyond [0, 1] is narrowed to it; after the period the ramp starts again.
    const std::vector<float> ramp = Period(R"(function-type="linear" min-val="-0.5" max-val="2")");
    // Over the narrowed range each tick adds 1 / 4 = 0.25. Both ends are written, so the ramp
    // takes five ticks from 0 to 1 and the sixth starts again. Without the narrowing the first
    // value would be −0.5.
    EXPECT_EQ(ramp, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1, 0}));
    // Two ticks are enough to show that the reversed ramp starts at the maximum and goes down by
    // the same step.
    const std::vector<float> falling = Period(R"(function-type="linear" reverse="1")", 2);
    EXPECT_EQ(falling, (std::vector<float>{1, 0.75f}));
}

TEST_F(FunctionGeneratorTest, DeclarationErrors)
{
    struct Case
    {
        std::string node;
        const char* message;
    };
    // The shared head leaves the tag open, so each case supplies the remaining attributes and
    // closes the node itself.
    const std::string head = R"(<function-generator title="FG" )";
    // An increment of 20 in a function time of 40 leaves two steps and is refused like zero, while
    // 10, giving four, is accepted by the other cases. The case without a param attribute and the
    // one with three nested params bracket the allowed one or two.
    const std::vector<Case> cases{
        {head + R"(param="1" increment-time="0" function-time="40" function-type="sine"/>)",
         "Invalid increment time for this action"},
        {head + R"(param="1" increment-time="20" function-time="40" function-type="sine"/>)",
         "Invalid increment time for this action"},
        {head + R"(param="1" increment-time="10" function-time="40" function-type="saw"/>)",
         "Invalid function type : saw"},
        {head + R"(param="1" increment-time="10" function-time="40" function-type="sine" min-val="0.1"/>)",
         "Attribute (max-val) required not defined"},
        {head +
             R"(param="1" increment-time="10" function-time="40" function-type="sine" min-val="0.8" max-val="0.2"/>)",
         "Invalid range : min is higher than max"},
        {head + R"(increment-time="10" function-time="40" function-type="sine"/>)",
         "No parameter attached to the function generator FG"},
        {head + R"(increment-time="10" function-time="40" function-type="sine"><multiple_params param="1"/>)"
                R"(<multiple_params param="2"/><multiple_params param="3"/></function-generator>)",
         "Too many parameters attached to this function, only 2 parameters can be used"},
    };
    // The results are dropped, so these calls matter for their effect on the registry. They cover
    // every parameter number the nodes use.
    registry.At(1);
    registry.At(2);
    registry.At(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        const std::string error = BuildError("", c.node);
        // The message is searched for within the error, so text around it does not matter.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace

// The led's lamp over its parameter: lit from its threshold, in its colours, and its errors.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/widgets/status/Led.h"

namespace
{

using namespace BuilderTestSupport;

// Builds a single lamp from a markup string and reads it back in two ways: through IsLit and
// through a pixel of its painted snapshot.
class LedTest : public BuilderTest
{
protected:
    Led* BuildLed(const std::string& attributes)
    {
        // Parameter 3 is stored at normalized 0 before the build, overwriting what a test put
        // there, so a test that wants another starting value builds its own markup.
        builder->parameters[3] = FakeParameter{"On", {"Off", "On"}, 0, 0.0f};
        EXPECT_TRUE(
            Build(R"(<ui><components x="0" y="0" w="400" h="300"><led title="lamp" x="0" y="0" w="20" h="20" )" +
                  attributes + "/></components></ui>"));
        return dynamic_cast<Led*>(builder->FindComponent("lamp"));
    }
    // The colour at the lamp's middle, as it paints.
    juce::Colour Middle(Led& led)
    {
        // The snapshot paints the component into an image of its own 20 x 20 size, so (10, 10) is
        // its centre.
        const juce::Image image = led.createComponentSnapshot(led.getLocalBounds());
        return image.getPixelAt(10, 10);
    }
};

TEST_F(LedTest, FollowsItsParameterFromTheThreshold)
{
    Led* led = BuildLed(R"(param="3" bg-color="#FF202020" on-color="#FFE04040" threshold="0.4")");
    ASSERT_NE(led, nullptr);
    EXPECT_FALSE(led->IsLit());
    EXPECT_EQ(Middle(*led), juce::Colour(0xFF202020u));
    // 0.39 stays dark and exactly 0.4 lights, so the threshold itself counts as lit. The closing
    // 0.0 shows that a lit lamp goes out again.
    const struct
    {
        float value;
        bool lit;
    } cases[] = {{0.39f, false}, {0.4f, true}, {1.0f, true}, {0.0f, false}};
    for (const auto& [value, lit] : cases)
    {
        builder->parameters[3].normalized = value;
        led->UpdateViewFromModel(3);
        EXPECT_EQ(led->IsLit(), lit) << value;
        EXPECT_EQ(Middle(*led), juce::Colour(lit ? 0xFFE04040u : 0xFF202020u)) << value;
    }
}

TEST_F(LedTest, LitAtBuildAndNeedsAParameter)
{
    builder->parameters[3] = FakeParameter{"On", {"Off", "On"}, 1, 1.0f};
    ASSERT_TRUE(Build(
        R"(<ui><components x="0" y="0" w="400" h="300"><led title="lamp" x="0" y="0" w="20" h="20" param="3"/></components></ui>)"));
    auto* led = dynamic_cast<Led*>(builder->FindComponent("lamp"));
    ASSERT_NE(led, nullptr);
    EXPECT_TRUE(led->IsLit()) << "a parameter already on lights it at once";
    EXPECT_EQ(ElementError(R"(<led title="bare" x="0" y="0" w="20" h="20"/>)"), "bare: a led needs a parameter");
}

} // namespace

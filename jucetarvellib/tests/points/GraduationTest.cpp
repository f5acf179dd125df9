// The graduation scale built from its tag: where the labelled and the sub-graduations fall for
// a mapping, the styles, the factor, and the settings it refuses.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "rest/widgets/rulers/GraduationComponent.h"

namespace
{

using namespace BuilderTestSupport;

// Builds graduation scales from XML tags and checks the outcome in three ways: the computed
// position and value pairs, the pixels of a painted scale, and the message of a refused tag.
// BuildScale wraps the tag's attributes in a small UI description, runs the builder and looks the
// component up by its title. Pairs then turns the scale's graduations into rounded numbers that
// can be compared exactly. Vertical scales count positions in pixels from the top, so the first
// value of the mapping sits at the full height and the last at 0.
class GraduationTest : public BuilderTest
{
protected:
    // The attributes go into the tag as written, and an empty string leaves the scale at its
    // defaults. The returned reference points into the component tree under root, so it must not
    // be used after the root's children are deleted.
    GraduationComponent& BuildScale(int w, int h, const std::string& attributes)
    {
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600"><graduation title="G" x="0" y="0" w=")" +
                          std::to_string(w) + R"(" h=")" + std::to_string(h) + "\" " + attributes +
                          "/></components></ui>"));
        auto* scale = dynamic_cast<GraduationComponent*>(builder->FindComponent("G"));
        EXPECT_NE(scale, nullptr);
        return *scale;
    }
    // Positions are rounded to 0.1 px and values to 0.001, which removes the float error of
    // stepping and lets the tests compare with ==. A value of 0.3000001, for instance, becomes 300
    // / 1000 = 0.3f.
    static std::vector<std::pair<float, float>> Pairs(const GraduationComponent& scale)
    {
        std::vector<std::pair<float, float>> pairs;
        for (const auto& g : scale.GetGraduations())
            pairs.emplace_back(std::round(g.position * 10.0f) / 10.0f, std::round(g.value * 1000.0f) / 1000.0f);
        return pairs;
    }
};

TEST_F(GraduationTest, LinearScalesFromTheBottomUp)
{
    struct Case
    {
        int height;
        std::string attributes;
        std::vector<std::pair<float, float>> graduations;
        // Only the number of sub-graduations is compared, not where they fall.
        size_t subGraduations;
    };
    // With the default mapping a value lands at height * (1 - value): at height 215, 0.3 gives 215
    // * 0.7 = 150.5.
    const std::vector<Case> cases{
        {215,
         "",
         {{215, 0},
          {193.5f, 0.1f},
          {172, 0.2f},
          {150.5f, 0.3f},
          {129, 0.4f},
          {107.5f, 0.5f},
          {86, 0.6f},
          {64.5f, 0.7f},
          {43, 0.8f},
          {21.5f, 0.9f},
          {0, 1}},
         0},
        // 10 px apart: every other step is too close to the one before.
        {100, "", {{100, 0}, {80, 0.2f}, {60, 0.4f}, {40, 0.6f}, {20, 0.8f}, {0, 1}}, 0},
        // The skipped steps become sub-graduations, beside the half steps after each label:
        // 95, 90, 75, 70, 55, 50, 35, 30, 15, 10.
        {100, R"(sub-graduation-step="0.05")", {{100, 0}, {80, 0.2f}, {60, 0.4f}, {40, 0.6f}, {20, 0.8f}, {0, 1}}, 10},
        {215,
         R"(factor="100")",
         {{215, 0},
          {193.5f, 10},
          {172, 20},
          {150.5f, 30},
          {129, 40},
          {107.5f, 50},
          {86, 60},
          {64.5f, 70},
          {43, 80},
          {21.5f, 90},
          {0, 100}},
         0},
        // A descending range steps down and still labels both ends.
        {215,
         R"(mapping-min="1" mapping-max="0")",
         {{215, 1},
          {193.5f, 0.9f},
          {172, 0.8f},
          {150.5f, 0.7f},
          {129, 0.6f},
          {107.5f, 0.5f},
          {86, 0.4f},
          {64.5f, 0.3f},
          {43, 0.2f},
          {21.5f, 0.1f},
          {0, 0}},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.height) + " " + c.attributes);
        // The root is shared by all cases and every scale is titled G, so the previous one has to
        // go before the lookup by title can be sure to find the new one.
        root.DeleteAllSmartChildren();
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &root);
        const GraduationComponent& scale = BuildScale(40, c.height, c.attributes);
        EXPECT_EQ(Pairs(scale), c.graduations);
        EXPECT_EQ(scale.GetSubGraduations().size(), c.subGraduations);
    }
}

TEST_F(GraduationTest, HorizontalStylesRunAlongTheWidth)
{
    // Here the width of 200 is the scale's length and the minimum sits at the left end, so 0.25
    // falls at 0.25 * 200 = 50.
    const GraduationComponent& scale = BuildScale(200, 20, R"(style="left-to-right" graduation-step="0.25")");
    EXPECT_EQ(Pairs(scale),
              (std::vector<std::pair<float, float>>{{0, 0}, {50, 0.25f}, {100, 0.5f}, {150, 0.75f}, {200, 1}}));
}

TEST_F(GraduationTest, LeftJustifiedLinesStartAtTheEdge)
{
    GraduationComponent& scale =
        BuildScale(60, 100, R"(text-justify="l" graduation-color="#FF0000" draw-text="false")");
    juce::Image image(juce::Image::ARGB, 60, 100, true);
    juce::Graphics g(image);
    scale.PaintDrawables(g);
    // The top graduation (value 1) at y 0: a line 8 wide from x 0.
    EXPECT_EQ(image.getPixelAt(1, 1).getRed(), 255);
    EXPECT_EQ(image.getPixelAt(7, 1).getRed(), 255);
    EXPECT_EQ(image.getPixelAt(9, 1).getAlpha(), 0);
}

TEST_F(GraduationTest, SettingsThatCannotWorkAreRefused)
{
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    const std::vector<Case> cases{
        {R"(param="1" mapping-type="linear")",
         "Graduation component G: can't define mapping-type, mapping-min or mapping-max if param is defined."},
        {R"(style="sideways")", "Graduation component G: unknown style 'sideways'."},
        {R"(graduation-step="0")", "Graduation component G: graduation-step must be above 0."},
        {R"(graduation-step="-0.1")", "Graduation component G: graduation-step must be above 0."},
        {R"(sub-graduation-step="0")",
         "Graduation component G: sub-graduation-step must be above 0 and at most graduation-step."},
        {R"(sub-graduation-step="0.5")",
         "Graduation component G: sub-graduation-step must be above 0 and at most graduation-step."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const std::string error =
            ElementError(R"(<graduation title="G" x="0" y="0" w="40" h="100" )" + c.attributes + "/>");
        // The expected text is searched for within the error, so whatever the builder puts around
        // the message does not matter.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace

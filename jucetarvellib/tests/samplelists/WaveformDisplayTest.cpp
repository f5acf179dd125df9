// The oscillator shape display, painted headless and probed at the pixels its geometry fixes.
#include <gtest/gtest.h>

#include "SamplesTestSupport.h"
#include "rest/widgets/displays/WaveformDisplay.h"

namespace
{

using namespace SamplesTestSupport;

class WaveformDisplayTest : public SamplesTest
{
protected:
    // Built from its tag: shape parameter 1, phase parameter 2, red curve, blue axes.
    WaveformDisplay& Build(int w = 200, int h = 100, const std::string& extra = {})
    {
        EXPECT_TRUE(BuildWith(R"(<waveformdisplay title="W" x="0" y="0" w=")" + std::to_string(w) + R"(" h=")" +
                              std::to_string(h) + R"(" wave-color="#FF0000" axis-color="#0000FF" )" + extra +
                              R"(><multiple_params param="1" title="WaveForm"/>
                                 <multiple_params param="2" title="Phase"/></waveformdisplay>)"));
        WaveformDisplay* display = Find<WaveformDisplay>("W");
        EXPECT_NE(display, nullptr);
        return *display;
    }
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    // The display painted over black.
    static juce::Image Paint(WaveformDisplay& display, int w, int h)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        display.PaintDrawables(g);
        return image;
    }
    static bool Line(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getRed() > 200; }
};

TEST_F(WaveformDisplayTest, ItShowsTheValuesItsParametersHoldWhenBuilt)
{
    registry.At(1).value = 0.5f; // the rising saw
    registry.At(2).value = 0.25f;
    WaveformDisplay& display = Build();
    EXPECT_EQ(display.shape, WaveformDisplay::RisingSaw);
    EXPECT_FLOAT_EQ(display.phase, 0.25f);
}

TEST_F(WaveformDisplayTest, ShapesAndPhaseFollowTheirParameters)
{
    WaveformDisplay& display = Build();
    ASSERT_EQ(display.referenceHeight, 100);

    Set(2, 0.25f); // a centred sine a quarter on starts at +1, drawn at the bottom
    juce::Image image = Paint(display, 200, 100);
    EXPECT_TRUE(Line(image, 2, 95));
    EXPECT_LT(image.getPixelAt(2, 5).getRed(), 60);

    Set(2, 0.0f);
    image = Paint(display, 200, 100);
    EXPECT_GT(image.getPixelAt(100, 20).getBlue(), 200); // the vertical axis
    EXPECT_GT(image.getPixelAt(20, 50).getBlue(), 100);  // the horizontal one, under the faint fill
    Set(1, 1.0f);                                        // square: the first half at +1
    EXPECT_EQ(display.shape, WaveformDisplay::Square);
    image = Paint(display, 200, 100);
    EXPECT_TRUE(Line(image, 50, 95));
    EXPECT_TRUE(Line(image, 150, 5));

    Set(1, 0.99f); // trunc(3.96): the falling saw, at -0.5 a quarter in
    EXPECT_EQ(display.shape, WaveformDisplay::FallingSaw);
    image = Paint(display, 200, 100);
    EXPECT_TRUE(Line(image, 50, 27));
    EXPECT_FALSE(Line(image, 50, 95));
}

TEST_F(WaveformDisplayTest, NoWidthDrawsNoCurveNorHorizontalAxis)
{
    WaveformDisplay& display = Build();
    display.setSize(0, 100);
    const juce::Image image = Paint(display, 20, 100);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_LT(image.getPixelAt(x, y).getRed(), 10) << x << "," << y;
    EXPECT_EQ(image.getPixelAt(5, 50).getBlue(), 0);
}

TEST_F(WaveformDisplayTest, AZeroReferenceHeightKeepsTheLinesAsDrawn)
{
    WaveformDisplay& display = Build();
    display.setSize(200, 0); // loaded while it had no height
    display.UpdateAfterChildrenLoading();
    ASSERT_EQ(display.referenceHeight, 0);
    display.setSize(200, 100);
    Set(2, 0.25f);
    const juce::Image image = Paint(display, 200, 100);
    EXPECT_TRUE(Line(image, 2, 95));
    EXPECT_FALSE(Line(image, 2, 80)); // a line of 6 px, not of infinite width
}

TEST_F(WaveformDisplayTest, UncenteredDropsTheVerticalAxisAndMirrorsTheSine)
{
    WaveformDisplay& display = Build(200, 100, R"(centered="false")");
    Set(2, 0.25f);
    const juce::Image image = Paint(display, 200, 100);
    EXPECT_TRUE(Line(image, 2, 5));
    EXPECT_EQ(image.getPixelAt(100, 20).getBlue(), 0);
}

TEST(WaveformDisplayListsTest, IdsAndNamesMustPair)
{
    BindingTest::FakeRegistry registry;
    BindingTest::FakeGenerator generator(registry);
    EXPECT_THROW(WaveformDisplay("W", &generator, {1, 2}, {"WaveForm"}), std::runtime_error);
}

} // namespace

// The image slider over generated strips: frames from the name, the breakpoint table, the
// reversed slider, the alpha hit test and the load errors.
#include <gtest/gtest.h>

#include <memory>

#include "ImageFixtures.h"
#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/ImageSlider.h"

namespace
{
using namespace SliderTest;
using namespace GraphicsTest;
using ImageSliderImage = SliderComposer<ImageSlider, NoFeature, WithNoFeature>;

// Runs the image slider over strips of tiny generated pictures in which the red channel holds the
// frame number, so one pixel tells which frame was painted. SetUp writes the strips, Make loads a
// slider from an XML element, and FrameAt moves the parameter and asks for the current frame. Load
// errors come out of Make as well, which is why the error test wraps it.
class ImageSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        // Frame k of "fader_64.png" is "fader_64<k>.png", its red channel k.
        for (int k = 1; k <= 64; ++k)
            WriteFile(resources.Resources() / ("fader_64" + std::to_string(k) + ".png"),
                      Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
        // A second strip of five frames whose name holds no count, so its sliders must give
        // image-nb.
        for (int k = 1; k <= 5; ++k)
            WriteFile(resources.Resources() / ("dial_" + std::to_string(k) + ".png"),
                      Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
        // One pixel on each side of the hit threshold: 0x3f is an alpha of 63 and 0x40 is 64.
        juce::Image alpha(juce::Image::ARGB, 2, 1, true);
        alpha.setPixelAt(0, 0, juce::Colour(0x3fffffffu));
        alpha.setPixelAt(1, 0, juce::Colour(0x40ffffffu));
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(alpha, out);
        const auto* data = static_cast<const uint8_t*>(out.getData());
        // Named as frame 1 of "hit.png", by the same rule as the strips above.
        WriteFile(resources.Resources() / "hit1.png", Bytes(data, data + out.getDataSize()));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    std::unique_ptr<ImageSliderImage> Make(const std::string& element, int w = 20, int h = 20)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "img", a);
        auto slider = std::make_unique<ImageSliderImage>("img", a, &generator, std::vector<int32_t>{1});
        slider->setBounds(0, 0, w, h);
        slider->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*slider, nullptr, slider.get());
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    int FrameAt(ImageSliderImage& slider, float value)
    {
        registry.At(1).value = value;
        // Writing the value does not tell the slider anything. The notification does, and without
        // it GetCurrentFrame could still give the earlier frame.
        registry.Notify(1);
        return slider.GetCurrentFrame();
    }

    ScopedResources resources{"slidertest"};
    FakeRegistry registry;
    // Takes the registry in its constructor, so it must stay declared below it.
    FakeGenerator generator{registry};
};

TEST_F(ImageSliderTest, FramesFromTheNameAndPaintedFrame)
{
    auto slider = Make(R"(<imageslider image="fader_64.png"/>)");
    // No image-nb is given: the count is taken from the digits at the end of the name.
    EXPECT_EQ(slider->mImageCount, 64);
    EXPECT_EQ(FrameAt(*slider, 0.f), 1);
    EXPECT_EQ(FrameAt(*slider, 1.f), 64);
    // Cut into 64 equal parts, the range has 0.5 at the start of the 33rd.
    EXPECT_EQ(FrameAt(*slider, 0.5f), 33);
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(image);
        slider->PaintDrawables(g);
    }
    // Frame 33 has a red value of 33, so the painted picture is checked as well as the computed
    // number.
    EXPECT_EQ(image.getPixelAt(10, 10).getRed(), 33);

    auto reversed = Make(R"(<imageslider image="fader_64.png" reverse="true"/>)");
    EXPECT_EQ(FrameAt(*reversed, 0.f), 64);
    // An explicit image-nb goes before the 64 in the name. With a single frame even 0.9 stays on
    // frame 1.
    auto single = Make(R"(<imageslider image="fader_64.png" image-nb="1"/>)");
    EXPECT_EQ(FrameAt(*single, 0.9f), 1);
}

TEST_F(ImageSliderTest, BreakpointTableChoosesFrames)
{
    // The table's entries stand at evenly spaced values, here 0, 0.5 and 1, with straight lines
    // between them. So 0.25 maps to 0.125, 0.5 to 0.25 and 0.75 to 0.625. In fifths of the range
    // these lie in the first, second and fourth, which gives frames 1, 2 and 4.
    auto slider = Make(R"(<imageslider image="dial_.png" image-nb="5" image-mapping-table="0, 0.25, 1"/>)");
    EXPECT_EQ(FrameAt(*slider, 0.25f), 1);
    EXPECT_EQ(FrameAt(*slider, 0.5f), 2);
    EXPECT_EQ(FrameAt(*slider, 0.75f), 4);
    ASSERT_NE(slider->GetTable(), nullptr);
    // The way back: 0.625 is halfway between the entries 0.25 and 1, so it belongs halfway between
    // 0.5 and 1, at 0.75.
    EXPECT_FLOAT_EQ(slider->GetTable()->Unmap(0.625f), 0.75f);
}

TEST_F(ImageSliderTest, AlphaHitTestMissesAt63AndHitsAt64)
{
    // The 2 x 1 picture is stretched over 20 x 10, so each of its pixels covers a 10 x 10 square.
    // x = 5 falls on the alpha of 63 and x = 15 on the alpha of 64.
    auto slider = Make(R"(<imageslider image="hit.png" image-nb="1"/>)", 20, 10);
    EXPECT_FALSE(slider->hitTest(5, 5));
    EXPECT_TRUE(slider->hitTest(15, 5));
}

TEST_F(ImageSliderTest, LoadErrorsNameTheSlider)
{
    struct Case
    {
        const char* element;
        const char* error;
    };
    // Each element is faulty in one way, and the whole message is compared, including the slider's
    // name.
    const Case cases[] = {
        {R"(<imageslider image="fader.png"/>)", "img: Attribute (image-nb) required not defined"},
        {R"(<imageslider image="missing_3.png"/>)", "Can't find image strip missing_3.png for slider img"},
        {R"(<imageslider image="fader_64.png" hover-image="nohover_2.png"/>)",
         "Can't find (hover) image strip nohover_2.png for slider img"},
        {R"(<imageslider image="fader_64.png" image-mapping-table="0,1.2"/>)",
         "Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider img"},
        {R"(<imageslider image="fader_64.png" marker-image="marker.png"/>)",
         "img: Attribute (marker-image-nb) required not defined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderErrorOf([&] { Make(c.element); }), c.error) << c.element;
    // Only a part of this message is looked for, so the text around it may change without breaking
    // the test.
    EXPECT_EQ(SliderErrorOf([&] { Make("<imageslider/>"); }).find("Attribute (image) required not defined") !=
                  std::string::npos,
              true);
}

} // namespace

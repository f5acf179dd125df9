// The image knob's centre images and the sliding knob's thumb, with their load errors.
#include <gtest/gtest.h>

#include <memory>

#include "ImageFixtures.h"
#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftImageKnob.h"

namespace
{
using namespace SliderTest;
using namespace GraphicsTest;

// Builds image knobs from XML elements over a resource folder of generated pictures and checks
// their images, thumb arcs and load errors. Make follows a fixed sequence: read the slider
// attributes, construct, set the bounds, load the view attributes, initialise the MIDI part and
// run the update that follows loading. Load errors surface inside Make, so the error tests wrap
// that call.
class ImageKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image manager is a singleton. It is dropped before and after each test so that
        // nothing it holds carries over from one resource folder to the next.
        TarvelImageManager::DestroyInstance();
        WriteFile(resources.Resources() / "centre.png", Png(10, 10, juce::Colours::lime));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    template <class View>
    std::unique_ptr<SliderComposer<View, NoFeature, WithNoFeature>> Make(const std::string& element, int size = 40)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "knob", a);
        auto knob = std::make_unique<SliderComposer<View, NoFeature, WithNoFeature>>("knob", a, &generator,
                                                                                     std::vector<int32_t>{1});
        // The size is set before the view attributes are loaded. The scaling test relies on this
        // first height, 40 by default, as its reference.
        knob->setBounds(0, 0, size, size);
        knob->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*knob, nullptr, knob.get());
        knob->UpdateAfterChildrenLoading();
        return knob;
    }

    ScopedResources resources{"knobtest"};
    FakeRegistry registry;
    // Declared after the registry because it is constructed from it.
    FakeGenerator generator{registry};
};

TEST_F(ImageKnobTest, CentreImageDefaultsAndScalesWithHeight)
{
    auto knob =
        Make<SoftImageKnob>(R"(<softimageknob center-image="centre.png" center-image-x="5" center-image-y="5"/>)");
    // No width is given, so it comes from the picture, which is 10 pixels wide. In the same way
    // the hover image falls back to the centre image.
    EXPECT_EQ(knob->mCenterImageW, 10);
    EXPECT_EQ(knob->GetStringAttribute("center-hover-image"), knob->GetStringAttribute("center-image"));
    knob->setSize(80, 80); // twice the reference height: the centre is drawn twice as large
    juce::Image image(juce::Image::ARGB, 80, 80, true);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g(image);
        knob->PaintCenter(g, false, true);
    }
    // At twice the size the offset 5 becomes 10 and the width 10 becomes 20, so the picture covers
    // 10 to 30. Pixel 29 is just inside and pixel 31 just outside.
    EXPECT_EQ(image.getPixelAt(29, 29).getARGB(), juce::Colours::lime.getARGB());
    EXPECT_EQ(image.getPixelAt(31, 31).getAlpha(), 0);
}

TEST_F(ImageKnobTest, LoadErrors)
{
    // With no image at all the message names the hover attribute. The double space is part of the
    // compared text.
    EXPECT_EQ(SliderErrorOf([&] { Make<SoftImageKnob>("<softimageknob/>"); }),
              "Can't find center-hover-image  for component knob");
    EXPECT_EQ(SliderErrorOf([&] { Make<SoftImageKnob>(R"(<softimageknob center-image="nope.png"/>)"); }),
              "Can't find center-image nope.png for component knob");
    // NO_IMAGE is a reserved name: it asks for no picture and is not looked up as a file.
    EXPECT_EQ(SliderErrorOf([&] { Make<SoftImageKnob>(R"(<softimageknob center-image="NO_IMAGE"/>)"); }), "<no error>");
    EXPECT_EQ(SliderErrorOf([&] { Make<SlidingKnob>(R"(<slidingknob bipolar="true"/>)"); }),
              "knob: SlidingKnob can't be bipolar.");
    EXPECT_EQ(SliderErrorOf([&] { Make<SlidingKnob>(R"(<slidingknob thumb-position="middle"/>)"); }),
              "knob: thumb-position unknown: 'middle'.");
}

TEST_F(ImageKnobTest, SlidingThumbCoversItsAngle)
{
    auto knob = Make<SlidingKnob>("<slidingknob/>");
    // The arc is a start and a length as fractions of the travel. At value 1 the thumb ends
    // exactly at 1, so it starts at 33 / 34 and does not run over the end.
    const auto [start, length] = knob->GetThumbArc(1.f);
    EXPECT_NEAR(length, 1.f / 34.f, 1e-6);
    EXPECT_NEAR(start + length, 1.f, 1e-6);
    auto centred = Make<SlidingKnob>(R"(<slidingknob thumb-position="centered"/>)");
    // A centred thumb is placed around the value, so at 0 it starts half its length before 0, at
    // about -0.0147.
    EXPECT_NEAR(centred->GetThumbArc(0.f).first, -0.5f / 34.f, 1e-6);
}

} // namespace

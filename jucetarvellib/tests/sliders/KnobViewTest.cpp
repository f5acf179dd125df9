// The vector knob: settings and their errors, the size rule, the ring painted headless with
// probes on its arcs and dots, and the hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;
using Knob = SliderComposer<SoftKnob, NoFeature, WithNoFeature>;

class KnobView : public ::testing::Test
{
protected:
    // Builds the knob by hand in loading order: settings are read, the knob is constructed from
    // them, it gets its bounds, then the drawable and view attributes, and
    // UpdateAfterChildrenLoading comes last, once everything it may use is in place. The XML lives
    // only inside this call, so a test can inspect the returned knob but not its node. The default
    // 100 x 100 size gives the centre (50, 50) that RingPixel relies on.
    std::unique_ptr<Knob> Make(const std::string& element, int w = 100, int h = 100)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "knob", a);
        auto knob = std::make_unique<Knob>("knob", a, &generator, std::vector<int32_t>{1});
        knob->setBounds(0, 0, w, h);
        knob->TDrawable::InitFromXML(*xml.node, xml.context.GetNodeStyle(xml.node), xml.context, "", false);
        knob->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*knob, nullptr, knob.get());
        knob->UpdateAfterChildrenLoading();
        return knob;
    }
    // The image starts fully transparent, so alpha 0 at a probe means that nothing was painted
    // there. The knob needs non-empty bounds, since they give the image its size.
    static juce::Image Paint(ISlider& slider)
    {
        juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g(image);
        slider.PaintDrawables(g);
        return image;
    }
    // The pixel on the ring's middle line at a value fraction.
    static juce::Colour RingPixel(const juce::Image& image, const SoftKnob& knob, float fraction, float radius)
    {
        // The centre is fixed at (50, 50), so this works only for a 100 x 100 knob. The fraction
        // goes through the knob's own angles, which keeps the probe on the right spot whatever
        // angle the element sets.
        const auto p = KnobGeometry::PointAt(50.f, 50.f, radius, knob.mAngles.Theta(fraction));
        return image.getPixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    // Must stay declared before the generator, which is initialised from it.
    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(KnobView, SizeRuleAndCentreFlagFromTheDescription)
{
    struct Case
    {
        const char* element;
        float ring, centre;
    };
    // A missing size is derived so that ring and centre add up to 0.94: thickness 0.2 gives centre
    // 0.74, and centre 0.5 with thickness 0 gives ring 0.44. Thickness 0 counts as not given, so
    // alone it yields the default pair. A centre size alone leaves the ring at 0.4.
    const Case cases[] = {
        {"<softknob/>", 0.4f, 0.54f},
        {R"(<softknob center-size="0.5"/>)", 0.4f, 0.5f},
        {R"(<softknob center-size="0.5" ring-thickness="0"/>)", 0.44f, 0.5f},
        {R"(<softknob ring-thickness="0.2"/>)", 0.2f, 0.74f},
        {R"(<softknob ring-thickness="0"/>)", 0.4f, 0.54f},
    };
    for (const Case& c : cases)
    {
        auto knob = Make(c.element);
        EXPECT_FLOAT_EQ(knob->mRingThickness, c.ring) << c.element;
        EXPECT_FLOAT_EQ(knob->mCenterSize, c.centre) << c.element;
        // A centre size does not make a centre; a centre colour does, as the last check of this
        // test shows.
        EXPECT_FALSE(knob->HasCentre());
        EXPECT_TRUE(knob->FeaturesTakeMouse());
    }
    EXPECT_FLOAT_EQ(Make(R"(<softknob angle="2"/>)")->mAngles.leftAngle, 2.f);
    EXPECT_TRUE(Make(R"(<softknob angle="3.14159265"/>)")->mAngles.IsFullCircle());
    EXPECT_TRUE(Make(R"(<softknob center-color="0xff102030"/>)")->HasCentre());
}

TEST_F(KnobView, LoadErrorsNameTheElement)
{
    struct Case
    {
        const char* element;
        const char* error;
    };
    // Spans must be strictly ordered, so equal ends fail. A minimum of 1 breaks both its own range
    // and the ordering, and the range message is the one expected. The over-outlines row has a
    // valid centre position, so loading gets as far as the shadow position.
    const Case cases[] = {
        {R"(<softknob bipolar="true" reverse-ring-drawing="true"/>)",
         "softknob: bipolar and reverse-ring-drawing can't be used at the same time."},
        {R"(<softknob background-value-span-max="0"/>)",
         "softknob: value of background-value-span-max should be in ]0;1]"},
        {R"(<softknob background-value-span-min="0.2" background-value-span-max="0.2"/>)",
         "softknob: value of background-value-span-min should be strictly less than value of "
         "background-value-span-max"},
        {R"(<softknob background-value-span-min="1"/>)",
         "softknob: value of background-value-span-min should be in [0;1["},
        {R"(<softknob center-position="over-outlines" center-shadow-position="top"/>)",
         "softknob: unknown center-shadow-position : 'top'"},
        {R"(<softknob center-position="top"/>)", "softknob: unknown center-position : 'top'"},
        {R"(<softknob ring-drop-shadow-position="x"/>)", "softknob: unknown ring shadow position : 'x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderErrorOf([&] { Make(c.element); }), c.error) << c.element;
    // Only the refusal is checked here, not its wording.
    EXPECT_NE(SliderErrorOf([&] { Make(R"(<softknob background-value-span-min="0.1" ring-outline-3D="true"/>)"); }),
              "<no error>");
}

TEST_F(KnobView, ValueArcAndBipolarArcWithProbes)
{
    registry.At(1).value = 0.3f;
    auto knob = Make(R"(<softknob fg-color="0xffff0000" bg-color="0xff0000ff"/>)");
    // Ring from 0.6 R0 to R0 (R0 = 50): probe its middle at radius 40.
    const juce::Image image = Paint(*knob);
    // With value 0.3 the arc covers fractions 0 to 0.3. The probes at 0.15 and 0.6 sit well away
    // from its ends, where smoothing would mix the two colours.
    EXPECT_EQ(RingPixel(image, *knob, 0.15f, 40.f).getARGB(), 0xffff0000u);
    EXPECT_EQ(RingPixel(image, *knob, 0.6f, 40.f).getARGB(), 0xff0000ffu);
    EXPECT_EQ(image.getPixelAt(50, 50).getAlpha(), 0); // no centre painted by this view

    auto bipolar = Make(R"(<softknob bipolar="true" fg-color="0xffff0000" bg-color="0xff0000ff"/>)");
    const juce::Image second = Paint(*bipolar);
    EXPECT_EQ(RingPixel(second, *bipolar, 0.4f, 40.f).getARGB(), 0xffff0000u); // from 0.5 back to 0.3
    // Fraction 0.2 lies below the value and would be foreground on a plain knob; here the arc
    // stops at 0.3.
    EXPECT_EQ(RingPixel(second, *bipolar, 0.2f, 40.f).getARGB(), 0xff0000ffu);
}

TEST_F(KnobView, DiscreteRingDotsStartAtTheMinimum)
{
    registry.At(1).value = 0.5f;
    auto knob = Make(R"(<softknob ring-discrete="true" ring-discrete-nb-values="5" fg-color="0xffff0000"/>)");
    const juce::Image image = Paint(*knob);
    // Five dots sit a quarter apart, at 0, 0.25, 0.5, 0.75 and 1. Value 0.5 lights the first
    // three, its own dot included.
    for (float fraction : {0.f, 0.25f, 0.5f})
        EXPECT_EQ(RingPixel(image, *knob, fraction, 50.f).getARGB(), 0xffff0000u) << fraction;
    EXPECT_EQ(RingPixel(image, *knob, 0.75f, 50.f).getAlpha(), 0);

    // A huge count paints in bounded time.
    auto many = Make(R"(<softknob ring-discrete="true" ring-discrete-nb-values="2000000000" fg-color="0xffff0000"/>)");
    Paint(*many);
}

TEST_F(KnobView, HitTestRadiusAndThumb)
{
    auto knob = Make(R"(<softknob hittest-radius="1"/>)", 100, 60);
    // The shorter side counts: 100 x 60 gives the centre (50, 30) and a radius of 30 pixels, and
    // the edge itself still hits.
    EXPECT_TRUE(knob->hitTest(80, 30));  // 30 from the centre
    EXPECT_FALSE(knob->hitTest(81, 30)); // 31
    const auto thumb = knob->GetThumbBounds(0.5f, 4.f);
    EXPECT_NEAR(thumb.getCentreX(), 50.f, 1e-4);
    // The thumb rides the middle of the ring: thickness 0.4 puts it at 1 - 0.4 / 2 = 0.8 of the
    // radius, so y is 30 - 24 = 6 at the half-way value.
    EXPECT_NEAR(thumb.getCentreY(), 30.f - 0.8f * 30.f, 1e-4);
}

} // namespace

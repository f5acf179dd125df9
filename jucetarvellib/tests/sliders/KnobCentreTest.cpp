// The knob's centre and the arcs it paints for features, probed in images painted headless.
#include <gtest/gtest.h>

#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "midi/MidiAssignable.h"
#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;
using Knob = SliderComposer<SoftKnob, NoFeature, WithNoFeature>;

class KnobCentre : public ::testing::Test
{
protected:
    std::unique_ptr<Knob> Make(const std::string& element)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "knob", a);
        auto knob = std::make_unique<Knob>("knob", a, &generator, std::vector<int32_t>{1});
        knob->setBounds(0, 0, 100, 100);
        knob->TDrawable::InitFromXML(*xml.node, xml.context.GetNodeStyle(xml.node), xml.context, "", false);
        knob->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*knob, nullptr, knob.get());
        knob->UpdateAfterChildrenLoading();
        return knob;
    }
    template <class Paint>
    static juce::Image Draw(Paint paint)
    {
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        paint(g);
        return image;
    }
    static juce::Colour At(const juce::Image& image, const SoftKnob& knob, float fraction, float radius)
    {
        const auto p = KnobGeometry::PointAt(50.f, 50.f, radius, knob.mAngles.Theta(fraction));
        return image.getPixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    // Equal but for the rounding of premultiplied pixels.
    static bool Near(juce::Colour a, juce::Colour b)
    {
        const auto close = [](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= 2; };
        return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) && close(a.getBlue(), b.getBlue()) &&
               close(a.getAlpha(), b.getAlpha());
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(KnobCentre, DiscIndicatorAndTransparentCentres)
{
    registry.At(1).value = 0.5f;
    auto knob = Make(R"(<softknob center-size="0.5" center-color="0xFF0000FF" center-value-color="0xFF00FF00"
                                  center-value-min-color="0xFFFF0000" center-outline-gradient="false"/>)");
    const juce::Image image = Draw([&](juce::Graphics& g) { knob->PaintCenter(g, false, true); });
    // The indicator points up at 0.5, in the value colour; the disc elsewhere.
    const float u = knob->GetCurrentCenterSize() * knob->GetBaseRadius();
    EXPECT_TRUE(Near(image.getPixelAt(50, static_cast<int>(50.f - 0.8f * u)), juce::Colour(0xFF00FF00u)));
    EXPECT_TRUE(Near(image.getPixelAt(50, static_cast<int>(50.f + 0.5f * u)), juce::Colour(0xFF0000FFu)));
    registry.At(1).value = 0.f;
    const juce::Image low = Draw([&](juce::Graphics& g) { knob->PaintCenter(g, false, true); });
    EXPECT_TRUE(Near(At(low, *knob, 0.f, 0.8f * u), juce::Colour(0xFFFF0000u)))
        << At(low, *knob, 0.f, 0.8f * u).toDisplayString(true);

    // A transparent disc without a gradient paints only text and indicator: nothing here.
    auto clear = Make(R"(<softknob center-size="0.5" center-hover-color="0x00FFFFFF"/>)");
    const juce::Image none = Draw([&](juce::Graphics& g) { clear->PaintCenter(g, true, true); });
    EXPECT_EQ(none.getPixelAt(50, 50).getAlpha(), 0);
}

TEST_F(KnobCentre, TwoSidedSpanLeavesAGapAndFadesTheMirror)
{
    registry.At(1).value = 0.5f;
    auto knob = Make(R"(<softknob bipolar-side-opacity="0.5"/>)");
    const float r = knob->GetBaseRadius() * (1.f - knob->GetCurrentRingThickness() / 2.f);
    const juce::Image image = Draw([&](juce::Graphics& g) {
        knob->PaintSpan(g, 0.5f, 0.2f, juce::Colour(0xFFFF0000u), juce::Colour(0x00FFFFFFu), true);
    });
    EXPECT_EQ(At(image, *knob, 0.6f, r).getAlpha(), 255);
    EXPECT_NEAR(At(image, *knob, 0.4f, r).getAlpha(), 128, 1);
    EXPECT_EQ(At(image, *knob, 0.5f, r).getAlpha(), 0);

    // A region ending before it starts paints nothing; a reversed range only its marker.
    const juce::Image region = Draw([&](juce::Graphics& g) {
        knob->PaintHighlightedRegion(g, 0.6f, 0.4f, juce::Colours::yellow, juce::Colour(0x00FFFFFFu), true, true);
    });
    EXPECT_TRUE(region.isValid());
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5)
            ASSERT_EQ(region.getPixelAt(x, y).getAlpha(), 0);
    const juce::Image range = Draw([&](juce::Graphics& g) {
        knob->PaintValueRange(g, {0.8f, 0.2f, 0.5f, 1.f, 1.f}, juce::Colours::red, juce::Colour(0x00FFFFFFu), 1);
    });
    EXPECT_EQ(At(range, *knob, 0.5f, r).getAlpha(), 255);
    EXPECT_EQ(At(range, *knob, 0.3f, r).getAlpha(), 0);
}

} // namespace

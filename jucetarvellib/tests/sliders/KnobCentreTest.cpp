// The knob's centre and the arcs it paints for features, probed in images painted headless.
#include <gtest/gtest.h>

#include <memory>

#include "ImageFixtures.h"
#include "FakeParameters.h"
#include "FeatureTestSupport.h"
#include "core/graphics/TarvelImageManager.h"
#include "SliderTestSupport.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;
using Knob = SliderComposer<SoftKnob, NoFeature, WithNoFeature>;

// Builds a 100 x 100 knob from an XML element, lets one paint method draw into a transparent image
// and probes single pixels of the result. Draw supplies the image, and At turns a fraction of the
// knob's travel and a radius into a pixel, using the knob's own angles. Expected colours are
// compared through Near or by alpha, because the painted pixels are rounded. The derived fixture
// adds a resource folder with fonts and a noise picture, and a pixel counter for shapes whose
// exact outline does not matter.
class KnobCentre : public ::testing::Test
{
protected:
    std::unique_ptr<Knob> Make(const std::string& element)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "knob", a);
        auto knob = std::make_unique<Knob>("knob", a, &generator, std::vector<int32_t>{1});
        // These bounds put the centre at (50, 50), which At and the fixed probe coordinates take
        // for granted.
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
        // The image starts out transparent, so an alpha of 0 in a test means that nothing was
        // painted there.
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        paint(g);
        return image;
    }
    static juce::Colour At(const juce::Image& image, const SoftKnob& knob, float fraction, float radius)
    {
        // The angle comes from the knob and not from a constant, so the probes follow a change of
        // the knob's start or end angle.
        const auto p = KnobGeometry::PointAt(50.f, 50.f, radius, knob.mAngles.Theta(fraction));
        return image.getPixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    // Equal but for the rounding of premultiplied pixels.
    static bool Near(juce::Colour a, juce::Colour b)
    {
        // Each channel, alpha included, may be off by 2 out of 255.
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
    // The outline gradient is off so that the disc has one flat colour. The indicator is red at 0
    // and green at 0.5, which lets the two paintings below be told apart.
    auto knob = Make(R"(<softknob center-size="0.5" center-color="0xFF0000FF" center-value-color="0xFF00FF00"
                                  center-value-min-color="0xFFFF0000" center-outline-gradient="false"/>)");
    const juce::Image image = Draw([&](juce::Graphics& g) { knob->PaintCenter(g, false, true); });
    // The indicator points up at 0.5, in the value colour; the disc elsewhere.
    const float u = knob->GetCurrentCenterSize() * knob->GetBaseRadius();
    EXPECT_TRUE(Near(image.getPixelAt(50, static_cast<int>(50.f - 0.8f * u)), juce::Colour(0xFF00FF00u)));
    EXPECT_TRUE(Near(image.getPixelAt(50, static_cast<int>(50.f + 0.5f * u)), juce::Colour(0xFF0000FFu)));
    // No notification is sent: painting takes the value from the parameter, so the new image shows
    // the indicator at its start angle in the minimum colour.
    registry.At(1).value = 0.f;
    const juce::Image low = Draw([&](juce::Graphics& g) { knob->PaintCenter(g, false, true); });
    EXPECT_TRUE(Near(At(low, *knob, 0.f, 0.8f * u), juce::Colour(0xFFFF0000u)))
        << At(low, *knob, 0.f, 0.8f * u).toDisplayString(true);

    // A transparent disc without a gradient paints only text and indicator: nothing here.
    auto clear = Make(R"(<softknob center-size="0.5" center-hover-color="0x00FFFFFF"/>)");
    // The first flag selects the hover look, so the transparent hover colour is the one that
    // applies.
    const juce::Image none = Draw([&](juce::Graphics& g) { clear->PaintCenter(g, true, true); });
    EXPECT_EQ(none.getPixelAt(50, 50).getAlpha(), 0);
}

TEST_F(KnobCentre, TwoSidedSpanLeavesAGapAndFadesTheMirror)
{
    registry.At(1).value = 0.5f;
    auto knob = Make(R"(<softknob bipolar-side-opacity="0.5"/>)");
    // The radius halfway through the ring: the thickness is a fraction of the base radius, and
    // half of it is taken off.
    const float r = knob->GetBaseRadius() * (1.f - knob->GetCurrentRingThickness() / 2.f);
    const juce::Image image = Draw([&](juce::Graphics& g) {
        // The span runs from 0.5 to 0.7, and the last argument mirrors it to 0.3. So 0.6 lies on
        // the full side, 0.4 on the mirrored one, and 0.5 in the gap between them.
        knob->PaintSpan(g, 0.5f, 0.2f, juce::Colour(0xFFFF0000u), juce::Colour(0x00FFFFFFu), true);
    });
    EXPECT_EQ(At(image, *knob, 0.6f, r).getAlpha(), 255);
    // The side opacity of 0.5 applies to the mirrored half only: 0.5 x 255 is about 128.
    EXPECT_NEAR(At(image, *knob, 0.4f, r).getAlpha(), 128, 1);
    EXPECT_EQ(At(image, *knob, 0.5f, r).getAlpha(), 0);

    // A region ending before it starts paints nothing; a reversed range only its marker.
    const juce::Image region = Draw([&](juce::Graphics& g) {
        knob->PaintHighlightedRegion(g, 0.6f, 0.4f, juce::Colours::yellow, juce::Colour(0x00FFFFFFu), true, true);
    });
    EXPECT_TRUE(region.isValid());
    // A grid with 5 px between probes, 400 in all. The assertion stops at the first painted one
    // instead of reporting them all.
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5)
            ASSERT_EQ(region.getPixelAt(x, y).getAlpha(), 0);
    const juce::Image range = Draw([&](juce::Graphics& g) {
        // The range goes from 0.8 down to 0.2 with its marker at 0.5. The marker is painted, while
        // 0.3, which lies between the two ends, stays empty.
        knob->PaintValueRange(g, {0.8f, 0.2f, 0.5f, 1.f, 1.f}, juce::Colours::red, juce::Colour(0x00FFFFFFu), 1);
    });
    EXPECT_EQ(At(range, *knob, 0.5f, r).getAlpha(), 255);
    EXPECT_EQ(At(range, *knob, 0.3f, r).getAlpha(), 0);
}

// Outlines, noise, the value icon and the text, with their resources in a folder of their own.
class KnobCentreProbes : public KnobCentre
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        // The folder has to exist first, because copying a file does not create its directory.
        std::filesystem::create_directories(resources.Resources() / "fonts");
        for (const char* font : {"Tarvel.ttf", "Inter-Regular.ttf"})
            std::filesystem::copy_file(BuiltResources() / "fonts" / font, resources.Resources() / "fonts" / font);
        GraphicsTest::WriteFile(resources.Resources() / "noise.png", GraphicsTest::Png(8, 8, juce::Colours::red));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }
    // Pixels of the square of side 2r around (x, y) that pass the test.
    template <class Test>
    static int Count(const juce::Image& image, int x, int y, int r, Test test)
    {
        // Both ends of the loops are included, so r = 10 looks at 21 x 21 = 441 pixels.
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i)
                n += test(image.getPixelAt(i, j)) ? 1 : 0;
        return n;
    }

    GraphicsTest::ScopedResources resources{"knob-centre"};
};

TEST_F(KnobCentreProbes, OutlineGradientAndOuterOutline)
{
    registry.At(1).value = 0.5f;
    // The element is left open on purpose: each knob below appends its own attributes and the
    // closing "/>".
    const char* grey = R"(<softknob center-size="0.6" center-color="0xFF808080" center-outline="0.2")";
    auto lit = Make(std::string(grey) + "/>");
    const float u = lit->GetCurrentCenterSize() * lit->GetBaseRadius();
    const juce::Image top = Draw([&](juce::Graphics& g) { lit->PaintCenter(g, false, true); });
    // The top and bottom points of the disc's edge, where the outline lies.
    const int y0 = static_cast<int>(50.f - u), y1 = static_cast<int>(50.f + u);
    // Lightened at the top and darkened at the bottom of the disc colour.
    EXPECT_GT(top.getPixelAt(50, y0).getBrightness(), juce::Colour(0xFF808080u).getBrightness());
    EXPECT_LT(top.getPixelAt(50, y1).getBrightness(), juce::Colour(0xFF808080u).getBrightness());
    // Only the angle differs from the knob above, and it turns the order round: now the top is
    // darker than the bottom.
    auto turned = Make(std::string(grey) + R"( center-outline-gradient-angle="1"/>)");
    const juce::Image bottom = Draw([&](juce::Graphics& g) { turned->PaintCenter(g, false, true); });
    EXPECT_LT(bottom.getPixelAt(50, y0).getBrightness(), bottom.getPixelAt(50, y1).getBrightness());

    // The outer outline, as thick as both, shows beyond the main one.
    auto both = Make(std::string(grey) + R"( center-outline-gradient="false" center-outline-color="0xFF0000FF"
                                           center-outer-outline="0.2" center-outer-outline-color="0xFFFF0000"/>)");
    const juce::Image rings = Draw([&](juce::Graphics& g) {
        // The outlines are painted before the centre, so the centre covers their inner part and
        // the outer one stays visible only as a rim.
        both->PaintCenterOutlines(g, false, juce::Colour(0xFF808080u));
        both->PaintCenter(g, false, true);
    });
    // 1.15 times the disc radius lies beyond the main outline and must be red, while the edge of
    // the disc itself lies on the main outline and must be blue.
    EXPECT_TRUE(Near(rings.getPixelAt(50, static_cast<int>(50.f - 1.15f * u)), juce::Colour(0xFFFF0000u)));
    EXPECT_TRUE(Near(rings.getPixelAt(50, static_cast<int>(50.f - u)), juce::Colour(0xFF0000FFu)));
}

TEST_F(KnobCentreProbes, NoiseIconAndText)
{
    registry.At(1).value = 0.5f;
    auto noisy = Make(R"(<softknob center-size="0.6" center-color="0xFF808080" center-noise="true"
                                   center-noise-texture="noise.png" center-noise-alpha="0.5"/>)");
    const juce::Colour mixed = Draw([&](juce::Graphics& g) { noisy->PaintCenter(g, false, true); }).getPixelAt(50, 50);
    // Red noise at an alpha of 0.5 over grey 128: red becomes (255 + 128) / 2, about 192, and
    // green 128 / 2 = 64.
    EXPECT_NEAR(mixed.getRed(), 192, 4);
    EXPECT_NEAR(mixed.getGreen(), 64, 4);
    // The texture is required once the noise is turned on.
    EXPECT_EQ(SliderErrorOf([&] { Make(R"(<softknob center-noise="true"/>)"); }),
              "knob: Attribute (center-noise-texture) required not defined");

    // The value as the icon font's glyph, above the centre at 0.5; nothing where the line would start.
    auto icon = Make(R"(<softknob center-size="0.6" center-value-color="0xFF00FF00" center-value-display-as-icon="true"
                                  center-value-icon-color="0xFFFF0000" center-value-icon-size="20"/>)");
    // The glyph sits a little outside the disc, at 1.05 times its radius, and the probe square is
    // centred there.
    const float length = icon->GetCurrentCenterSize() * icon->GetBaseRadius() * 1.05f;
    const juce::Image glyph = Draw([&](juce::Graphics& g) { icon->PaintCenter(g, false, true); });
    // Loose limits on the colour, so that the softened edges of a glyph or a line do not decide
    // the result.
    const auto red = [](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200; };
    const auto green = [](juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getAlpha() > 200; };
    EXPECT_GT(Count(glyph, 50, static_cast<int>(50.f - length), 10, red), 10);
    // The icon takes the place of the indicator line, which would be green. A reach of 49 around
    // the centre covers pixels 1 to 99 and so nearly the whole image.
    EXPECT_EQ(Count(glyph, 50, 50, 49, green), 0);

    auto text = Make(R"(<softknob center-text-display="true" center-text="88" center-text-font="Inter-Regular.ttf"
                                  center-text-color="0xFF0000FF" center-text-size="40"/>)");
    const auto blue = [](juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 60 && c.getAlpha() > 200; };
    // The count only shows that text was drawn near the centre, without fixing the shape of the
    // digits.
    EXPECT_GT(Count(Draw([&](juce::Graphics& g) { text->PaintCenter(g, false, true); }), 50, 50, 20, blue), 20);
    // Giving a text is not enough: without center-text-display nothing is drawn, so not one blue
    // pixel may appear.
    auto hidden = Make(R"(<softknob center-text="88" center-text-color="0xFF0000FF" center-text-size="40"/>)");
    EXPECT_EQ(Count(Draw([&](juce::Graphics& g) { hidden->PaintCenter(g, false, true); }), 50, 50, 20, blue), 0);
}

} // namespace

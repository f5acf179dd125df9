// The bar view keeps its shadowed track as an image: painted through it, a bar shows the
// pixels of one that draws everything each time, on displays of scale 1 and 2, and the image
// follows every change of what it shows. Square corners are filled as rectangles, with the
// pixels of the rounded outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "FeatureTestSupport.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

using Bar = SliderComposer<SoftBar, TestSet<WithNoFeature>, WithNoFeature>;

// A translucent track inset in the component, with rounded corners, an inner shadow on every
// layer and a drop shadow around the track only.
constexpr const char* kBar =
    R"(<softbar param="1" x="0" y="0" w="40" h="200" inner-width="24" inner-height="180" bg-color="#C0203040"
    fg-color="#FF80C0FF" hover-color="#FF406080" rounded-corners-size="6" bar-inner-shadow="1"
    bar-inner-shadow-color="#C0000000" bar-inner-shadow-radius="4" bar-inner-shadow-offset="0,2" bar-drop-shadow="1"
    bar-drop-shadow-color="#A0000000" bar-drop-shadow-radius="4" bar-drop-shadow-position="background"/>)";

// Within blend rounding, compared as stored (premultiplied): the colour of a faint edge
// pixel moves much more than its stored levels.
bool Near(juce::Colour a, juce::Colour b, int levels = 2)
{
    const juce::PixelARGB p = a.getPixelARGB(), q = b.getPixelARGB();
    const auto near = [levels](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= levels; };
    return near(p.getAlpha(), q.getAlpha()) && near(p.getRed(), q.getRed()) && near(p.getGreen(), q.getGreen()) &&
           near(p.getBlue(), q.getBlue());
}

// Pixels that differ by more than rounding; every pixel when the sizes differ.
int Differing(const juce::Image& a, const juce::Image& b, int levels = 2)
{
    if (a.getBounds() != b.getBounds())
        return std::max(a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += Near(pa.getPixelColour(x, y), pb.getPixelColour(x, y), levels) ? 0 : 1;
    return count;
}

class SoftBarCache : public FeatureFixture
{
protected:
    // Built as the builder builds it: the slider, then the component's own attributes.
    std::unique_ptr<Bar> MakeBar(const char* element = kBar)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        auto bar = Bar::Create(*xml.node, "bar", nullptr, xml.context);
        bar->GetSmartComponentAttribute(*xml.node, xml.context);
        bar->setBounds(0, 0, 40, 200);
        bar->UpdateAfterChildrenLoading();
        return bar;
    }
    static juce::Image Paint(juce::Component& bar, float pixelScale)
    {
        juce::Image image(juce::Image::ARGB, static_cast<int>(static_cast<float>(bar.getWidth()) * pixelScale),
                          static_cast<int>(static_cast<float>(bar.getHeight()) * pixelScale), true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(pixelScale));
        bar.paintEntireComponent(g, false);
        return image;
    }
};

TEST_F(SoftBarCache, KeptTrackPaintsAsTheDrawnOneThroughEveryChange)
{
    float firstScale = 1.f, pixelScale = 1.f;
    // Applied in turn to both bars; each changes what the bar shows.
    struct Step
    {
        const char* what;
        std::function<void(Bar&)> apply;
    };
    const Step steps[] = {
        {"value 0.3", [&](Bar&) { registry.At(1).value = 0.3f; }},
        {"value 0.8", [&](Bar&) { registry.At(1).value = 0.8f; }},
        {"hovered", [](Bar& b) { b.mHoverState = 1; }},
        {"over a feature", [](Bar& b) { b.mHoverState = 2; }},
        {"no hover", [](Bar& b) { b.mHoverState = 0; }},
        {"background colour",
         [](Bar& b) { b.SetAttributeValue("bg-color", AttributeValue(juce::Colour(0x80A04020u))); }},
        {"corners", [](Bar& b) { b.SetAttributeValue("rounded-corners-size", AttributeValue(12.f)); }},
        {"shadow colour", [](Bar& b) { b.mDropShadow.colour = juce::Colour(0xFF0000FFu); }},
        {"shadow radius", [](Bar& b) { b.mInnerShadow.radius = 8.f; }},
        {"resized", [](Bar& b) { b.setBounds(0, 0, 60, 240); }},
        {"value 0.5", [&](Bar&) { registry.At(1).value = 0.5f; }},
        {"other display", [&](Bar&) { pixelScale = firstScale == 1.f ? 2.f : 1.f; }},
    };
    for (const float scale : {1.f, 2.f})
    {
        SCOPED_TRACE("first display scale " + std::to_string(scale));
        firstScale = pixelScale = scale;
        auto kept = MakeBar();
        auto drawn = MakeBar();
        drawn->SetTrackCaching(false);
        juce::Image previous;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            step.apply(*kept);
            step.apply(*drawn);
            const juce::Image a = Paint(*kept, pixelScale);
            const juce::Image b = Paint(*drawn, pixelScale);
            EXPECT_TRUE(kept->HasTrackImage());
            EXPECT_FALSE(drawn->HasTrackImage());
            EXPECT_GT(Differing(a, previous), 0) << "the step changes nothing";
            previous = a;

            // Probes in the component's coordinates: the track above the value bar, the value
            // bar, the inner shadow under the bar's top edge, the drop shadow beside the bar.
            const juce::Rectangle<float> bar = kept->GetGeometry().Bar();
            const float value = registry.At(1).value;
            const struct
            {
                const char* what;
                juce::Point<float> at;
            } probes[] = {
                {"track", {bar.getCentreX(), bar.getY() + bar.getHeight() * (1.f - value) * 0.5f}},
                {"value bar", {bar.getCentreX(), bar.getBottom() - bar.getHeight() * value * 0.5f}},
                {"inner shadow", {bar.getCentreX(), bar.getY() + 2.f}},
                {"drop shadow", {bar.getRight() + 2.f, bar.getCentreY()}},
            };
            for (const auto& probe : probes)
            {
                const int x = static_cast<int>(probe.at.x * pixelScale), y = static_cast<int>(probe.at.y * pixelScale);
                EXPECT_TRUE(Near(a.getPixelAt(x, y), b.getPixelAt(x, y)))
                    << probe.what << ": " << a.getPixelAt(x, y).toDisplayString(true) << " instead of "
                    << b.getPixelAt(x, y).toDisplayString(true);
                EXPECT_GT(a.getPixelAt(x, y).getAlpha(), 0x20) << probe.what << " shows nothing";
            }
            const auto seen = [&](int i) {
                return a.getPixelAt(static_cast<int>(probes[i].at.x * pixelScale),
                                    static_cast<int>(probes[i].at.y * pixelScale));
            };
            EXPECT_FALSE(Near(seen(0), seen(1))) << "the value bar does not cover the track";
            EXPECT_EQ(Differing(a, b), 0) << "pixels that differ";
        }
    }
}

// The bar's layers as drawn with their rounded outlines: both background layers, then the
// value bar. Fractional edges everywhere, on displays of three scales.
TEST_F(SoftBarCache, SquareCornersPaintAsTheRoundedOutline)
{
    registry.At(1).value = 0.37f;
    auto bar = MakeBar(R"(<softbar param="1" x="0" y="0" w="40" h="200" inner-width="27" inner-height="183"
        bg-color="#C0203040" fg-color="#E080C0FF"/>)");
    bar->setBounds(0, 0, 41, 203);
    for (const float pixelScale : {1.f, 1.5f, 2.f})
    {
        SCOPED_TRACE("display scale " + std::to_string(pixelScale));
        const juce::Image painted = Paint(*bar, pixelScale);
        juce::Image expected(juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
        {
            juce::Graphics g(expected);
            g.addTransform(juce::AffineTransform::scale(pixelScale));
            const SoftBarGeometry geometry = bar->GetGeometry();
            g.setColour(juce::Colour(0xC0203040u));
            g.fillRoundedRectangle(geometry.Bar(), 0.f);
            g.fillRoundedRectangle(geometry.Bar(), 0.f);
            g.setColour(juce::Colour(0xE080C0FFu));
            g.fillRoundedRectangle(geometry.ValueBar(0.37f, false, false), 0.f);
        }
        // JUCE's rectangle fill covers a fractional edge a little more exactly than its outline
        // rasteriser: a level or two per layer, at edge pixels only.
        EXPECT_EQ(Differing(painted, expected, 4), 0);
        // The bar's fractional edges are where the outlines could part.
        const juce::Rectangle<float> edges = bar->GetGeometry().Bar() * pixelScale;
        EXPECT_NE(edges.getX(), std::floor(edges.getX()));
        EXPECT_NE(edges.getY(), std::floor(edges.getY()));
    }
}

} // namespace

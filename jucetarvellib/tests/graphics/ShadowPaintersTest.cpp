// The rectangle and ellipse shadow painters: when they paint nothing, pixel truncation and
// where an ellipse's shadow falls.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "core/graphics/ShadowEffect.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;

// An enabled, opaque black shadow, so it shows on the white canvas; the offset keeps its default.
ShadowEffect Shadow(float radius, bool inner = false)
{
    ShadowEffect shadow;
    shadow.enabled = true;
    shadow.colour = juce::Colours::black;
    shadow.radius = radius;
    shadow.inner = inner;
    return shadow;
}

// Paints on a fresh canvas and returns the count over its whole area, so 0 means that no pixel was
// touched.
int Painted(const ShadowEffect& shadow, juce::Rectangle<float> area, float scale, bool ellipse)
{
    Canvas canvas(60, 60);
    canvas.Paint([&](juce::Graphics& g) {
        if (ellipse)
            shadow.DrawForEllipse(g, area, scale);
        else
            shadow.DrawForRectangle(g, area, scale);
    });
    return canvas.PaintedIn({0, 0, 60, 60});
}

TEST(ShadowPaintersTest, WhenNothingIsPainted)
{
    const juce::Rectangle<float> box(20, 20, 20, 20);
    ShadowEffect transparent = Shadow(4.0f);
    transparent.colour = juce::Colour(0x00000000u);
    ShadowEffect disabled = Shadow(4.0f);
    disabled.enabled = false;
    for (bool ellipse : {false, true})
    {
        EXPECT_EQ(Painted(transparent, box, 1.0f, ellipse), 0) << ellipse;
        EXPECT_EQ(Painted(disabled, box, 1.0f, ellipse), 0) << ellipse;
        EXPECT_EQ(Painted(Shadow(0.9f), box, 1.0f, ellipse), 0) << "radius truncated to 0, " << ellipse;
        // Scaling comes before truncation: 0.9 * 2 = 1.8 gives radius 1, while 0.9 at scale 1
        // gives 0 and paints nothing.
        EXPECT_GT(Painted(Shadow(0.9f), box, 2.0f, ellipse), 0) << "radius 1 at scale 2, " << ellipse;
        // An area with no width or no height casts no shadow, even with a valid radius.
        EXPECT_EQ(Painted(Shadow(4.0f), {20, 20, 0, 20}, 1.0f, ellipse), 0) << ellipse;
        EXPECT_EQ(Painted(Shadow(4.0f), {20, 20, 20, 0}, 1.0f, ellipse), 0) << ellipse;
    }
}

TEST(ShadowPaintersTest, OffsetIsTruncatedTowardZeroAfterScaling)
{
    ShadowEffect shadow = Shadow(2.0f);
    shadow.offset = {-3, 3};
    // -3 * 1.5 = -4.5 becomes -4, not the -5 that rounding down would give.
    EXPECT_EQ(shadow.PixelOffset(1.5f), juce::Point<int>(-4, 4));
    EXPECT_EQ(Shadow(0.9f).PixelRadius(2.0f), 1);
}

TEST(ShadowPaintersTest, EllipseShadowOutsideOrInside)
{
    // The ellipse is a circle of radius 15 about (30, 30), touching the box's edges at 15 and 45.
    const juce::Rectangle<float> area(15, 15, 30, 30);
    Canvas outer(60, 60);
    outer.Paint([&](juce::Graphics& g) { Shadow(6.0f).DrawForEllipse(g, area, 1.0f); });
    EXPECT_FALSE(outer.IsWhite(30, 13)) << "above the ellipse";
    // This pixel is about 17.7 from the centre: inside the bounding box, yet 2.7 beyond the rim
    // and within the fade of 6.
    EXPECT_FALSE(outer.IsWhite(17, 17)) << "in the box's corner, outside the ellipse";
    EXPECT_TRUE(outer.IsWhite(30, 30)) << "the ellipse itself is left unpainted";
    EXPECT_TRUE(outer.IsWhite(1, 30)) << "beyond the fade";
    // Lower brightness means more shadow, so row 14, next to the rim, must be darker than row 8.
    EXPECT_LT(outer.At(30, 14).getBrightness(), outer.At(30, 8).getBrightness()) << "fades outward";

    Canvas inside(60, 60);
    inside.Paint([&](juce::Graphics& g) { Shadow(6.0f, true).DrawForEllipse(g, area, 1.0f); });
    EXPECT_EQ(inside.PaintedIn({0, 0, 60, 14}), 0) << "nothing outside";
    // About 19 from the centre, so an inner shadow clipped to the box instead of the ellipse would
    // fail here.
    EXPECT_TRUE(inside.IsWhite(16, 16)) << "the box's corner is outside the ellipse";
    EXPECT_FALSE(inside.IsWhite(30, 16)) << "darkened inside the rim";
    EXPECT_LT(inside.At(30, 16).getBrightness(), inside.At(30, 30).getBrightness());
}

} // namespace

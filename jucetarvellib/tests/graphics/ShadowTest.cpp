// Shadow settings from attributes and shadows painted around and inside shapes.
#include <gtest/gtest.h>

#include <limits>

#include "GraphicsTestSupport.h"
#include "core/graphics/ShadowEffect.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

TEST(ShadowTest, OffsetSyntax)
{
    BasicShared context;
    context.AddDoubleConstant("GAP", 3.0, false);
    // Each half is an expression, truncated to a whole number: 2*2 gives 4, GAP gives 3 and 1.9
    // gives 1. Exactly two halves are needed, so one or three values are refused. For failing rows
    // the expected point is not looked at.
    const struct
    {
        const char* offset;
        juce::Point<int> expected;
        bool fails;
    } cases[] = {
        {"2*2,-1", {4, -1}, false},
        {"GAP,1.9", {3, 1}, false},
        {"1", {}, true},
        {"1,2,3", {}, true},
    };
    for (const auto& c : cases)
    {
        ShadowEffect shadow;
        const std::string xml = std::string(R"(<c drop-shadow="1" drop-shadow-offset=")") + c.offset + R"("/>)";
        const std::string error =
            GraphicsErrorOf([&] { shadow.InitDropShadowFromXML(*Node(xml), nullptr, context, ""); });
        if (c.fails)
            EXPECT_EQ(error, std::string("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"") +
                                 c.offset + "\".");
        else
            EXPECT_EQ(shadow.offset, c.expected) << c.offset;
    }
}

TEST(ShadowTest, HugeRadiusAndOffsetAreBoundedBeforeConversion)
{
    BasicShared context;
    ShadowEffect shadow;
    // The radius still fits in a float, but doubling it does not, and the offsets are beyond the
    // range of a 32-bit int. Converting such values to int is undefined in C++, so they must be
    // bounded first.
    shadow.InitFromXML(
        *Node(R"(<c shadow="1" shadow-color="#FF000000" shadow-radius="300000000000000000000000000000000000000"
                                   shadow-offset="99999999999,-99999999999"/>)"),
        nullptr, context, "");
    EXPECT_FLOAT_EQ(shadow.radius, 3e38f);
    EXPECT_EQ(shadow.PixelRadius(2.0f), ShadowEffect::kMaxPixelRadius);
    // The bound applies on both sides of zero, so the sign of each offset is kept.
    EXPECT_EQ(shadow.PixelOffset(2.0f),
              juce::Point<int>(ShadowEffect::kMaxPixelOffset, -ShadowEffect::kMaxPixelOffset));

    // No pixels are checked: the point is that painting with the bounded values completes, for a
    // rectangle and for a path.
    Canvas canvas(20, 20);
    canvas.Paint([&](juce::Graphics& g) {
        shadow.DrawForRectangle(g, {5.0f, 5.0f, 10.0f, 10.0f}, 1.0f);
        juce::Path path;
        path.addEllipse(5.0f, 5.0f, 10.0f, 10.0f);
        shadow.DrawForPath(g, path, 1.0f);
    });
    SUCCEED() << "painted without overflow";
}

TEST(ShadowTest, PresentOrAbsent)
{
    const juce::Rectangle<float> box(20.0f, 20.0f, 20.0f, 20.0f);
    ShadowEffect shadow;
    shadow.enabled = true;
    shadow.colour = juce::Colours::black;
    shadow.radius = 4.0f;

    // Kind 0 is the plain rectangle, 1 the rounded one and 2 a path with the same rounded outline,
    // so one set of probes fits all three.
    const auto paint = [&box](const ShadowEffect& s, int kind) {
        Canvas canvas(60, 60);
        canvas.Paint([&](juce::Graphics& g) {
            juce::Path path;
            path.addRoundedRectangle(box, 6.0f);
            if (kind == 0)
                s.DrawForRectangle(g, box, 1.0f);
            else if (kind == 1)
                s.DrawForRoundedRectangle(g, box, 6.0f, 1.0f);
            else
                s.DrawForPath(g, path, 1.0f);
        });
        return canvas;
    };

    for (int kind : {0, 1, 2})
    {
        const Canvas outer = paint(shadow, kind);
        // The box starts at 20 and the radius is 4, so the fade reaches up to row 16; the strip
        // covers rows 16 to 18.
        EXPECT_GT(outer.PaintedIn({16, 16, 28, 3}), 0) << "outside the top edge, kind " << kind;
        EXPECT_TRUE(outer.IsWhite(5, 5)) << kind;
        // These outer shadows also cover the middle of the box, whereas DrawForEllipse leaves its
        // shape unpainted.
        EXPECT_FALSE(outer.IsWhite(30, 30)) << kind;

        // Changed on a copy, so that the next kind starts with an outer shadow again.
        ShadowEffect inner = shadow;
        inner.inner = true;
        const Canvas inside = paint(inner, kind);
        EXPECT_EQ(inside.PaintedIn({0, 0, 60, 19}), 0) << "nothing outside, kind " << kind;
        EXPECT_FALSE(inside.IsWhite(30, 21)) << "darkened inside the top edge, kind " << kind;
        EXPECT_LT(inside.At(30, 21).getBrightness(), inside.At(30, 30).getBrightness()) << kind;
    }

    // Each variant starts again from the working shadow, so a single setting accounts for the
    // blank canvas.
    ShadowEffect none = shadow;
    none.radius = 0.5f;
    EXPECT_EQ(paint(none, 0).PaintedIn({0, 0, 60, 60}), 0) << "radius below one pixel";
    none = shadow;
    none.colour = juce::Colour(0x00000000u);
    EXPECT_EQ(paint(none, 2).PaintedIn({0, 0, 60, 60}), 0) << "transparent";
    none = shadow;
    none.enabled = false;
    EXPECT_EQ(paint(none, 1).PaintedIn({0, 0, 60, 60}), 0) << "switched off";
}

} // namespace
